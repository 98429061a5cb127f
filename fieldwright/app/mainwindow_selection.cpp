// The floor plan and the tables in step: selections both ways, the edit
// dialogs of every kind, double-clicks on the map; and the small placing
// actions with the outline of the walking path.

#include <QGraphicsView>
#include <QMenu>
#include <QUndoStack>
#include <cmath>

#include "dataview.h"
#include "dialogfactory.h"
#include "gateway.h"
#include "keypad.h"
#include "kxdebug.h"
#include "levkeypad.h"
#include "mainwindow.h"
#include "mainwindowform.h"
#include "mapgraphicsscene.h"
#include "mapgraphicsview.h"
#include "mapitemfixture.h"
#include "mapitemgateway.h"
#include "mapitemkeypad.h"
#include "mapitempathoutline.h"
#include "mbgateway.h"
#include "meter.h"
#include "moveitemcommand.h"
#include "pmu.h"
#include "prompts.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvroom.h"
#include "rvzone.h"
#include "sensor.h"

namespace {

MapItemFixture* fixtureItem(PMU* p)
{
    return p && p->m_mapItem && p->m_mapItem->type() == MapItemFixture::Type
               ? static_cast<MapItemFixture*>(p->m_mapItem)
               : nullptr;
}

}  // namespace

// ---- placing and centering ----

void MainWindow::on_actionMoveTargetHere_triggered()
{
    m_scene->setCrosshairPos(m_scene->contextMenuPos);
}

void MainWindow::on_actionSpecifyXY_triggered()
{
    const QList<QGraphicsItem*> selected = m_scene->selectedItems();
    if (selected.size() != 1) {
        KXDebug(1, "void MainWindow::on_actionSpecifyXY_triggered()") << "Bug: selectedItems ct is"
                                                                      << int(selected.size());
        return;
    }
    QGraphicsItem* item = selected.first();
    const QPointF current = item->pos();
    double x = current.x(), y = current.y();
    if (!inModalFrame([&] { return DialogFactory::instance().runSpecifyXY(this, x, y); }))
        return;
    if (x == -999.0 || y == -999.0) {
        inModalFrame([&] { return Prompts::warning(this, tr("Invalid Coordinates"), tr("Error: invalid coordinates")); });
        return;
    }
    // Found again: the dialog's loop may have let the map change; only the item still selected moves.
    const QList<QGraphicsItem*> now = m_scene->selectedItems();
    if (now.size() != 1 || now.first() != item)
        return;
    m_undoStack->push(new MoveItemCommand(item, QPointF(std::trunc(x), std::trunc(y)),
                                          QPointF(std::trunc(current.x()), std::trunc(current.y()))));
}

void MainWindow::on_actionCenterOnSelection_triggered()
{
    QGraphicsView* view = ui->map_graphicsView;
    view->setTransform(QTransform::fromScale(3.0, 3.0));
    QList<QUuid> pmus, gateways, sensors;
    dataView()->getSelectedPMUList(pmus);
    dataView()->getSelectedGatewayList(gateways);
    dataView()->getSelectedSensorList(sensors);
    QPointF sum;
    for (const QUuid& u : std::as_const(pmus)) {
        if (PMU* p = m_model->getPMUbyUUID(u))
            sum += p->position();
    }
    for (const QUuid& u : std::as_const(gateways)) {
        if (Gateway* g = m_model->getGatewaybyUUID(u))
            sum += g->position();
    }
    for (const QUuid& u : std::as_const(sensors)) {
        if (Sensor* s = m_model->getSensorByUUID(u))
            sum += s->position();
    }
    const qsizetype count = pmus.size() + gateways.size() + sensors.size();
    if (count > 0)
        view->centerOn(sum / double(count));
}

