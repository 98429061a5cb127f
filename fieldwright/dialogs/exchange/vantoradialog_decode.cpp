// The decoders of the cloud platform's replies: the site and the area by
// name, then the networks, groups, nodes, gateways and image of the area into
// the downloaded set. Members that are missing or of another type read as
// empty, 0 or absent.

#include "vantoradialog.h"

#include <QColor>
#include <QJsonArray>
#include <QLineEdit>

#include <cmath>
#include <limits>
#include <optional>

#include "group.h"
#include "kxaiosensor.h"
#include "kxdebug.h"
#include "mapbackgroundimage.h"
#include "mapitemfixture.h"
#include "pmu_remote.h"
#include "prompts.h"
#include "replybody.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvroom.h"
#include "rvrule.h"
#include "rvzone.h"
#include "smartcord.h"
#include "tcpembergateway.h"
#include "temprhsensor.h"

namespace {

QString textOf(const QJsonObject& o, const char* key)
{
    return o.value(QLatin1String(key)).toString();
}

// A missing level gives an empty object, so calls can be nested without a test at each step; the
// innermost read then gives its own empty value.
QJsonObject objectOf(const QJsonObject& o, const char* key)
{
    return o.value(QLatin1String(key)).toObject();
}

double numberOf(const QJsonObject& o, const char* key)
{
    return o.value(QLatin1String(key)).toDouble(0.0);
}

// A whole number within the signed 32-bit range, else 0.
qint32 int32Of(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble())
        return 0;
    const double d = v.toDouble();
    // The range is tested before the cast, since converting a double that does not fit is
    // undefined. 3.0 gives 3, while 2.5, 3000000000 and the text "3" give 0.
    if (d != std::floor(d) || d < std::numeric_limits<qint32>::min() || d > std::numeric_limits<qint32>::max())
        return 0;
    return qint32(d);
}

// A serial number: an unsigned 64-bit number from a JSON number or a decimal text.
std::optional<quint64> serialOf(const QJsonValue& v)
{
    if (v.isDouble()) {
        // A double holds every whole number exactly only up to 2^53, so a larger serial number is
        // sure to arrive unchanged only when it is sent as text.
        const double d = v.toDouble();
        // 2^64 itself is out of range.
        if (d < 0 || d != std::floor(d) || d >= 18446744073709551616.0)
            return std::nullopt;
        return quint64(d);
    }
    // The whole text must be a decimal number: "12" gives 12, while an empty text, "-1" and "0x1F"
    // give no value. No value is kept apart from 0, which is a number like the others here.
    if (v.isString()) {
        bool ok = false;
        const quint64 n = v.toString().toULongLong(&ok, 10);
        if (ok)
            return n;
    }
    return std::nullopt;
}

// The "id" of a relationship's "data".
QString relatedId(const QJsonObject& resource, const char* relationship)
{
    // Follows resource, relationships, the named relationship, data, id. A relationship without
    // data, or with a list as its data, gives the empty text.
    return textOf(objectOf(objectOf(objectOf(resource, "relationships"), relationship), "data"), "id");
}

}  // namespace

// Looks for the site by the exact text of the name field, upper and lower case included, and keeps
// its id for the requests that follow. Each way of failing empties the action queue, which is what
// ends the run.
void VantoraDialog::handleGetSitesReply(const QJsonObject& reply)
{
    const QJsonArray data = reply.value(QStringLiteral("data")).toArray();
    if (data.isEmpty()) {
        m_actionQueue.clear();
        setStatus(tr("Error: No sites found"), true);
        return;
    }
    const QString wanted = m_siteName->text();
    for (const QJsonValue& element : data) {
        const QJsonObject site = element.toObject();
        const QString name = textOf(objectOf(site, "attributes"), "name");
        if (name != wanted)
            continue;
        setStatus(tr("Found site ") + QLatin1Char('"') + name + QLatin1Char('"'), false);
        const QString id = textOf(site, "id");
        // The id is checked before it is stored. A refused id has already shown its error and
        // ended the run, so returning is enough.
        if (!checkRecordId(id))
            return;
        m_siteId = id;
        setStatus(tr("Found site: ") + name + QStringLiteral(" [") + m_siteId + QLatin1Char(']'), false);
    }
    // Without a site every later request would reach beyond it.
    if (m_siteId.isEmpty()) {
        m_actionQueue.clear();
        setStatus(tr("Error: Site not found"), true);
    }
}

