/*
 * Declares the factory that answers DialogFactory calls with real dialogs, so that the calling
 * code depends on the interface and a test can put scripted answers in its place. A bool result is
 * true for an accepted dialog; false stands for a cancel and, in several methods, for empty or
 * null input that opened nothing. Reference parameters carry results back and should be read after
 * true. A DialogHost is how map changes get to the window, possibly before the call returns, so it
 * must outlive the call.
 */
#pragma once
// The real dialogs behind the dialog factory; the program installs one at start.

#include "dialogfactory.h"

// Adds no data members, so a temporary is enough for one call: the zone edit test's RealZoneDialog
// forwards to WidgetDialogFactory().runZoneDialog() and leaves the other prompts scripted.
class WidgetDialogFactory : public DialogFactory
{
public:
    // Gives no separate sign of a cancel; the caller sees just the choice value.
    int runSelectDemoMode(QWidget* parent) override;
    void runReleaseNotes(QWidget* parent) override;
    bool runRegistration(QWidget* parent, MapEditor& editor) override;
    // editor may be null.
    void runMapInfo(QWidget* parent, MapEditor* editor) override;
    bool runPreferences(QWidget* parent) override;
    bool runTemplateType(QWidget* parent, int& type, int& format) override;
    bool runSelectMany(QWidget* parent, RVModel* model, SelectManyChoice& choice) override;
    bool runSpecifyXY(QWidget* parent, double& x, double& y) override;
    // The caller owns the returned handle. The two methods below do not take it; they look it up
    // by host.
    std::unique_ptr<AddFixturesHandle> createAddFixtures(QWidget* parent, RVModel* model, DialogHost& host) override;
    void showAddFixtures(QWidget* parent, DialogHost& host, const QPointF& at) override;
    // Returns false as well when no add-fixtures handle is kept for host.
    bool runReplaceFixture(DialogHost& host, PMU* pmu) override;
    // Like runAddSensor, returns true after a rejection if the map was changed.
    bool runAddVntKeypad(QWidget* parent, DialogHost& host) override;
    bool runAddFixtureGrid(QWidget* parent, RVModel* model, FixtureGridChoice& choice) override;
    void runPing(QWidget* parent, const QList<PMU*>& pmus, const QList<Sensor_Remote*>& sensors,
                 RVModel* model) override;
    void runScanActiveNetworks(QWidget* parent) override;
    // scene may be null; it is there to receive the loaded background image.
    void runCompareMap(QWidget* parent, const QString& path, RVModel* model, DialogHost& host,
                       MapGraphicsScene* scene) override;
    void runDownloadLog(QWidget* parent, RVModel* model, PMU* pmu) override;
    void runDiagnoseFixture(QWidget* parent, PMU* pmu, RVModel* model, bool support) override;
    void runCoolTerm(QWidget* parent, const QList<QUuid>& uuids, RVModel* model) override;
    void runSerializeWQL(QWidget* parent, PMU* pmu, RVModel* model) override;
    void runRuvela(QWidget* parent, RVModel* model, const QString& path) override;
    void runVantora(QWidget* parent, RVModel* model, DialogHost& host) override;
    void runBlink(QWidget* parent, const QList<PMU*>& pmus, RVModel* model) override;
    void runBroadcastBlink(QWidget* parent, RVModel* model, PMU* pmu) override;
    void runBroadcastWirelessReset(QWidget* parent, RVModel* model, PMU* pmu) override;
    void runManualControl(QWidget* parent, const QList<PMU*>& pmus, RVModel* model) override;
    void runReadRegisters(QWidget* parent, const QList<PMU*>& pmus, RVModel* model) override;
    void runStaticGateways(QWidget* parent, DialogHost& host) override;
    void runStaticPortal7(QWidget* parent, DialogHost& host) override;
    // True alone does not mean a change: check the two flags, which are set on acceptance.
    bool runSiteConfiguration(QWidget* parent, SiteConfiguration& configuration, bool& configurationChanged,
                              WorldScale& worldScale, bool& worldScaleChanged) override;
    bool runLightDialog(QWidget* parent, const QList<PMU*>& pmus, bool isNew, DialogHost& host) override;
    bool runZoneDialog(QWidget* parent, const QList<RVZone*>& zones, bool isNew, DialogHost& host) override;
    bool runNetworkDialog(QWidget* parent, const QString& nwid) override;
    bool runMBGatewayDialog(QWidget* parent, MBGateway* gateway, bool isNew) override;
    bool runMeterDialog(QWidget* parent, Meter* meter, bool isNew) override;
    QWidget* createLegend(QWidget* parent) override;
    bool runKeypadDialog(QWidget* parent, Keypad* keypad, bool isNew) override;
    bool runVntKeypadDialog(QWidget* parent, LevKeypad* keypad) override;
    bool runSensorDialog(QWidget* parent, Sensor* sensor) override;
    bool runGroupDialog(QWidget* parent, const QList<Group*>& groups, bool isNew) override;
    // True also when the dialog closed by "Done" after it put a sensor into the map, so
    // that the window stays marked modified.
    bool runAddSensor(QWidget* parent, int kind, DialogHost& host) override;
    void runKXAConfiguration(QWidget* parent, const QList<QUuid>& uuids, DialogHost& host) override;
    // Does nothing unless pmu is a PMU_Remote.
    void runCalibrate10v(QWidget* parent, PMU* pmu, DialogHost& host) override;
    void runDaylightBulkCal(RVModel* model, const QList<QUuid>& uuids, MapGraphicsScene* scene, double radius,
                            DialogHost& host) override;
    void runDaylightCal(RVModel* model, const QList<QUuid>& uuids, DialogHost& host) override;
    // False can also mean the asker gave up waiting, before or during the dialog. chosen and
    // applyToAll may have been written even then.
    bool runChooseFixtureCharacterization(QWidget* parent, const QString& fixtureDescription, quint32 prodCode,
                                          const QList<FixtureCharacterization*>& choices, int& chosen,
                                          bool& applyToAll) override;
    // op is the number of a PushWizard::PUSHWIZARDOP value.
    void runPushWizard(QWidget* parent, RVModel* model, int op, const QList<QUuid>& selected,
                       DialogHost& host) override;
    void runUpdateFirmware(QWidget* parent, RVModel* model, const QList<QUuid>& selected, PMU* specific,
                           DialogHost& host) override;
    void runAssignWizard(QWidget* parent, RVModel* model, const QStringList& nwids, DialogHost& host) override;
    void runFactoryReset(QWidget* parent, RVModel* model, const QList<QUuid>& uuids, DialogHost& host) override;
    bool runGatewayDialog(QWidget* parent, const QString& nwid, DialogHost& host) override;
    // There is no parent parameter here or in runGeneratorMode: the host doubles as the parent if
    // it is a QWidget.
    bool runEncryption(DialogHost& host, RVModel* model, bool& enabled) override;
    bool runGeneratorMode(DialogHost& host, RVModel* model, quint32& level, quint32& minutes) override;
};
