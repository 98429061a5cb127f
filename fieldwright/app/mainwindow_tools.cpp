// The main window's tool launchers: sync, verify, firmware and gateway
// assignment, the device, network and calibration tools, replacing and
// editing, and the background scale and transparency.

#include <QAction>
#include <QGraphicsItem>
#include <QGraphicsPixmapItem>
#include <QSettings>
#include <QUndoStack>

#include <algorithm>
#include <memory>

#include "addfixtureshandle.h"
#include "adjustbackgroundscaledialog.h"
#include "adjustbackgroundtransparencydialog.h"
#include "dataview.h"
#include "dialogfactory.h"
#include "heldrecord.h"
#include "kxdebug.h"
#include "levkeypad.h"
#include "mainwindow.h"
#include "mainwindowform.h"
#include "mapgraphicsscene.h"
#include "mapitem.h"
#include "mapitemfixture.h"
#include "mapitemlevkeypad.h"
#include "mapitemsensor.h"
#include "pmu.h"
#include "pmu_remote.h"
#include "prompts.h"
#include "pushwizardglobals.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"
#include "sensor.h"
#include "sensor_remote.h"
#include "setbackgroundopacitycommand.h"
#include "setbackgroundscalecommand.h"

namespace {

const QString kNoZoneNetwork = QStringLiteral("Z01");

// After a background slider dialog's loop: whether the map closed or its picture went
// meanwhile; the user is told so.
bool backgroundWentMeanwhile(MainWindow& window, const RVModel& model, const MapGraphicsScene& scene, quint64 map,
                             const QGraphicsPixmapItem* background)
{
    if (model.mapId() == map && scene.backgroundItem() == background)
        return false;
    window.inModalFrame([&] {
        tellHeldRecordGone(&window, heldRecordGoneText(MainWindow::tr("background picture")));
        return true;
    });
    return true;
}

bool isSensorItemType(int type)
{
    const int kind = type - QGraphicsItem::UserType;
    return kind == 11 || kind == 12 || kind == 13 || kind == 16 || kind == 17 || kind == 18 || kind == 19;
}

// "========== UI: X ==========" closes as "========== UI: X dialog closed ==========".
QString closedBanner(const QString& opening)
{
    return opening.left(opening.size() - 10) + QStringLiteral("dialog closed ") + opening.right(10)
           + QLatin1Char('\n');
}

// Opening banner now, closing banner when the launcher returns (unless dropped).
class Banners
{
public:
    Banners(const char* tag, const QString& opening) : Banners(tag, opening, closedBanner(opening)) {}
    Banners(const char* tag, const QString& opening, const QString& closing) : m_tag(tag), m_closing(closing)
    {
        KXDebug(100, m_tag) << opening;
    }
    ~Banners()
    {
        if (m_write)
            KXDebug(100, m_tag) << m_closing;
    }
    void drop() { m_write = false; }

private:
    const char* m_tag;
    QString m_closing;
    bool m_write = true;
};

void logMissing(const char* tag, const QUuid& uuid)
{
    KXDebug(1, tag) << "Bug: Failed to find pmu from selection! UUID:" << uuid.toString();
}

QList<PMU*> foundPMUs(RVModel* model, const QList<QUuid>& uuids, const char* tag)
{
    QList<PMU*> pmus;
    for (const QUuid& uuid : uuids) {
        if (PMU* pmu = model->getPMUbyUUID(uuid))
            pmus << pmu;
        else
            logMissing(tag, uuid);
    }
    return pmus;
}

bool isCommissionedAdapter(const PMU* p)
{
    return (p->m_isKXA || p->m_isKXAV || p->m_isKXAV_S_01 || p->m_isDaliKind15 || p->m_isDaliKind16 || p->m_isQPM)
           && !p->isSensorOnly() && p->m_networkId != kNoZoneNetwork;
}

}  // namespace

qsizetype MainWindow::needSyncCount() const
{
    qsizetype needSync = 0;
    const RVModel::LookupScope scope(m_model);
    for (PMU* p : std::as_const(m_model->m_pmus)) {
        if (p->getCommState(m_model) != 1)
            ++needSync;
    }
    for (Sensor* p : std::as_const(m_model->m_sensors)) {
        if (p->getCommState(m_model) != 1)
            ++needSync;
    }
    return needSync;
}