// Finds the area by name and takes its image id along. The names are collected on the way for the
// message box at the end. Unlike the site, a match is noted in a local flag, so an area id from
// before does not count as one.
void VantoraDialog::handleGetAreasReply(const QJsonObject& reply)
{
    const QJsonArray data = reply.value(QStringLiteral("data")).toArray();
    if (data.isEmpty()) {
        m_actionQueue.clear();
        setStatus(tr("Error: No areas found"), true);
        return;
    }
    const QString wanted = m_area->text();
    QStringList names;
    bool matched = false;
    for (const QJsonValue& element : data) {
        const QJsonObject area = element.toObject();
        const QString name = textOf(objectOf(area, "attributes"), "name");
        names << name;
        if (name != wanted)
            continue;
        const QString id = textOf(area, "id");
        if (!checkRecordId(id))
            return;
        m_areaId = id;
        matched = true;
        setStatus(tr("Found area ") + QLatin1Char('"') + wanted + QLatin1Char('"'), false);
        setStatus(tr("Found area: ") + name + QStringLiteral(" [") + m_areaId + QLatin1Char(']'), false);
        const QJsonObject image = objectOf(objectOf(objectOf(area, "relationships"), "background_image"), "data");
        // An area may have no background image. That is no error, and m_imageId then keeps the
        // value it had.
        if (!image.isEmpty()) {
            const QString imageId = textOf(image, "id");
            if (!checkRecordId(imageId))
                return;
            m_imageId = imageId;
            KXDebug(700, Q_FUNC_INFO) << "image for area:" << shownReply(m_imageId);
        }
    }
    if (matched)
        return;
    m_actionQueue.clear();
    // An empty area field works as a question: with the areas North and South, the box lists
    // "North, South" for the user to pick from. A name that was typed but not found gives a status
    // error instead.
    if (!wanted.isEmpty()) {
        // arg() fills the lowest-numbered marker it finds, so the lone %2 receives the number of
        // areas.
        setStatus(tr("Unable to find area ") + QLatin1Char('"') + wanted + QLatin1Char('"')
                      + tr("in %2 area(s) for this site").arg(data.size()),
                  true);
    } else {
        Prompts::warning(this, tr("Areas Found"),
                         tr("Found the following Area(s). Please specify an Area in the dialog and try again:\n\n%1")
                             .arg(names.join(QStringLiteral(", "))));
    }
}

