// The main window's editing actions on many items: select many, gather and
// rename by position, Delete, the group actions, and scaling and rotating
// the whole map.

#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QRegularExpression>
#include <QUndoStack>
#include <algorithm>
#include <cmath>

#include "dataview.h"
#include "dialogfactory.h"
#include "gateway.h"
#include "group.h"
#include "keypad.h"
#include "kxdebug.h"
#include "levkeypad.h"
#include "mainwindow.h"
#include "mainwindowform.h"
#include "mapgraphicsscene.h"
#include "mapgraphicsview.h"
#include "mapitem.h"
#include "mbgateway.h"
#include "meter.h"
#include "moveitemcommand.h"
#include "pmu.h"
#include "prompts.h"
#include "rvmodel.h"
#include "rvzone.h"
#include "selectmanydialog.h"
#include "sensor.h"
#include "setbackgroundscalecommand.h"

namespace {

constexpr int kFixtureKind = QGraphicsItem::UserType + 4;
constexpr int kCrosshairKind = QGraphicsItem::UserType + 6;
constexpr double kGatherSpacing = 32.0;

// The toolkit's fuzzy comparison of one coordinate.
bool fuzzyEqual(double a, double b)
{
    if (a == 0 || b == 0)
        return std::abs(a - b) <= 1e-12;
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

bool fuzzyEqual(const QPointF& a, const QPointF& b)
{
    return fuzzyEqual(a.x(), b.x()) && fuzzyEqual(a.y(), b.y());
}

template <typename Record>
Record* recordOf(QGraphicsItem* item)
{
    auto* m = dynamic_cast<MapItem*>(item);
    return m ? dynamic_cast<Record*>(m->placement()) : nullptr;
}

bool isSensorKind(int type)
{
    switch (type - QGraphicsItem::UserType) {
    case 11:
    case 12:
    case 13:
    case 16:
    case 17:
    case 18:
    case 19: return true;
    default: return false;
    }
}

}  // namespace

// ---- positional order, gather, select many, rename ----

void MainWindow::sortItemsGeometrically(QList<QGraphicsItem*>& items, bool xFirst)
{
    if (items.size() < 2)
        return;
    const bool reversed = m_lastSpecialKey == Qt::Key_Alt;
    const auto primary = [xFirst](const QPointF& p) { return xFirst ? p.x() : p.y(); };
    const auto secondary = [xFirst](const QPointF& p) { return xFirst ? p.y() : p.x(); };
    const auto comesFirst = [&](QGraphicsItem* a, QGraphicsItem* b) {
        // True when b must come before a.
        const QPointF pa = a->pos(), pb = b->pos();
        if (reversed)
            return primary(pb) > primary(pa) || (primary(pb) == primary(pa) && secondary(pb) > secondary(pa));
        return primary(pb) < primary(pa) || (primary(pb) == primary(pa) && secondary(pb) < secondary(pa));
    };
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (qsizetype i = 0; i + 1 < items.size(); ++i) {
            if (comesFirst(items[i], items[i + 1])) {
                items.swapItemsAt(i, i + 1);
                swapped = true;
            }
        }
    }
}

void MainWindow::gatherSelection(QList<QGraphicsItem*>& items, bool vertically)
{
    if (items.isEmpty())
        return;
    QPointF p;
    m_scene->getCrosshairPos(p);
    QList<MoveItemCommand*> commands;
    int k = 0;
    for (QGraphicsItem* item : std::as_const(items)) {
        auto* m = dynamic_cast<MapItem*>(item);
        if (!m || item->type() == kCrosshairKind)
            continue;
        const QPointF target = vertically ? QPointF(p.x(), p.y() + kGatherSpacing * k)
                                          : QPointF(p.x() + kGatherSpacing * k, p.y());
        if (!fuzzyEqual(target, m->lastPos))
            commands.append(new MoveItemCommand(item, target, m->lastPos));
        ++k;
    }
    if (commands.isEmpty())
        return;
    m_undoStack->beginMacro(tr("Gather"));
    for (MoveItemCommand* c : std::as_const(commands))
        m_undoStack->push(c);
    m_undoStack->endMacro();
}

void MainWindow::on_actionGatherHorizontally_triggered()
{
    QList<QGraphicsItem*> items = m_scene->selectedItems();
    sortItemsGeometrically(items, true);
    gatherSelection(items, false);
}