void MainWindow::on_actionCenterOnZone_triggered()
{
    QList<unsigned short> zones;
    dataView()->getSelectedZoneList(zones);
    if (zones.isEmpty())
        return;
    const unsigned short zone = zones.first();
    double maxX = 0, maxY = 0, minX = 1000000, minY = 1000000;
    bool any = false;
    for (PMU* p : std::as_const(m_model->m_pmus)) {
        if (p->m_zoneId != zone || !p->m_mapItem)
            continue;
        any = true;
        const QPointF pos = p->m_mapItem->pos();
        if (pos.x() > maxX)
            maxX = std::trunc(pos.x());
        if (pos.y() > maxY)
            maxY = std::trunc(pos.y());
        if (pos.x() < minX)
            minX = std::trunc(pos.x());
        if (pos.y() < minY)
            minY = std::trunc(pos.y());
    }
    if (!any || m_scene->views().isEmpty())
        return;
    if (auto* view = qobject_cast<MapGraphicsView*>(m_scene->views().first()))
        view->fitToUnscaledRect(QRectF(minX - 16, minY - 16, maxX - minX + 32, maxY - minY + 32));
}

// ---- the walking path's outline ----

void MainWindow::updatePathPolygon()
{
    const QList<MapItem*>& points = m_model->m_pathPoints;
    QList<double>& xs = m_model->m_pathPolygonX;
    QList<double>& ys = m_model->m_pathPolygonY;
    const auto dropOutline = [this] {
        if (MapItem* outline = m_model->m_pathPolygonItem) {
            if (outline->scene())
                outline->scene()->removeItem(outline);
            delete outline;
            m_model->m_pathPolygonItem = nullptr;
        }
    };
    if (points.isEmpty()) {
        dropOutline();
        xs.clear();
        ys.clear();
        return;
    }
    bool unchanged = points.size() == xs.size() && points.size() == ys.size();
    for (qsizetype i = 0; unchanged && i < points.size(); ++i)
        unchanged = points[i]->pos().x() == xs[i] && points[i]->pos().y() == ys[i];
    if (unchanged && m_model->m_pathPolygonItem) {
        m_model->m_pathPolygonItem->setVisible(ui->actionShowPath->isChecked());
        return;
    }
    dropOutline();
    xs.clear();
    ys.clear();
    QPolygonF polygon;
    for (MapItem* point : points) {
        xs.append(point->pos().x());
        ys.append(point->pos().y());
        polygon.append(point->pos());
    }
    auto* outline = new MapItemPathOutline(polygon);
    m_model->m_pathPolygonItem = outline;
    m_scene->addItem(outline);
    autoSave();
    outline->setVisible(ui->actionShowPath->isChecked());
}

void MainWindow::deleteEmptyNetworks()
{
    for (RVNetwork* network : QList<RVNetwork*>(m_model->m_networks)) {
        const QString nwid = network->nwid();
        bool used = false;
        for (RVZone* z : std::as_const(m_model->m_zones)) {
            if (z->m_networkId == nwid) {
                used = true;
                break;
            }
        }
        for (qsizetype i = 0; !used && i < m_model->m_gateways.size(); ++i)
            used = m_model->m_gateways[i]->getNetworkID() == nwid;
        if (used)
            continue;
        disconnect(m_model, &RVModel::signalRVNetworkDeleted, this, &MainWindow::slotRVNetworkDeleted);
        m_model->deleteRVNetwork(nwid);
        connect(m_model, &RVModel::signalRVNetworkDeleted, this, &MainWindow::slotRVNetworkDeleted);
    }
}

// ---- tables to map ----

void MainWindow::slotDataPMUSelectionChanged()
{
    QList<QUuid> uuids;
    dataView()->getSelectedPMUList(uuids);
    QList<MapItemFixture*> items;
    for (const QUuid& u : std::as_const(uuids)) {
        PMU* p = m_model->getPMUbyUUID(u);
        if (!p) {
            KXDebug(1, "void MainWindow::slotDataPMUSelectionChanged()")
                << "BUG! Mismatch between selected UUID list and model" << u.toString(QUuid::WithBraces);
            continue;
        }
        if (MapItemFixture* item = fixtureItem(p))
            items.append(item);
    }
    emit signalFixturesSelected(items);
    requestFixtureCounts();
    slotUpdateActionsStatus();
}