// The first loop records each network and the tables between platform ids and network texts. The
// second makes one rule and one zone for each network in the set. The node and gateway decoders
// look records up in these tables, so networks have to be decoded before them.
void VantoraDialog::handleGetNetworksReply(const QJsonObject& reply)
{
    const QJsonArray data = reply.value(QStringLiteral("data")).toArray();
    if (data.isEmpty()) {
        m_actionQueue.clear();
        setStatus(tr("Error: No networks found"), true);
        return;
    }
    // The tables hold ids and pointers of an earlier download, so they are emptied before new
    // entries go in. A reply without networks returns above and leaves them as they were.
    m_networkTable.clear();
    m_reverseNetworkTable.clear();
    m_zoneIdTable.clear();
    m_zoneTable.clear();
    m_ruleTable.clear();
    for (const QJsonValue& element : data) {
        const QJsonObject network = element.toObject();
        const QString id = textOf(network, "id");
        QString nwid = textOf(objectOf(network, "attributes"), "kx_network_id");
        // Only one leading letter is dropped: "ZA01" is kept as "A01", and the tables use that
        // shorter text.
        if (nwid.startsWith(QLatin1Char('Z')))
            nwid.remove(0, 1);
        m_networkTable.insert(nwid, id);
        m_reverseNetworkTable.insert(id, nwid);
        quint32 group = 0;
        quint32 freq = 0;
        bool encrypted = false;
        // A network text that cannot be read ends the whole run and is not just skipped. The
        // return comes before the second loop, so this reply then makes no room, rule or zone.
        if (!RVNetwork::groupAndFreqFromNwid(nwid, &group, &freq, &encrypted)) {
            KXDebug(1, Q_FUNC_INFO) << "Error: Bad nwstr:" << shownReply(nwid);
            m_actionQueue.clear();
            setStatus(tr("Error: Bad nwstr: %1").arg(shownReply(nwid)), true);
            return;
        }
        auto* record = new RVNetwork;
        record->m_groupNumber = group;
        record->m_freqIndex = freq;
        record->m_encrypted = encrypted;
        m_vantoraModel->m_networks.append(record);
        setStatus(tr("Created network: ") + nwid, false);
    }
    // All downloaded zones share this one room, which they refer to by its uuid.
    auto* room = new RVRoom;
    room->m_name = QStringLiteral("Default Room");
    m_vantoraModel->m_rooms.append(room);
    setStatus(tr("Created room: ") + room->m_name, false);

    // Three networks get the zones 80, 81 and 82. The numbering must stay clear of 0, which the
    // node decoder uses when it finds no zone.
    quint16 zoneId = 80;
    for (RVNetwork* network : std::as_const(m_vantoraModel->m_networks)) {
        // The key is built again from the parsed parts, while handleGetNodesReply searches with
        // the text the platform sent. A node finds its rule and zone only if both spell the
        // network alike.
        const QString key = RVNetwork::nwidFromGroupAndFreq(network->m_groupNumber, network->m_freqIndex,
                                                            network->m_encrypted);
        auto* rule = new RVRule;
        rule->m_name = QStringLiteral("Rule for %1").arg(key);
        m_ruleTable.insert(key, rule);
        auto* zone = new RVZone;
        zone->m_zoneId = zoneId;
        zone->m_name = QStringLiteral("Zone for %1").arg(key);
        zone->m_networkId = key;
        zone->m_ruleUuid = rule->m_uuid;
        zone->m_roomUuid = room->m_uuid;
        m_zoneIdTable.insert(key, zoneId);
        m_zoneTable.insert(zoneId, zone);
        m_vantoraModel->m_rules.append(rule);
        m_vantoraModel->m_zones.append(zone);
        setStatus(tr("Created rule: ") + rule->m_name, false);
        setStatus(tr("Created zone: ") + zone->m_name, false);
        ++zoneId;
    }
}

