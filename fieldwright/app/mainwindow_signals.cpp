// The map model's announcements in the main window: new records onto the
// floor plan and into their tables, the edit dialog of a record that a menu
// action created empty, networks and rooms that nothing uses any more; and
// the connections of the selection, edit and adding slots.

#include <QMenu>
#include <QTableView>
#include <optional>

#include "dataview.h"
#include "dialogfactory.h"
#include "gateway.h"
#include "keypad.h"
#include "kxdebug.h"
#include "levkeypad.h"
#include "mainwindow.h"
#include "mainwindowform.h"
#include "mapgraphicsscene.h"
#include "mapitem.h"
#include "mbgateway.h"
#include "meter.h"
#include "pmu.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvrule.h"
#include "rvzone.h"
#include "shortaddresscache.h"

void MainWindow::setUpEditWiring()
{
    RVModel* model = m_model;
    connect(model, &RVModel::signalPMUAdded, this, &MainWindow::slotPMUAdded);
    connect(model, &RVModel::signalPMURemoved, this, &MainWindow::slotPMURemoved);
    connect(model, &RVModel::signalRVZoneAdded, this, &MainWindow::slotRVZoneAdded);
    connect(model, &RVModel::signalRVZoneDeleted, this, &MainWindow::slotRVZoneDeleted);
    connect(model, &RVModel::signalRVNetworkAdded, this, &MainWindow::slotRVNetworkAdded);
    connect(model, &RVModel::signalRVNetworkUpdated, this, &MainWindow::slotRVNetworkUpdated);
    connect(model, &RVModel::signalRVNetworkDeleted, this, &MainWindow::slotRVNetworkDeleted);
    connect(model, &RVModel::signalGatewayAdded, this, &MainWindow::slotGatewayAdded);
    connect(model, &RVModel::signalGatewayDeleted, this, &MainWindow::slotGatewayDeleted);
    connect(model, &RVModel::signalGroupAdded, this, &MainWindow::slotGroupAdded);
    connect(model, &RVModel::signalGroupDeleted, this, &MainWindow::slotGroupDeleted);
    connect(model, &RVModel::signalRVKeypadAdded, this, &MainWindow::slotRVKeypadAdded);
    connect(model, &RVModel::signalRVKeypadDeleted, this, &MainWindow::slotRVKeypadDeleted);
    connect(model, &RVModel::signalLevKeypadAdded, this, &MainWindow::slotLevKeypadAdded);
    connect(model, &RVModel::signalLevKeypadDeleted, this, &MainWindow::slotLevKeypadDeleted);
    connect(model, &RVModel::signalMBGatewayAdded, this, &MainWindow::slotMBGatewayAdded);
    connect(model, &RVModel::signalMBGatewayDeleted, this, &MainWindow::slotMBGatewayDeleted);
    connect(model, &RVModel::signalMeterAdded, this, &MainWindow::slotMeterAdded);
    connect(model, &RVModel::signalMeterDeleted, this, &MainWindow::slotMeterDeleted);
    connect(model, &RVModel::signalSensorDeleted, this, &MainWindow::slotSensorDeleted);
    connect(model, &RVModel::signalPathPointAdded, this, &MainWindow::slotPathPointAdded);
    connect(ShortAddressCache::Instance(), &ShortAddressCache::signalShortAddressCacheChanged, this,
            &MainWindow::slotShortAddressCacheChanged);

    DataView* dv = dataView();
    connect(dv, &DataView::signalPMUSelectionChanged, this, &MainWindow::slotDataPMUSelectionChanged);
    connect(dv, &DataView::signalZoneSelectionChanged, this, &MainWindow::slotDataZoneSelectionChanged);
    connect(dv, &DataView::signalNetworkSelectionChanged, this, &MainWindow::slotDataNetworkSelectionChanged);
    connect(dv, &DataView::signalGatewaySelectionChanged, this, &MainWindow::slotDataGatewaySelectionChanged);
    connect(dv, &DataView::signalKeypadSelectionChanged, this, &MainWindow::slotDataKeypadSelectionChanged);
    connect(dv, &DataView::signalLevKeypadSelectionChanged, this, &MainWindow::slotDataLevKeypadSelectionChanged);
    connect(dv, &DataView::signalMBGatewaySelectionChanged, this, &MainWindow::slotDataMBGatewaySelectionChanged);
    connect(dv, &DataView::signalMeterSelectionChanged, this, &MainWindow::slotDataMeterSelectionChanged);
    connect(dv, &DataView::signalSensorSelectionChanged, this, &MainWindow::slotDataSensorSelectionChanged);
    connect(dv, &DataView::signalGroupSelectionChanged, this, &MainWindow::slotDataGroupSelectionChanged);
    connect(dv, &DataView::signalEditPMUs, this, &MainWindow::slotEditPMUs);
    connect(dv, &DataView::signalEditZone, this, &MainWindow::slotEditZone);
    connect(dv, &DataView::signalEditNetwork, this, &MainWindow::slotEditNetwork);
    connect(dv, &DataView::signalEditGateway, this, &MainWindow::slotEditGateway);
    connect(dv, &DataView::signalEditKeypad, this, &MainWindow::slotEditKeypad);
    connect(dv, &DataView::signalEditLevKeypad, this, &MainWindow::slotEditLevKeypad);
    connect(dv, &DataView::signalEditMBGateway, this, &MainWindow::slotEditMBGateway);
    connect(dv, &DataView::signalEditMeter, this, &MainWindow::slotEditMeter);
    connect(dv, &DataView::signalEditSensor, this, &MainWindow::slotEditSensor);
    connect(dv, &DataView::signalEditGroups, this, &MainWindow::slotEditGroups);
    connect(dv, &DataView::signalNewFixture, this, &MainWindow::on_actionAdd_triggered);
    connect(dv, &DataView::signalNewZone, this, &MainWindow::on_actionAddZone_triggered);
    connect(dv, &DataView::signalNewRVKeypad, this, &MainWindow::on_actionAddRuvelaKeypad_triggered);
    connect(dv, &DataView::signalNewLevKeypad, this, &MainWindow::on_actionAddVantoraKeypad_triggered);
    connect(dv, &DataView::signalNewMBGateway, this, &MainWindow::on_actionAddModbusGateway_triggered);
    connect(dv, &DataView::signalNewMeter, this, &MainWindow::on_actionAddPowerMeter_triggered);
    connect(dv, &DataView::signalNewGroup, this, &MainWindow::on_actionCreateGroup_triggered);
    connect(dv, &DataView::signalNewTempRhSensor, this, &MainWindow::on_actionAddTempRhSensor_triggered);
    connect(dv, &DataView::signalNewKXAIOSensor, this, &MainWindow::on_actionAddKXAIO_triggered);
    connect(dv, &DataView::signalNewSmartCord, this, &MainWindow::on_actionAddSmartCord_triggered);
    connect(dv, &DataView::signalNewVibeSensor, this, &MainWindow::on_actionAddVibeSensor_triggered);
    connect(dv, &DataView::signalNewCCSPowerMeter, this, &MainWindow::on_actionAddCCSPowerMeter_triggered);
    connect(dv, &DataView::signalNewBluetoothRetrofit, this, &MainWindow::on_actionAddBluetoothRetrofit_triggered);
    connect(dv, &DataView::signalNewUnderdeskSensor, this, &MainWindow::on_actionAddUnderdeskSensor_triggered);
    connect(dv, &DataView::signalAutoCreateGroupsFromZones, this, &MainWindow::slotAutoCreateGroupsFromZones);
    connect(dv, &DataView::signalAutoAssignGroups, this, &MainWindow::slotAutoAssignGroups_triggered);
    connect(dv, &DataView::signalNewGateway, this, &MainWindow::on_actionAssign_triggered);

    MapGraphicsScene* scene = m_scene;
    connect(scene, &QGraphicsScene::selectionChanged, this, &MainWindow::slotMapSelectionChanged);
    connect(scene, &MapGraphicsScene::signalMapPMUDoubleClicked, this, &MainWindow::slotMapPMUDoubleClicked);
    connect(scene, &MapGraphicsScene::signalMapGatewayDoubleClicked, this, &MainWindow::slotMapGatewayDoubleClicked);
    connect(scene, &MapGraphicsScene::signalMapKeypadDoubleClicked, this, &MainWindow::slotMapKeypadDoubleClicked);
    connect(scene, &MapGraphicsScene::signalMapLevKeypadDoubleClicked, this,
            &MainWindow::slotMapLevKeypadDoubleClicked);
    connect(scene, &MapGraphicsScene::signalMapMBGatewayDoubleClicked, this,
            &MainWindow::slotMapMBGatewayDoubleClicked);
    connect(scene, &MapGraphicsScene::signalMapMeterDoubleClicked, this, &MainWindow::slotMapMeterDoubleClicked);
    connect(scene, &MapGraphicsScene::signalMapSensorDoubleClicked, this, &MainWindow::slotMapSensorDoubleClicked);
    connect(scene, &MapGraphicsScene::signalMapEmptySpotDoubleClicked, this,
            &MainWindow::slotMapEmptySpotDoubleClicked);
    connect(this, &MainWindow::signalFixturesSelected, scene, &MapGraphicsScene::slotFixturesSelected);
    connect(this, &MainWindow::signalGatewaysSelected, scene, &MapGraphicsScene::slotGatewaysSelected);
    connect(this, &MainWindow::signalKeypadsSelected, scene, &MapGraphicsScene::slotKeypadsSelected);
    connect(this, &MainWindow::signalLevKeypadsSelected, scene, &MapGraphicsScene::slotLevKeypadsSelected);
    connect(this, &MainWindow::signalMBGatewaysSelected, scene, &MapGraphicsScene::slotMBGatewaysSelected);
    connect(this, &MainWindow::signalMetersSelected, scene, &MapGraphicsScene::slotMetersSelected);
    connect(this, &MainWindow::signalSensorsSelected, scene, &MapGraphicsScene::slotSensorsSelected);
    connect(this, &MainWindow::signalFixturesAndSensorsSelected, scene,
            &MapGraphicsScene::slotFixturesAndSensorsSelected);

    connect(ui->menuEdit, &QMenu::aboutToShow, this, &MainWindow::slotEditMenuAboutToShow);
}