void MainWindow::slotDataZoneSelectionChanged()
{
    QList<unsigned short> ids;
    dataView()->getSelectedZoneList(ids);
    QList<MapItemFixture*> fixtures;
    QList<MapItem*> sensors;
    for (PMU* p : std::as_const(m_model->m_pmus)) {
        if (ids.contains(p->m_zoneId)) {
            if (MapItemFixture* item = fixtureItem(p))
                fixtures.append(item);
        }
    }
    for (Sensor* s : std::as_const(m_model->m_sensors)) {
        if (ids.contains(s->m_zoneId) && s->m_mapItem)
            sensors.append(s->m_mapItem);
    }
    emit signalFixturesAndSensorsSelected(fixtures, sensors);
    requestFixtureCounts();
    slotUpdateActionsStatus();
}

void MainWindow::slotDataNetworkSelectionChanged()
{
    QList<QString> nwids;
    dataView()->getSelectedNetworkList(nwids);
    QList<MapItemFixture*> fixtures;
    QList<MapItem*> sensors;
    for (RVZone* zone : std::as_const(m_model->m_zones)) {
        if (!nwids.contains(zone->m_networkId))
            continue;
        for (PMU* p : std::as_const(m_model->m_pmus)) {
            if (p->m_zoneId == zone->m_zoneId) {
                if (MapItemFixture* item = fixtureItem(p))
                    fixtures.append(item);
            }
        }
        for (Sensor* s : std::as_const(m_model->m_sensors)) {
            if (s->m_zoneId == zone->m_zoneId && s->m_mapItem)
                sensors.append(s->m_mapItem);
        }
    }
    emit signalFixturesAndSensorsSelected(fixtures, sensors);
    requestFixtureCounts();
    slotUpdateActionsStatus();
}

void MainWindow::slotDataGatewaySelectionChanged()
{
    QList<QUuid> uuids;
    dataView()->getSelectedGatewayList(uuids);
    QList<MapItemGateway*> items;
    for (const QUuid& u : std::as_const(uuids)) {
        Gateway* g = m_model->getGatewaybyUUID(u);
        if (!g) {
            KXDebug(1, "void MainWindow::slotDataGatewaySelectionChanged()")
                << "BUG! Mismatch between selected UUID list and model" << u.toString(QUuid::WithBraces);
            continue;
        }
        if (g->m_mapItem && g->m_mapItem->type() == MapItemGateway::Type)
            items.append(static_cast<MapItemGateway*>(g->m_mapItem));
    }
    emit signalGatewaysSelected(items);
    slotUpdateActionsStatus();
}

void MainWindow::slotDataKeypadSelectionChanged()
{
    QList<unsigned int> ids;
    dataView()->getSelectedKeypadList(ids);
    QList<MapItemKeypad*> items;
    for (unsigned int id : std::as_const(ids)) {
        Keypad* k = m_model->getKeypadByID(id);
        if (!k) {
            KXDebug(1, "void MainWindow::slotDataKeypadSelectionChanged()")
                << "BUG! Mismatch between selected ID list and model" << id;
            continue;
        }
        if (k->m_mapItem && k->m_mapItem->type() == MapItemKeypad::Type)
            items.append(static_cast<MapItemKeypad*>(k->m_mapItem));
    }
    emit signalKeypadsSelected(items);
    slotUpdateActionsStatus();
}

namespace {

// The items of the records named by uuid; unknown uuids logged.
template <typename Find>
QList<MapItem*> itemsOf(const QList<QUuid>& uuids, Find&& find, const char* fn, const char* text)
{
    QList<MapItem*> items;
    for (const QUuid& u : uuids) {
        auto* record = find(u);
        if (!record) {
            KXDebug(1, fn) << text << u;
            continue;
        }
        if (record->m_mapItem)
            items.append(record->m_mapItem);
    }
    return items;
}

}  // namespace

void MainWindow::slotDataLevKeypadSelectionChanged()
{
    QList<QUuid> uuids;
    dataView()->getSelectedLevKeypadList(uuids);
    QList<MapItem*> items = itemsOf(
        uuids, [this](const QUuid& u) { return m_model->getLevKeypadByUUID(u); },
        "void MainWindow::slotDataLevKeypadSelectionChanged()", "BUG! Mismatch between selected ID list and model");
    emit signalLevKeypadsSelected(items);
    slotUpdateActionsStatus();
}