// Works in three steps: check that the ids suffice, make the groups, then link them to their
// parents. Linking waits until all groups exist because a child may come before its parent in the
// reply. Nodes find their group through what is filled here, so groups are decoded before nodes.
void VantoraDialog::handleGetGroupsReply(const QJsonObject& reply)
{
    m_groupTable.clear();
    const QJsonArray data = reply.value(QStringLiteral("data")).toArray();
    if (data.isEmpty()) {
        m_actionQueue.clear();
        setStatus(tr("Error: No groups found"), true);
        return;
    }
    // A group with a node attached stands for that node alone. It becomes no Group record; only
    // its parent is remembered, so that the node can be put into the parent group.
    const auto isLeaf = [](const QJsonObject& element) {
        return !objectOf(objectOf(objectOf(element, "relationships"), "node"), "data").isEmpty();
    };
    // Id 0 is the root group's and the reply's groups count from 1 in 16 bits: a group
    // further on would wrap onto the root or another group.
    constexpr qsizetype lastId = std::numeric_limits<quint16>::max();
    // The id is the index plus one, so index 65534 gets the last id, 65535, and index 65535 would
    // wrap to 0. The test starts there and runs before any group is made. Leaf groups beyond that
    // point do no harm, as they take no id.
    for (qsizetype i = lastId; i < data.size(); ++i) {
        if (!isLeaf(data.at(i).toObject())) {
            KXDebug(1, Q_FUNC_INFO) << "Error: more groups than group ids:" << data.size();
            m_actionQueue.clear();
            setStatus(tr("Error: Too many groups (at most %1)").arg(lastId), true);
            return;
        }
    }
    for (qsizetype i = 0; i < data.size(); ++i) {
        const QJsonObject element = data.at(i).toObject();
        const QString name = textOf(objectOf(element, "attributes"), "name");
        const QString id = textOf(element, "id");
        const QString parentId = relatedId(element, "parent_group");
        if (isLeaf(element)) {
            m_leafGroupTable.insert(id, parentId);
            KXDebug(701, Q_FUNC_INFO) << "Skipping leaf group:" << shownReply(name);
            continue;
        }
        auto* group = new Group;
        // Leaf groups count in the position, so ids can have gaps: with a leaf group at index 1,
        // the groups at indexes 0 and 2 get the ids 1 and 3.
        group->m_id = quint16(i + 1);
        group->m_name = name;
        group->m_vantoraId = id;
        group->m_parentVantoraId = parentId;
        m_groupTable.insert(id, group);
        m_vantoraModel->m_groups.append(group);
        setStatus(tr("Created group: ") + name + QStringLiteral("  ") + id + tr(" Parent: ") + parentId, false);
    }
    QStringList orphans;
    // The loop walks a copy of the list, so it stays valid whatever setParentID does to the model
    // it is given. A group without a parent id is a top-level group and needs no link.
    for (Group* group : QList<Group*>(m_vantoraModel->m_groups)) {
        if (group->m_parentVantoraId.isEmpty())
            continue;
        Group* parent = m_groupTable.value(group->m_parentVantoraId);
        if (!parent) {
            // Left under the root group, and said so.
            KXDebug(1, Q_FUNC_INFO) << "Group" << group->m_name << "names a missing parent" << group->m_parentVantoraId;
            orphans << group->m_name;
            continue;
        }
        // A refused parent is reported but does not end the run; the remaining groups are still
        // linked.
        if (!group->setParentID(m_vantoraModel.get(), parent->m_id)) {
            KXDebug(1, Q_FUNC_INFO) << "Group setParentID failed" << group->m_id << parent->m_id;
            Prompts::warning(this, tr("Group setParentID failed"),
                             tr("Group setParentID failed. This should never happen. Contact support."));
        }
    }
    // The names were collected in the loop so that one box tells of them all.
    if (!orphans.isEmpty())
        Prompts::warning(this, tr("Parent Group Missing"),
                         tr("The platform did not send the parent group of these groups; they are put under the root "
                            "group:\n\n%1")
                             .arg(orphans.join(QStringLiteral(", "))));
}