void MainWindow::placeRecordItem(MapItem* item, const QPointF& pos)
{
    if (!item)
        return;
    item->lastPos = pos;
    addItemToScene(item);
}

void MainWindow::resizeTableRows(int tab)
{
    if (QTableView* table = dataView()->table(tab))
        dataView()->resizeRowsToContents(table);
}

// ---- fixtures ----

void MainWindow::slotPMUAdded(QUuid uuid)
{
    // Outside a read, the fixture and those selected now that the selection
    // leaves are found in one pass for the table's selection and the map's.
    std::optional<RVModel::LookupScope> scope;
    if (!m_loading) {
        scope.emplace(m_model);
        QList<QUuid> found;
        dataView()->getSelectedPMUList(found);
        found.append(uuid);
        m_model->findPMUsOfUuids(found);
    }
    PMU* pmu = m_model->getPMUbyUUID(uuid);
    if (!pmu)
        return;
    MapItem* item = pmu->m_mapItem;
    if (item)
        m_scene->itemAdded(item);
    if (!m_loading) {
        QList<QUuid> one{uuid};
        dataView()->setSelectedPMUList(one);
        resizeTableRows(DataView::FixturesTab);
    }
    if (item) {
        const QRectF shown = item->mapRectToScene(item->rect());
        if (m_loading && m_openPlacesView)
            m_openedRects.append(shown);
        else
            m_scene->ensureVisible(shown);
    }
    requestFixtureCounts();
    autoSave();
}

