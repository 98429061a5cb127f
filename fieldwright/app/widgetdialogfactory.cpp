/*
 * Turns calls on the dialog factory interface into Qt dialogs: typically one is built on the
 * stack, loaded with the caller's values, run with exec() and read back before it goes out of
 * scope. exec() blocks the caller while events go on being handled, so connections and
 * activateWhenShown have to come before it. Map changes reach the window either through
 * sigMapChanged wired to the host's slotMapChanged, or through a host handed to the dialog itself.
 * Results go to reference parameters after acceptance; runChooseFixtureCharacterization also
 * writes them without it. The add-fixtures dialog lives longer than one call, in a handle found
 * again by host.
 */
#include "widgetdialogfactory.h"

#include <memory>

#include "addfixturegriddialog.h"
#include "addfixturesdialoghandle.h"
#include "addvntkeypaddialog.h"
#include "assignwizard.h"
#include "addsensordialog.h"
#include "blinkdialog.h"
#include "broadcastdialogs.h"
#include "calibrate10vdialog.h"
#include "choosefixturecharacterizationdialog.h"
#include "comparemapdialog.h"
#include "daylightbulkcaldialog.h"
#include "cooltermdialog.h"
#include "daylightcaldialog.h"
#include "diagnosefixturedialog.h"
#include "dialoghost.h"
#include "downloadlogdialog.h"
#include "encryptiondialog.h"
#include "factoryresetdlg.h"
#include "gatewaydialog.h"
#include "generatormodedialog.h"
#include "fixturecharacterization.h"
#include "groupdialog.h"
#include "keypaddialog.h"
#include "kxaconfigurationdialog.h"
#include "legenddialog.h"
#include "lightdialog.h"
#include "manualcontroldialog.h"
#include "mapbackgroundimage.h"
#include "mapeditordialog.h"
#include "mapgraphicsscene.h"
#include "pingdialog.h"
#include "mapinfodialog.h"
#include "mbgatewaydialog.h"
#include "meterdialog.h"
#include "networkdialog.h"
#include "pmu_remote.h"
#include "preferencesdialog.h"
#include "pushwizard.h"
#include "promptasker.h"
#include "prompts.h"
#include "registerdialog.h"
#include "registrationdialog.h"
#include "releasenotesdialog.h"
#include "ruveladialog.h"
#include "rvmodel.h"
#include "scanactivenetworksdialog.h"
#include "selectdemomodedialog.h"
#include "selectmanydialog.h"
#include "sensordialog.h"
#include "serializewqldialog.h"
#include "specifyxydialog.h"
#include "staticgatewaysdialog.h"
#include "staticportal7dialog.h"
#include "templatetypedialog.h"
#include "updatedlg.h"
#include "vantoradialog.h"
#include "vntkeypaddialog.h"
#include "zonedialog.h"

// The result code of exec() is not looked at: m_choice is returned however the dialog was closed,
// so its value before any click is what a dismissed dialog reports.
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

// The editor's data is loaded into the form first and written back by getInfo after acceptance; a
// cancel leaves editor as it was.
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
    // A null editor is allowed: the dialog then opens with whatever its constructor put there.
    if (editor)
        dialog.setMapEditor(*editor);
    dialog.exec();
}

bool WidgetDialogFactory::runPreferences(QWidget* parent)
{
    PreferencesDialog dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}

// On a cancel type and format keep the caller's values, so they mean something new just when this
// returns true.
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
    // The dialog is closed by now but still alive, so its widgets can be read. choice is filled as
    // a whole or, after a cancel, not at all.
    choice.text = dialog.getText();
    choice.gatherHorizontally = dialog.gatherHorizontallyIsChecked();
    choice.gatherVertically = dialog.gatherVerticallyIsChecked();
    choice.deselect = dialog.deselectFixturesIsChecked();
    return true;
}

// x and y work in both directions: their incoming values go to the dialog's constructor, and getXY
// overwrites them after acceptance.
bool WidgetDialogFactory::runSpecifyXY(QWidget* parent, double& x, double& y)
{
    SpecifyXYDialog dialog(parent, x, y);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.getXY(x, y);
    return true;
}

// Unlike the stack dialogs here, this one outlives the call: the caller owns the handle and with
// it decides how long the dialog is kept.
std::unique_ptr<AddFixturesHandle> WidgetDialogFactory::createAddFixtures(QWidget* parent, RVModel* model,
                                                                          DialogHost& host)
{
    return std::make_unique<AddFixturesDialogHandle>(parent, model, host);
}