// Makes a fixture or a sensor of each node and finds its group, network, zone and rule through the
// tables the earlier replies filled. A node whose group or network is unknown is still added, with
// 0 or an empty text in that place. Only an unreadable serial number or an unknown type leaves a
// node out.
void VantoraDialog::handleGetNodesReply(const QJsonObject& reply)
{
    const QJsonArray data = reply.value(QStringLiteral("data")).toArray();
    if (data.isEmpty()) {
        m_actionQueue.clear();
        setStatus(tr("Error: No nodes found"), true);
        return;
    }
    for (const QJsonValue& value : data) {
        const QJsonObject element = value.toObject();
        const QJsonObject attributes = objectOf(element, "attributes");
        const QString name = textOf(attributes, "name");
        const QString networkId = relatedId(element, "network");
        const QString leafGroupId = relatedId(element, "leaf_group");
        // A missing or malformed type reads as 0 and so takes the fixture branch below.
        const qint32 kind = int32Of(attributes, "node_type");
        const double x = numberOf(attributes, "pos_x");
        const double y = numberOf(attributes, "pos_y");
        const QJsonValue snValue = attributes.value(QStringLiteral("sn"));
        const std::optional<quint64> sn = serialOf(snValue);
        if (!sn) {
            KXDebug(1, Q_FUNC_INFO) << "Error: Didn't convert" << shownReply(snValue.toVariant().toString()) << "to sn";
            continue;
        }
        // Two steps lead to the group: the node's leaf group gives the platform id of its parent,
        // and that gives the Group. If leaf L7 has the parent G2 and G2 was given id 3, the node
        // gets 3. A miss at either step leaves 0.
        quint16 groupId = 0;
        if (const auto leaf = m_leafGroupTable.constFind(leafGroupId); leaf != m_leafGroupTable.constEnd())
            if (Group* g = m_vantoraModel->getGroupByVantoraID(*leaf))
                groupId = g->m_id;
        const QString nwid = m_reverseNetworkTable.value(networkId);
        quint16 zoneId = 0;
        if (nwid.isEmpty())
            KXDebug(1, Q_FUNC_INFO) << "Error: Didn't find nwStr for id" << shownReply(networkId);
        else
            zoneId = m_zoneIdTable.value(nwid);
        // An unknown network gives a null rule, which the fixture branch has to test for; sensors
        // do not use the rule.
        RVRule* rule = m_ruleTable.value(nwid);

        if (kind == 0) {
            auto* pmu = new PMU_Remote;
            pmu->setX(x);
            pmu->setY(y);
            pmu->m_EEsn = *sn;
            // The platform sends one name, which fills both the EE name and the map name.
            pmu->m_EEname = name;
            pmu->m_mapName = name;
            pmu->m_zoneId = zoneId;
            pmu->m_networkId = nwid;
            pmu->m_EEminDim = 0x8000;
            pmu->m_groupId = groupId;
            if (rule) {
                // The rule holds its levels on the software scale and the fixture holds hardware
                // values, so they are converted first. The delay is stored as the part above the
                // fixture's minimum: a rule delay of 300 with a minimum of 20 gives 280.
                pmu->m_EEactive = quint16(pmu->hwDimFromSwDim(rule->m_activeLevel));
                pmu->m_EEinactive = quint16(pmu->hwDimFromSwDim(rule->m_inactiveLevel));
                pmu->m_EEdelay = quint16(rule->m_delay - pmu->m_minDelay);
            } else {
                KXDebug(1, Q_FUNC_INFO) << "Error: Couldn't find Rule for" << pmu->getEESNStr();
            }
            QColor color;
            // The colour is asked for only now because the call is given the record itself, with
            // zone, group and levels filled in. A fixture whose map item is missing or of another
            // class just goes without the colour.
            if (m_vantoraModel->getColorForPMU(pmu, color))
                if (auto* item = dynamic_cast<MapItemFixture*>(pmu->mapItem()))
                    item->setFillColor(color);
            // No path between the creation and this line leaves the loop, so the new fixture is
            // sure to reach the set that holds it.
            m_vantoraModel->m_pmus.append(pmu);
            setStatus(tr("Created node: ") + pmu->m_mapName + QStringLiteral("  ") + pmu->getEESNStr()
                          + QStringLiteral("  ") + nwid + QStringLiteral("  ") + QString::number(zoneId),
                      false);
            continue;
        }
        Sensor* sensor = nullptr;
        QString created;
        // An unknown type moves on to the next node before anything is created, so sensor is never
        // null after the switch.
        switch (kind) {
        case 1:
            sensor = new TempRhSensor;
            created = tr("Created TempRhSensor node: ");
            break;
        case 4:
            sensor = new KXAIOSensor;
            created = tr("Created KXAIOSensor node: ");
            break;
        case 5:
            sensor = new SmartCord;
            created = tr("Created SmartCord node: ");
            break;
        default:
            KXDebug(1, Q_FUNC_INFO) << "Error: Unknown node type:" << kind;
            continue;
        }
        sensor->setX(x);
        sensor->setY(y);
        sensor->m_EEsn = *sn;
        sensor->m_mapName = name;
        sensor->m_EEname = name;
        sensor->m_zoneId = zoneId;
        sensor->m_networkId = nwid;
        sensor->m_groupId = groupId;
        m_vantoraModel->m_sensors.append(sensor);
        setStatus(created + sensor->m_mapName + QStringLiteral("  ") + sensor->getSNStr() + QStringLiteral("  ") + nwid
                      + QStringLiteral("  ") + QString::number(zoneId),
                  false);
    }
}