void MainWindow::slotPMURemoved(PMU* pmu)
{
    if (pmu && pmu->m_mapItem && pmu->m_mapItem->scene())
        pmu->m_mapItem->scene()->removeItem(pmu->m_mapItem);
    requestFixtureCounts();
    autoSave();
}

// ---- zones, networks, gateways ----

void MainWindow::slotRVZoneAdded(QUuid uuid)
{
    RVZone* zone = m_model->getRVZonebyUUID(uuid);
    if (!zone)
        return;
    resizeTableRows(DataView::ZonesTab);
    if (m_openEditor) {
        const bool wasModified = isWindowModified();
        const QList<RVZone*> zones{zone};
        const bool accepted =
            inModalFrame([&] { return DialogFactory::instance().runZoneDialog(this, zones, true, *this); });
        if (!accepted) {
            m_model->deleteRVZone(uuid);
            if (!wasModified)
                setWindowModified(false);
            return;
        }
        // Looked up again: the dialog's loop may have let the map change.
        zone = m_model->getRVZonebyUUID(uuid);
        if (!zone) {
            KXDebug(1, "void MainWindow::slotRVZoneAdded(QUuid)")
                << "The new zone left the map while its dialog was open:" << uuid;
            return;
        }
        if (RVRule* rule = m_model->getRVRulebyUUID(zone->m_ruleUuid)) {
            m_model->m_ruleContainerModel->beginUpdateRVModel();
            rule->m_name = tr("Default rule for ") + zone->m_name;
            m_model->m_ruleContainerModel->endUpdateRVModel();
        }
    }
    if (!m_model->getRVNetworkByNwid(zone->m_networkId))
        m_model->createRVNetwork(zone->m_networkId);
    requestFixtureCounts();
    dataView()->scrollToZone(zone->m_zoneId);
    setWindowModified(true);
}

