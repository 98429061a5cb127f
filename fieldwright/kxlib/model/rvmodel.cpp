/*
 * Holds the lists of one open map's records, gives many kinds a table model with a sorting proxy,
 * and makes, finds, adds, takes out and frees the records. A typical change checks for duplicates,
 * alters the list inside a TableReset or RowChange and then emits a signal. Finders return the
 * first match in list order, by a walk or through the index of a bulk read or of an open
 * LookupScope. That scope's index belongs to the model's thread and dies with the next change to a
 * list it covers. The remove functions leave the record to the caller, the delete functions
 * dispose of it, and purge() empties the model and makes the root group again.
 */
#include "rvmodel.h"

#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QThread>

#include "fixturecharacterization.h"
#include "gateway_ether.h"
#include "group.h"
#include "keypad.h"
#include "kxdebug.h"
#include "kxservices.h"
#include "levkeypad.h"
#include "mapbackgroundimage.h"
#include "mbgateway.h"
#include "meter.h"
#include "pmu.h"
#include "rvnetwork.h"
#include "rvroom.h"
#include "rvrule.h"
#include "rvzone.h"
#include "sensor.h"
#include "sensorgroup.h"
#include "temprhsensor.h"
#include "unknownitem.h"
#include "vibesensor.h"

// Shared by all models in the process and not set back by purge(), so drawings, sensor groups and
// added keypads take their numbers from one running sequence across maps.
quint32 RVModel::s_nextId = 1;

// Indexed by zone id modulo 9, so the size here and the 9 in getColorForPMU() and
// getColorForZone() must change together.
const QColor RVModel::s_colorArray[9] = {
    QColor(203, 251, 247), QColor(204, 215, 252), QColor(233, 203, 252),
    QColor(239, 252, 202), QColor(203, 252, 207), QColor(252, 224, 203),
    QColor(203, 236, 252), QColor(212, 203, 253), QColor(252, 204, 203),
};

namespace {

RVModel* s_instance = nullptr;

// Begin and end of a table reset around one list change; a list change
// also drops the finders' index of an open lookup scope.
class TableReset
{
public:
    // The model is remembered even when active is false: the table then hears nothing, but the
    // finders' index still has to go. With a null table the object does nothing at all, which the
    // record kinds without a table rely on.
    explicit TableReset(RVContainerModel* table, bool active = true)
        : m_model(table ? table->rvModel() : nullptr), m_table(active ? table : nullptr)
    {
        if (m_model)
            m_model->dropLookupIndex();
        if (m_table)
            m_table->beginUpdateRVModel();
    }
    ~TableReset()
    {
        // Dropped a second time because a slot run by the begin call, or code inside the scope,
        // may have built the index again from the old list. It goes before the end call, so views
        // that read the model during that call get fresh answers.
        if (m_model)
            m_model->dropLookupIndex();
        if (m_table)
            m_table->endUpdateRVModel();
    }
    TableReset(const TableReset&) = delete;
    TableReset& operator=(const TableReset&) = delete;

private:
    RVModel* m_model;
    RVContainerModel* m_table;
};

// One record's row coming into or going out of a table; like a reset, it
// drops the finders' index around the change.
class RowChange
{
public:
    enum Kind { Insert, Remove };
    // For an insert, row is the place the record is about to take; for a removal, the row it still
    // has. The list must change between constructor and destructor, so that the begin call sees
    // the old list and the end call the new one.
    RowChange(RVContainerModel* table, Kind kind, int row, bool active = true)
        : m_model(table ? table->rvModel() : nullptr), m_table(active ? table : nullptr), m_kind(kind)
    {
        if (m_model)
            m_model->dropLookupIndex();
        if (!m_table)
            return;
        if (m_kind == Insert)
            m_table->beginInsertRecord(row);
        else
            m_table->beginRemoveRecord(row);
    }
    ~RowChange()
    {
        if (m_model)
            m_model->dropLookupIndex();
        if (!m_table)
            return;
        if (m_kind == Insert)
            m_table->endInsertRecord();
        else
            m_table->endRemoveRecord();
    }
    RowChange(const RowChange&) = delete;
    RowChange& operator=(const RowChange&) = delete;

private:
    RVModel* m_model;
    RVContainerModel* m_table;
    Kind m_kind;
};

// The highest number N of the names matching the pattern "<prefix>N"; a
// number too large for 32 bits counts as 0.
int highestNumber(const QRegularExpression& re, const QStringList& names)
{
    // For "KX 0007", "KX 12" and "Hall" with the fixture pattern the result is 12. No match at all
    // gives 0, so callers that add 1 start their numbering at 1. The pattern must have the number
    // as its first capture.
    int highest = 0;
    for (const QString& name : names) {
        const QRegularExpressionMatch m = re.match(name);
        if (!m.hasMatch())
            continue;
        bool ok = false;
        int n = m.captured(1).toInt(&ok, 10);
        if (!ok)
            n = 0;
        if (n > highest)
            highest = n;
    }
    return highest;
}

bool sameText(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

}  // namespace

// The first record of each key, as the linear finders find it.
struct RVModel::LookupIndex
{
    // Plain pointers that the index does not own, filed under the keys the records had when it was
    // built. A key changed while the scope is open is not followed until the index is dropped.
    QHash<quint16, RVZone*> zonesById;
    QHash<QUuid, RVRule*> rulesByUuid;
    QHash<quint16, Group*> groupsById;
    QHash<QUuid, FixtureCharacterization*> characterizationsByUuid;
    // Built apart, on the first question about a zone's members.
    bool zoneMembersBuilt = false;
    // The members stand in the order of the model's lists, so an answer from here equals that of a
    // walk.
    QHash<quint16, QList<PMU*>> pmusByZone;
    QHash<quint16, QList<Sensor*>> sensorsByZone;
    // Each filled on the first question about its uuid.
    QHash<QUuid, QList<int>> pmuRowsByUuid;
};

namespace {

template <typename K, typename T, typename Key>
void indexFirst(QHash<K, T*>& index, const QList<T*>& list, Key key)
{
    // Of two records with the key 5 the earlier one stays in the index, which is the answer a walk
    // through the list would give.
    index.reserve(list.size());
    for (T* record : list) {
        const K k = key(record);
        if (!index.contains(k))
            index.insert(k, record);
    }
}

}  // namespace

// Opened on another thread, or without a model, the scope does nothing and the finders go on
// walking the lists. The thread is tested once, here, so the scope must also end on the thread it
// began on.
RVModel::LookupScope::LookupScope(RVModel* model) : m_model(model && model->onOwnThread() ? model : nullptr)
{
    if (m_model)
        ++m_model->m_lookupScopes;
}

RVModel::LookupScope::~LookupScope()
{
    // Scopes may nest: when an inner one ends the count goes from 2 to 1 and the index stays, and
    // the outer one takes it to 0 and drops it. The model must outlive its scopes.
    if (m_model && --m_model->m_lookupScopes == 0)
        m_model->dropLookupIndex();
}

void RVModel::dropLookupIndex()
{
    // With no index this does nothing, so list changes need not ask whether a scope is open.
    // References into the index are dead afterwards; fetch the index again after any list change.
    delete m_lookupIndex;
    m_lookupIndex = nullptr;
}

bool RVModel::onOwnThread() const
{
    return QThread::currentThread() == thread();
}

const RVModel::LookupIndex* RVModel::lookupIndex()
{
    // Other threads (workers) never see the scope count or the index.
    if (!onOwnThread() || m_lookupScopes == 0)
        return nullptr;
    // Built on the first question and again after each drop, so a scope in which nothing is looked
    // up costs nothing. A null result tells the finder to walk its list instead.
    if (!m_lookupIndex) {
        m_lookupIndex = new LookupIndex;
        indexFirst(m_lookupIndex->zonesById, m_zones, [](RVZone* z) { return z->m_zoneId; });
        indexFirst(m_lookupIndex->rulesByUuid, m_rules, [](RVRule* r) { return r->m_uuid; });
        indexFirst(m_lookupIndex->groupsById, m_groups, [](Group* g) { return g->m_id; });
        indexFirst(m_lookupIndex->characterizationsByUuid, m_fixtureCharacterizations,
                   [](FixtureCharacterization* c) { return c->m_uuid; });
    }
    return m_lookupIndex;
}

const RVModel::LookupIndex* RVModel::zoneMemberIndex()
{
    if (!lookupIndex())
        return nullptr;
    // Grouping goes through all fixtures and sensors, so it waits for the first question about
    // members; a scope that only looks up zones or rules does not pay for it.
    if (!m_lookupIndex->zoneMembersBuilt) {
        for (PMU* p : std::as_const(m_pmus))
            m_lookupIndex->pmusByZone[p->m_zoneId].append(p);
        for (Sensor* s : std::as_const(m_sensors))
            m_lookupIndex->sensorsByZone[s->m_zoneId].append(s);
        m_lookupIndex->zoneMembersBuilt = true;
    }
    return m_lookupIndex;
}

RVModel::RVModel()
{
    using K = RVContainerModel;
    KXServices& services = kxServices();
    // Services that make no table or proxy of a kind get the plain ones.
    auto pair = [&](K::Kind kind, RVContainerModel*& table, QSortFilterProxyModel*& proxy) {
        // The unqualified call may reach an override. If that returns null, the call qualified
        // with KXServices:: goes past the override to the base class, and the table is not null in
        // the steps that follow.
        table = services.makeTable(kind, this);
        if (!table)
            table = services.KXServices::makeTable(kind, this);
        proxy = services.makeProxy(kind);
        if (!proxy)
            proxy = services.KXServices::makeProxy(kind);
        proxy->setDynamicSortFilter(true);
        proxy->setSourceModel(table);
    };
    pair(K::Gateways, m_gatewayContainerModel, m_gatewayProxyModel);
    pair(K::Keypads, m_keypadContainerModel, m_keypadProxyModel);
    pair(K::LevKeypads, m_levKeypadContainerModel, m_levKeypadProxyModel);
    pair(K::PMUs, m_pmuContainerModel, m_pmuProxyModel);
    pair(K::Meters, m_meterContainerModel, m_meterProxyModel);
    pair(K::MBGateways, m_mbGatewayContainerModel, m_mbGatewayProxyModel);
    pair(K::Networks, m_networkContainerModel, m_networkProxyModel);
    pair(K::Rules, m_ruleContainerModel, m_ruleProxyModel);
    pair(K::Sensors, m_sensorContainerModel, m_sensorProxyModel);
    pair(K::Zones, m_zoneContainerModel, m_zoneProxyModel);
    pair(K::Groups, m_groupContainerModel, m_groupProxyModel);
}

RVModel::~RVModel()
{
    // Some records go from purge() to deferDelete(), which makes them children of the model, so
    // QObject's destructor frees them even if no event loop runs again. The signals purge() emits
    // still reach their slots, as the lists and tables exist at this point.
    purge();
    dropLookupIndex();
    // The proxies have no parent; they go with the model so none outlives its table.
    for (QSortFilterProxyModel* p : {m_gatewayProxyModel, m_keypadProxyModel, m_levKeypadProxyModel,
                                     m_pmuProxyModel, m_meterProxyModel, m_mbGatewayProxyModel,
                                     m_networkProxyModel, m_ruleProxyModel, m_sensorProxyModel,
                                     m_zoneProxyModel, m_groupProxyModel}) {
        delete p;
    }
    // The root group made by purge.
    qDeleteAll(m_groups);
    m_groups.clear();
}

RVModel* RVModel::Instance()
{
    // The first call makes the model, and a QObject belongs to the thread that makes it.
    // onOwnThread() compares with that thread, so the first call decides where lookup scopes take
    // effect.
    if (!s_instance)
        s_instance = new RVModel();
    return s_instance;
}

quint32 RVModel::getNextId()
{
    return s_nextId++;
}

void RVModel::deferDelete(QObject* record)
{
    // A slot that was handed the pointer can go on using it until control returns to the event
    // loop. The parent covers the case that it never does: the record is then freed together with
    // the model.
    record->setParent(this);
    record->deleteLater();
}

int RVModel::listSize(RVContainerModel::Kind kind) const
{
    // There is no default branch, so a compiler that checks enum switches can point out a kind
    // added later and not handled here. KindCount gives 0.
    switch (kind) {
    case RVContainerModel::Gateways: return int(m_gateways.size());
    case RVContainerModel::Keypads: return int(m_keypads.size());
    case RVContainerModel::LevKeypads: return int(m_levKeypads.size());
    case RVContainerModel::PMUs: return int(m_pmus.size());
    case RVContainerModel::Meters: return int(m_meters.size());
    case RVContainerModel::MBGateways: return int(m_mbGateways.size());
    case RVContainerModel::Networks: return int(m_networks.size());
    case RVContainerModel::Rules: return int(m_rules.size());
    case RVContainerModel::Sensors: return int(m_sensors.size());
    case RVContainerModel::Zones: return int(m_zones.size());
    case RVContainerModel::Groups: return int(m_groups.size());
    case RVContainerModel::KindCount: break;
    }
    return 0;
}

namespace {

template <class T, class Pred>
T* findFirst(const QList<T*>& list, Pred pred)
{
    // The walk runs over a copy, which shares its data until one side changes. If the predicate
    // leads to a change of the model's list, the iterators here stay valid.
    const QList<T*> copy = list;
    for (T* r : copy) {
        if (pred(r))
            return r;
    }
    return nullptr;
}

// One record kind's list and its table: the finder by uuid, the additions
// and takings under a reset of the table, and the serial number check of the
// additions.
template <class T>
struct Records
{
    // A short-lived handle that owns neither the list nor the records. Finders pass a null table
    // because they change nothing; a change to a kind that has a table must pass it, or its views
    // are not told.
    QList<T*>& list;
    RVContainerModel* table;

