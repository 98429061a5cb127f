#include "widgetdialogfactory.h"

#include "mapeditordialog.h"
#include "preferencesdialog.h"
#include "registrationdialog.h"
#include "releasenotesdialog.h"
#include "selectdemomodedialog.h"
#include "selectmanydialog.h"
#include "specifyxydialog.h"
#include "templatetypedialog.h"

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

bool WidgetDialogFactory::runTemplateType(QWidget* parent, int& type, int& format)
{
    TemplateTypeDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    type = dialog.getTemplateType();
    format = dialog.getTemplateFormat();
    return true;
}

bool WidgetDialogFactory::runSelectMany(QWidget* parent, RVModel* model, SelectManyChoice& choice)
{
    SelectManyDialog dialog(model, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    choice.text = dialog.getText();
    choice.gatherHorizontally = dialog.gatherHorizontallyIsChecked();
    choice.gatherVertically = dialog.gatherVerticallyIsChecked();
    choice.deselect = dialog.deselectFixturesIsChecked();
    return true;
}

bool WidgetDialogFactory::runSpecifyXY(QWidget* parent, double& x, double& y)
{
    SpecifyXYDialog dialog(parent, x, y);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.getXY(x, y);
    return true;
}