void MainWindow::slotRVZoneDeleted(RVZone* zone)
{
    if (!zone)
        return;
    const QString nwid = zone->m_networkId;
    if (RVNetwork* network = m_model->getRVNetworkByNwid(nwid)) {
        if (m_model->zoneCountByNwId(nwid) < 1 && network->m_gatewayUuid.isNull())
            m_model->deleteRVNetwork(nwid);
    }
    const QUuid room = zone->m_roomUuid;
    bool roomUsed = false;
    for (RVZone* z : std::as_const(m_model->m_zones)) {
        if (z != zone && z->m_roomUuid == room) {
            roomUsed = true;
            break;
        }
    }
    if (!roomUsed && m_model->getRVRoombyUUID(room))
        m_model->deleteRVRoom(room);
    requestFixtureCounts();
    dataView()->scrollToNetwork(nwid);
    if (!m_openEditor)
        autoSave();
}

void MainWindow::slotRVNetworkAdded(QString nwid)
{
    if (!m_model->getRVNetworkByNwid(nwid))
        return;
    quint32 group = 0, freq = 0;
    bool encrypted = false;
    if (RVNetwork::groupAndFreqFromNwid(nwid, &group, &freq, &encrypted) && group != 1)
        m_nonANetwork = true;
    resizeTableRows(DataView::NetworksTab);
    requestFixtureCounts();
}

void MainWindow::slotRVNetworkUpdated(QString) {}

void MainWindow::slotRVNetworkDeleted(QString)
{
    requestFixtureCounts();
    autoSave();
}

void MainWindow::slotGatewayAdded(QUuid uuid)
{
    Gateway* gateway = m_model->getGatewaybyUUID(uuid);
    if (!gateway)
        return;
    if (gateway->m_mapItem)
        m_scene->itemAdded(gateway->m_mapItem);
    if (!m_loading)
        resizeTableRows(DataView::GatewaysTab);
    autoSave();
}

void MainWindow::slotGatewayDeleted(QString nwid)
{
    if (m_model->getRVNetworkByNwid(nwid) && m_model->zoneCountByNwId(nwid) == 0)
        m_model->deleteRVNetwork(nwid);
    autoSave();
}

// ---- groups ----

void MainWindow::slotGroupAdded(const unsigned short id)
{
    static const char* const fn = "void MainWindow::slotGroupAdded(const unsigned short)";
    Group* group = m_model->getGroupByID(id);
    if (!group) {
        KXDebug(1, fn) << "Bug: did not find group for id:" << id;
        return;
    }
    if (m_openEditor) {
        const bool wasModified = isWindowModified();
        KXDebug(100, fn) << "========== UI: Add Group dialog ==========";
        const QList<Group*> groups{group};
        const bool accepted =
            inModalFrame([&] { return DialogFactory::instance().runGroupDialog(this, groups, true); });
        KXDebug(100, fn) << "========== UI: Add Group dialog closed ==========";
        if (!accepted) {
            m_model->deleteGroupByID(id);
            if (!wasModified)
                setWindowModified(false);
            return;
        }
    }
    if (!m_loading)
        resizeTableRows(DataView::GroupsTab);
    autoSave();
}

void MainWindow::slotGroupDeleted(const unsigned short)
{
    if (!m_openEditor)
        autoSave();
}

// ---- keypads, power gateways, meters, sensors ----

namespace {

// The record action's common road: edit dialog when opening an editor,
// the crosshair for an accepted one. The record is found by find() before
// the dialog and again after it, whose loop may have let the map change;
// null when it was taken back or is gone.
template <typename Find, typename Run, typename Remove>
auto editNewRecord(MainWindow* w, bool openEditor, MapGraphicsScene* scene, Find&& find, Run&& run, Remove&& remove)
    -> decltype(find())
{
    auto* record = find();
    if (!record || !openEditor)
        return record;
    const bool wasModified = w->isWindowModified();
    w->setModalDialogActive(true);
    const bool accepted = run(record);
    w->setModalDialogActive(false);
    if (!accepted) {
        remove();
        if (!wasModified)
            w->setWindowModified(false);
        return nullptr;
    }
    record = find();
    if (!record) {
        KXDebug(1, "editNewRecord") << "The new record left the map while its dialog was open";
        return nullptr;
    }
    QPointF p;
    scene->getCrosshairPos(p);
    record->setX(p.x());
    record->setY(p.y());
    scene->moveToNextCrosshairPos(p, 1);
    return record;
}

}  // namespace