// Makes a gateway of each record and adds it to the set, with the network text looked up in the
// table that handleGetNetworksReply filled.
void VantoraDialog::handleGetGatewaysReply(const QJsonObject& reply)
{
    const QJsonArray data = reply.value(QStringLiteral("data")).toArray();
    if (data.isEmpty()) {
        m_actionQueue.clear();
        setStatus(tr("Error: No gateways found"), true);
        return;
    }
    for (const QJsonValue& value : data) {
        const QJsonObject element = value.toObject();
        const QJsonObject attributes = objectOf(element, "attributes");
        const QString networkId = relatedId(element, "network");
        const QString name = textOf(attributes, "name");
        // Unsigned, as for nodes: serial numbers reach past the signed 32-bit range.
        const quint64 sn = serialOf(attributes.value(QStringLiteral("sn"))).value_or(0);
        // No address is read from the reply, so each downloaded gateway is made with the same
        // fixed arguments.
        auto* gateway = new TCPEmberGateway(QStringLiteral("0.0.0.0"), 26);
        gateway->setX(numberOf(attributes, "pos_x"));
        gateway->setY(numberOf(attributes, "pos_y"));
        // A serial number that cannot be read is 0 here and the gateway is kept, whereas a node
        // without one is left out.
        gateway->setSN(sn);
        gateway->setName(name);
        gateway->m_networkId = m_reverseNetworkTable.value(networkId);
        if (gateway->m_networkId.isEmpty()) {
            KXDebug(1, Q_FUNC_INFO) << "Error: Didn't find network for gateway:" << shownReply(gateway->getName())
                                    << gateway->getSNStr() << "networkIdStr was" << shownReply(networkId);
            // With this fallback no downloaded gateway has an empty network, and the compare page
            // shows this text as the platform's network.
            gateway->m_networkId = QStringLiteral("A01");
        }
        m_vantoraModel->m_gateways.append(gateway);
        setStatus(tr("Created gateway: ") + gateway->getName() + QStringLiteral("  ") + gateway->getSNStr(), false);
    }
}

// Here data is a single object and not a list as in the other downloads. No member is required: an
// image without attributes is still added, with empty texts and bounds of zero size.
void VantoraDialog::handleGetImageReply(const QJsonObject& reply)
{
    const QJsonObject attributes = objectOf(objectOf(reply, "data"), "attributes");
    auto* image = new MapBackgroundImage(RVModel::getNextId());
    image->m_name = textOf(attributes, "name");
    image->m_mimeType = textOf(attributes, "media_type");
    image->m_scale = numberOf(attributes, "x_scale");
    // Both sizes must be whole numbers: a width of 800 with a height of 600.5 gives bounds of 800
    // by 0.
    image->m_mapBounds = QRectF(0, 0, int32Of(attributes, "width"), int32Of(attributes, "height"));
    // The bytes are the text just as the platform sent it; nothing is decoded at this point.
    image->m_data = textOf(attributes, "image_data").toUtf8();
    m_vantoraModel->m_backgroundImages.append(image);
    setStatus(tr("Created image: ") + image->m_name + QStringLiteral("  ") + image->m_mimeType, false);
}

void VantoraDialog::handleGetResourceByTypeAndSNReply(const QJsonObject& reply)
{
    KXDebug(1, Q_FUNC_INFO);
    const QJsonValue data = reply.value(QStringLiteral("data"));
    // The patch steps change the record kept here, so the lookup must name exactly one. The whole
    // reply is stored, with the record still inside its one-element list.
    if (data.isArray() && data.toArray().size() == 1) {
        m_lookupDocument = reply;
        return;
    }
    // The old document is dropped so that no later step can take the record of an earlier lookup
    // for this one, and the queue is emptied so that no queued change runs without its record. A
    // reply whose data is not a list is reported as 0 items.
    m_lookupDocument = QJsonObject();
    m_actionQueue.clear();
    setStatus(tr("Error: getNode returned %1 items").arg(data.isArray() ? data.toArray().size() : 0), true);
}