void MainWindow::slotDataMBGatewaySelectionChanged()
{
    QList<QUuid> uuids;
    dataView()->getSelectedMBGatewayList(uuids);
    QList<MapItem*> items = itemsOf(
        uuids, [this](const QUuid& u) { return m_model->getMBGatewayByUUID(u); },
        "void MainWindow::slotDataMBGatewaySelectionChanged()", "BUG! Mismatch between selected ID list and model");
    emit signalMBGatewaysSelected(items);
    slotUpdateActionsStatus();
}

void MainWindow::slotDataMeterSelectionChanged()
{
    QList<QUuid> uuids;
    dataView()->getSelectedMeterList(uuids);
    QList<MapItem*> items = itemsOf(
        uuids, [this](const QUuid& u) { return m_model->getMeterByUUID(u); },
        "void MainWindow::slotDataMeterSelectionChanged()", "BUG! Mismatch between selected ID list and model");
    emit signalMetersSelected(items);
    slotUpdateActionsStatus();
}

void MainWindow::slotDataSensorSelectionChanged()
{
    QList<QUuid> uuids;
    dataView()->getSelectedSensorList(uuids);
    QList<MapItem*> items = itemsOf(
        uuids, [this](const QUuid& u) { return m_model->getSensorByUUID(u); },
        "void MainWindow::slotDataSensorSelectionChanged()", "BUG! Mismatch between selected ID list and model:");
    emit signalSensorsSelected(items);
    slotUpdateActionsStatus();
}

void MainWindow::slotDataGroupSelectionChanged()
{
    QList<unsigned short> selected;
    dataView()->getSelectedGroupList(selected);
    QList<quint16> ids;
    for (unsigned short id : std::as_const(selected)) {
        if (!ids.contains(id))
            ids.append(id);
        QList<quint16> children;
        m_model->getAllChildrenOfGroup(id, children);
        for (quint16 child : std::as_const(children)) {
            if (!ids.contains(child))
                ids.append(child);
        }
    }
    QList<MapItemFixture*> items;
    for (quint16 id : std::as_const(ids)) {
        for (PMU* p : std::as_const(m_model->m_pmus)) {
            if (p->m_groupId == id) {
                if (MapItemFixture* item = fixtureItem(p))
                    items.append(item);
            }
        }
    }
    emit signalFixturesSelected(items);
    requestFixtureCounts();
    slotUpdateActionsStatus();
}

// ---- map to tables ----

void MainWindow::slotMapSelectionChanged()
{
    if (m_scene->mouseDown || m_loading) {
        requestFixtureCounts();
        return;
    }
    QList<QUuid> fixtures, gateways, levKeypads, mbGateways, meters, sensors;
    QList<unsigned int> keypads;
    for (QGraphicsItem* item : m_scene->items()) {
        if (!item->isSelected())
            continue;
        auto* m = dynamic_cast<MapItem*>(item);
        MapPlacement* record = m ? m->placement() : nullptr;
        if (!record)
            continue;
        switch (item->type() - QGraphicsItem::UserType) {
        case 4:
            if (auto* p = dynamic_cast<PMU*>(record))
                fixtures.append(p->m_uuid);
            break;
        case 7:
            if (auto* g = dynamic_cast<Gateway*>(record))
                gateways.append(g->m_uuid);
            break;
        case 8:
            if (auto* k = dynamic_cast<Keypad*>(record))
                keypads.append(k->m_id);
            break;
        case 9:
            if (auto* g = dynamic_cast<MBGateway*>(record))
                mbGateways.append(g->m_uuid);
            break;
        case 10:
            if (auto* r = dynamic_cast<Meter*>(record))
                meters.append(r->m_uuid);
            break;
        case 14:
            if (auto* k = dynamic_cast<LevKeypad*>(record))
                levKeypads.append(k->m_uuid);
            break;
        case 11:
        case 12:
        case 13:
        case 16:
        case 17:
        case 18:
        case 19:
            if (auto* s = dynamic_cast<Sensor*>(record))
                sensors.append(s->m_uuid);
            break;
        default: break;
        }
    }
    DataView* dv = dataView();
    const bool wasBlocked = dv->blockSignals(true);
    dv->clearAllFilters();
    dv->setSelectedGatewayList(gateways);
    dv->setSelectedKeypadList(keypads);
    dv->setSelectedLevKeypadList(levKeypads);
    dv->setSelectedMBGatewayList(mbGateways);
    dv->setSelectedMeterList(meters);
    dv->clearSelectedZoneList();
    dv->setSelectedSensorList(sensors);
    dv->setSelectedPMUList(fixtures);
    dv->blockSignals(wasBlocked);
    slotUpdateActionsStatus();
    requestFixtureCounts();
}