void MainWindow::on_actionGatherVertically_triggered()
{
    QList<QGraphicsItem*> items = m_scene->selectedItems();
    sortItemsGeometrically(items, false);
    gatherSelection(items, true);
}

void MainWindow::on_actionSelectMany_triggered()
{
    SelectManyChoice choice;
    const bool accepted =
        inModalFrame([&] { return DialogFactory::instance().runSelectMany(this, m_model, choice); });
    if (!accepted)
        return;
    QList<QGraphicsItem*> found;
    for (const QString& part : SelectManyDialog::splitEntries(choice.text)) {
        const QString entry = SelectManyDialog::serialOfEntry(part);
        if (!SelectManyDialog::isSerialNumber(entry))
            continue;
        for (PMU* p : std::as_const(m_model->m_pmus)) {
            if (p->m_mapItem && p->getEESNStr().contains(entry, Qt::CaseInsensitive))
                found.append(p->m_mapItem);
        }
    }
    if (found.isEmpty())
        return;
    for (QGraphicsItem* item : std::as_const(found))
        item->setSelected(!choice.deselect);
    if (choice.gatherHorizontally)
        gatherSelection(found, false);
    else if (choice.gatherVertically)
        gatherSelection(found, true);
}

void MainWindow::renameGeometrically(QString& baseName, bool xFirst)
{
    QList<QGraphicsItem*> items = m_scene->selectedItems();
    sortItemsGeometrically(items, xFirst);
    const bool single = items.size() == 1;
    int n = 1;
    for (QGraphicsItem* item : std::as_const(items)) {
        if (item->type() != kFixtureKind)
            continue;
        PMU* pmu = recordOf<PMU>(item);
        if (!pmu)
            continue;
        pmu->m_mapName = single ? baseName : baseName + QString::number(n++);
    }
    autoSave();
    dataView()->update();
    ui->map_graphicsView->viewport()->update();
    updateFixtureCounts();
}

void MainWindow::on_actionRenameHorizontally_triggered()
{
    TextRequest r;
    r.title = tr("Rename Fixtures Horizontally");
    r.label = tr("Please enter a base name for the fixtures:");
    bool ok = false;
    QString name = inModalFrame([&] { return Prompts::instance().askText(this, r, &ok); });
    if (!ok || name.isEmpty())
        return;
    renameGeometrically(name, true);
}

void MainWindow::on_actionRenameVertically_triggered()
{
    TextRequest r;
    r.title = tr("Rename Fixtures Vertically");
    r.label = tr("Please enter a base name for the fixtures:");
    bool ok = false;
    QString name = inModalFrame([&] { return Prompts::instance().askText(this, r, &ok); });
    if (!ok || name.isEmpty())
        return;
    renameGeometrically(name, false);
}

// ---- Delete ----