void MainWindow::slotRVKeypadAdded(quint32 id)
{
    static const char* const fn = "void MainWindow::slotRVKeypadAdded(quint32)";
    dataView()->setTabHidden(DataView::KeypadsTab, false);
    Keypad* keypad = editNewRecord(
        this, m_openEditor, m_scene, [&] { return m_model->getKeypadByID(id); },
        [&](Keypad* shown) {
            KXDebug(100, fn) << "========== UI: Add Keypad dialog ==========";
            const bool accepted = DialogFactory::instance().runKeypadDialog(this, shown, true);
            KXDebug(100, fn) << "========== UI: Add Keypad dialog closed ==========";
            return accepted;
        },
        [&] { m_model->deleteKeypad(id); });
    if (!keypad)
        return;
    placeRecordItem(keypad->m_mapItem, keypad->position());
    if (!m_loading)
        resizeTableRows(DataView::KeypadsTab);
    autoSave();
}

void MainWindow::slotRVKeypadDeleted(quint32)
{
    if (!m_openEditor)
        autoSave();
}

void MainWindow::slotLevKeypadAdded(const QUuid uuid)
{
    dataView()->setTabHidden(DataView::LevKeypadsTab, false);
    LevKeypad* keypad = m_model->getLevKeypadByUUID(uuid);
    if (!keypad)
        return;
    placeRecordItem(keypad->m_mapItem, keypad->position());
    if (!m_loading) {
        QList<QUuid> one{uuid};
        dataView()->setSelectedLevKeypadList(one);
    }
    if (MapItem* item = keypad->m_mapItem)
        m_scene->ensureVisible(item->mapRectToScene(item->rect()));
    resizeTableRows(DataView::LevKeypadsTab);
    autoSave();
}

void MainWindow::slotLevKeypadDeleted(const QUuid)
{
    if (!m_openEditor)
        autoSave();
}

void MainWindow::slotMBGatewayAdded(const QUuid uuid)
{
    dataView()->setTabHidden(DataView::MBGatewaysTab, false);
    MBGateway* gateway = editNewRecord(
        this, m_openEditor, m_scene, [&] { return m_model->getMBGatewayByUUID(uuid); },
        [&](MBGateway* shown) { return DialogFactory::instance().runMBGatewayDialog(this, shown, true); },
        [&] { m_model->deleteMBGateway(uuid); });
    if (!gateway)
        return;
    placeRecordItem(gateway->m_mapItem, gateway->position());
    if (!m_loading)
        resizeTableRows(DataView::MBGatewaysTab);
    autoSave();
}

void MainWindow::slotMBGatewayDeleted(const QUuid)
{
    if (!m_openEditor)
        autoSave();
}

void MainWindow::slotMeterAdded(const QUuid uuid)
{
    dataView()->setTabHidden(DataView::MetersTab, false);
    Meter* meter = editNewRecord(
        this, m_openEditor, m_scene, [&] { return m_model->getMeterByUUID(uuid); },
        [&](Meter* shown) { return DialogFactory::instance().runMeterDialog(this, shown, true); },
        [&] { m_model->deleteMeter(uuid); });
    if (!meter)
        return;
    placeRecordItem(meter->m_mapItem, meter->position());
    if (!m_loading)
        resizeTableRows(DataView::MetersTab);
    autoSave();
}

void MainWindow::slotMeterDeleted(QUuid)
{
    if (!m_openEditor)
        autoSave();
}

void MainWindow::slotSensorDeleted(const QUuid)
{
    if (!m_openEditor)
        autoSave();
}

// ---- path points, short addresses, characterizations ----

void MainWindow::slotPathPointAdded(MapItem* point)
{
    addItemToScene(point);
    updatePathPolygon();
}

void MainWindow::slotShortAddressCacheChanged(unsigned long sn, unsigned short address)
{
    PMU* pmu = m_model->getPMUbySN(sn);
    if (!pmu)
        return;
    pmu->m_wsrc = address;
    setWindowModified(true);
    KXDebug(500, "void MainWindow::slotShortAddressCacheChanged(unsigned long, unsigned short)")
        << QStringLiteral("Added %1: %2")
               .arg(quint64(sn), 8, 16, QLatin1Char('0'))
               .arg(address, 4, 16, QLatin1Char('0'));
}

void MainWindow::slotCharacterizationCreated(FixtureCharacterization* characterization)
{
    m_model->addFixtureCharacterization(characterization);
}