void MainWindow::slotMapPMUDoubleClicked(QGraphicsItem*) { dataView()->on_pmuEdit_pushButton_clicked(); }
void MainWindow::slotMapGatewayDoubleClicked(QGraphicsItem*) { dataView()->on_gatewayEdit_pushButton_clicked(); }
void MainWindow::slotMapKeypadDoubleClicked(QGraphicsItem*) { dataView()->on_keypadEdit_pushButton_clicked(); }
void MainWindow::slotMapLevKeypadDoubleClicked(QGraphicsItem*) { dataView()->on_levkeypadEdit_pushButton_clicked(); }
void MainWindow::slotMapMBGatewayDoubleClicked(QGraphicsItem*) { dataView()->on_mbGatewayEdit_pushButton_clicked(); }
void MainWindow::slotMapMeterDoubleClicked(QGraphicsItem*) { dataView()->on_meterEdit_pushButton_clicked(); }
void MainWindow::slotMapSensorDoubleClicked(QGraphicsItem*) { dataView()->on_sensorEdit_pushButton_clicked(); }

void MainWindow::slotMapEmptySpotDoubleClicked(QPointF& pos)
{
    m_scene->setCrosshairPos(pos);
    addLight(pos);
}

void MainWindow::slotEditMenuAboutToShow()
{
    ui->actionUndo->setText(tr("&Undo ") + m_undoStack->undoText());
    ui->actionRedo->setText(tr("&Redo ") + m_undoStack->redoText());
    slotUpdateActionsStatus();
}

// ---- edit dialogs ----

void MainWindow::slotEditPMUs(QList<QUuid>& uuids)
{
    QList<PMU*> pmus;
    for (const QUuid& u : std::as_const(uuids)) {
        if (PMU* p = m_model->getPMUbyUUID(u))
            pmus.append(p);
        else
            KXDebug(1, "void MainWindow::slotEditPMUs(QList<QUuid>&)")
                << "Bug: Failed to find pmu from selection! UUID:" << u;
    }
    inModalFrame([&] { return DialogFactory::instance().runLightDialog(this, pmus, false, *this); });
}

void MainWindow::slotEditZone(QList<unsigned short>& ids)
{
    if (ids.isEmpty())
        return;
    RVZone* first = m_model->getRVZonebyID(ids.first());
    if (!first || !m_model->getRVRulebyUUID(first->m_ruleUuid))
        return;
    QList<RVZone*> zones;
    QList<QUuid> uuids;
    for (unsigned short id : std::as_const(ids)) {
        if (RVZone* z = m_model->getRVZonebyID(id)) {
            zones.append(z);
            uuids.append(z->m_uuid);
        }
    }
    if (!inModalFrame([&] { return DialogFactory::instance().runZoneDialog(this, zones, false, *this); }))
        return;
    // Looked up again: the dialog's loop may have let the map change.
    zones.clear();
    for (const QUuid& uuid : std::as_const(uuids)) {
        if (RVZone* z = m_model->getRVZonebyUUID(uuid))
            zones.append(z);
    }
    bool roomDeleted = false;
    for (RVRoom* room : QList<RVRoom*>(m_model->m_rooms)) {
        const QUuid uuid = room->m_uuid;
        bool used = false;
        for (RVZone* z : std::as_const(m_model->m_zones))
            used = used || z->m_roomUuid == uuid;
        if (!used) {
            m_model->deleteRVRoom(uuid);
            roomDeleted = true;
        }
    }
    for (RVZone* z : std::as_const(zones)) {
        if (!m_model->getRVNetworkByNwid(z->m_networkId))
            m_model->createRVNetwork(z->m_networkId);
    }
    deleteEmptyNetworks();
    if (roomDeleted)
        autoSave();
    dataView()->update();
}

