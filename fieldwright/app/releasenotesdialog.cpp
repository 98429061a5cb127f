#include "releasenotesdialog.h"

#include <QDialogButtonBox>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "appversion.h"

ReleaseNotesDialog::ReleaseNotesDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Release Notes"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QTextBrowser(this);
    text->setObjectName(QStringLiteral("releaseNotes_textBrowser"));
    text->setPlainText(tr("Fieldwright %1\n\nThe commissioning window opens site maps, shows them on the floor plan "
                          "and in the tables, and keeps an autosave copy of every change.")
                           .arg(QLatin1String(kAppVersion)));
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    resize(520, 360);
}