// ---- sync, verify, firmware, assignment ----

void MainWindow::on_actionSync_triggered()
{
    static const char* const tag = "void MainWindow::on_actionSync_triggered()";
    const bool mismatched = std::any_of(m_model->m_pmus.cbegin(), m_model->m_pmus.cend(), [this](PMU* p) {
        const int state = p->getCommState(m_model);
        return state == 0 || state == 2 || state == 4;
    });
    if (!mismatched) {
        Prompts::warning(this, tr("Application"),
                         tr("There must be at least one mismatched fixture in order to sync changes"));
        return;
    }
    QList<QUuid> selected;
    {
        Banners banners(tag, QStringLiteral("========== UI: Sync Fixtures =========="));
        dataView()->getSelectedPMUList(selected);
        g_forceSync = false;
        DialogFactory::instance().runPushWizard(this, m_model, 0, selected, *this);
    }
    doKXAWarningCheck(selected);
}

void MainWindow::on_actionForceSync_triggered()
{
    static const char* const tag = "void MainWindow::on_actionForceSync_triggered()";
    QList<QUuid> selected;
    {
        Banners banners(tag, QStringLiteral("========== UI: Force Sync Fixtures =========="));
        dataView()->getSelectedPMUList(selected);
        g_forceSync = true;
        DialogFactory::instance().runPushWizard(this, m_model, 0, selected, *this);
        g_forceSync = false;
    }
    doKXAWarningCheck(selected);
}

void MainWindow::on_actionVerify_triggered()
{
    static const char* const tag = "void MainWindow::on_actionVerify_triggered()";
    const bool programmed = std::any_of(m_model->m_pmus.cbegin(), m_model->m_pmus.cend(),
                                        [this](PMU* p) { return p->getCommState(m_model) != 0; });
    if (!programmed) {
        Prompts::warning(this, tr("Application"),
                         tr("There must be at least one programmed fixture in order to verify the map"));
        return;
    }
    Banners banners(tag, QStringLiteral("========== UI: Verify Fixtures =========="));
    QList<QUuid> selected;
    dataView()->getSelectedPMUList(selected);
    DialogFactory::instance().runPushWizard(this, m_model, 1, selected, *this);
}

void MainWindow::on_actionUpdateFirmware_triggered()
{
    static const char* const tag = "void MainWindow::on_actionUpdateFirmware_triggered()";
    Banners banners(tag, QStringLiteral("========== UI: Update Firmware =========="));
    QList<QUuid> selected;
    PMU* blinking = nullptr;
    if (m_addFixtures && m_addFixtures->isVisible()) {
        blinking = m_addFixtures->getBlinkerPMU();
        if (!blinking) {
            banners.drop();
            KXDebug(1, tag) << "Bug: No Blinking PMU to Update";
            return;
        }
        m_addFixtures->interruptBlink();
        m_addFixtures->hide();
        selected << blinking->m_uuid;
    } else {
        dataView()->getSelectedPMUList(selected);
    }
    DialogFactory::instance().runUpdateFirmware(this, m_model, selected, blinking, *this);
}

