#include "dialogfactory.h"

#include "addfixtureshandle.h"
#include "bifurcationdialog.h"
#include "promptasker.h"

namespace {

// Stands in while no factory is installed: every dialog closed unanswered.
class ClosedDialogs : public DialogFactory
{
public:
    int runSelectDemoMode(QWidget*) override { return 0; }
    void runReleaseNotes(QWidget*) override {}
    bool runRegistration(QWidget*, MapEditor&) override { return false; }
    void runMapInfo(QWidget*, MapEditor*) override {}
    bool runPreferences(QWidget*) override { return false; }
    int runBifurcation(BifurcationDialog*) override { return QDialog::Rejected; }
};

DialogFactory* s_installed = nullptr;

}  // namespace

DialogFactory::~DialogFactory() = default;

int DialogFactory::runBifurcation(BifurcationDialog* dialog)
{
    if (PromptAsker::withdrawnNow())
        return QDialog::Rejected;
    PromptAsker::closeWithAsker(dialog);
    const int result = dialog->exec();
    return PromptAsker::withdrawnNow() ? int(QDialog::Rejected) : result;
}

void DialogFactory::runKXAConfiguration(QWidget*, const QList<QUuid>&, DialogHost&) {}
void DialogFactory::runCalibrate10v(QWidget*, PMU*, DialogHost&) {}

bool DialogFactory::runChooseFixtureCharacterization(QWidget*, const QString&, quint32,
                                                     const QList<FixtureCharacterization*>&, int& chosen,
                                                     bool& applyToAll)
{
    chosen = -1;
    applyToAll = false;
    return false;
}
bool DialogFactory::runTemplateType(QWidget*, int&, int&) { return false; }
bool DialogFactory::runSelectMany(QWidget*, RVModel*, SelectManyChoice&) { return false; }
bool DialogFactory::runSpecifyXY(QWidget*, double&, double&) { return false; }
bool DialogFactory::runLightDialog(QWidget*, const QList<PMU*>&, bool, DialogHost&) { return false; }
bool DialogFactory::runZoneDialog(QWidget*, const QList<RVZone*>&, bool, DialogHost&) { return false; }
bool DialogFactory::runNetworkDialog(QWidget*, const QString&) { return false; }
void DialogFactory::runPing(QWidget*, const QList<PMU*>&, const QList<Sensor_Remote*>&, RVModel*) {}
void DialogFactory::runScanActiveNetworks(QWidget*) {}
bool DialogFactory::runGatewayDialog(QWidget*, const QString&, DialogHost&) { return false; }
bool DialogFactory::runKeypadDialog(QWidget*, Keypad*, bool) { return false; }
bool DialogFactory::runVntKeypadDialog(QWidget*, LevKeypad*) { return false; }
bool DialogFactory::runMBGatewayDialog(QWidget*, MBGateway*, bool) { return false; }
bool DialogFactory::runMeterDialog(QWidget*, Meter*, bool) { return false; }
bool DialogFactory::runSensorDialog(QWidget*, Sensor*) { return false; }
bool DialogFactory::runGroupDialog(QWidget*, const QList<Group*>&, bool) { return false; }
bool DialogFactory::runAddSensor(QWidget*, int, DialogHost&) { return false; }
bool DialogFactory::runAddVntKeypad(QWidget*, DialogHost&) { return false; }
std::unique_ptr<AddFixturesHandle> DialogFactory::createAddFixtures(QWidget*, RVModel*, DialogHost&)
{
    return nullptr;
}
void DialogFactory::showAddFixtures(QWidget*, DialogHost&, const QPointF&) {}
QWidget* DialogFactory::createLegend(QWidget*) { return nullptr; }
bool DialogFactory::runReplaceFixture(DialogHost&, PMU*)
{
    return false;
}
bool DialogFactory::runAddFixtureGrid(QWidget*, RVModel*, FixtureGridChoice&)
{
    return false;
}
bool DialogFactory::runEncryption(DialogHost&, RVModel*, bool&)
{
    return false;
}
bool DialogFactory::runGeneratorMode(DialogHost&, RVModel*, quint32&, quint32&)
{
    return false;
}
void DialogFactory::runCompareMap(QWidget*, const QString&, RVModel*, DialogHost&, MapGraphicsScene*) {}
void DialogFactory::runDownloadLog(QWidget*, RVModel*, PMU*) {}
void DialogFactory::runRuvela(QWidget*, RVModel*, const QString&) {}
void DialogFactory::runVantora(QWidget*, RVModel*, DialogHost&) {}
void DialogFactory::runBlink(QWidget*, const QList<PMU*>&, RVModel*) {}
void DialogFactory::runBroadcastBlink(QWidget*, RVModel*, PMU*) {}
void DialogFactory::runBroadcastWirelessReset(QWidget*, RVModel*, PMU*) {}
void DialogFactory::runManualControl(QWidget*, const QList<PMU*>&, RVModel*) {}
void DialogFactory::runReadRegisters(QWidget*, const QList<PMU*>&, RVModel*) {}
void DialogFactory::runStaticGateways(QWidget*, DialogHost&) {}
void DialogFactory::runStaticPortal7(QWidget*, DialogHost&) {}
bool DialogFactory::runSiteConfiguration(QWidget*, SiteConfiguration&, bool&, WorldScale&, bool&)
{
    return false;
}

void DialogFactory::runPushWizard(QWidget*, RVModel*, int, const QList<QUuid>&, DialogHost&) {}

void DialogFactory::runUpdateFirmware(QWidget*, RVModel*, const QList<QUuid>&, PMU*, DialogHost&) {}
void DialogFactory::runAssignWizard(QWidget*, RVModel*, const QStringList&, DialogHost&) {}
void DialogFactory::runCoolTerm(QWidget*, const QList<QUuid>&, RVModel*) {}
void DialogFactory::runSerializeWQL(QWidget*, PMU*, RVModel*) {}
void DialogFactory::runDiagnoseFixture(QWidget*, PMU*, RVModel*, bool) {}
void DialogFactory::runFactoryReset(QWidget*, RVModel*, const QList<QUuid>&, DialogHost&) {}
void DialogFactory::runDaylightBulkCal(RVModel*, const QList<QUuid>&, MapGraphicsScene*, double, DialogHost&) {}
void DialogFactory::runDaylightCal(RVModel*, const QList<QUuid>&, DialogHost&) {}

DialogFactory& DialogFactory::instance()
{
    static ClosedDialogs closed;
    return s_installed ? *s_installed : closed;
}

void DialogFactory::install(DialogFactory* factory)
{
    s_installed = factory;
}