void MainWindow::slotEditNetwork(const QString& nwid)
{
    if (inModalFrame([&] { return DialogFactory::instance().runNetworkDialog(this, nwid); }))
        autoSave();
}

void MainWindow::slotEditGateway(QUuid uuid)
{
    Gateway* g = m_model->getGatewaybyUUID(uuid);
    if (!g)
        return;
    const QString nwid = g->getNetworkID();
    if (inModalFrame([&] { return DialogFactory::instance().runGatewayDialog(this, nwid, *this); }))
        autoSave();
}

void MainWindow::slotEditKeypad(const quint32 id)
{
    static const char* const fn = "void MainWindow::slotEditKeypad(const quint32)";
    Keypad* k = m_model->getKeypadByID(id);
    if (!k)
        return;
    KXDebug(100, fn) << "========== UI: Edit Keypad dialog ==========";
    const bool accepted = inModalFrame([&] { return DialogFactory::instance().runKeypadDialog(this, k, false); });
    KXDebug(100, fn) << "========== UI: Edit Keypad dialog closed ==========";
    if (accepted)
        autoSave();
}

void MainWindow::slotEditLevKeypad(const QUuid uuid)
{
    static const char* const fn = "void MainWindow::slotEditLevKeypad(const QUuid)";
    LevKeypad* k = m_model->getLevKeypadByUUID(uuid);
    if (!k)
        return;
    KXDebug(100, fn) << "========== UI: Edit LevKeypad dialog ==========";
    const bool accepted = inModalFrame([&] { return DialogFactory::instance().runVntKeypadDialog(this, k); });
    KXDebug(100, fn) << "========== UI: Edit LevKeypad dialog closed ==========";
    if (accepted)
        autoSave();
}

void MainWindow::slotEditMBGateway(const QUuid uuid)
{
    static const char* const fn = "void MainWindow::slotEditMBGateway(const QUuid)";
    MBGateway* g = m_model->getMBGatewayByUUID(uuid);
    if (!g)
        return;
    KXDebug(100, fn) << "========== UI: MBGatewayDialog dialog ==========";
    const bool accepted = inModalFrame([&] { return DialogFactory::instance().runMBGatewayDialog(this, g, false); });
    KXDebug(100, fn) << "========== UI: MBGatewayDialog closed ==========";
    if (accepted)
        autoSave();
}

void MainWindow::slotEditMeter(const QUuid uuid)
{
    static const char* const fn = "void MainWindow::slotEditMeter(const QUuid)";
    Meter* m = m_model->getMeterByUUID(uuid);
    if (!m)
        return;
    KXDebug(100, fn) << "========== UI: MeterDialog dialog ==========";
    const bool accepted = inModalFrame([&] { return DialogFactory::instance().runMeterDialog(this, m, false); });
    KXDebug(100, fn) << "========== UI: MeterDialog closed ==========";
    if (accepted)
        autoSave();
}

void MainWindow::slotEditSensor(const QUuid uuid)
{
    static const char* const fn = "void MainWindow::slotEditSensor(const QUuid)";
    Sensor* s = m_model->getSensorByUUID(uuid);
    if (!s) {
        KXDebug(1, fn) << "BUG: Sensor not found for edit";
        return;
    }
    KXDebug(100, fn) << "========== UI: SensorDialog dialog ==========";
    const bool accepted = inModalFrame([&] { return DialogFactory::instance().runSensorDialog(this, s); });
    KXDebug(100, fn) << "========== UI: SensorDialog closed ==========";
    if (accepted)
        autoSave();
}

void MainWindow::slotEditGroups(QList<unsigned short>& ids)
{
    static const char* const fn = "void MainWindow::slotEditGroups(QList<unsigned short>&)";
    QList<Group*> groups;
    for (unsigned short id : std::as_const(ids)) {
        if (Group* g = m_model->getGroupByID(id))
            groups.append(g);
        else
            KXDebug(1, fn) << "Bug: did not find group for id:" << id;
    }
    KXDebug(100, fn) << "========== UI: GroupDialog =================";
    inModalFrame([&] { return DialogFactory::instance().runGroupDialog(this, groups, false); });
    KXDebug(100, fn) << "========== UI: GroupDialog closed ==========";
}