void MainWindow::on_actionAssign_triggered()
{
    static const char* const tag = "void MainWindow::on_actionAssign_triggered()";
    Banners banners(tag, QStringLiteral("========== UI: Assign Gateway =========="));
    if (m_model->m_zones.isEmpty()) {
        const auto answer = Prompts::warning(
            this, tr("No Networks or Zones"),
            tr("The map must have at least one Zone and Network before assigning a Lighting Gateway.\n\n"
               "Would you like to add one now?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (answer != QMessageBox::Yes)
            return;
        on_actionAddZone_triggered();
        if (m_model->m_zones.isEmpty())
            return;
    }
    QStringList nwids;
    for (RVNetwork* network : std::as_const(m_model->m_networks)) {
        const QString nwid =
            RVNetwork::nwidFromGroupAndFreq(network->m_groupNumber, network->m_freqIndex, network->m_encrypted);
        if (m_model->zoneCountByNwId(nwid) >= 1 && network->m_gatewayUuid.isNull())
            nwids << nwid;
    }
    nwids.sort(Qt::CaseSensitive);
    if (nwids.isEmpty()) {
        Prompts::warning(this, tr("Application"),
                         tr("Each of the Networks in the map has an assigned Gateway.  Delete a Gateway or create a "
                            "new Network before running this wizard."));
        return;
    }
    DialogFactory::instance().runAssignWizard(this, m_model, nwids, *this);
}

void MainWindow::doKXAWarningCheck(QList<QUuid>& uuids)
{
    // A fixture whose zone is not in the map is left out of both counts.
    const auto outsideZ01 = [this](PMU* p) {
        RVZone* zone = m_model->getRVZonebyID(p->m_zoneId);
        return zone && zone->m_networkId != kNoZoneNetwork && p->m_networkId != kNoZoneNetwork;
    };
    QList<QUuid> configure;
    for (const QUuid& uuid : std::as_const(uuids)) {
        PMU* p = m_model->getPMUbyUUID(uuid);
        if (!p || !p->needsKXACalibration())
            continue;
        const int state = p->getCommState(m_model);
        if ((state == 1 || state == 3) && outsideZ01(p))
            configure << uuid;
    }
    const qsizetype s = configure.size();
    qsizetype m = 0;
    for (PMU* p : std::as_const(m_model->m_pmus)) {
        // A synced adapter that still needs configuration reads as state 3, never 1.
        const int state = p->getCommState(m_model);
        if (p->needsKXACalibration() && !p->isSensorOnly() && (state == 1 || state == 3) && outsideZ01(p)) {
            ++m;
            if (s == 0)
                configure << p->m_uuid;
        }
    }
    if (configure.isEmpty())
        return;
    QString text;
    if (s == 0 && m == 1)
        text = tr("There is 1 KXA in this map which still must be configured before it will function properly. "
                  "Would you like to do that now?");
    else if (s == 0)
        text = tr("There are %1 KXAs in this map which still must be configured before they will function "
                  "properly. Would you like to do that now?")
                   .arg(m);
    else if (s == 1)
        text = tr("We detected 1 KXA which still must be configured before it will function properly. Would you "
                  "like to do that now?");
    else
        text = tr("We detected %1 KXAs which still must be configured before they will function properly. Would "
                  "you like to do that now?")
                   .arg(s);
    if (s >= 1 && m > s)
        text += tr("\n\n(There are %1 KXAs in the map that still need configuration.)").arg(m);
    if (Prompts::warning(this, tr("KXA Configuration"), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    DialogFactory::instance().runKXAConfiguration(nullptr, configure, *this);
}

// ---- device and network tools ----

void MainWindow::on_actionPing_triggered()
{
    static const char* const tag = "void MainWindow::on_actionPing_triggered()";
    Banners banners(tag, QStringLiteral("========== UI: Ping Fixtures =========="));
    QList<PMU*> pmus;
    std::vector<std::unique_ptr<Sensor_Remote>> owned;
    QList<Sensor_Remote*> sensors;
    for (QGraphicsItem* item : m_scene->selectedItems()) {
        if (item->type() == MapItemFixture::Type) {
            if (PMU* p = static_cast<MapItemFixture*>(item)->pmu())
                pmus << p;
        } else if (isSensorItemType(item->type())) {
            Sensor* sensor = static_cast<MapItemSensor*>(item)->sensor();
            if (!sensor)
                continue;
            auto remote = std::make_unique<Sensor_Remote>(static_cast<unsigned long>(sensor->m_EEsn), 0u);
            remote->m_EEsn = sensor->m_EEsn;
            remote->m_EEprodCode = sensor->m_EEprodCode;
            remote->m_networkId = sensor->m_networkId;
            sensors << remote.get();
            owned.push_back(std::move(remote));
        }
    }
    if (pmus.isEmpty() && sensors.isEmpty())
        return;
    DialogFactory::instance().runPing(this, pmus, sensors, m_model);
}

void MainWindow::on_actionCoolTerm_triggered()
{
    static const char* const tag = "void MainWindow::on_actionCoolTerm_triggered()";
    Banners banners(tag, QStringLiteral("========== UI: Fixture Command Terminal =========="));
    DataView* dv = dataView();
    QList<QUuid> uuids;
    dv->getSelectedPMUList(uuids);
    if (uuids.isEmpty())
        dv->getSelectedSensorList(uuids);
    if (uuids.isEmpty())
        dv->getSelectedLevKeypadList(uuids);
    if (uuids.size() > 1) {
        banners.drop();
        return;
    }
    DialogFactory::instance().runCoolTerm(this, uuids, m_model);
}

void MainWindow::on_actionBlink_triggered()
{
    static const char* const tag = "void MainWindow::on_actionBlink_triggered()";
    Banners banners(tag, QStringLiteral("========== UI: Blink Fixtures =========="));
    QList<QUuid> uuids;
    dataView()->getSelectedPMUList(uuids);
    QList<PMU*> blink;
    QString previous;
    for (const QUuid& uuid : std::as_const(uuids)) {
        PMU* p = m_model->getPMUbyUUID(uuid);
        if (!p) {
            logMissing(tag, uuid);
            continue;
        }
        if (!previous.isEmpty() && p->m_networkId != previous) {
            banners.drop();
            Prompts::warning(this, tr("Network conflict"),
                             tr("If you want to blink multiple fixtures, they must all be on the same network."));
            return;
        }
        previous = p->m_networkId;
        blink << p;
    }
    for (PMU* p : std::as_const(m_model->m_pmus)) {
        if (QGraphicsItem* item = p->mapItem()) {
            if (blink.contains(p))
                item->setSelected(false);
            else
                item->setEnabled(false);
        }
    }
    if (!blink.isEmpty())
        DialogFactory::instance().runBlink(this, blink, m_model);
    for (PMU* p : std::as_const(m_model->m_pmus)) {
        if (QGraphicsItem* item = p->mapItem()) {
            if (blink.contains(p))
                item->setSelected(true);
            else
                item->setEnabled(true);
        }
    }
    dataView()->setSelectedPMUList(uuids);
}

void MainWindow::on_actionReadRegisters_triggered()
{
    static const char* const tag = "void MainWindow::on_actionReadRegisters_triggered()";
    Banners banners(tag, QStringLiteral("========== UI: Read Fixture Info =========="));
    QList<QUuid> uuids;
    dataView()->getSelectedPMUList(uuids);
    const QList<PMU*> pmus = foundPMUs(m_model, uuids, tag);
    if (!pmus.isEmpty())
        DialogFactory::instance().runReadRegisters(this, pmus, m_model);
}

void MainWindow::on_actionBulkCalibrateDaylightHarvesting_triggered()
{
    static const char* const tag = "void MainWindow::on_actionBulkCalibrateDaylightHarvesting_triggered()";
    // Calibrating against settings the devices do not hold yet gives wrong levels.
    if (needSyncCount() > 0) {
        Prompts::warning(this, tr("Cannot calibrate Daylight Harvesting"),
                         tr("You must Sync Map before attempting to Bulk Calibrate Daylight Harvesting"));
        return;
    }
    Banners banners(tag, QStringLiteral("========== UI: Bulk Daylight Calibration =========="));
    QList<QUuid> uuids;
    dataView()->getSelectedPMUList(uuids);
    const bool any = std::any_of(m_model->m_pmus.cbegin(), m_model->m_pmus.cend(),
                                 [](PMU* p) { return p->supportsDaylightHarvesting(); });
    if (!any) {
        Prompts::warning(this, tr("Cannot calibrate Daylight Harvesting"),
                         tr("None of the fixtures in this map support Daylight Harvesting"));
        return;
    }
    inModalFrame([&] {
        DialogFactory::instance().runDaylightBulkCal(m_model, uuids, m_scene, m_bulkDHCalDisableRadius, *this);
        return 0;
    });
}

void MainWindow::on_actionCalibrateDaylightHarvesting_triggered()
{
    static const char* const tag = "void MainWindow::on_actionCalibrateDaylightHarvesting_triggered()";
    Banners banners(tag, QStringLiteral("========== UI: Daylight Calibration =========="));
    QList<QUuid> uuids;
    dataView()->getSelectedPMUList(uuids);
    const bool any = std::any_of(uuids.cbegin(), uuids.cend(), [this](const QUuid& uuid) {
        PMU* p = m_model->getPMUbyUUID(uuid);
        return p && p->supportsDaylightHarvesting();
    });
    if (!any) {
        Prompts::warning(this, tr("Cannot calibrate Daylight Harvesting"),
                         tr("None of the selected fixtures support Daylight Harvesting"));
        return;
    }
    inModalFrame([&] {
        DialogFactory::instance().runDaylightCal(m_model, uuids, *this);
        return 0;
    });
}

void MainWindow::on_actionKxa_triggered()
{
    static const char* const tag = "void MainWindow::on_actionKxa_triggered()";
    Banners banners(tag, QStringLiteral("========== UI: Configure KXAs =========="));
    QList<QUuid> uuids;
    dataView()->getSelectedPMUList(uuids);
    if (std::none_of(m_model->m_pmus.cbegin(), m_model->m_pmus.cend(), isCommissionedAdapter)) {
        Prompts::warning(this, tr("Cannot configure KXAs"), tr("None of the fixtures in this map are KXAs"));
        return;
    }
    inModalFrame([&] {
        DialogFactory::instance().runKXAConfiguration(nullptr, uuids, *this);
        return 0;
    });
}

void MainWindow::on_actionCharacterize0to10vFixture_triggered()
{
    static const char* const tag = "void MainWindow::on_actionCharacterize0to10vFixture_triggered()";
    Banners banners(tag, QStringLiteral("========== UI: Characterize 0-10v Fixture =========="));
    QList<QUuid> uuids;
    dataView()->getSelectedPMUList(uuids);
    PMU* p = uuids.isEmpty() ? nullptr : m_model->getPMUbyUUID(uuids.first());
    if (!p)
        return;
    if (!p->m_isKXA || !p->allChildrenAreKXAFACA()) {
        Prompts::warning(this, tr("Cannot characterize fixtures"),
                         tr("You can only characterize a commissioned KXA that has a KXA-CA or KXA-FA attached."));
        return;
    }
    inModalFrame([&] {
        DialogFactory::instance().runCalibrate10v(this, p, *this);
        return 0;
    });
}

void MainWindow::on_actionManualControl_triggered()
{
    static const char* const tag = "void MainWindow::on_actionManualControl_triggered()";
    Banners banners(tag, QStringLiteral("========== UI: Manual Fixture Control =========="));
    QList<QUuid> uuids;
    dataView()->getSelectedPMUList(uuids);
    QList<PMU*> remotes;
    for (PMU* p : foundPMUs(m_model, uuids, tag)) {
        if (dynamic_cast<PMU_Remote*>(p))
            remotes << p;
        else
            KXDebug(1, tag) << "Bug: Selection contains pmu which is not a PMU_Remote! UUID:" << p->m_uuid.toString();
    }
    if (!remotes.isEmpty())
        DialogFactory::instance().runManualControl(this, remotes, m_model);
}

// The one selected fixture of the data view, else null.
PMU* MainWindow::singleSelectedPMU() const
{
    QList<QUuid> uuids;
    dataView()->getSelectedPMUList(uuids);
    return uuids.size() == 1 ? m_model->getPMUbyUUID(uuids.first()) : nullptr;
}

void MainWindow::on_actionDownloadLog_triggered()
{
    Banners banners("void MainWindow::on_actionDownloadLog_triggered()",
                    QStringLiteral("========== UI: Download Log =========="));
    DialogFactory::instance().runDownloadLog(this, m_model, singleSelectedPMU());
}

void MainWindow::on_actionResetFixture_triggered()
{
    Banners banners("void MainWindow::on_actionResetFixture_triggered()",
                    QStringLiteral("========== UI: Reset Fixture =========="));
    QList<QUuid> uuids;
    for (QGraphicsItem* item : m_scene->selectedItems()) {
        if (item->type() == MapItemFixture::Type) {
            if (PMU* p = static_cast<MapItemFixture*>(item)->pmu())
                uuids << p->m_uuid;
        } else if (isSensorItemType(item->type())) {
            if (Sensor* s = static_cast<MapItemSensor*>(item)->sensor())
                uuids << s->m_uuid;
        } else if (item->type() == MapItemLevKeypad::Type) {
            if (LevKeypad* k = static_cast<MapItemLevKeypad*>(item)->record())
                uuids << k->m_uuid;
        }
    }
    DialogFactory::instance().runFactoryReset(this, m_model, uuids, *this);
}

void MainWindow::on_actionDiagnoseFixture_triggered()
{
    Banners banners("void MainWindow::on_actionDiagnoseFixture_triggered()",
                    QStringLiteral("========== UI: Troubleshoot Fixture =========="));
    DialogFactory::instance().runDiagnoseFixture(this, singleSelectedPMU(), m_model, false);
}

void MainWindow::on_actionDiagnoseFixtureSupport_triggered()
{
    Banners banners("void MainWindow::on_actionDiagnoseFixtureSupport_triggered()",
                    QStringLiteral("========== UI: Troubleshoot Fixture Support =========="));
    DialogFactory::instance().runDiagnoseFixture(this, singleSelectedPMU(), m_model, true);
}

void MainWindow::on_actionRecommissionWQL_triggered()
{
    static const char* const tag = "void MainWindow::on_actionRecommissionWQL_triggered()";
    const QString banner = QStringLiteral("========== UI: Recommission WQL ==========");
    KXDebug(100, tag) << banner;
    if (m_addFixtures && m_addFixtures->passRunning()) {
        // Greyed until the wizard's pass ends; reached all the same, it opens nothing.
        KXDebug(100, tag) << "The Add Fixtures wizard is programming a fixture: nothing re-commissioned";
        KXDebug(100, tag) << banner + QLatin1Char('\n');
        return;
    }
    // The wizard is hidden only to take the fixture it blinks to the dialog.
    PMU* p = m_addFixtures && m_addFixtures->isVisible() ? m_addFixtures->getBlinkerPMU() : nullptr;
    if (p) {
        m_addFixtures->interruptBlink();
        m_addFixtures->hide();
    } else {
        p = singleSelectedPMU();
    }
    DialogFactory::instance().runSerializeWQL(this, p, m_model);
    KXDebug(100, tag) << banner + QLatin1Char('\n');
}

void MainWindow::on_actionScanForActiveNetworks_triggered()
{
    Banners banners("void MainWindow::on_actionScanForActiveNetworks_triggered()",
                    QStringLiteral("========== UI: Scan For Active Networks =========="));
    DialogFactory::instance().runScanActiveNetworks(this);
}

void MainWindow::on_actionSetPortal6IPAddresses_triggered()
{
    Banners banners("void MainWindow::on_actionSetPortal6IPAddresses_triggered()",
                    QStringLiteral("========== UI: Assign PT6 Static IP Addresses  =========="),
                    QStringLiteral("========== UI: Assign PT6 Static IP Addresses dialog closed ==========\n"));
    DialogFactory::instance().runStaticGateways(this, *this);
}

void MainWindow::on_actionSetPortal7IPAddresses_triggered()
{
    Banners banners("void MainWindow::on_actionSetPortal7IPAddresses_triggered()",
                    QStringLiteral("========== UI: Assign PT7 Static IP Addresses  =========="),
                    QStringLiteral("========== UI: Assign PT7 Static IP Addresses dialog closed ==========\n"));
    DialogFactory::instance().runStaticPortal7(this, *this);
}

// The first selected fixture found in the model, else null.
PMU* MainWindow::firstFoundSelectedPMU(const char* tag) const
{
    QList<QUuid> uuids;
    dataView()->getSelectedPMUList(uuids);
    const QList<PMU*> pmus = foundPMUs(m_model, uuids, tag);
    return pmus.isEmpty() ? nullptr : pmus.first();
}

void MainWindow::on_actionBlinkNetwork_triggered()
{
    static const char* const tag = "void MainWindow::on_actionBlinkNetwork_triggered()";
    Banners banners(tag, QStringLiteral("========== UI: Blink Network =========="));
    DialogFactory::instance().runBroadcastBlink(this, m_model, firstFoundSelectedPMU(tag));
}

void MainWindow::on_actionBroadcastWirelessReset_triggered()
{
    static const char* const tag = "void MainWindow::on_actionBroadcastWirelessReset_triggered()";
    Banners banners(tag, QStringLiteral("========== UI: Broadcast Wireless Reset =========="));
    DialogFactory::instance().runBroadcastWirelessReset(this, m_model, firstFoundSelectedPMU(tag));
}

// ---- replace and edit ----

void MainWindow::on_actionReplaceLight_triggered()
{
    QList<QUuid> uuids;
    dataView()->getSelectedPMUList(uuids);
    PMU* p = uuids.isEmpty() ? nullptr : m_model->getPMUbyUUID(uuids.first());
    if (!p)
        return;
    const auto answer = Prompts::warning(
        this, tr("Confirm Replace"),
        tr("Are you sure you want to replace the fixture %1 (%2) with another fixture?\n\nThis can't be undone.")
            .arg(p->m_mapName, p->getEESNStr()),
        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Ok)
        return;
    // Looked up again: the question's loop may have let the map change.
    const QUuid uuid = uuids.first();
    p = m_model->getPMUbyUUID(uuid);
    if (!p)
        return;
    if (DialogFactory::instance().runReplaceFixture(*this, p)) {
        m_model->deletePMU(uuid);
        autoSave();
    }
}

void MainWindow::on_actionEdit_triggered()
{
    DataView* dv = dataView();
    const QString text = ui->actionEdit->text();
    if (text == tr("Edit Fixture...") || text == tr("Edit Fixtures..."))
        dv->on_pmuEdit_pushButton_clicked();
    else if (text == tr("Edit Gateway..."))
        dv->on_gatewayEdit_pushButton_clicked();
    else if (text == tr("Edit Keypad..."))
        dv->on_keypadEdit_pushButton_clicked();
    else if (text == tr("Edit Power Gateway..."))
        dv->on_mbGatewayEdit_pushButton_clicked();
    else if (text == tr("Edit Power Meter..."))
        dv->on_meterEdit_pushButton_clicked();
    else if (text == tr("Edit Sensor..."))
        dv->on_sensorEdit_pushButton_clicked();
    else if (!m_contextMenuFromMap) {
        // Shown tabs move to the end, so the kind, not the position, decides.
        const int kind = dv->tabAt(dv->getActiveTab());
        if (kind == DataView::NetworksTab)
            dv->on_networkEdit_pushButton_clicked();
        else if (kind == DataView::ZonesTab)
            dv->on_zoneEdit_pushButton_clicked();
    }
}

// ---- background scale and transparency ----

void MainWindow::on_actionSetBackgroundScale_triggered()
{
    QGraphicsPixmapItem* background = m_scene->backgroundItem();
    if (!background)
        return;
    const double oldScale = background->scale();
    AdjustBackgroundScaleDialog dialog(this);
    connect(&dialog, &BackgroundSliderDialog::signalSliderValueChanged, m_scene,
            &MapGraphicsScene::slotBackgroundScaleChanged);
    dialog.setInitialSliderValue(int(oldScale * 100));
    dialog.restoreGeometry(QSettings().value(QStringLiteral("scaleDialogWindowGeometry")).toByteArray());
    const quint64 map = m_model->mapId();
    const int result = dialog.exec();
    // Looked up again: the dialog's loop may have let the map close or its picture go.
    if (backgroundWentMeanwhile(*this, *m_model, *m_scene, map, background))
        return;
    if (result != QDialog::Accepted) {
        background->setScale(oldScale);
        background->update();
        return;
    }
    m_undoStack->push(new SetBackgroundScaleCommand(m_model, background, oldScale, background->scale()));
    m_scene->adjustSceneRectToFixturesAndBackgroundSize();
}

void MainWindow::on_actionSetBackgroundTransparency_triggered()
{
    QGraphicsPixmapItem* background = m_scene->backgroundItem();
    if (!background)
        return;
    const double oldOpacity = background->opacity();
    AdjustBackgroundTransparencyDialog dialog(this);
    connect(&dialog, &BackgroundSliderDialog::signalSliderValueChanged, m_scene,
            &MapGraphicsScene::slotBackgroundTransparencyChanged);
    dialog.setInitialSliderValue(int(oldOpacity * 100));
    dialog.restoreGeometry(QSettings().value(QStringLiteral("transparencyDialogWindowGeometry")).toByteArray());
    const quint64 map = m_model->mapId();
    const int result = dialog.exec();
    // Looked up again: the dialog's loop may have let the map close or its picture go.
    if (backgroundWentMeanwhile(*this, *m_model, *m_scene, map, background))
        return;
    if (result != QDialog::Accepted) {
        background->setOpacity(oldOpacity);
        background->update();
        return;
    }
    m_undoStack->push(new SetBackgroundOpacityCommand(m_model, background, oldOpacity, background->opacity()));
}