    T* byUuid(const QUuid& uuid) const
    {
        return findFirst(list, [&](T* r) { return r->m_uuid == uuid; });
    }
    T* bySerial(quint64 sn) const
    {
        return findFirst(list, [&](T* r) { return r->m_EEsn == sn; });
    }
    bool hasSerial(quint64 sn) const { return bySerial(sn) != nullptr; }
    void append(T* record) const
    {
        TableReset r(table);
        list.append(record);
    }
    // False when the record was not in the list.
    bool take(T* record) const
    {
        TableReset r(table);
        // removeAll() rather than the first match, so a record listed twice leaves no entry behind
        // when the caller frees it.
        return list.removeAll(record) != 0;
    }
    // Every record taken out, first to last, announced and disposed of, under one reset.
    template <class Announce, class Dispose>
    void clear(Announce announce, Dispose dispose) const
    {
        TableReset r(table);
        // Each record leaves the list before it is announced, so a slot that searches the list no
        // longer finds it. The views are told of the end only when the whole list is empty.
        while (!list.isEmpty()) {
            T* record = list.takeFirst();
            announce(record);
            dispose(record);
        }
    }
    // Taken out, announced while it still exists (so that whoever holds it lets go), then freed.
    template <class Announce>
    bool drop(T* record, Announce announce) const
    {
        // take() has finished its table reset when announce runs, so listeners see a table without
        // the record while the record itself still exists. False means that nothing was announced
        // or freed.
        if (!record || !take(record))
            return false;
        announce();
        delete record;
        return true;
    }
};

// Lets callers write Records{list, table} without naming the record type, also when the table is
// given as nullptr.
template <class T>
Records(QList<T*>&, RVContainerModel*) -> Records<T>;

// Meters and sensors name their sensor group in the low 32 bits.
template <class T>
quint64 groupOf(const T* record)
{
    // A stored value of 0x100000007 therefore names group 7; the upper half is ignored wherever
    // groups are compared through this function.
    return record->m_groupId & 0xFFFFFFFFu;
}

template <class T>
bool namesGroup(const QList<T*>& list, quint64 groupId)
{
    for (T* r : list) {
        if (groupOf(r) == groupId)
            return true;
    }
    return false;
}

// A meter or sensor dropped; `groupLeft` then hears of the group it was in.
template <class T, class Announce, class GroupLeft>
bool dropGroupMember(const Records<T>& records, T* record, Announce announce, GroupLeft groupLeft)
{
    if (!record)
        return false;
    // Read before the drop, which frees the record. groupLeft runs after it, so a search for
    // remaining members no longer meets this one.
    const quint64 groupId = groupOf(record);
    if (!records.drop(record, announce))
        return false;
    groupLeft(groupId);
    return true;
}

}  // namespace

// ---- life cycle ----

void RVModel::announceChange(quint64 map)
{
    // purge() raises the map number, so a change reported late for a closed map can be told apart.
    // If the report names map 3 and the model has gone on to 4, it is logged and no signal goes
    // out.
    if (map != mapId()) {
        KXDebug(100, Q_FUNC_INFO) << "A change to map" << map << "came after it was closed; dropped";
        return;
    }
    emit signalMapChanged();
}

bool RVModel::purge()
{
    KXDebug(800, Q_FUNC_INFO) << "Enter";
    // Raised before the first record goes, so the slots run by the signals below already meet the
    // new map number.
    ++m_mapId;
    {
        TableReset r(m_pmuContainerModel);
        // The bulk read index goes before the fixtures do. Otherwise getPMUbySN() and
        // getPMUbyUUID(), called from a slot during a bulk read, could still return fixtures that
        // have left the list.
        m_bulkPmuByUuid.clear();
        m_bulkPmuBySn.clear();
        while (!m_pmus.isEmpty()) {
            PMU* p = m_pmus.takeFirst();
            emit signalPMURemoved(p);
            deferDelete(p);
        }
    }
    // Zones, rooms, rules and groups, like the fixtures above, live on until the event loop runs.
    // The records given to now are freed as soon as their announcement returns; the signals for
    // them carry an id or uuid and no pointer.
    const auto later = [this](QObject* record) { deferDelete(record); };
    const auto now = [](auto* record) { delete record; };
    const auto quiet = [](auto*) {};
    Records{m_zones, m_zoneContainerModel}.clear([this](RVZone* z) { emit signalRVZoneDeleted(z); }, later);
    Records{m_gateways, m_gatewayContainerModel}.clear(
        [this](Gateway* g) { emit signalGatewayDeleted(g->getNetworkID()); }, now);
    Records{m_rooms, nullptr}.clear([this](RVRoom* r) { emit signalRVRoomDeleted(r->m_uuid); }, later);
    Records{m_rules, m_ruleContainerModel}.clear(quiet, later);
    Records{m_groups, m_groupContainerModel}.clear(quiet, later);
    Records{m_networks, m_networkContainerModel}.clear([this](RVNetwork* n) { emit signalRVNetworkDeleted(n->nwid()); },
                                                       now);
    Records{m_keypads, m_keypadContainerModel}.clear([this](Keypad* k) { emit signalRVKeypadDeleted(k->m_id); }, now);
    Records{m_levKeypads, m_levKeypadContainerModel}.clear(
        [this](LevKeypad* k) { emit signalLevKeypadDeleted(k->m_uuid); }, now);
    Records{m_mbGateways, m_mbGatewayContainerModel}.clear(
        [this](MBGateway* g) { emit signalMBGatewayDeleted(g->m_uuid); }, now);
    Records{m_meters, m_meterContainerModel}.clear([this](Meter* m) { emit signalMeterDeleted(m->m_uuid); }, now);
    Records{m_sensors, m_sensorContainerModel}.clear([this](Sensor* s) { emit signalSensorDeleted(s->m_uuid); }, now);
    Records{m_sensorGroups, nullptr}.clear([this](SensorGroup* g) { emit signalSensorGroupDeleted(g->m_id); }, now);
    Records{m_fixtureCharacterizations, nullptr}.clear(quiet, now);
    for (QList<MapItem*>* list : {&m_lines, &m_rects, &m_texts}) {
        while (!list->isEmpty())
            kxServices().destroyItem(list->takeFirst());
    }
    // Noted before the list is emptied, so the cleared signal goes out once, after the last image
    // is freed, and not at all for a map without images.
    const bool hadImages = !m_backgroundImages.isEmpty();
    while (!m_backgroundImages.isEmpty())
        delete m_backgroundImages.takeFirst();
    if (hadImages)
        emit signalBackgroundImageCleared();
    qDeleteAll(m_unknownItems);
    m_unknownItems.clear();
    qDeleteAll(m_heldElements);
    m_heldElements.clear();
    kxServices().destroyItem(m_pathPolygonItem);
    m_pathPolygonItem = nullptr;
    while (!m_pathPoints.isEmpty())
        kxServices().destroyItem(m_pathPoints.takeFirst());

    m_siteConfiguration.clear();
    m_siteConfigurationSet = false;
    m_encryptionEnabled = false;
    m_mapVersion = 0;
    // Group 0 is made again at once, so other code can count on a root after a purge. This is also
    // why the destructor still finds a group to free.
    createRootGroup();
    return true;
}

bool RVModel::deleteAllBackgroundImages()
{
    if (m_backgroundImages.isEmpty())
        return false;
    while (!m_backgroundImages.isEmpty())
        delete m_backgroundImages.takeFirst();
    emit signalBackgroundImageCleared();
    return true;
}

void RVModel::createRootGroup()
{
    // Needed because createGroup() does not refuse a taken id but moves on to the next: without
    // this test a second call would add another "Root Group" under id 1.
    if (getGroupByID(0))
        return;
    createGroup(0, QStringLiteral("Root Group"));
}

// ---- finders ----

PMU* RVModel::getPMUbySN(quint64 sn)
{
    // During a bulk read the index alone answers, with no walk to fall back on. A fixture put into
    // m_pmus in that time must also go through bulkIndexAdded(), or it is not found by serial
    // number or uuid.
    if (m_bulkReadActive)
        return m_bulkPmuBySn.value(sn, nullptr);
    return findFirst(m_pmus, [&](PMU* p) { return p->m_EEsn == sn; });
}

PMU* RVModel::getPMUbyUUID(const QUuid& uuid)
{
    if (m_bulkReadActive)
        return m_bulkPmuByUuid.value(uuid, nullptr);
    // Rows found already in the open scope (on the model's thread); else the walk, as far as the first.
    if (onOwnThread() && m_lookupScopes > 0 && m_lookupIndex) {
        // Uses the rows only if they are known and builds nothing for a single question. An empty
        // row list is an answer too: the uuid was searched for and no fixture has it.
        const auto known = m_lookupIndex->pmuRowsByUuid.constFind(uuid);
        if (known != m_lookupIndex->pmuRowsByUuid.cend())
            return known->isEmpty() ? nullptr : m_pmus.at(known->first());
    }
    return findFirst(m_pmus, [&](PMU* p) { return p->m_uuid == uuid; });
}

bool RVModel::pmuRowsOfUuid(const QUuid& uuid, QList<int>& rows)
{
    // False means that no index is available and rows is left as it was, so the caller has to
    // search by itself. True with an empty list means that no fixture has this uuid.
    if (m_bulkReadActive || !lookupIndex())
        return false;
    findPMUsOfUuids({uuid});
    rows = m_lookupIndex->pmuRowsByUuid.value(uuid);
    return true;
}

void RVModel::findPMUsOfUuids(const QList<QUuid>& uuids)
{
    if (m_bulkReadActive || !lookupIndex())
        return;
    QHash<QUuid, QList<int>>& known = m_lookupIndex->pmuRowsByUuid;
    QSet<QUuid> wanted;
    // Uuids asked for earlier in the scope are skipped, and the set merges repeats within this
    // request. A caller that knows its uuids in advance gets them all with one pass over the
    // fixtures instead of one pass for each.
    for (const QUuid& u : uuids) {
        if (!known.contains(u))
            wanted.insert(u);
    }
    if (wanted.isEmpty())
        return;
    // Entered with empty lists first, so a uuid without a fixture is remembered as absent and not
    // searched for again while the index lives.
    for (const QUuid& u : std::as_const(wanted))
        known.insert(u, {});
    // A few are compared in turn, more looked up.
    const QList<QUuid> few = wanted.size() <= 4 ? wanted.values() : QList<QUuid>();
    // few holds up to four uuids and stays empty for more, so its emptiness picks the test; wanted
    // is not empty at this point. Rows are appended in ascending order, which makes first() the
    // same fixture a walk would find. They are positions in m_pmus and hold only until that list
    // changes.
    for (qsizetype row = 0; row < m_pmus.size(); ++row) {
        const QUuid& u = m_pmus.at(row)->m_uuid;
        if (few.isEmpty() ? wanted.contains(u) : few.contains(u))
            known[u].append(int(row));
    }
}

// ---- bulk read index ----

namespace {

// Keeps the first fixture of the list under each key, as the linear finders do.
template <typename K>
void keepFirst(QHash<K, PMU*>& index, const K& key, PMU* p)
{
    // insert() on a QHash replaces an existing value, so without this test the last fixture with a
    // key would win instead of the first.
    if (!index.contains(key))
        index.insert(key, p);
}

void indexPMU(QHash<QUuid, PMU*>& byUuid, QHash<quint64, PMU*>& bySn, PMU* p)
{
    keepFirst(byUuid, p->m_uuid, p);
    keepFirst(bySn, p->m_EEsn, p);
}

}  // namespace

void RVModel::beginBulkRead()
{
    m_bulkPmuByUuid.clear();
    m_bulkPmuBySn.clear();
    m_bulkPmuByUuid.reserve(m_pmus.size());
    m_bulkPmuBySn.reserve(m_pmus.size());
    // A bulk read may begin with fixtures already in the model, so those are indexed before the
    // flag goes up. Once it is up, the finders no longer look at the list.
    for (PMU* p : std::as_const(m_pmus))
        indexPMU(m_bulkPmuByUuid, m_bulkPmuBySn, p);
    m_bulkReadActive = true;
}

void RVModel::endBulkRead()
{
    m_bulkReadActive = false;
    m_bulkPmuByUuid = {};
    m_bulkPmuBySn = {};
}

void RVModel::bulkIndexAdded(PMU* pmu)
{
    if (m_bulkReadActive)
        indexPMU(m_bulkPmuByUuid, m_bulkPmuBySn, pmu);
}

void RVModel::bulkIndexRemoved(PMU* pmu)
{
    if (!m_bulkReadActive)
        return;
    // Call this after the fixture has left m_pmus, or the walk below would put it back. A key is
    // given up only where this fixture is the entry: if A and B share a serial number and A goes,
    // B takes its place, while taking out B changes nothing.
    const bool byUuid = m_bulkPmuByUuid.value(pmu->m_uuid, nullptr) == pmu;
    const bool bySn = m_bulkPmuBySn.value(pmu->m_EEsn, nullptr) == pmu;
    if (byUuid)
        m_bulkPmuByUuid.remove(pmu->m_uuid);
    if (bySn)
        m_bulkPmuBySn.remove(pmu->m_EEsn);
    // The fixture stood behind others under both keys, so the entries are right as they are and
    // the walk over the list is saved.
    if (!byUuid && !bySn)
        return;
    // Another fixture with the same key may now be the first.
    for (PMU* p : std::as_const(m_pmus)) {
        if (byUuid && p->m_uuid == pmu->m_uuid)
            keepFirst(m_bulkPmuByUuid, p->m_uuid, p);
        if (bySn && p->m_EEsn == pmu->m_EEsn)
            keepFirst(m_bulkPmuBySn, p->m_EEsn, p);
    }
}

PMU* RVModel::getPMUbyName(const QString& name)
{
    return findFirst(m_pmus, [&](PMU* p) { return p->m_mapName == name; });
}

RVZone* RVModel::getRVZonebyUUID(const QUuid& uuid)
{
    return Records{m_zones, nullptr}.byUuid(uuid);
}

RVZone* RVModel::getRVZonebyID(quint16 zoneId)
{
    // A null index means no open scope or a call from another thread; the walk below then gives
    // the same record, the first with this id.
    if (const LookupIndex* index = lookupIndex())
        return index->zonesById.value(zoneId, nullptr);
    return findFirst(m_zones, [&](RVZone* z) { return z->m_zoneId == zoneId; });
}

RVZone* RVModel::getRVZonebyName(const QString& name)
{
    // Zones and rooms are found by name without regard to case. The finders for fixtures, groups
    // and sensor groups want an exact match, although isDuplicateName() ignores case for those
    // too.
    return findFirst(m_zones, [&](RVZone* z) { return sameText(z->m_name, name); });
}

RVRoom* RVModel::getRVRoombyUUID(const QUuid& uuid)
{
    return Records{m_rooms, nullptr}.byUuid(uuid);
}

RVRoom* RVModel::getRVRoombyName(const QString& name)
{
    return findFirst(m_rooms, [&](RVRoom* r) { return sameText(r->m_name, name); });
}

RVRule* RVModel::getRVRulebyUUID(const QUuid& uuid)
{
    if (const LookupIndex* index = lookupIndex())
        return index->rulesByUuid.value(uuid, nullptr);
    return Records{m_rules, nullptr}.byUuid(uuid);
}

RVNetwork* RVModel::getRVNetworkByNwid(const QString& nwid)
{
    // A network stores the parts and not the text, so the nwid of each candidate is composed from
    // group number, frequency index and encryption flag and compared as a whole.
    return findFirst(m_networks, [&](RVNetwork* n) {
        return RVNetwork::nwidFromGroupAndFreq(n->m_groupNumber, n->m_freqIndex, n->m_encrypted) == nwid;
    });
}

Gateway* RVModel::getGatewayBySN(quint64 sn)
{
    return findFirst(m_gateways, [&](Gateway* g) { return g->m_sn == sn; });
}

Gateway* RVModel::getGatewaybyUUID(const QUuid& uuid)
{
    return Records{m_gateways, nullptr}.byUuid(uuid);
}

Keypad* RVModel::getKeypadByID(quint32 id)
{
    return findFirst(m_keypads, [&](Keypad* k) { return k->m_id == id; });
}

Keypad* RVModel::getKeypadBySN(quint32 sn)
{
    return findFirst(m_keypads, [&](Keypad* k) { return k->m_sn == sn; });
}

Keypad* RVModel::getKeypadByIP(const QString& ip)
{
    return findFirst(m_keypads, [&](Keypad* k) { return k->m_ipAddress == ip; });
}

LevKeypad* RVModel::getLevKeypadByUUID(const QUuid& uuid)
{
    return Records{m_levKeypads, nullptr}.byUuid(uuid);
}

LevKeypad* RVModel::getLevKeypadBySN(quint32 sn)
{
    return Records{m_levKeypads, nullptr}.bySerial(sn);
}

Meter* RVModel::getMeterByUUID(const QUuid& uuid)
{
    return Records{m_meters, nullptr}.byUuid(uuid);
}

Meter* RVModel::getMeterBySN(quint32 sn)
{
    return Records{m_meters, nullptr}.bySerial(sn);
}

MBGateway* RVModel::getMBGatewayByUUID(const QUuid& uuid)
{
    return Records{m_mbGateways, nullptr}.byUuid(uuid);
}

MBGateway* RVModel::getMBGatewayByOldId(quint32 oldId)
{
    return findFirst(m_mbGateways, [&](MBGateway* g) { return g->m_oldId == oldId; });
}

MBGateway* RVModel::getMBGatewayByIP(const QString& ip)
{
    return findFirst(m_mbGateways, [&](MBGateway* g) { return g->m_ipAddress == ip; });
}

MBGateway* RVModel::getMBGatewayByMACAddress(quint64 mac)
{
    return findFirst(m_mbGateways, [&](MBGateway* g) { return g->m_macAddress == mac; });
}

Sensor* RVModel::getSensorByUUID(const QUuid& uuid)
{
    return Records{m_sensors, nullptr}.byUuid(uuid);
}

Sensor* RVModel::getSensorBySN(quint64 sn)
{
    return Records{m_sensors, nullptr}.bySerial(sn);
}

SensorGroup* RVModel::getSensorGroupByID(quint64 id)
{
    // The stored id is widened instead of the asked one being cut, so a value beyond 32 bits finds
    // nothing rather than the group that matches its lower half.
    return findFirst(m_sensorGroups, [&](SensorGroup* g) { return quint64(g->m_id) == id; });
}

SensorGroup* RVModel::getSensorGroupByName(const QString& name)
{
    return findFirst(m_sensorGroups, [&](SensorGroup* g) { return g->m_name == name; });
}

FixtureCharacterization* RVModel::getFixtureCharacterizationByUUID(const QUuid& uuid)
{
    if (const LookupIndex* index = lookupIndex())
        return index->characterizationsByUuid.value(uuid, nullptr);
    return Records{m_fixtureCharacterizations, nullptr}.byUuid(uuid);
}

MapItem* RVModel::getLineByID(quint32 id)
{
    // Drawing items are handled only through the services object here, so even their id is asked
    // for there instead of being read from a field.
    return findFirst(m_lines, [&](MapItem* i) { return kxServices().itemId(i) == id; });
}

MapItem* RVModel::getRectByID(quint32 id)
{
    return findFirst(m_rects, [&](MapItem* i) { return kxServices().itemId(i) == id; });
}

MapItem* RVModel::getTextByID(quint32 id)
{
    return findFirst(m_texts, [&](MapItem* i) { return kxServices().itemId(i) == id; });
}

MapBackgroundImage* RVModel::getBackgroundImageByID(quint32 id)
{
    return findFirst(m_backgroundImages, [&](MapBackgroundImage* b) { return b->m_id == id; });
}

Group* RVModel::getGroupByID(quint16 id)
{
    if (const LookupIndex* index = lookupIndex())
        return index->groupsById.value(id, nullptr);
    return findFirst(m_groups, [&](Group* g) { return g->m_id == id; });
}

Group* RVModel::getGroupByName(const QString& name)
{
    return findFirst(m_groups, [&](Group* g) { return g->m_name == name; });
}

Group* RVModel::getGroupByVantoraID(const QString& vantoraId)
{
    return findFirst(m_groups, [&](Group* g) { return g->m_vantoraId == vantoraId; });
}

// ---- counts ----

QList<PMU*> RVModel::pmusInZone(quint16 zoneId)
{
    // The list returned is the caller's own, with its data shared until one side changes. It may
    // be used after the index is dropped, but the fixtures in it are still the model's.
    if (const LookupIndex* index = zoneMemberIndex())
        return index->pmusByZone.value(zoneId);
    QList<PMU*> pmus;
    for (PMU* p : std::as_const(m_pmus))
        if (p->m_zoneId == zoneId)
            pmus.append(p);
    return pmus;
}

QList<Sensor*> RVModel::sensorsInZone(quint16 zoneId)
{
    if (const LookupIndex* index = zoneMemberIndex())
        return index->sensorsByZone.value(zoneId);
    QList<Sensor*> sensors;
    for (Sensor* s : std::as_const(m_sensors))
        if (s->m_zoneId == zoneId)
            sensors.append(s);
    return sensors;
}

int RVModel::nodeCountByZoneId(quint16 zoneId)
{
    // Fixtures and sensors are counted together. A zone id that nobody uses gives two empty lists
    // and so 0, without an entry being added to the index.
    if (const LookupIndex* index = zoneMemberIndex())
        return int(index->pmusByZone.value(zoneId).size() + index->sensorsByZone.value(zoneId).size());
    int n = 0;
    for (PMU* p : QList<PMU*>(m_pmus))
        n += p->m_zoneId == zoneId;
    for (Sensor* s : QList<Sensor*>(m_sensors))
        n += s->m_zoneId == zoneId;
    return n;
}

int RVModel::zoneCountByNwId(const QString& nwid)
{
    int n = 0;
    for (RVZone* z : QList<RVZone*>(m_zones))
        n += z->m_networkId == nwid;
    return n;
}

int RVModel::pmuCountByNwId(const QString& nwid)
{
    int n = 0;
    for (RVZone* z : QList<RVZone*>(m_zones)) {
        // nodeCountByZoneId() includes sensors, so this total does as well: a network with one
        // zone of 3 fixtures and 1 sensor and another of 2 fixtures gives 6.
        if (z->m_networkId == nwid)
            n += nodeCountByZoneId(z->m_zoneId);
    }
    return n;
}

// ---- creating records ----

RVZone* RVModel::createNewZone()
{
    // The pattern and the name format below are translated separately, and the translations must
    // agree: if the pattern does not match the names made here, the numbering starts over at 1.
    const QRegularExpression re(tr("^Zone (\\d+)$"));
    auto* zone = new RVZone();
    QStringList names;
    for (RVZone* z : QList<RVZone*>(m_zones))
        names << z->m_name;
    const int highest = highestNumber(re, names);
    // With "Zone 0002" and "Zone 0007" listed the new zone is "Zone 0008". Four digits are the
    // least, not the most. The sum is made in 64 bits because a name may already carry the highest
    // 32-bit number.
    zone->m_name = tr("Zone %1").arg(qint64(highest) + 1, 4, 10, QLatin1Char('0'));
    bool ok = false;
    // The zone is not listed yet, so the id its constructor gave it does not count as used.
    const quint16 id = getUniqueZoneId(ok);
    if (!ok)
        KXDebug(1, Q_FUNC_INFO) << "Bug! Got a bad zone id back from getUniqueZoneId:" << id;
    else
        zone->m_zoneId = id;
    auto* rule = new RVRule();
    rule->m_name = tr("Default rule for ") + zone->m_name;
    zone->m_ruleUuid = rule->m_uuid;
    KXDebug(100, Q_FUNC_INFO) << "zone" << zone->m_name << "rule" << rule->m_name << "uuid"
                              << rule->m_uuid.toString();
    {
        // The zone already names its rule by uuid, so both must be listed before views read again.
        // The guards end in reverse order: the rule table finishes first, and when the zone table
        // finishes, the zone's rule can be found.
        TableReset zr(m_zoneContainerModel);
        m_zones.append(zone);
        TableReset rr(m_ruleContainerModel);
        m_rules.append(rule);
    }
    return zone;
}

bool RVModel::createRVZone(QUuid& uuid)
{
    RVZone* zone = createNewZone();
    uuid = zone->m_uuid;
    emit signalRVZoneAdded(uuid);
    return true;
}

bool RVModel::createRVZoneFromZone(QUuid& uuid, RVZone* source)
{
    // createNewZone() emits nothing, so the copy can be filled in first and signalRVZoneAdded goes
    // out when the values are final. A null source simply gives a plain new zone.
    RVZone* zone = createNewZone();
    uuid = zone->m_uuid;
    if (!source) {
        emit signalRVZoneAdded(uuid);
        return true;
    }
    RVRule* rule = getRVRulebyUUID(zone->m_ruleUuid);
    RVRule* sourceRule = getRVRulebyUUID(source->m_ruleUuid);
    QString name;
    // For the source "Hall" the names tried are "Hall copy", "Hall copy 1", "Hall copy 2" and so
    // on until one is free. The comparison is exact, so a name that differs only in case does not
    // count as taken.
    for (int n = 0;; ++n) {
        name = source->m_name + tr(" copy");
        if (n >= 1)
            name += QLatin1Char(' ') + QString::number(n);
        bool taken = false;
        for (RVZone* z : QList<RVZone*>(m_zones)) {
            if (z->m_name == name) {
                taken = true;
                break;
            }
        }
        if (!taken)
            break;
    }
    // Id, uuid and rule stay the new zone's own. The rule's levels and delay are copied by value
    // below, so changing them later for one zone does not touch the other.
    zone->m_name = name;
    zone->m_networkId = source->m_networkId;
    zone->m_flags = source->m_flags;
    zone->m_roomUuid = source->m_roomUuid;
    zone->m_rampUpSpeed = source->m_rampUpSpeed;
    zone->m_rampDownSpeed = source->m_rampDownSpeed;
    zone->setTemperature(source->temperature());
    // Without the source's rule the new rule keeps its defaults.
    if (rule && sourceRule) {
        rule->m_activeLevel = sourceRule->m_activeLevel;
        rule->m_inactiveLevel = sourceRule->m_inactiveLevel;
        rule->m_delay = sourceRule->m_delay;
    }
    emit signalRVZoneAdded(uuid);
    return true;
}

bool RVModel::createRVNetwork(const QString& nwid)
{
    auto* network = new RVNetwork();
    quint32 group = 0;
    quint32 freq = 0;
    bool encrypted = false;
    RVNetwork::groupAndFreqFromNwid(nwid, &group, &freq, &encrypted);
    network->m_groupNumber = group;
    network->m_freqIndex = freq;
    network->m_encrypted = encrypted;
    Records{m_networks, m_networkContainerModel}.append(network);
    emit signalRVNetworkAdded(nwid);
    return true;
}

bool RVModel::createRVRoom(QUuid& uuid)
{
    auto* room = new RVRoom();
    room->m_uuid = QUuid::createUuid();
    uuid = room->m_uuid;
    m_rooms.append(room);
    emit signalRVRoomAdded(uuid);
    return true;
}

bool RVModel::createGateway(QUuid& uuid)
{
    auto* gateway = new Gateway_Ether(QStringLiteral("0.0.0.0"));
    gateway->m_uuid = QUuid::createUuid();
    uuid = gateway->m_uuid;
    Records{m_gateways, m_gatewayContainerModel}.append(gateway);
    emit signalGatewayAdded(uuid);
    return true;
}

// The map reader's keypad records are made and listed here, beside the model's
// other keypad code, so the reader needs no keypad header.
KXItem* RVModel::newReadKeypad(const QString& tag)
{
    // Null tells the reader that the tag is not a keypad's; nothing is made then.
    return tag == Keypad::getXmlTag() ? new Keypad() : nullptr;
}

void RVModel::addReadKeypad(KXItem* record)
{
    // The cast is not checked at run time, so the record must be one that newReadKeypad() made. No
    // index has to be dropped, because the lookup index does not cover keypads.
    auto* keypad = static_cast<Keypad*>(record);
    m_keypads.append(keypad);
    m_keypadContainerModel->recordAdded(keypad);
    emit signalRVKeypadAdded(keypad->m_id);
    KXDebug(300, "RVModel::RVOpenStatus RVModel::parseMapDocument(QDomDocument &, bool)")
        << "Adding Keypad:" << keypad->m_name << keypad->m_id;
}

bool RVModel::createKeypad(quint32 id, const QString& name, quint32 sn, const QString& ip,
                           const QString& description)
{
    // A taken id moves up to the next free one: with 4 and 5 in use, a request for 4 makes keypad
    // 6. The signal carries the id really used, so callers should not assume the one they passed.
    while (getKeypadByID(id))
        ++id;
    auto* keypad = new Keypad(id, name, sn, ip, description);
    KXDebug(100, Q_FUNC_INFO) << "keypad:" << name << sn << ip;
    Records{m_keypads, m_keypadContainerModel}.append(keypad);
    emit signalRVKeypadAdded(id);
    return true;
}

bool RVModel::createLevKeypad(const QUuid& uuid, const QString& name, quint32 sn, const QString& description)
{
    auto* keypad = new LevKeypad(uuid);
    keypad->m_mapName = name;
    keypad->m_EEsn = sn;
    keypad->m_description = description;
    KXDebug(100, Q_FUNC_INFO) << "lev keypad:" << name << sn;
    Records{m_levKeypads, m_levKeypadContainerModel}.append(keypad);
    emit signalLevKeypadAdded(uuid);
    return true;
}

bool RVModel::createMBGateway(const QUuid& uuid)
{
    auto* gateway = new MBGateway(uuid);
    Records{m_mbGateways, m_mbGatewayContainerModel}.append(gateway);
    emit signalMBGatewayAdded(uuid);
    return true;
}

bool RVModel::createMeter(const QUuid& uuid)
{
    auto* meter = new Meter(uuid);
    Records{m_meters, m_meterContainerModel}.append(meter);
    emit signalMeterAdded(uuid);
    return true;
}

bool RVModel::createSensor(const QUuid& uuid, int type)
{
    Sensor* sensor = nullptr;
    // Only the types 6 and 3 have a class here. Any other type returns false before the list is
    // touched, and no signal goes out.
    if (type == 6)
        sensor = new VibeSensor(uuid);
    else if (type == 3)
        sensor = new TempRhSensor(uuid);
    else
        return false;
    Records{m_sensors, m_sensorContainerModel}.append(sensor);
    emit signalSensorAdded(uuid);
    return true;
}

bool RVModel::createSensorGroup(const QString& name, int type)
{
    auto* group = new SensorGroup();
    group->m_id = getNextId();
    group->m_name = name;
    group->m_type = type;
    m_sensorGroups.append(group);
    emit signalSensorGroupAdded(group->m_id);
    return true;
}

bool RVModel::createGroup(quint16 firstId, const QString& name)
{
    quint16 id = firstId;
    // firstId is where the search starts, not a promise: with 0 and 1 taken, a request for 0 makes
    // group 2, and the signal carries that id.
    while (getGroupByID(id))
        ++id;
    auto* group = new Group();
    group->m_id = id;
    group->m_name = name;
    KXDebug(100, Q_FUNC_INFO) << "group:" << name << id;
    Records{m_groups, m_groupContainerModel}.append(group);
    m_groupContainerModel->recordAdded(group);
    emit signalGroupAdded(id);
    return true;
}

MapItem* RVModel::createDrawingItem(int kind, QList<MapItem*>& list, quint32& id)
{
    // The number is drawn before the item is made, so a failed creation uses it up, and id is set
    // even though the result is null. Callers must go by the returned pointer; a null item is
    // neither listed nor announced.
    id = getNextId();
    MapItem* item = kxServices().createItem(kind, id, nullptr);
    if (item)
        list.append(item);
    return item;
}

MapItem* RVModel::createLine(quint32& id)
{
    MapItem* item = createDrawingItem(KXServices::Line, m_lines, id);
    if (item)
        emit signalLineAdded(item);
    return item;
}

MapItem* RVModel::createRect(quint32& id)
{
    MapItem* item = createDrawingItem(KXServices::Rect, m_rects, id);
    if (item)
        emit signalRectAdded(item);
    return item;
}

MapItem* RVModel::createText(quint32& id)
{
    MapItem* item = createDrawingItem(KXServices::Text, m_texts, id);
    if (item)
        emit signalTextAdded(item);
    return item;
}

bool RVModel::createBackgroundImage(const QString& path, QSize size, QRectF clipRect)
{
    // Opening the file and recognising its type both come before the list is touched, so a failure
    // leaves the present images in place.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    auto* image = new MapBackgroundImage(1);
    image->m_size = size;
    image->m_clipRect = clipRect;
    const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const QString lower = fileName.toLower();
    QString mime;
    // The type follows from the file name's ending alone, in any letter case; the content is not
    // examined. "Plan.JPEG" counts as image/jpeg.
    if (lower.endsWith(QLatin1String(".png")))
        mime = QStringLiteral("image/png");
    else if (lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg")))
        mime = QStringLiteral("image/jpeg");
    else if (lower.endsWith(QLatin1String(".tif")) || lower.endsWith(QLatin1String(".tiff")))
        mime = QStringLiteral("image/tiff");
    if (mime.isEmpty()) {
        delete image;
        KXDebug(200, Q_FUNC_INFO) << "Failed to load image with unknown mimeType";
        return false;
    }
    image->m_mimeType = mime;
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Only the last ending is cut off: "plan.v2.png" gets the name "plan.v2".
    image->m_name = dot < 0 ? fileName : fileName.left(dot);
    const QByteArray bytes = file.readAll();
    KXDebug(1, Q_FUNC_INFO) << "create new Image data size:" << QString::number(bytes.size());
    // Held as Base64 text, where 3 bytes of the file become 4 characters. Code that needs the
    // picture itself has to decode it first.
    image->m_data = bytes.toBase64();
    // Images still in the list are replaced; they go now rather than leak.
    qDeleteAll(m_backgroundImages);
    m_backgroundImages.clear();
    m_backgroundImages.append(image);
    return true;
}

MapItem* RVModel::makeCopyOfMapItem(MapItem* item)
{
    // Item types are counted from UserType, so subtracting it gives the kind the services use.
    // Fixtures can be copied but have no drawing list, so their copy is not listed here; other
    // kinds return null.
    const int kind = kxServices().itemType(item) - KXServices::UserType;
    QList<MapItem*>* list = nullptr;
    switch (kind) {
    case KXServices::Rect: list = &m_rects; break;
    case KXServices::Line: list = &m_lines; break;
    case KXServices::Text: list = &m_texts; break;
    case KXServices::Fixture: break;
    default: return nullptr;
    }
    MapItem* copy = kxServices().copyItem(item, getNextId());
    if (copy && list)
        list->append(copy);
    return copy;
}

// ---- adding records ----

bool RVModel::addPMU(PMU* pmu, const QUuid& zoneUuid, bool skipCheck)
{
    if (!pmu)
        return false;
    // skipCheck leaves out the test for a serial number already in use. Whenever this function
    // returns false the fixture has not been listed and stays the caller's.
    if (!skipCheck && getPMUbySN(pmu->m_EEsn))
        return false;
    RVZone* zone = getRVZonebyUUID(zoneUuid);
    if (!zone) {
        // 65535 marks the fixture as belonging to no zone, so it does not keep an earlier zone id
        // after the failed attempt.
        pmu->m_zoneId = 65535;
        return false;
    }
    pmu->m_zoneId = zone->m_zoneId;
    // The zone's speeds are stored in the fixture shifted up by 7 bits, that is times 128: a zone
    // speed of 2 becomes 256.
    pmu->m_EErampUpSpeed = zone->m_rampUpSpeed << 7;
    pmu->m_EErampDownSpeed = zone->m_rampDownSpeed << 7;
    {
        // The new row is the list's size before the append. The braces end the announcement before
        // signalPMUAdded, so slots find the row in place. Under m_bulkUpdate the table is not told
        // of the row, but the finders' index is still dropped.
        RowChange r(m_pmuContainerModel, RowChange::Insert, int(m_pmus.size()), !m_bulkUpdate);
        m_pmus.append(pmu);
        bulkIndexAdded(pmu);
        m_pmuContainerModel->recordAdded(pmu);
    }
    QColor color;
    if (getColorForPMU(pmu, color))
        pmu->setFillColor(color);
    else
        KXDebug(100, Q_FUNC_INFO) << "Failed to find color for PMU";
    emit signalPMUAdded(pmu->m_uuid);
    return true;
}

bool RVModel::addGateway(Gateway* gateway)
{
    if (!gateway || getGatewayBySN(gateway->m_sn))
        return false;
    // Whatever uuid the gateway carried is replaced, so references to the old one no longer find
    // it. putBackGateway() is the way in that keeps the uuid.
    gateway->m_uuid = QUuid::createUuid();
    Records{m_gateways, m_gatewayContainerModel}.append(gateway);
    emit signalGatewayAdded(gateway->m_uuid);
    return true;
}

bool RVModel::addKeypad(Keypad* keypad)
{
    if (!keypad || getKeypadBySN(keypad->m_sn))
        return false;
    keypad->m_id = getNextId();
    Records{m_keypads, m_keypadContainerModel}.append(keypad);
    emit signalRVKeypadAdded(keypad->m_id);
    return true;
}

bool RVModel::addLevKeypad(LevKeypad* keypad)
{
    if (!keypad)
        return false;
    if (Records{m_levKeypads, nullptr}.hasSerial(keypad->m_EEsn))
        return false;
    keypad->m_uuid = QUuid::createUuid();
    Records{m_levKeypads, m_levKeypadContainerModel}.append(keypad);
    emit signalLevKeypadAdded(keypad->m_uuid);
    return true;
}

bool RVModel::addMBGateway(MBGateway* gateway)
{
    if (!gateway)
        return false;
    gateway->m_uuid = QUuid::createUuid();
    Records{m_mbGateways, m_mbGatewayContainerModel}.append(gateway);
    emit signalMBGatewayAdded(gateway->m_uuid);
    return true;
}

bool RVModel::addMeter(Meter* meter)
{
    if (!meter)
        return false;
    if (Records{m_meters, nullptr}.hasSerial(meter->m_EEsn))
        return false;
    meter->m_uuid = QUuid::createUuid();
    Records{m_meters, m_meterContainerModel}.append(meter);
    emit signalMeterAdded(meter->m_uuid);
    return true;
}

bool RVModel::addSensor(Sensor* sensor, bool replace)
{
    if (!sensor)
        return false;
    // The loop runs over a copy because removeSensor() shortens the list. Without replace, a
    // serial number already present returns false and the new sensor stays the caller's. With it,
    // the first sensor of that number gives way.
    for (Sensor* s : QList<Sensor*>(m_sensors)) {
        if (s->m_EEsn != sensor->m_EEsn)
            continue;
        if (!replace)
            return false;
        // The map's road: the table and whoever holds the record are told before it is freed.
        removeSensor(s->m_uuid);
        delete s;
        break;
    }
    sensor->m_uuid = QUuid::createUuid();
    Records{m_sensors, m_sensorContainerModel}.append(sensor);
    emit signalSensorAdded(sensor->m_uuid);
    return true;
}

bool RVModel::addFixtureCharacterization(FixtureCharacterization* characterization)
{
    if (!characterization)
        return false;
    for (FixtureCharacterization* c : QList<FixtureCharacterization*>(m_fixtureCharacterizations)) {
        // An equal record already listed counts as success, but the object passed in is then not
        // listed and the model does not take it over.
        if (*c == *characterization)
            return true;
    }
    // This list has no table and so no TableReset to drop the index; without this call an open
    // scope would go on without the new record.
    dropLookupIndex();
    m_fixtureCharacterizations.append(characterization);
    return true;
}

bool RVModel::addMapItem(MapItem* item)
{
    // Once listed, the item is the model's: purge() and the delete functions destroy it. Items of
    // other kinds are refused and stay the caller's. No signal goes out here, unlike in
    // createLine() and its siblings.
    switch (kxServices().itemType(item) - KXServices::UserType) {
    case KXServices::Rect: m_rects.append(item); return true;
    case KXServices::Line: m_lines.append(item); return true;
    case KXServices::Text: m_texts.append(item); return true;
    default: return false;
    }
}

// ---- taking records out and deleting them ----

bool RVModel::removePMU(QUuid uuid)
{
    PMU* pmu = getPMUbyUUID(uuid);
    if (!pmu)
        return false;
    qsizetype removed = 0;
    const qsizetype row = m_pmus.indexOf(pmu);
    // The search from row + 1 shows whether the fixture is listed a second time. Only a single row
    // can be announced as a row going out; duplicates leave several rows at once and need the
    // reset below.
    if (row >= 0 && m_pmus.indexOf(pmu, row + 1) < 0) {
        // The one row goes; the views keep the others' selection.
        RowChange r(m_pmuContainerModel, RowChange::Remove, int(row), !m_bulkUpdate);
        m_pmus.removeAt(row);
        removed = 1;
        // Follows the removal from m_pmus on purpose: the bulk index looks through that list for a
        // successor and must not meet this fixture again.
        bulkIndexRemoved(pmu);
    } else {
        TableReset r(m_pmuContainerModel, !m_bulkUpdate);
        removed = m_pmus.removeAll(pmu);
        bulkIndexRemoved(pmu);
    }
    // The guard has nothing to enclose: its begin and end alone make the zone views read their
    // values again. During a bulk update this is left out for each single fixture.
    if (!m_bulkUpdate) {
        // The zones' fixture counts changed.
        TableReset r(m_zoneContainerModel);
    }
    if (removed == 0)
        return false;
    // The fixture is out of the list but still exists, and from here on it is the caller's;
    // deletePMU() is the variant that frees it.
    emit signalPMURemoved(pmu);
    return true;
}

bool RVModel::removeSensor(QUuid uuid)
{
    Sensor* sensor = getSensorByUUID(uuid);
    if (!sensor || !Records{m_sensors, m_sensorContainerModel}.take(sensor))
        return false;
    emit signalSensorDeleted(uuid);
    return true;
}

bool RVModel::removeGateway(QUuid uuid)
{
    Gateway* gateway = getGatewaybyUUID(uuid);
    if (!gateway || !Records{m_gateways, m_gatewayContainerModel}.take(gateway))
        return false;
    // Networks keep the uuid of the gateway taken out, while deleteGateway() clears it. A gateway
    // that returns through putBackGateway() is therefore still linked.
    emit signalGatewayDeleted(gateway->getNetworkID());
    return true;
}

bool RVModel::putBackGateway(Gateway* gateway, qsizetype index)
{
    if (!gateway || getGatewayBySN(gateway->m_sn) || getGatewaybyUUID(gateway->m_uuid))
        return false;
    {
        TableReset r(m_gatewayContainerModel);
        // The index is brought into the list's range: with 3 gateways listed, 9 appends at 3 and
        // -1 inserts at 0. The list may have changed since the gateway was taken out.
        m_gateways.insert(qBound<qsizetype>(0, index, m_gateways.size()), gateway);
    }
    emit signalGatewayAdded(gateway->m_uuid);
    return true;
}

bool RVModel::deletePMU(QUuid uuid)
{
    PMU* pmu = getPMUbyUUID(uuid);
    if (!pmu || !removePMU(uuid))
        return false;
    delete pmu;
    return true;
}

void RVModel::deleteAllPMUsForZone(RVZone* zone)
{
    if (!zone)
        return;
    // deletePMU() shortens m_pmus during the loop, so the walk needs its own copy of the list.
    for (PMU* p : QList<PMU*>(m_pmus)) {
        if (p->m_zoneId != zone->m_zoneId)
            continue;
        KXDebug(100, Q_FUNC_INFO) << tr("Deleting pmu:%1 from bad zone:%2")
                                         .arg(p->getEESNStr())
                                         .arg(zone->m_zoneId, 4, 16, QLatin1Char('0'));
        deletePMU(p->m_uuid);
    }
}

bool RVModel::deleteRVZone(QUuid uuid)
{
    RVZone* zone = getRVZonebyUUID(uuid);
    if (!zone)
        return false;
    return deleteRVZone(zone);
}

bool RVModel::deleteRVZone(RVZone* zone)
{
    if (!zone)
        return false;
    {
        TableReset r(m_zoneContainerModel);
        m_zones.removeAll(zone);
    }
    RVRule* rule = getRVRulebyUUID(zone->m_ruleUuid);
    if (rule) {
        TableReset r(m_ruleContainerModel);
        m_rules.removeAll(rule);
    }
    // A zone without its rule is out of the list already: still announce and
    // dispose of it so that nothing points at a record the model no longer holds.
    emit signalRVZoneDeleted(zone);
    deferDelete(zone);
    // False here does not mean that nothing happened: the zone is out and announced, and only its
    // rule was not found. Callers must not use the zone again in either case.
    if (!rule)
        return false;
    deferDelete(rule);
    return true;
}

bool RVModel::deleteRVNetwork(QString nwid)
{
    return Records{m_networks, m_networkContainerModel}.drop(getRVNetworkByNwid(nwid),
                                                             [&] { emit signalRVNetworkDeleted(nwid); });
}

bool RVModel::deleteRVRoom(QUuid uuid)
{
    return Records{m_rooms, nullptr}.drop(getRVRoombyUUID(uuid), [&] { emit signalRVRoomDeleted(uuid); });
}

bool RVModel::deleteGateway(QUuid uuid)
{
    Gateway* gateway = getGatewaybyUUID(uuid);
    if (!gateway || !Records{m_gateways, m_gatewayContainerModel}.take(gateway))
        return false;
    // Taken while the gateway still exists, since the signal goes out after it is freed and needs
    // the value.
    const QString nwid = gateway->getNetworkID();
    // Only the network that names this gateway loses its link; another
    // gateway assigned to a network of the same id stays assigned.
    for (RVNetwork* n : QList<RVNetwork*>(m_networks)) {
        if (RVNetwork::nwidFromGroupAndFreq(n->m_groupNumber, n->m_freqIndex, n->m_encrypted) == nwid &&
            n->m_gatewayUuid == gateway->m_uuid) {
            n->m_gatewayUuid = QUuid();
            break;
        }
    }
    delete gateway;
    emit signalGatewayDeleted(nwid);
    return true;
}

bool RVModel::deleteKeypad(quint32 id)
{
    Keypad* keypad = getKeypadByID(id);
    if (!keypad || !Records{m_keypads, m_keypadContainerModel}.take(keypad))
        return false;
    KXDebug(100, Q_FUNC_INFO) << "keypad:" << keypad->m_sn << keypad->m_ipAddress;
    emit signalRVKeypadDeleted(id);
    delete keypad;
    return true;
}

bool RVModel::deleteLevKeypad(QUuid uuid)
{
    LevKeypad* keypad = getLevKeypadByUUID(uuid);
    if (!keypad || !Records{m_levKeypads, m_levKeypadContainerModel}.take(keypad))
        return false;
    KXDebug(100, Q_FUNC_INFO) << "keypad:" << keypad->getSNStr();
    emit signalLevKeypadDeleted(uuid);
    delete keypad;
    return true;
}

bool RVModel::deleteMBGateway(QUuid uuid)
{
    return Records{m_mbGateways, m_mbGatewayContainerModel}.drop(getMBGatewayByUUID(uuid),
                                                                 [&] { emit signalMBGatewayDeleted(uuid); });
}

// A sensor group serves as the group of sensors and as the meter group of
// meters: it stays while either list still names it.
bool RVModel::sensorGroupInUse(quint64 groupId) const
{
    return namesGroup(m_sensors, groupId) || namesGroup(m_meters, groupId);
}

bool RVModel::deleteMeter(QUuid uuid)
{
    // The last member takes its group along. With two meters and one sensor in group 7, the group
    // survives the first two deletions and goes with the third. removeSensor() does not do this;
    // it leaves the group alone.
    return dropGroupMember(Records{m_meters, m_meterContainerModel}, getMeterByUUID(uuid), [&] { emit signalMeterDeleted(uuid); },
                           [this](quint64 group) {
                               if (!sensorGroupInUse(group))
                                   deleteSensorGroup(quint32(group));
                           });
}

bool RVModel::deleteSensor(QUuid uuid)
{
    return dropGroupMember(Records{m_sensors, m_sensorContainerModel}, getSensorByUUID(uuid), [&] { emit signalSensorDeleted(uuid); },
                           [this](quint64 group) {
                               if (!sensorGroupInUse(group))
                                   deleteSensorGroup(quint32(group));
                           });
}

bool RVModel::deleteSensorGroup(quint32 id)
{
    return Records{m_sensorGroups, nullptr}.drop(getSensorGroupByID(id), [&] { emit signalSensorGroupDeleted(id); });
}

bool RVModel::deleteGroupByID(quint16 id)
{
    Group* group = getGroupByID(id);
    if (!group)
        return false;
    // Members need a new place before the group goes, so a group whose parent is not found is not
    // deleted. Deleting group 5 under group 2 hands the fixtures and subgroups of 5 to 2.
    Group* parent = getGroupByID(group->m_parentId);
    if (!parent)
        return false;
    KXDebug(500, Q_FUNC_INFO) << "About to delete group" << group->m_name << group->m_id;
    for (PMU* p : QList<PMU*>(m_pmus)) {
        if (p->m_groupId != group->m_id)
            continue;
        p->m_groupId = parent->m_id;
        KXDebug(500, Q_FUNC_INFO) << "- Changed parent of pmu" << p->getEESNStr() << "from" << group->m_name
                                  << group->m_id << "to" << parent->m_name << parent->m_id;
    }
    // Subgroups move up one level and keep their own members, so the tree below them stays as it
    // was.
    for (Group* g : QList<Group*>(m_groups)) {
        if (g->m_parentId != group->m_id)
            continue;
        if (!g->setParentID(this, parent->m_id))
            KXDebug(1, Q_FUNC_INFO) << "BUG! Group setParentID failed" << group->m_id << parent->m_id;
        KXDebug(500, Q_FUNC_INFO) << "- Changed parent of group" << g->m_name << g->m_id << "to" << parent->m_name
                                  << parent->m_id;
    }
    qsizetype removed = 0;
    {
        TableReset r(m_groupContainerModel);
        removed = m_groups.removeAll(group);
    }
    if (removed == 0)
        return false;
    delete group;
    // The group is already freed, so listeners get only its id and can no longer look it up.
    emit signalGroupDeleted(id);
    return true;
}

bool RVModel::deleteDrawingItem(QList<MapItem*>& list, quint32 id)
{
    MapItem* item = nullptr;
    for (MapItem* i : QList<MapItem*>(list)) {
        if (kxServices().itemId(i) == id) {
            item = i;
            break;
        }
    }
    // The item is destroyed here, before the callers emit their signals, which is why those carry
    // the id and not the pointer.
    if (!item || list.removeAll(item) == 0)
        return false;
    kxServices().destroyItem(item);
    return true;
}

bool RVModel::deleteLine(quint32 id)
{
    if (!deleteDrawingItem(m_lines, id))
        return false;
    emit signalLineDeleted(id);
    return true;
}

bool RVModel::deleteRect(quint32 id)
{
    if (!deleteDrawingItem(m_rects, id))
        return false;
    emit signalRectDeleted(id);
    return true;
}

bool RVModel::deleteText(quint32 id)
{
    if (!deleteDrawingItem(m_texts, id))
        return false;
    emit signalTextDeleted(id);
    return true;
}

bool RVModel::deleteBackgroundImage(quint32 id)
{
    MapBackgroundImage* image = getBackgroundImageByID(id);
    if (!image || m_backgroundImages.removeAll(image) == 0)
        return false;
    delete image;
    return true;
}

bool RVModel::removeMapItem(MapItem* item)
{
    if (!item)
        return false;
    for (QList<MapItem*>* list : {&m_lines, &m_rects, &m_texts}) {
        // Only the list lets go of the item. It is not destroyed and no signal is sent, so it
        // belongs to the caller afterwards.
        if (list->removeAll(item) > 0)
            return true;
    }
    return false;
}

void RVModel::setBackgroundImagesScale(double scale)
{
    for (MapBackgroundImage* b : m_backgroundImages)
        b->m_scale = scale;
}

void RVModel::setBackgroundImagesOpacity(double opacity)
{
    for (MapBackgroundImage* b : m_backgroundImages)
        b->m_opacity = opacity;
}

// ---- names, zone ids, colours, header records ----

quint16 RVModel::getUniqueZoneId(bool& ok)
{
    ok = false;
    QSet<quint16> used;
    for (RVZone* z : QList<RVZone*>(m_zones))
        used.insert(z->m_zoneId);
    // Takes the lowest free id from 1 up: with 1, 2 and 4 in use the result is 3. Counting in 32
    // bits with an upper bound lets the loop end even when all 16-bit ids are taken.
    quint32 id = 1;
    while (used.contains(quint16(id)) && id <= 0x10000)
        ++id;
    const quint16 low = quint16(id);
    // Ids from 32768 up and the id 0 are not given to new zones. ok stays false for them, and the
    // value returned is then only good for a log message.
    if (low & 0x8000) {
        KXDebug(1, Q_FUNC_INFO) << QStringLiteral("Bug! Somehow the id got as high as HIGHEST_VALID_ZONE_ID (%1)")
                                       .arg(id);
        return low;
    }
    if (low == 0) {
        KXDebug(1, Q_FUNC_INFO) << "Bug! Somehow the id got to be 0";
        return 0;
    }
    ok = true;
    return low;
}

QString RVModel::uniquePMUName(const QString& text)
{
    // A given text is only prefixed and not compared with the list: "Hall" becomes "KX Hall" even
    // if that name exists. Without a text the number goes on from the highest: "KX 0007" leads to
    // "KX 0008", and a model without numbered names starts at "KX 0001".
    if (!text.isEmpty())
        return QStringLiteral("KX %1").arg(text);
    static const QRegularExpression re(QStringLiteral("^KX (\\d+)$"));
    QStringList names;
    for (PMU* p : QList<PMU*>(m_pmus))
        names << p->m_mapName;
    return QStringLiteral("KX %1").arg(qint64(highestNumber(re, names)) + 1, 4, 10, QLatin1Char('0'));
}

bool RVModel::isDuplicateName(const QString& name, const void* self, quint64 sn, int kind)
{
    switch (kind) {
    case NameFixture:
        for (PMU* p : QList<PMU*>(m_pmus)) {
            // A record does not clash with itself, known either by its pointer or by its serial
            // number. The number helps when self is another object for the same fixture; 0 means
            // no number and excludes nobody.
            if (p == self || (sn != 0 && p->m_EEsn == sn))
                continue;
            if (sameText(p->m_mapName, name))
                return true;
        }
        return false;
    case NameZone:
        for (RVZone* z : QList<RVZone*>(m_zones)) {
            if (z != self && sameText(z->m_name, name))
                return true;
        }
        return false;
    case NameGateway:
        for (Gateway* g : QList<Gateway*>(m_gateways)) {
            // Gateways are compared by address instead of a name, so only the two types tested
            // here take part.
            if (g->m_type != Gateway::TypeEther && g->m_type != Gateway::TypeTCPEmber)
                continue;
            if (g == self || (sn != 0 && g->m_sn == sn))
                continue;
            if (sameText(g->getAddress(), name))
                return true;
        }
        return false;
    case NameRoom:
        for (RVRoom* r : QList<RVRoom*>(m_rooms)) {
            if (r != self && sameText(r->m_name, name))
                return true;
        }
        return false;
    case NameSensorGroup:
        for (SensorGroup* g : QList<SensorGroup*>(m_sensorGroups)) {
            if (g != self && sameText(g->m_name, name))
                return true;
        }
        return false;
    case NameGroup:
        for (Group* g : QList<Group*>(m_groups)) {
            if (g != self && sameText(g->m_name, name))
                return true;
        }
        return false;
    default:
        return false;
    }
}

bool RVModel::disambiguateName(QString& name, const void* self, int kind)
{
    if (!isDuplicateName(name, self, 0, kind))
        return true;
    static const QRegularExpression re(QStringLiteral("#(\\d+)$"));
    const QRegularExpressionMatch m = re.match(name);
    QString base;
    qint64 number = 0;
    if (!m.hasMatch()) {
        // No number yet: the first candidate is " #2".
        base = name + QStringLiteral(" #");
        number = 1;
    } else {
        // The count goes on from the number found: "Hall #7", if taken, tries "Hall #8" next. A
        // number that does not fit an int returns false and leaves name unchanged.
        bool ok = false;
        number = m.captured(1).toInt(&ok, 10);
        if (!ok)
            return false;
        base = name.left(m.capturedStart(1));
    }
    // Count on until the name is free, whichever form it started from.
    for (qint64 n = number + 1;; ++n) {
        const QString candidate = base + QString::number(n);
        if (!isDuplicateName(candidate, self, 0, kind)) {
            name = candidate;
            return true;
        }
    }
}

bool RVModel::getColorForPMU(PMU* pmu, QColor& color)
{
    if (!pmu)
        return false;
    // The colour follows from the zone, so zone 11 uses entry 2 and zones 2 and 20 look alike. If
    // the zone is not in the model, false is returned and color keeps its value.
    RVZone* zone = getRVZonebyID(pmu->m_zoneId);
    if (!zone)
        return false;
    color = s_colorArray[zone->m_zoneId % 9];
    return true;
}

void RVModel::getColorForZone(RVZone* zone, QColor& color)
{
    if (zone)
        color = s_colorArray[zone->m_zoneId % 9];
}

void RVModel::setMapEditor(MapEditor& editor)
{
    m_mapEditor.m_name = editor.m_name;
    m_mapEditor.m_email = editor.m_email;
    m_mapEditor.m_phone = editor.m_phone;
    KXDebug(200, Q_FUNC_INFO) << m_mapEditor.m_name << m_mapEditor.m_email << m_mapEditor.m_phone;
}

void RVModel::getMapEditor(MapEditor& editor)
{
    editor.m_name = m_mapEditor.m_name;
    editor.m_email = m_mapEditor.m_email;
    editor.m_phone = m_mapEditor.m_phone;
    KXDebug(200, Q_FUNC_INFO) << editor.m_name << editor.m_email << editor.m_phone;
}

void RVModel::setMapCreator(MapCreator& creator)
{
    m_mapCreator = creator;
}

void RVModel::getSiteConfiguration(SiteConfiguration& config)
{
    config = m_siteConfiguration;
}

void RVModel::setSiteConfiguration(SiteConfiguration& config)
{
    m_siteConfiguration = config;
    // Tells a configuration that was set from one that merely holds its defaults. purge() clears
    // both, so a new map starts without one.
    m_siteConfigurationSet = true;
}

void RVModel::getWorldScale(WorldScale& scale)
{
    scale = m_worldScale;
}

void RVModel::setWorldScale(WorldScale& scale)
{
    m_worldScale = scale;
}

void RVModel::childrenOfGroup(quint16 groupId, const QList<Group*>& groups, QList<quint16>& children)
{
    for (Group* g : groups) {
        // Goes down before it goes on: with 1 and 3 under 0 and 2 under 1, the children of 0 come
        // out as 1, 2, 3. Groups already in the list are skipped, which also ends the recursion if
        // parents form a circle.
        if (g->m_parentId != groupId || children.contains(g->m_id))
            continue;
        children.append(g->m_id);
        childrenOfGroup(g->m_id, groups, children);
    }
}

int RVModel::getAllChildrenOfGroup(quint16 groupId, QList<quint16>& children)
{
    // -1 means an unknown group, while 0 means a group without children. The list is not cleared
    // first, so entries the caller left in it are counted and not looked into again.
    if (!getGroupByID(groupId))
        return -1;
    childrenOfGroup(groupId, QList<Group*>(m_groups), children);
    return int(children.size());
}

QString RVModel::convertOpenStatusToErrStr(int status)
{
    // The status arrives as a bare int, so these numbers must stay in step with the values callers
    // pass; an unlisted one gives "Unknown".
    switch (status) {
    case 0: return tr("Success");
    case 1: return tr("Cannot Open");
    case 2: return tr("Invalid XML");
    case 3: return tr("Future Version");
    case 4: return tr("Content Error");
    case 5: return tr("Merge Conflict");
    case 6: return tr("Ignore Item");
    case 7: return tr("Merge: Exists");
    case 8: return tr("Unknown Content");
    case 9: return tr("Bad Reference");
    case 10: return tr("Encryption not supported");
    case 11: return tr("Encryption mismatch");
    default: return tr("Unknown");
    }
}

// The model's meta-object code is compiled here, where the records its
// signals carry are complete types.
#include "moc_rvmodel.cpp"
