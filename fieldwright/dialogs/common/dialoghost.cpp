#include "dialoghost.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QKeySequence>

#include "prompts.h"

DialogHost::~DialogHost() = default;

bool DialogHost::replaceFileQuestion(QWidget* parent, QFileInfo& file)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("MainWindow", text); };
    PromptRequest r;
    r.icon = QMessageBox::Question;
    r.title = QCoreApplication::applicationName();
    r.text = QStringLiteral("\"%1\"").arg(file.fileName()) + tr(" already exists. Do you want to replace it?");
    r.informativeText = tr("A file or folder with the same name already exists in the folder %1. Replacing it will "
                           "overwrite its current contents.")
                            .arg(QFileInfo(file.absolutePath()).fileName());
    r.buttons = QMessageBox::Ok | QMessageBox::Cancel;
    r.defaultButton = QMessageBox::Cancel;
    r.buttonTexts.append({QMessageBox::Ok, tr("Replace")});
    r.shortcuts.append({QMessageBox::Ok, QKeySequence(Qt::CTRL | Qt::Key_R)});
    r.windowModal = true;
    return Prompts::instance().ask(parent, r) == QMessageBox::Ok;
}