// The handle is found through the host, not through the parent, which goes unused. With no handle
// kept for this host the call does nothing.
void WidgetDialogFactory::showAddFixtures(QWidget*, DialogHost& host, const QPointF& at)
{
    if (AddFixturesDialogHandle* kept = AddFixturesDialogHandle::keptFor(host))
        kept->showAt(at);
}

bool WidgetDialogFactory::runReplaceFixture(DialogHost& host, PMU* pmu)
{
    AddFixturesDialogHandle* kept = AddFixturesDialogHandle::keptFor(host);
    // False has two sources: no handle is kept for the host, or the handle's own run returned
    // false. The && keeps a null handle from being used.
    return kept && kept->runReplaceFixture(pmu);
}

bool WidgetDialogFactory::runAddVntKeypad(QWidget*, DialogHost& host)
{
    // A window of its own, modal over the application.
    AddVntKeypadDialog dialog(RVModel::Instance(), host, nullptr);
    bool changed = false;
    // Each change is passed to the host at once, while the dialog is still open, and also
    // remembered for the result. Capturing changed by reference works because exec() returns
    // before this function's locals go away.
    QObject::connect(&dialog, &AddVntKeypadDialog::sigMapChanged, &dialog, [&host, &changed] {
        changed = true;
        host.slotMapChanged();
    });
    // "Done" after a keypad went into the map closes by rejection: the map still changed.
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // Example: one keypad is added and the dialog is closed with "Done". accepted is false,
    // changed is true, so the caller gets true. Without changed it would take this for a cancel.
    return accepted || changed;
}