void MainWindow::on_actionDelete_triggered()
{
    static const char* const fn = "void MainWindow::on_actionDelete_triggered()";
    KXDebug(100, fn) << "========== UI: Delete ==========";
    DataView* dv = dataView();
    QList<unsigned short> zones, groups;
    QList<QUuid> fixtures, gateways, levKeypads, mbGateways, meters, sensors;
    QList<quint32> keypads;
    dv->getSelectedZoneList(zones);

    const auto refuse = [this](const QString& title, const QString& text) {
        inModalFrame([&] { return Prompts::warning(this, title, text); });
    };

    if (!zones.isEmpty()) {
        for (unsigned short id : std::as_const(zones)) {
            const auto holds = [id](const auto& list) {
                return std::any_of(list.cbegin(), list.cend(), [id](const auto* r) { return r->m_zoneId == id; });
            };
            QString text;
            if (holds(m_model->m_pmus))
                text = tr("A zone cannot be deleted until all fixtures in the zone have been deleted.");
            else if (holds(m_model->m_sensors))
                text = tr("A zone cannot be deleted until all sensors in the zone have been deleted.");
            else if (holds(m_model->m_levKeypads))
                text = tr("A zone cannot be deleted until all Vantora keypads in the zone have been deleted.");
            if (!text.isEmpty()) {
                refuse(tr("Can't Delete Zone"), text);
                return;
            }
        }
    } else {
        dv->getSelectedGroupList(groups);
        for (QGraphicsItem* item : m_scene->selectedItems()) {
            const int type = item->type();
            switch (type - QGraphicsItem::UserType) {
            case 4:
                if (PMU* p = recordOf<PMU>(item))
                    fixtures.append(p->m_uuid);
                break;
            case 7:
                if (Gateway* g = recordOf<Gateway>(item))
                    gateways.append(g->m_uuid);
                break;
            case 8:
                if (Keypad* k = recordOf<Keypad>(item))
                    keypads.append(k->m_id);
                break;
            case 9:
                if (MBGateway* g = recordOf<MBGateway>(item))
                    mbGateways.append(g->m_uuid);
                break;
            case 10:
                if (Meter* m = recordOf<Meter>(item))
                    meters.append(m->m_uuid);
                break;
            case 14:
                if (LevKeypad* k = recordOf<LevKeypad>(item))
                    levKeypads.append(k->m_uuid);
                break;
            default:
                if (isSensorKind(type)) {
                    if (Sensor* s = recordOf<Sensor>(item))
                        sensors.append(s->m_uuid);
                }
                break;
            }
        }
    }

    int orphans = 0;
    for (Meter* m : std::as_const(m_model->m_meters)) {
        if (!meters.contains(m->m_uuid) && mbGateways.contains(m->m_mbGatewayUuid))
            ++orphans;
    }
    if (orphans >= 1) {
        refuse(tr("Error"), tr("This action would leave %1 Power Meter(s) without a parent Power Gateway. You must "
                               "either also delete those Power Meters, or assign them a new Power Gateway.")
                                .arg(orphans));
        return;
    }

    QString text;
    if (zones.size() == 1) {
        RVZone* zone = m_model->getRVZonebyID(zones.first());
        text = tr("Are you sure you want to delete the zone '%1'?\n\nThis can't be undone.")
                   .arg(zone ? zone->m_name : QString());
    } else if (zones.size() > 1) {
        text = tr("Are you sure you want to delete %1 zones?\n\nThis can't be undone.").arg(zones.size());
    } else {
        const qsizetype total = fixtures.size() + gateways.size() + keypads.size() + levKeypads.size()
                                + mbGateways.size() + meters.size() + sensors.size() + groups.size();
        text = total == 1 ? tr("Are you sure you want to delete this item?\n\nYou cannot undo this action.")
                          : tr("Are you sure you want to delete %1 items?\n\nYou cannot undo this action.").arg(total);
    }
    const QMessageBox::StandardButton answer = inModalFrame([&] {
        return Prompts::warning(this, tr("Confirm Deletion"), text, QMessageBox::Ok | QMessageBox::Cancel,
                                QMessageBox::Cancel);
    });
    if (answer != QMessageBox::Ok)
        return;
    // A closed dialog's worker may still use these records; they are found again by id below.
    finishHandedOffWork();

    KXDebug(100, fn) << "Deleting:" << int(fixtures.size()) << "fixtures";
    KXDebug(100, fn) << "Deleting:" << int(gateways.size()) << "gateways";
    KXDebug(100, fn) << "Deleting:" << int(zones.size()) << "zones";

    m_loading = true;
    m_model->m_bulkUpdate = true;
    for (const QUuid& u : std::as_const(fixtures))
        m_model->deletePMU(u);
    for (const QUuid& u : std::as_const(gateways))
        m_model->deleteGateway(u);
    for (quint32 id : std::as_const(keypads))
        m_model->deleteKeypad(id);
    for (const QUuid& u : std::as_const(levKeypads))
        m_model->deleteLevKeypad(u);
    for (const QUuid& u : std::as_const(mbGateways))
        m_model->deleteMBGateway(u);
    for (const QUuid& u : std::as_const(meters))
        m_model->deleteMeter(u);
    for (const QUuid& u : std::as_const(sensors))
        m_model->deleteSensor(u);
    for (unsigned short id : std::as_const(zones)) {
        if (RVZone* zone = m_model->getRVZonebyID(id))
            m_model->deleteRVZone(zone);
    }
    bool rootSelected = false;
    for (unsigned short id : std::as_const(groups)) {
        if (id == 0)
            rootSelected = true;
        else
            m_model->deleteGroupByID(id);
    }
    if (rootSelected)
        refuse(tr("Cannot Delete Root Group"), tr("You cannot delete the root group."));
    m_model->m_bulkUpdate = false;
    m_loading = false;

    for (RVContainerModel* table : {m_model->m_pmuContainerModel, m_model->m_gatewayContainerModel}) {
        table->beginUpdateRVModel();
        table->endUpdateRVModel();
    }
    autoSave();
    updateFixtureCounts();
}

