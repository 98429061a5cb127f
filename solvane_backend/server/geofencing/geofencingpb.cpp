/*
 * Copies the geofencing records to and from the service's protobuf messages, field by field. Ids
 * travel as text: the ToPb functions write them with String(), and the Assign functions read them
 * back through parse, whose error text goes to the caller as it is. Each Assign function rejects a
 * null message, then parses the ids of its own message into locals, and only after that writes to
 * the record. AssignGrpcGeofenceValues also converts the nested nodes through
 * AssignGrpcGeofenceNodeValues, so a bad node can stop it after the record has begun to change.
 */
#include "geofencingpb.h"

#include "geofence.h"
#include "geofencealarm.h"
#include "geofencealarmincident.h"
#include "geofencenode.h"

namespace srv {

namespace v1 = geofencing::v1;

namespace {

// An absent timestamp reads as the Unix epoch.
api::TimeStamp fromPb(const google::protobuf::Timestamp& t, bool present)
{
    if (!present)
        return api::TimeStamp{0, 0, 0};
    return api::TimeStamp{t.seconds(), t.nanos(), 0};
}

// Carries seconds and nanos only; the third TimeStamp member is dropped here and comes back from
// fromPb as 0, so {5, 7, 60} returns as {5, 7, 0}. Callers pass a mutable_ pointer, which creates
// the submessage, so even a zero time is sent as present.
void toPb(const api::TimeStamp& t, google::protobuf::Timestamp* out)
{
    out->set_seconds(t.seconds);
    out->set_nanos(t.nanos);
}

std::expected<api::ResourceID, std::string> parse(const std::string& text)
{
    auto id = api::ResourceIDFromString(text);
    if (!id)
        return std::unexpected(id.error());
    return *id;
}

} // namespace

// All three ids stay in locals until the last one has parsed, so a failure leaves n exactly as it
// was. A further id has to be parsed above the first assignment to keep this.
std::expected<void, std::string> AssignGrpcGeofenceNodeValues(models::GeofenceNode& n, const v1::GeofenceNode* m)
{
    if (!m)
        return std::unexpected("nil reference");
    auto id = parse(m->id());
    if (!id)
        return std::unexpected(id.error());
    auto node = parse(m->node_id());
    if (!node)
        return std::unexpected(node.error());
    auto geofence = parse(m->geofence_id());
    if (!geofence)
        return std::unexpected(geofence.error());
    n.ID = *id;
    n.NodeID = *node;
    n.GeofenceID = *geofence;
    n.DetectionRadius = m->detection_radius();
    n.Hysteresis = m->hysteresis();
    return {};
}

std::expected<void, std::string> AssignGrpcGeofenceValues(models::Geofence& g, const v1::Geofence* m)
{
    if (!m)
        return std::unexpected("nil reference");
    auto id = parse(m->id());
    if (!id)
        return std::unexpected(id.error());
    auto area = parse(m->area_id());
    if (!area)
        return std::unexpected(area.error());
    g.ID = *id;
    g.AreaID = *area;
    g.Name = m->name();
    std::vector<models::GeofenceNode> members;
    // The old members go first, so a record that is reused does not keep nodes the message no
    // longer has.
    g.GeofenceNodeIDs.clear();
    g.setGeofenceNodes({});
    for (const auto& pm : m->geofence_nodes()) {
        models::GeofenceNode n;
        // A bad node ends the conversion with the nodes read so far. With three nodes and a bad
        // second one, GeofenceNodeIDs and the node list each hold one entry, ID, AreaID and Name
        // are already new, and UpdatedAt still has its earlier value.
        if (auto st = AssignGrpcGeofenceNodeValues(n, &pm); !st) {
            g.setGeofenceNodes(std::move(members));
            return st;
        }
        // The id is copied before n is moved into members, because the move may leave n without
        // its values.
        g.GeofenceNodeIDs.push_back(n.ID);
        members.push_back(std::move(n));
    }
    g.setGeofenceNodes(std::move(members));
    g.UpdatedAt = fromPb(m->updated_at(), m->has_updated_at());
    return {};
}

std::expected<void, std::string> AssignGrpcGeofenceAlarmValues(models::GeofenceAlarm& a, const v1::GeofenceAlarm* m)
{
    if (!m)
        return std::unexpected("nil reference");
    auto id = parse(m->id());
    if (!id)
        return std::unexpected(id.error());
    auto geofence = parse(m->geofence_id());
    if (!geofence)
        return std::unexpected(geofence.error());
    auto group = parse(m->beacon_group_id());
    if (!group)
        return std::unexpected(group.error());
    auto tag = parse(m->beacon_tag_id());
    if (!tag)
        return std::unexpected(tag.error());
    a.ID = *id;
    a.GeofenceID = *geofence;
    a.BeaconGroupID = *group;
    a.BeaconTagID = *tag;
    a.Enabled = m->enabled();
    a.ThresholdCount = m->threshold_count();
    a.InvertGeofence = m->invert_geofence();
    a.ActiveSchedule.Text = m->active_schedule();
    a.UpdatedAt = fromPb(m->updated_at(), m->has_updated_at());
    return {};
}

std::expected<void, std::string> AssignGrpcGeofenceAlarmIncidentValues(models::GeofenceAlarmIncident& i,
                                                                       const v1::GeofenceAlarmIncident* m)
{
    if (!m)
        return std::unexpected("nil reference");
    auto id = parse(m->id());
    if (!id)
        return std::unexpected(id.error());
    auto alarm = parse(m->geofence_alarm_id());
    if (!alarm)
        return std::unexpected(alarm.error());
    i.ID = *id;
    i.GeofenceAlarmID = *alarm;
    i.StartEventID = m->start_event_id();
    i.StartedAt = fromPb(m->started_at(), m->has_started_at());
    i.EndEventID = m->end_event_id();
    // A message without ended_at gives the epoch here, so zero seconds in EndedAt can mean that no
    // end time was sent.
    i.EndedAt = fromPb(m->ended_at(), m->has_ended_at());
    i.UpdatedAt = fromPb(m->updated_at(), m->has_updated_at());
    return {};
}

v1::Geofence ToPbGeofence(const models::Geofence& g)
{
    v1::Geofence m;
    m.set_id(g.ID.String());
    m.set_area_id(g.AreaID.String());
    m.set_name(g.Name);
    toPb(g.UpdatedAt, m.mutable_updated_at());
    for (const auto& n : g.geofenceNodes()) {
        auto* pn = m.add_geofence_nodes();
        pn->set_id(n.ID.String());
        pn->set_node_id(n.NodeID.String());
        pn->set_detection_radius(n.DetectionRadius);
        pn->set_hysteresis(n.Hysteresis);
    }
    return m;
}

v1::GeofenceNode ToPbGeofenceNode(const models::GeofenceNode& n)
{
    v1::GeofenceNode m;
    m.set_id(n.ID.String());
    m.set_node_id(n.NodeID.String());
    m.set_geofence_id(n.GeofenceID.String());
    m.set_detection_radius(n.DetectionRadius);
    m.set_hysteresis(n.Hysteresis);
    return m;
}

// Both beacon ids are first written as String() gives them and then corrected on the message, so
// the correction depends on the exact text "null". The alarm's own id and geofence_id get no such
// correction.
v1::GeofenceAlarm ToPbGeofenceAlarm(const models::GeofenceAlarm& a)
{
    v1::GeofenceAlarm m;
    m.set_id(a.ID.String());
    m.set_geofence_id(a.GeofenceID.String());
    m.set_beacon_tag_id(a.BeaconTagID.String());
    m.set_beacon_group_id(a.BeaconGroupID.String());
    m.set_enabled(a.Enabled);
    m.set_threshold_count(a.ThresholdCount);
    m.set_invert_geofence(a.InvertGeofence);
    m.set_active_schedule(a.ActiveSchedule.Text);
    toPb(a.UpdatedAt, m.mutable_updated_at());
    // The service takes an empty text, not "null", for the beacon id it does not watch.
    if (m.beacon_tag_id() == "null")
        m.set_beacon_tag_id("");
    if (m.beacon_group_id() == "null")
        m.set_beacon_group_id("");
    return m;
}

v1::GeofenceAlarmIncident ToPbGeofenceAlarmIncident(const models::GeofenceAlarmIncident& i)
{
    v1::GeofenceAlarmIncident m;
    m.set_id(i.ID.String());
    m.set_geofence_alarm_id(i.GeofenceAlarmID.String());
    m.set_start_event_id(i.StartEventID);
    toPb(i.StartedAt, m.mutable_started_at());
    m.set_end_event_id(i.EndEventID);
    toPb(i.EndedAt, m.mutable_ended_at());
    toPb(i.UpdatedAt, m.mutable_updated_at());
    return m;
}

} // namespace srv