bool WidgetDialogFactory::runAddFixtureGrid(QWidget* parent, RVModel* model, FixtureGridChoice& choice)
{
    AddFixtureGridDialog dialog(model, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The getters fill choice field by field, so they run after the acceptance check; a cancelled
    // dialog leaves the caller's choice whole.
    dialog.getNameResult(choice.name);
    dialog.getWidthHeightResult(choice.width, choice.height);
    dialog.getZoneUuid(choice.zone);
    dialog.getSourceNetwork(choice.sourceNetwork);
    choice.editSerialNumbers = dialog.getEditSerialNumbers();
    return true;
}

void WidgetDialogFactory::runCompareMap(QWidget* parent, const QString& path, RVModel* model, DialogHost& host,
                                        MapGraphicsScene* scene)
{
    CompareMapDialog dialog(path, model, host, parent);
    // scene may be null, and then no one listens for the loaded background image. The connection
    // is made before exec() so that an image loaded while the dialog runs reaches the scene; it
    // ends when the dialog is destroyed.
    if (scene)
        QObject::connect(&dialog, &CompareMapDialog::signalBackgroundImageLoaded, scene,
                         &MapGraphicsScene::slotBackgroundImageLoaded);
    dialog.exec();
}

void WidgetDialogFactory::runRuvela(QWidget* parent, RVModel* model, const QString& path)
{
    RuvelaDialog dialog(model, path, parent);
    dialog.exec();
}

void WidgetDialogFactory::runVantora(QWidget* parent, RVModel* model, DialogHost& host)
{
    VantoraDialog dialog(model, host, parent);
    dialog.exec();
}

void WidgetDialogFactory::runDownloadLog(QWidget* parent, RVModel* model, PMU* pmu)
{
    DownloadLogDialog dialog(model, pmu, parent);
    dialog.exec();
}

void WidgetDialogFactory::runDiagnoseFixture(QWidget* parent, PMU* pmu, RVModel* model, bool support)
{
    DiagnoseFixtureDialog dialog(pmu, model, support, parent);
    dialog.exec();
}

void WidgetDialogFactory::runCoolTerm(QWidget* parent, const QList<QUuid>& uuids, RVModel* model)
{
    CoolTermDialog dialog(uuids, model, parent);
    dialog.exec();
}

void WidgetDialogFactory::runSerializeWQL(QWidget* parent, PMU* pmu, RVModel* model)
{
    SerializeWQLDialog dialog(pmu, model, parent);
    dialog.exec();
}

void WidgetDialogFactory::runBlink(QWidget* parent, const QList<PMU*>& pmus, RVModel* model)
{
    BlinkDialog dialog(model, pmus, parent);
    dialog.exec();
}

void WidgetDialogFactory::runBroadcastBlink(QWidget* parent, RVModel* model, PMU* pmu)
{
    BroadcastBlinkDialog dialog(model, pmu, parent);
    dialog.exec();
}

void WidgetDialogFactory::runBroadcastWirelessReset(QWidget* parent, RVModel* model, PMU* pmu)
{
    BroadcastWirelessResetDialog dialog(model, pmu, parent);
    dialog.exec();
}

void WidgetDialogFactory::runManualControl(QWidget* parent, const QList<PMU*>& pmus, RVModel* model)
{
    // The dialog takes a pointer to a modifiable list, which the const parameter cannot give. The
    // copy is declared before the dialog, so it is destroyed after it, and changes to it do not
    // reach the caller.
    QList<PMU*> list = pmus;
    ManualControlDialog dialog(&list, model, parent);
    dialog.exec();
}

void WidgetDialogFactory::runReadRegisters(QWidget* parent, const QList<PMU*>& pmus, RVModel* model)
{
    RegisterDialog dialog(model, pmus, parent);
    dialog.exec();
}

bool WidgetDialogFactory::runSiteConfiguration(QWidget* parent, SiteConfiguration& configuration,
                                               bool& configurationChanged, WorldScale& worldScale,
                                               bool& worldScaleChanged)
{
    MapInfoDialog dialog(parent);
    dialog.setSiteConfiguration(configuration);
    dialog.setWorldScale(worldScale);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Acceptance and change are separate answers: the return value says the dialog was accepted,
    // while each getter reports whether its own part changed. After a cancel neither the values
    // nor the two flags are written, so the caller must not read flags it has not set itself.
    configurationChanged = dialog.getSiteConfiguration(configuration);
    worldScaleChanged = dialog.getWorldScale(worldScale);
    return true;
}

bool WidgetDialogFactory::runLightDialog(QWidget* parent, const QList<PMU*>& pmus, bool isNew, DialogHost& host)
{
    // An empty list opens no dialog and looks like a cancel to the caller.
    if (pmus.isEmpty())
        return false;
    // The dialog gets the address of the caller's list, not a copy, so that list must not go away
    // while exec() runs. The host is handed over directly, hence no sigMapChanged connection here.
    LightDialog dialog(RVModel::Instance(), &pmus, isNew, host, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool WidgetDialogFactory::runZoneDialog(QWidget* parent, const QList<RVZone*>& zones, bool isNew, DialogHost& host)
{
    if (zones.isEmpty())
        return false;
    ZoneDialog dialog(RVModel::Instance(), zones, isNew, false, parent);
    // The dialog is sender and context at once, so the connection ends with it. The host hears of
    // a change during exec(), before the caller sees the result.
    QObject::connect(&dialog, &ZoneDialog::sigMapChanged, &dialog, [&host] { host.slotMapChanged(); });
    return dialog.exec() == QDialog::Accepted;
}

bool WidgetDialogFactory::runNetworkDialog(QWidget* parent, const QString& nwid)
{
    NetworkDialog dialog(nwid, RVModel::Instance(), parent);
    return dialog.exec() == QDialog::Accepted;
}

bool WidgetDialogFactory::runMBGatewayDialog(QWidget* parent, MBGateway* gateway, bool isNew)
{
    // A null gateway gives false with no dialog shown, the same answer as a cancel; the meter,
    // keypad and sensor methods follow this rule too.
    if (!gateway)
        return false;
    MBGatewayDialog dialog(RVModel::Instance(), gateway, isNew, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool WidgetDialogFactory::runMeterDialog(QWidget* parent, Meter* meter, bool isNew)
{
    if (!meter)
        return false;
    MeterDialog dialog(RVModel::Instance(), meter, isNew, parent);
    return dialog.exec() == QDialog::Accepted;
}

QWidget* WidgetDialogFactory::createLegend(QWidget* parent)
{
    // Made with new and returned without exec(), so it lives on after this call.
    return new LegendDialog(parent);
}

bool WidgetDialogFactory::runKeypadDialog(QWidget* parent, Keypad* keypad, bool isNew)
{
    if (!keypad)
        return false;
    // The interface has no position parameter, so the dialog is given the fixed point (0, 0).
    KeypadDialog dialog(RVModel::Instance(), keypad, isNew, QPointF(0, 0), parent);
    return dialog.exec() == QDialog::Accepted;
}

bool WidgetDialogFactory::runVntKeypadDialog(QWidget* parent, LevKeypad* keypad)
{
    if (!keypad)
        return false;
    VntKeypadDialog dialog(RVModel::Instance(), keypad, parent);
    Prompts::activateWhenShown(&dialog);
    return dialog.exec() == QDialog::Accepted;
}

bool WidgetDialogFactory::runSensorDialog(QWidget* parent, Sensor* sensor)
{
    if (!sensor)
        return false;
    SensorDialog dialog(RVModel::Instance(), sensor, parent);
    Prompts::activateWhenShown(&dialog);
    return dialog.exec() == QDialog::Accepted;
}

// The dialog reports map changes to its parent's slotMapChanged itself.
bool WidgetDialogFactory::runGroupDialog(QWidget* parent, const QList<Group*>& groups, bool isNew)
{
    if (groups.isEmpty())
        return false;
    GroupDialog dialog(RVModel::Instance(), groups, isNew, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool WidgetDialogFactory::runAddSensor(QWidget* parent, int kind, DialogHost& host)
{
    AddSensorDialog dialog(kind, RVModel::Instance(), host, parent);
    Prompts::activateWhenShown(&dialog);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // The dialog keeps its own record of additions, read after it closes; runAddVntKeypad gets the
    // same answer by listening to sigMapChanged.
    return accepted || dialog.addedToMap();
}

void WidgetDialogFactory::runCalibrate10v(QWidget* parent, PMU* pmu, DialogHost& host)
{
    // The cast gives null both for a null pmu and for one that is not a PMU_Remote, so this one
    // test turns away both. The original pointer is what the dialog gets.
    if (!qobject_cast<PMU_Remote*>(pmu))
        return;
    // The characterization made reaches the map, and the window, through the model.
    Calibrate10vDialog dialog(RVModel::Instance(), pmu, parent);
    // The host runs the exec() call inside its own modal frame instead of it being called directly
    // here. The lambda's reference to dialog holds as long as inModalFrame calls it before
    // returning.
    host.inModalFrame([&dialog] { return dialog.exec(); });
}

// There is no parent parameter: the dialog is built from the scene, the uuids and the radius. Its
// map changes go to the host while it is open.
void WidgetDialogFactory::runDaylightBulkCal(RVModel* model, const QList<QUuid>& uuids, MapGraphicsScene* scene,
                                             double radius, DialogHost& host)
{
    DaylightBulkCalDialog dialog(model, uuids, scene, radius);
    QObject::connect(&dialog, &DaylightBulkCalDialog::sigMapChanged, &dialog, [&host] { host.slotMapChanged(); });
    dialog.exec();
}

void WidgetDialogFactory::runDaylightCal(RVModel* model, const QList<QUuid>& uuids, DialogHost& host)
{
    DaylightCalDialog dialog(model, uuids);
    QObject::connect(&dialog, &DaylightCalDialog::sigMapChanged, &dialog, [&host] { host.slotMapChanged(); });
    dialog.exec();
}

bool WidgetDialogFactory::runChooseFixtureCharacterization(QWidget* parent, const QString& fixtureDescription,
                                                           quint32 prodCode,
                                                           const QList<FixtureCharacterization*>& choices, int& chosen,
                                                           bool& applyToAll)
{
    // A worker's question: not shown, or closed unanswered, once its asker waits no more.
    if (PromptAsker::withdrawnNow())
        return false;
    // Past this point the question is shown. The early return above leaves chosen and applyToAll
    // unwritten.
    ChooseFixtureCharacterizationDialog dialog(parent);
    dialog.setFixtureNameAndSerialNumber(fixtureDescription);
    dialog.prodCode = prodCode;
    dialog.setFixtureCharacterizationChoices(choices);
    // Has to be in place before exec() blocks; from then on it is what closes the dialog when the
    // asker stops waiting.
    PromptAsker::closeWithAsker(&dialog);
    // The asker may have withdrawn while the dialog was open, so this is asked again after exec().
    // The order in the && matters: tested first, it would miss a withdrawal during the dialog. An
    // accepted answer nobody waits for any more counts as unconfirmed.
    const bool confirmed = dialog.exec() == QDialog::Accepted && !PromptAsker::withdrawnNow();
    // Both values are written even when confirmed is false, so callers have to go by the return
    // value and not by a changed chosen.
    applyToAll = dialog.getApplyToAll();
    chosen = dialog.getFixtureCharacterizationChoice();
    return confirmed;
}

void WidgetDialogFactory::runPing(QWidget* parent, const QList<PMU*>& pmus, const QList<Sensor_Remote*>& sensors,
                                  RVModel* model)
{
    PingDialog dialog(model, pmus, sensors, parent);
    Prompts::activateWhenShown(&dialog);
    dialog.exec();
}

void WidgetDialogFactory::runScanActiveNetworks(QWidget* parent)
{
    ScanActiveNetworksDialog dialog(parent);
    Prompts::activateWhenShown(&dialog);
    dialog.exec();
}

void WidgetDialogFactory::runPushWizard(QWidget* parent, RVModel* model, int op, const QList<QUuid>& selected,
                                        DialogHost& host)
{
    // op is cast without a check, so it has to be the number of a PUSHWIZARDOP value.
    PushWizard wizard(model, PushWizard::PUSHWIZARDOP(op), parent);
    QObject::connect(&wizard, &PushWizard::sigMapChanged, &wizard, [&host] { host.slotMapChanged(); });
    // A local copy is handed over, so the caller's selection stays as it was whatever the wizard
    // does with its list.
    QList<QUuid> uuids = selected;
    wizard.setSelectedPMUList(uuids);
    Prompts::activateWhenShown(&wizard);
    wizard.exec();
}

void WidgetDialogFactory::runKXAConfiguration(QWidget* parent, const QList<QUuid>& uuids, DialogHost& host)
{
    KXAConfigurationDialog dialog(RVModel::Instance(), uuids, parent);
    QObject::connect(&dialog, &KXAConfigurationDialog::sigMapChanged, &dialog, [&host] { host.slotMapChanged(); });
    Prompts::activateWhenShown(&dialog);
    dialog.exec();
}

void WidgetDialogFactory::runUpdateFirmware(QWidget* parent, RVModel* model, const QList<QUuid>& selected,
                                            PMU* specific, DialogHost& host)
{
    // The copy is declared before the dialog and so outlives it, in case the dialog goes on using
    // the list it was given.
    QList<QUuid> uuids = selected;
    UpdateDlg dialog(model, uuids, parent);
    QObject::connect(&dialog, &UpdateDlg::sigMapChanged, &dialog, [&host] { host.slotMapChanged(); });
    // The target is set after construction but before exec(), so the dialog has it when it is
    // shown.
    dialog.setSpecificTarget(specific);
    Prompts::activateWhenShown(&dialog);
    dialog.exec();
}

void WidgetDialogFactory::runAssignWizard(QWidget* parent, RVModel* model, const QStringList& nwids, DialogHost& host)
{
    // The wizard gets the host itself, so there is no signal to forward here; the two static
    // dialogs and the factory reset below work the same way.
    AssignWizard wizard(model, nwids, host, parent);
    Prompts::activateWhenShown(&wizard);
    wizard.exec();
}

void WidgetDialogFactory::runStaticGateways(QWidget* parent, DialogHost& host)
{
    StaticGatewaysDialog dialog(host, parent);
    Prompts::activateWhenShown(&dialog);
    dialog.exec();
}

void WidgetDialogFactory::runStaticPortal7(QWidget* parent, DialogHost& host)
{
    StaticPortal7Dialog dialog(host, parent);
    Prompts::activateWhenShown(&dialog);
    dialog.exec();
}

void WidgetDialogFactory::runFactoryReset(QWidget* parent, RVModel* model, const QList<QUuid>& uuids,
                                          DialogHost& host)
{
    FactoryResetDlg dialog(model, uuids, host, parent);
    Prompts::activateWhenShown(&dialog);
    dialog.exec();
}

bool WidgetDialogFactory::runGatewayDialog(QWidget* parent, const QString& nwid, DialogHost& host)
{
    GatewayDialog dialog(nwid, RVModel::Instance(), parent);
    // GatewayDialog is not given the host, so this connection is its route to slotMapChanged. It
    // must exist before exec(), or changes made in the open dialog would go unreported.
    QObject::connect(&dialog, &GatewayDialog::sigMapChanged, &dialog, [&host] { host.slotMapChanged(); });
    Prompts::activateWhenShown(&dialog);
    return dialog.exec() == QDialog::Accepted;
}

bool WidgetDialogFactory::runEncryption(DialogHost& host, RVModel* model, bool& enabled)
{
    // The host is the commissioning window: the dialog sits over it.
    EncryptionDialog dialog(model, dynamic_cast<QWidget*>(&host));
    Prompts::activateWhenShown(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // enabled is written after acceptance alone; a cancel must not look like a choice to switch
    // encryption off.
    enabled = dialog.encryptionEnabled();
    return true;
}

bool WidgetDialogFactory::runGeneratorMode(DialogHost& host, RVModel* model, quint32& level, quint32& minutes)
{
    // The cast goes sideways from the host interface to QWidget. It gives null when the host is
    // not a widget, and the dialog then has no parent.
    GeneratorModeDialog dialog(model, dynamic_cast<QWidget*>(&host));
    Prompts::activateWhenShown(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Both values are converted to the caller's unsigned types here and stay untouched if the
    // dialog was cancelled.
    level = quint32(dialog.generatorLevel());
    minutes = quint32(dialog.generatorTime());
    return true;
}