// ---- groups ----

void MainWindow::on_actionCreateGroup_triggered()
{
    static const char* const fn = "void MainWindow::on_actionCreateGroup_triggered()";
    KXDebug(100, fn) << "========== UI: Add Group ==========";
    m_openEditor = true;
    m_model->createGroup(1, QString());
    m_openEditor = false;
    KXDebug(100, fn) << "========== UI: Add Group dialog closed ==========\n";
}

void MainWindow::slotAutoCreateGroupsFromZones()
{
    static const char* const fn = "void MainWindow::slotAutoCreateGroupsFromZones()";
    const auto answer = inModalFrame([&] {
        return Prompts::warning(this, tr("Group Danger"),
                                tr("Are you sure you understand how this works and want to proceed?\n\nYou will be "
                                   "creating a Group for every Zone in your map."),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    });
    if (answer != QMessageBox::Yes)
        return;
    int existing = 0, created = 0;
    for (RVZone* zone : QList<RVZone*>(m_model->m_zones)) {
        if (m_model->getGroupByName(zone->m_name)) {
            KXDebug(1, fn) << "Group" << zone->m_name << "already exists";
            ++existing;
        } else {
            m_model->createGroup(1, zone->m_name);
            KXDebug(700, fn) << "Created Group" << zone->m_name;
            ++created;
        }
    }
    if (existing > 0) {
        inModalFrame([&] {
            return Prompts::warning(
                this, tr("Group Errors"),
                tr("There were %1 groups that already existed. See the log for specific errors.").arg(existing));
        });
    } else if (created > 0) {
        inModalFrame([&] {
            return Prompts::warning(this, tr("Group Report"), tr("Successfully created %1 groups.").arg(created));
        });
    }
}

void MainWindow::slotAutoAssignGroups_triggered()
{
    static const char* const fn = "void MainWindow::slotAutoAssignGroups_triggered()";
    const auto answer = inModalFrame([&] {
        return Prompts::warning(this, tr("Group Danger"),
                                tr("Are you sure you understand how this works and want to proceed?\n\nIf not, you "
                                   "can easily mess up your Groups something fierce."),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    });
    if (answer != QMessageBox::Yes)
        return;
    int errors = 0, assigned = 0;
    for (PMU* pmu : std::as_const(m_model->m_pmus)) {
        RVZone* zone = m_model->getRVZonebyID(pmu->m_zoneId);
        if (!zone) {
            KXDebug(1, fn) << "Couldn't find zone" << pmu->m_zoneId;
            ++errors;
            continue;
        }
        Group* group = m_model->getGroupByName(zone->m_name);
        if (!group) {
            KXDebug(1, fn) << "Couldn't find group" << zone->m_name;
            ++errors;
            continue;
        }
        pmu->m_groupId = group->m_id;
        KXDebug(700, fn) << "Assigned" << pmu->m_mapName << pmu->getEESNStr() << "to" << group->m_name;
        ++assigned;
    }
    // The group ids changed under the tables and the map file.
    if (assigned > 0) {
        dataView()->update();
        autoSave();
    }
    if (errors > 0) {
        inModalFrame([&] {
            return Prompts::warning(
                this, tr("Group Errors"),
                tr("There were %1 errors trying to auto assign groups. See the log for specific errors.").arg(errors));
        });
    } else if (assigned > 0) {
        inModalFrame([&] {
            return Prompts::warning(this, tr("Group Report"),
                                    tr("Successfully auto assigned %1 groups.").arg(assigned));
        });
    }
}

// ---- scaling and rotating the whole map ----

void MainWindow::scaleItem(MapItem* item, double factor, QList<MoveItemCommand*>& commands)
{
    if (!item)
        return;
    commands.append(new MoveItemCommand(item, item->lastPos * factor, item->lastPos));
}

void MainWindow::on_actionScaleEntireMap_triggered()
{
    NumberRequest r;
    r.title = tr("Scale Map");
    r.label = tr("Scale Factor:");
    r.value = 1.0;
    r.minimum = 0.01;
    r.maximum = 100.0;
    r.decimals = 2;
    r.step = 1.0;
    bool ok = false;
    const double factor = inModalFrame([&] { return Prompts::instance().askNumber(this, r, &ok); });
    if (!ok)
        return;
    QList<MoveItemCommand*> commands;
    for (PMU* p : std::as_const(m_model->m_pmus))
        scaleItem(p->m_mapItem, factor, commands);
    for (Gateway* g : std::as_const(m_model->m_gateways))
        scaleItem(g->m_mapItem, factor, commands);
    for (Sensor* s : std::as_const(m_model->m_sensors))
        scaleItem(s->m_mapItem, factor, commands);
    for (Keypad* k : std::as_const(m_model->m_keypads))
        scaleItem(k->m_mapItem, factor, commands);
    for (LevKeypad* k : std::as_const(m_model->m_levKeypads))
        scaleItem(k->m_mapItem, factor, commands);
    for (MBGateway* g : std::as_const(m_model->m_mbGateways))
        scaleItem(g->m_mapItem, factor, commands);
    for (Meter* m : std::as_const(m_model->m_meters))
        scaleItem(m->m_mapItem, factor, commands);
    for (MapItem* point : std::as_const(m_model->m_pathPoints))
        scaleItem(point, factor, commands);

    QGraphicsPixmapItem* background = m_scene->backgroundItem();
    const double oldScale = background ? background->scale() : 1.0;
    m_undoStack->beginMacro(tr("Scale Map"));
    for (MoveItemCommand* c : std::as_const(commands))
        m_undoStack->push(c);
    if (background)
        m_undoStack->push(new SetBackgroundScaleCommand(m_model, background, oldScale, factor * oldScale));
    m_undoStack->endMacro();
    m_scene->adjustSceneRectToFixturesAndBackgroundSize();
}

namespace {

template <typename F>
void forEachDevice(RVModel* model, F&& f)
{
    for (PMU* p : std::as_const(model->m_pmus))
        f(*p);
    for (Gateway* g : std::as_const(model->m_gateways))
        f(*g);
    for (Keypad* k : std::as_const(model->m_keypads))
        f(*k);
    for (LevKeypad* k : std::as_const(model->m_levKeypads))
        f(*k);
    for (MBGateway* g : std::as_const(model->m_mbGateways))
        f(*g);
    for (Meter* m : std::as_const(model->m_meters))
        f(*m);
    for (Sensor* s : std::as_const(model->m_sensors))
        f(*s);
}

}  // namespace

void MainWindow::findMins(double& minX, double& minY)
{
    minX = 10000.0;
    minY = 10000.0;
    forEachDevice(m_model, [&](MapPlacement& r) {
        minX = std::min(minX, r.x());
        minY = std::min(minY, r.y());
    });
}

void MainWindow::rotateCoordinates(bool counterClockwise)
{
    forEachDevice(m_model, [&](MapPlacement& r) {
        const double x = r.x(), y = r.y();
        r.setPosition(counterClockwise ? QPointF(y, -x) : QPointF(-y, x));
    });
}

void MainWindow::rotateMap(bool counterClockwise)
{
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    findMins(x0, y0);
    rotateCoordinates(counterClockwise);
    findMins(x1, y1);
    forEachDevice(m_model, [&](MapPlacement& r) {
        r.setPosition(QPointF(r.x() + (x0 - x1), r.y() + (y0 - y1)));
        // The next move command starts from here, not from before the turn.
        if (MapItem* item = r.mapItem())
            item->lastPos = item->pos();
    });
}

void MainWindow::on_actionRotateMapItems_triggered()
{
    const auto answer = inModalFrame([&] {
        return Prompts::warning(this, tr("Rotate Map Items"),
                                tr("Are you sure you want to rotate all the items on this map? This action CANNOT be "
                                   "undone."),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    });
    if (answer != QMessageBox::Yes)
        return;
    rotateMap(false);
}

void MainWindow::runTestCode() {}

void MainWindow::on_actionShowPath_triggered()
{
    updatePathPolygon();
}
