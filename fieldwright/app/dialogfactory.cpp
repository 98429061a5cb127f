#include "dialogfactory.h"

#include "bifurcationdialog.h"
#include "mapeditordialog.h"
#include "preferencesdialog.h"
#include "prompts.h"
#include "registrationdialog.h"
#include "releasenotesdialog.h"
#include "selectdemomodedialog.h"
#include "selectmanydialog.h"
#include "specifyxydialog.h"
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
bool DialogFactory::runSelectMany(QWidget*, RVModel*, SelectManyChoice&) { return false; }
bool DialogFactory::runSpecifyXY(QWidget*, double&, double&) { return false; }
bool DialogFactory::runLightDialog(QWidget*, const QList<PMU*>&, bool) { return false; }
bool DialogFactory::runZoneDialog(QWidget*, const QList<RVZone*>&, bool, MainWindow*) { return false; }
bool DialogFactory::runNetworkDialog(QWidget*, const QString&) { return false; }
bool DialogFactory::runGatewayDialog(QWidget*, const QString&, MainWindow*) { return false; }
bool DialogFactory::runKeypadDialog(QWidget*, Keypad*, bool) { return false; }
bool DialogFactory::runVntKeypadDialog(QWidget*, LevKeypad*) { return false; }
bool DialogFactory::runMBGatewayDialog(QWidget*, MBGateway*, bool) { return false; }
bool DialogFactory::runMeterDialog(QWidget*, Meter*, bool) { return false; }
bool DialogFactory::runSensorDialog(QWidget*, Sensor*) { return false; }
bool DialogFactory::runGroupDialog(QWidget*, const QList<Group*>&, bool) { return false; }
bool DialogFactory::runAddSensor(QWidget*, int, MainWindow*) { return false; }
bool DialogFactory::runAddVntKeypad(QWidget*, MainWindow*) { return false; }
void DialogFactory::showAddFixtures(MainWindow*, const QPointF&) {}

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
    Prompts::activateWhenShown(&dialog);
    dialog.exec();
    return dialog.m_choice;
}

void WidgetDialogFactory::runReleaseNotes(QWidget* parent)
{
    ReleaseNotesDialog dialog(parent);
    Prompts::activateWhenShown(&dialog);
    dialog.exec();
}

bool WidgetDialogFactory::runRegistration(QWidget* parent, MapEditor& editor)
{
    RegistrationDialog dialog(parent);
    dialog.setInfo(editor);
    Prompts::activateWhenShown(&dialog);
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
