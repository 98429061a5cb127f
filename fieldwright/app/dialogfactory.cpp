#include "dialogfactory.h"

#include "bifurcationdialog.h"
#include "mapeditordialog.h"
#include "preferencesdialog.h"
#include "registrationdialog.h"
#include "releasenotesdialog.h"
#include "selectdemomodedialog.h"
#include "templatetypedialog.h"

namespace {
DialogFactory* s_installed = nullptr;
}

DialogFactory::~DialogFactory() = default;

int DialogFactory::runBifurcation(BifurcationDialog* dialog)
{
    return dialog->exec();
}

bool DialogFactory::runTemplateType(QWidget* parent, int& type, int& format)
{
    TemplateTypeDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    type = dialog.getTemplateType();
    format = dialog.getTemplateFormat();
    return true;
}

void DialogFactory::runKXAConfiguration(QWidget*, const QList<QUuid>&, MainWindow*) {}

DialogFactory& DialogFactory::instance()
{
    static WidgetDialogFactory widgets;
    return s_installed ? *s_installed : widgets;
}

void DialogFactory::install(DialogFactory* factory)
{
    s_installed = factory;
}

int WidgetDialogFactory::runSelectDemoMode(QWidget* parent)
{
    SelectDemoModeDialog dialog(parent);
    dialog.exec();
    return dialog.m_choice;
}

void WidgetDialogFactory::runReleaseNotes(QWidget* parent)
{
    ReleaseNotesDialog dialog(parent);
    dialog.exec();
}

bool WidgetDialogFactory::runRegistration(QWidget* parent, MapEditor& editor)
{
    RegistrationDialog dialog(parent);
    dialog.setInfo(editor);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.getInfo(editor);
    return true;
}

void WidgetDialogFactory::runMapInfo(QWidget* parent, MapEditor* editor)
{
    MapEditorDialog dialog(parent);
    if (editor)
        dialog.setMapEditor(*editor);
    dialog.exec();
}

bool WidgetDialogFactory::runPreferences(QWidget* parent)
{
    PreferencesDialog dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}
