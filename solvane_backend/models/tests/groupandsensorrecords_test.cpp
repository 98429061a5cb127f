#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "batterybackupconfig.h"
#include "batterybackupnodetest.h"
#include "batterybackuptest.h"
#include "beacon.h"
#include "beacongroup.h"
#include "beacontag.h"
#include "daliballast.h"
#include "datasource.h"
#include "geofence.h"
#include "geofencealarm.h"
#include "geofencealarmincident.h"
#include "group.h"
#include "groupoverride.h"
#include "grouppermission.h"
#include "groupscenesetting.h"
#include "groupsetbacksetting.h"
#include "groupsetting.h"
#include "intervalfact.h"
#include "jsonapivalidator.h"
#include "jsonprint.h"
#include "kxscheduling.h"
#include "keypad.h"
#include "keypadbutton.h"
#include "modbusgeneric.h"
#include "modbuspowermeter.h"
#include "modbuspulsecounter.h"
#include "occupancyalarm.h"
#include "occupancyalarmincident.h"
#include "recordkind.h"
#include "scene.h"
#include "sensor.h"
#include "sensordata.h"
#include "sensordataalarm.h"
#include "sensordataalarmannotation.h"
#include "sensordataalarmevent.h"
#include "sensordataalarmincident.h"
#include "sensordataalarmnotification.h"
#include "sensordataalarmsubscription.h"
#include "tag.h"
#include "jsonapi.h"

using namespace models;
using api::Json;
using api::JsonApi;
using api::ResourceID;
using recordtest::Fresh;
using recordtest::kindOf;
using recordtest::RecordKind;

namespace {

ResourceID id(std::int64_t n) { return ResourceID::of(n); }
std::string idText(std::int64_t n) { return id(n).String(); }

const char* kBadId = "0OIl";

// One record type, erased: its expected attribute keys, what a new record
// writes for each relationship ('0' null, '[' empty array), sample values
// for attributes a new record writes as null, relationships a full document
// leaves empty, and the record operations through fresh records.
struct TypeCase
{
    RecordKind kind;
    std::string collection;
    std::vector<std::string> keys;
    std::map<std::string, char> newRelationships;
    std::map<std::string, Json> samples;
    std::vector<std::string> leftEmpty;

    std::expected<Json, std::string> writeNew() const
    {
        Fresh r(kind);
        return JsonApi::marshal(*kind.ops, r.get());
    }
    std::expected<Json, std::string> readWrite(const Json& doc) const
    {
        Fresh r(kind);
        if (auto st = JsonApi::unmarshal(doc, *kind.ops, r.get()); !st)
            return std::unexpected(st.error());
        auto out = JsonApi::marshal(*kind.ops, r.get());
        if (!out)
            return out;
        Fresh again(kind);
        if (auto st = JsonApi::unmarshal(*out, *kind.ops, again.get()); !st || !kind.equal(again.get(), r.get()))
            return std::unexpected(std::string("second read differs"));
        return out;
    }
    api::Status readFresh(const Json& doc) const
    {
        Fresh r(kind);
        return JsonApi::unmarshal(doc, *kind.ops, r.get());
    }
    std::vector<api::RelationshipDescriptor> references() const
    {
        Fresh r(kind);
        return kind.references(r.get());
    }
    std::optional<api::Status> setOne(std::string_view name, std::string_view text) const
    {
        Fresh r(kind);
        return kind.ops->setToOne(r.get(), name, text);
    }
    // None when the type has no to-many setter.
    std::optional<api::Status> setMany(std::string_view name, const std::vector<std::string>& ids) const
    {
        if (!kind.ops->setToMany)
            return std::nullopt;
        Fresh r(kind);
        return kind.ops->setToMany(r.get(), name, ids);
    }
};

using Names = std::initializer_list<const char*>;

TypeCase typeCase(const RecordKind& kind, Names keys, std::initializer_list<std::pair<const char*, char>> rels,
                  std::initializer_list<std::pair<const char*, Json>> samples = {}, Names leftEmpty = {})
{
    TypeCase c{kind, {}, {}, {}, {}, {}};
    Fresh r(kind);
    c.collection = kind.ops->name(r.get());
    c.keys.assign(keys.begin(), keys.end());
    c.newRelationships.insert(rels.begin(), rels.end());
    c.samples.insert(samples.begin(), samples.end());
    c.leftEmpty.assign(leftEmpty.begin(), leftEmpty.end());
    return c;
}

const std::string kStamp = "2024-03-01T10:20:30.5Z";

std::vector<TypeCase> allTypes()
{
    // Schedules write every key of their own; the sample is in that form.
    const Json schedule = JsonApi::parse(
        kxsched::KXScheduling::Unmarshal(R"({"schedule_type":2,"on_at_hour":7,"repeat_weekdays":"12345"})")->Marshal().value())
        .value();
    std::vector<TypeCase> t;
    t.push_back(typeCase(kindOf<Group>(), {"parent_path", "name", "permissions", "updated_at"},
                                {{"parent_group", '0'}, {"site", '0'}, {"node", '0'}, {"child_groups", '['},
                                 {"effective_setting", '0'}, {"effective_setback_setting", '0'}, {"effective_override", '0'}},
                                {{"permissions", JsonApi::parse(R"([{"user_id":"5","permit_control":true}])").value()}}));
    t.push_back(typeCase(kindOf<GroupSetting>(),
        {"active_level", "vacancy_enabled", "inactive_level", "vacancy_delay_sec", "dh_enabled", "updated_at"}, {{"group", '0'}}));
    t.push_back(typeCase(kindOf<GroupSetbackSetting>(),
        {"enabled", "active_level", "vacancy_enabled", "inactive_level", "vacancy_delay_sec", "dh_enabled", "mode", "delay_sec",
         "cancel_count", "repeat_weekdays", "schedule_type", "on_at_sunset", "on_at_offset", "off_at_sunset", "off_at_offset",
         "on_at_hour", "on_at_minute", "on_for_duration_sec", "off_at_hour", "off_at_minute", "updated_at"},
        {{"group", '0'}}));
    t.push_back(typeCase(kindOf<Scene>(), {"name", "vacancy_enabled", "vacancy_timeout_sec", "updated_at"},
                                {{"group", '0'}, {"group_scene_settings", '['}, {"keypad_buttons", '['}}));
    t.push_back(typeCase(kindOf<GroupSceneSetting>(), {"level", "updated_at"}, {{"group", '0'}, {"scene", '0'}}));
    t.push_back(typeCase(kindOf<GroupOverride>(), {"level", "started_at", "timeout_sec", "updated_at"}, {{"group", '0'}}));
    t.push_back(typeCase(kindOf<GroupPermission>(), {"permit_control", "updated_at"}, {{"group", '0'}, {"user", '0'}}));
    t.push_back(typeCase(kindOf<Keypad>(), {"name", "button_count", "updated_at"},
                                 {{"node", '0'}, {"group", '0'}, {"keypad_buttons", '['}}));
    t.push_back(typeCase(kindOf<KeypadButton>(), {"button_number", "updated_at"}, {{"keypad", '0'}, {"scene", '0'}}));
    t.push_back(typeCase(kindOf<ModbusGeneric>(),
        {"serial_string", "modbus_address", "num_channels", "channel_enabled", "channel_register", "channel_width_words",
         "channel_data_type", "channel_data_order", "updated_at"},
        {{"node", '0'}, {"sensor", '0'}},
        {{"channel_enabled", JsonApi::parse("[true,false]").value()}, {"channel_register", JsonApi::parse("[40001,40003]").value()},
         {"channel_width_words", JsonApi::parse("[2,2]").value()}, {"channel_data_type", JsonApi::parse("[1,-1]").value()},
         {"channel_data_order", JsonApi::parse("[0,3]").value()}},
        {"sensor"}));
    t.push_back(typeCase(kindOf<ModbusPowerMeter>(),
        {"serial_string", "device_type", "modbus_address", "ct_size", "num_phases", "updated_at"}, {{"node", '0'}, {"sensor", '0'}},
        {}, {"sensor"}));
    t.push_back(typeCase(kindOf<ModbusPulseCounter>(),
        {"serial_string", "device_type", "modbus_address", "num_channels", "channel_width_bits", "updated_at"},
        {{"node", '0'}, {"sensor", '0'}}, {}, {"sensor"}));
    t.push_back(typeCase(kindOf<DaliBallast>(),
        {"deviceUUID", "driverInputPower", "driverOperationTime", "driverEnergyConsumption", "maximumInputPower",
         "lampOperationTime", "expectedLifetimeBallast", "errorLamp", "errorOverall", "driverTemperature", "zoneTitle",
         "groupTitle", "lightLevel", "deviceAddress", "gtin", "colourTemperature", "cri", "daliSerial", "title", "updatedAt"},
        {{"node", '0'}, {"group", '0'}}));
    t.push_back(typeCase(kindOf<BatteryBackupConfig>(), {"battery_type", "updated_at"}, {{"node", '0'}}));
    t.push_back(typeCase(kindOf<BatteryBackupTest>(), {"test_type", "status", "started_at", "updated_at"}, {{"group", '0'}}));
    t.push_back(typeCase(kindOf<BatteryBackupNodeTest>(), {"status", "test_duration_sec", "expected_duration_sec", "started_at"},
                                                {{"node", '0'}, {"battery_backup_test", '0'}},
                                                {{"test_duration_sec", 95}, {"started_at", "2024-05-06T07:08:09.123456Z"}}));
    t.push_back(typeCase(kindOf<Beacon>(), {"name", "description", "eddystone_instance_id", "beacon_type", "enabled", "vendor_id", "updated_at"},
                                 {{"site", '0'}, {"beacon_group", '0'}, {"beacon_tags", '['}}));
    t.push_back(typeCase(kindOf<BeaconGroup>(), {"name", "updated_at"}, {{"site", '0'}}));
    t.push_back(typeCase(kindOf<BeaconTag>(), {"name", "updated_at"}, {{"site", '0'}, {"beacons", '['}}));
    t.push_back(typeCase(kindOf<DataSource>(), {"device_type", "device_channel", "data_type", "convert_gain", "convert_offset", "units", "name",
                                      "pos_x", "pos_y", "min_val", "max_val", "active", "updated_at"},
                                     {{"site", '0'}, {"node", '0'}, {"sensor", '0'}, {"sensor_data_alarms", '['}, {"tags", '['}}));
    // The area id is both an attribute and the "area" relationship; both carry the same id.
    t.push_back(typeCase(kindOf<Geofence>(), {"area_id", "name", "all_nodes_bt_capable", "all_nodes_occupancy_capable", "updated_at"},
                                   {{"area", '0'}, {"geofence_nodes", '['}}, {{"area_id", idText(100)}}, {"geofence_nodes"}));
    t.push_back(typeCase(kindOf<GeofenceNode>(), {"node_id", "geofence_id", "detection_radius", "hysteresis"}, {{"node", '0'}},
                                       {{"node_id", idText(100)}, {"geofence_id", idText(77)}}));
    t.push_back(typeCase(kindOf<OccupancyAlarm>(),
        {"enabled", "node_active_count", "threshold_count", "schedule", "mode", "delay_sec", "cancel_count", "updated_at"},
        {{"geofence", '0'}, {"occupancy_alarm_incidents", '['}, {"sensor_data_alarm_subscriptions", '['}},
        {{"schedule", schedule}}));
    t.push_back(typeCase(kindOf<GeofenceAlarm>(), {"enabled", "threshold_count", "invert_geofence", "active_schedule", "updated_at"},
                                        {{"geofence", '0'}, {"beacon_group", '0'}, {"beacon_tag", '0'}},
                                        {{"active_schedule", schedule}}));
    t.push_back(typeCase(kindOf<GeofenceAlarmIncident>(),
        {"start_event_id", "started_at", "end_event_id", "ended_at", "updated_at"},
        {{"geofence_alarm", '0'}, {"sensor_data_alarm_events", '['}, {"sensor_data_alarm_notifications", '['},
         {"sensor_data_alarm_annotation", '0'}}));
    t.push_back(typeCase(kindOf<IntervalFact>(), {"interval_type", "interval_start", "interval_start_day", "data", "data_count"},
                                       {{"site", '0'}, {"data_source", '0'}}));
    t.push_back(typeCase(kindOf<Sensor>(), {"name", "device_type", "device_id", "pos_x", "pos_y", "updated_at"},
                                 {{"site", '0'}, {"data_sources", '['}}, {{"device_id", idText(4242)}}));
    t.push_back(typeCase(kindOf<Tag>(), {"name", "baseline_lighting_power", "updated_at"},
                              {{"site", '0'}, {"nodes", '['}, {"data_sources", '['}}));
    t.push_back(typeCase(kindOf<SensorData>(), {"unixtime", "value"},
                                     {{"site", '0'}, {"data_source", '0'}, {"sensor_data_alarm_events", '['}}));
    t.push_back(typeCase(kindOf<OccupancyAlarmIncident>(),
        {"updated_at"}, {{"occupancy_alarm", '0'}, {"sensor_data_alarm_events", '['}, {"sensor_data_alarm_notifications", '['},
                         {"sensor_data_alarm_annotation", '0'}}));
    t.push_back(typeCase(kindOf<SensorDataAlarm>(),
        {"threshold_value", "hysteresis_gap", "comparison", "severity", "enabled", "interval_size", "interval_type", "updated_at"},
        {{"data_source", '0'}, {"sensor_data_alarm_incidents", '['}, {"sensor_data_alarm_subscriptions", '['}}));
    t.push_back(typeCase(kindOf<SensorDataAlarmAnnotation>(),
        {"annotation", "created_at", "updated_at"},
        {{"sensor_data_alarm_incident", '0'}, {"geofence_alarm_incident", '0'}, {"occupancy_alarm_incident", '0'}, {"user", '0'}}));
    t.push_back(typeCase(kindOf<SensorDataAlarmEvent>(),
        {"event_value", "num_active", "alarm_state", "unixtime", "updated_at"},
        {{"sensor_data_alarm_incident", '0'}, {"occupancy_alarm_incident", '0'}, {"geofence_alarm_incident", '0'},
         {"sensor_data", '0'}, {"beacon", '0'}}));
    t.push_back(typeCase(kindOf<SensorDataAlarmIncident>(),
        {"updated_at"}, {{"sensor_data_alarm", '0'}, {"sensor_data_alarm_events", '['}, {"sensor_data_alarm_notifications", '['},
                         {"sensor_data_alarm_annotation", '0'}}));
    t.push_back(typeCase(kindOf<SensorDataAlarmNotification>(),
        {"notification_action", "unixtime", "updated_at"},
        {{"sensor_data_alarm_incident", '0'}, {"geofence_alarm_incident", '0'}, {"occupancy_alarm_incident", '0'}, {"user", '0'}}));
    t.push_back(typeCase(kindOf<SensorDataAlarmSubscription>(),
        {"notification_type", "notification_repeat_enabled", "notification_repeat_min", "updated_at"},
        {{"sensor_data_alarm", '0'}, {"geofence_alarm", '0'}, {"occupancy_alarm", '0'}, {"user", '0'}}));
    return t;
}

const TypeCase& typeOf(const std::string& collection)
{
    static const auto s_types = allTypes();
    for (const auto& c : s_types)
        if (c.collection == collection)
            return c;
    throw std::runtime_error("no type " + collection);
}

// A document with every attribute away from its zero value and every
// relationship filled, built from what a new record writes.
Json fullDocument(const TypeCase& c, std::string& why)
{
    Json doc = c.writeNew().value();
    Json& data = doc["data"];
    data["id"] = idText(31337);
    for (auto& [key, value] : data["attributes"].items()) {
        if (auto it = c.samples.find(key); it != c.samples.end())
            value = it->second;
        else if (value.is_boolean())
            value = true;
        else if (value.is_number_float())
            value = 2.5;
        else if (value.is_number())
            value = 2;
        else if (value.is_string())
            value = value.get<std::string>() == "0001-01-01T00:00:00Z" ? Json(kStamp) : Json("text " + key);
        else
            why += "no sample for " + key + "; ";
    }
    std::int64_t n = 100;
    for (const auto& d : c.references()) {
        auto& rel = data["relationships"][d.name]["data"];
        if (std::find(c.leftEmpty.begin(), c.leftEmpty.end(), d.name) != c.leftEmpty.end())
            continue;
        Json one = {{"type", d.target}, {"id", idText(n++)}};
        if (rel.is_array())
            rel = Json::array({one, Json{{"type", d.target}, {"id", idText(n++)}}});
        else
            rel = one;
    }
    return doc;
}

Json attrsOf(const Json& doc) { return doc["data"]["attributes"]; }

} // namespace

TEST(GroupAndSensorRecordsTest, NewRecordsWriteKeysInOrderAndEmptyRelationships)
{
    jsonapitest::Validator validator;
    for (const auto& c : allTypes()) {
        SCOPED_TRACE(c.collection);
        auto doc = c.writeNew().value();
        EXPECT_TRUE(validator.check(doc).empty());
        EXPECT_EQ(doc["data"]["type"], c.collection);
        EXPECT_EQ(doc["data"]["id"], "null");
        std::vector<std::string> keys;
        const Json attrs = attrsOf(doc);
        for (const auto& [k, v] : attrs.items())
            keys.push_back(k);
        EXPECT_EQ(keys, c.keys);
        std::map<std::string, char> rels;
        for (const auto& [k, v] : doc["data"]["relationships"].items())
            rels[k] = v["data"].is_array() ? '[' : v["data"].is_null() ? '0' : '?';
        EXPECT_EQ(rels, c.newRelationships);
        EXPECT_EQ(c.references().size(), c.newRelationships.size());
    }
}

TEST(GroupAndSensorRecordsTest, FullDocumentsReadAndWriteBackIdentically)
{
    jsonapitest::Validator validator;
    for (const auto& c : allTypes()) {
        SCOPED_TRACE(c.collection);
        std::string why;
        const Json doc = fullDocument(c, why);
        ASSERT_EQ(why, "");
        auto back = c.readWrite(doc);
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(JsonApi::dump(*back), JsonApi::dump(doc));
        EXPECT_TRUE(validator.check(*back).empty());
    }
}

TEST(GroupAndSensorRecordsTest, DocumentOfAnotherTypeIsRefused)
{
    const auto types = allTypes();
    for (std::size_t i = 0; i < types.size(); ++i) {
        const auto& writer = types[i];
        const auto& reader = types[(i + 1) % types.size()];
        auto st = reader.readFresh(writer.writeNew().value());
        ASSERT_FALSE(st);
        EXPECT_EQ(st.error(), "Type " + writer.collection + " in JSON does not match target struct type " + reader.collection);
    }
}

// Setter failure texts: 'o' to-one, 'm' to-many; an empty id text stands for the bad id.
TEST(GroupAndSensorRecordsTest, SetterFailureTexts)
{
    struct Row
    {
        std::string collection;
        char op;
        std::string name;
        bool badId;
        std::string error;
    };
    const std::vector<Row> rows = {
        {"groups", 'o', "parent_group", true, "Could not convert id 0OIl to ResourceID"},
        {"groups", 'o', "child_groups", false, "Unknown reference name child_groups"},
        {"groups", 'm', "parents", false, "Unknown reference name parents"},
        {"groups", 'm', "child_groups", true, "Could not convert id 0OIl to ResourceID"},
        {"group_settings", 'o', "Group", false, "Unknown reference name Group"},
        {"modbus_power_meters", 'o', "Node", false, "Unknown reference name Node"},
        {"dali_ballasts", 'o', "sensor", false, "unknown reference name sensor"},
        {"dali_ballasts", 'o', "group", true, "could not convert id 0OIl to ResourceID"},
        {"battery_backup_node_tests", 'o', "battery_backup_test", true, "could not convert id 0OIl to ResourceID"},
        {"beacons", 'o', "tag", false, "unknown reference name tag"},
        {"beacons", 'o', "site", true, "could not convert id 0OIl to ResourceID"},
        {"beacons", 'm', "tags", false, "Unknown reference name tags"},
        {"beacons", 'm', "beacon_tags", true, "Could not convert id 0OIl to ResourceID"},
        {"beacon_groups", 'o', "nowhere", true, "could not convert id 0OIl to ResourceID"},
        {"beacon_groups", 'o', "nowhere", false, "unknown reference name nowhere"},
        {"beacon_tags", 'o', "site", true, "Could not convert id 0OIl to ResourceID"},
        {"beacon_tags", 'o', "area", false, "unknown reference name area"},
        {"data_sources", 'o', "area", false, "Unknown reference name area (DataSource)"},
        {"data_sources", 'm', "nodes", false, "Unknown reference name nodes"},
        {"geofences", 'o', "area", true, "could not convert id 0OIl to ResourceID"},
        {"geofences", 'm', "geofence_nodes", true, "Could not convert id 0OIl to ResourceID"},
        {"occupancy_alarms", 'o', "geofence", true, "could not convert id 0OIl to Resource ID"},
        {"occupancy_alarms", 'o', "area", false, "2. unknown reference name (area)"},
        {"occupancy_alarms", 'm', "areas", false, "1. unknown reference name areas"},
        {"occupancy_alarms", 'm', "occupancy_alarm_incidents", true, "could not convert id 0OIl to ResourceID"},
        {"geofence_alarm_incidents", 'o', "x", false, "unknown reference name x"},
        {"geofence_alarm_incidents", 'm', "x", false, "Unknown reference name x"},
        {"geofence_alarm_incidents", 'm', "sensor_data_alarm_events", true, "could not convert id 0OIl to ResourceID"},
        {"sensor_data", 'o', "data_source", true, "Could not convert id 0OIl to Resource ID"},
        {"sensor_data", 'o', "node", false, "Unknown reference name node (SensorData)"},
        {"sensor_data", 'm', "sensor_data_alarm_events", true, "Could not convert id 0OIl to ResourceID"},
        {"sensors", 'm', "nodes", false, "Unknown reference name nodes"},
        {"occupancy_alarm_incidents", 'o', "x", false, "Unknown reference name x (OccupancyAlarmIncident)"},
        {"occupancy_alarm_incidents", 'm', "sensor_data_alarm_events", true, "could not convert id 0OIl to ResourceID"},
        {"sensor_data_alarms", 'o', "data_source", true, "Could not convert id 0OIl to Resource ID"},
        {"sensor_data_alarms", 'o', "x", false, "Unknown reference name x (SensorDataAlarm)"},
        {"sensor_data_alarms", 'm', "x", false, "Unknown reference name x"},
        {"sensor_data_alarm_annotations", 'o', "geofence_alarm_incident", true, "Could not convert id 0OIl to ResourceID"},
        {"sensor_data_alarm_annotations", 'o', "user", true, "could not convert id 0OIl to ResourceID"},
        {"sensor_data_alarm_annotations", 'o', "x", false, "unknown reference name x (SensorDataAlarmAnnotation)"},
        {"sensor_data_alarm_events", 'o', "x", false, "Unknown reference name x (SensorDataAlarmEvent)"},
        {"sensor_data_alarm_incidents", 'o', "x", false, "Unknown reference name x (SensorDataAlarmIncident)"},
        {"sensor_data_alarm_incidents", 'o', "sensor_data_alarm", true, "could not convert id 0OIl to ResourceID"},
        {"sensor_data_alarm_notifications", 'o', "x", false, "Unknown reference name x (SensorDataAlarmNotification)"},
        {"sensor_data_alarm_subscriptions", 'o', "x", false, "Unknown reference name x (SensorDataAlarmSubscription)"},
        {"interval_facts", 'o', "x", false, "Unknown reference name x"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.collection + " " + r.op + " " + r.name);
        const auto& c = typeOf(r.collection);
        const std::string text = r.badId ? kBadId : "2";
        auto st = r.op == 'o' ? c.setOne(r.name, text) : c.setMany(r.name, {"3", text});
        ASSERT_TRUE(st.has_value());
        ASSERT_FALSE(*st);
        EXPECT_EQ(st->error(), r.error);
    }
    // Types without id lists have no to-many setter at all.
    for (const auto* name : {"modbus_power_meters", "dali_ballasts", "keypad_buttons", "sensor_data_alarm_events"})
        EXPECT_FALSE(typeOf(name).setMany("x", {}).has_value()) << name;
}

TEST(GroupAndSensorRecordsTest, GroupPathReaders)
{
    struct Row
    {
        std::string path;
        std::string ids;   // ParentPathIDs as decimal numbers, or "!" and the error
        std::string org;   // ParentOrganizationID
        std::string site;  // ParentSiteID
        std::string authOrg;
    };
    const std::string tooShort = "!ParentPath too short: ";
    const std::vector<Row> rows = {
        {"7.42", "", "7", "42", "7"},
        {"7.42.100.230", "100,230", "7", "42", "7"},
        {"", tooShort, tooShort, tooShort, "!Could not parse Group ParentPath: "},
        {"7", tooShort + "7", tooShort + "7", tooShort + "7", "7"},
        {"7.42.x", "!parsing \"x\": invalid syntax", "7", "42", "7"},
        {"x.42.9", "9", "!parsing \"x\": invalid syntax", "42", "!Could not parse Group ParentPath: x.42.9"},
        {"7.42.99999999999999999999", "!parsing \"99999999999999999999\": value out of range", "7", "42", "7"},
        {"7..5", "5", "7", "!parsing \"\": invalid syntax", "7"},
    };
    auto show = [](const auto& r, auto fmt) -> std::string { return r ? fmt(*r) : "!" + r.error(); };
    auto number = [](const ResourceID& i) { return i.Valid ? std::to_string(i.Int64) : std::string("unset"); };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        Group g;
        g.ParentPath = r.path;
        EXPECT_EQ(show(g.ParentPathIDs(),
                       [&](const std::vector<ResourceID>& v) {
                           std::string s;
                           for (const auto& i : v)
                               s += (s.empty() ? "" : ",") + number(i);
                           return s;
                       }),
                  r.ids);
        EXPECT_EQ(show(g.ParentOrganizationID(), number), r.org);
        EXPECT_EQ(show(g.ParentSiteID(), number), r.site);
        EXPECT_EQ(show(g.AuthOrgID(), number), r.authOrg);
    }

    Group g;
    g.ID = id(300);
    g.ParentPath = "7.42.100.230";
    EXPECT_EQ(g.ParentPathIDsBackTo(id(230)).value(), std::vector<ResourceID>{id(230)});
    EXPECT_EQ(g.ParentPathIDsBackTo(id(100)).value(), (std::vector<ResourceID>{id(100), id(230)}));
    EXPECT_EQ(g.ParentPathIDsBackTo(id(5)).error(), "Unable to find parent ID " + idText(5) + " in parent path 7.42.100.230");
    EXPECT_EQ(g.AuthSiteID().value(), id(42));
    EXPECT_TRUE(g.ContainedIn(id(300)).value());
    EXPECT_TRUE(g.ContainedIn(id(100)).value());
    EXPECT_FALSE(g.ContainedIn(id(42)).value());
    EXPECT_FALSE(g.ContainedIn(ResourceID{300, false}).value());

    Group root;
    root.ID = id(100);
    root.ParentPath = "7.42";
    EXPECT_TRUE(root.ContainedIn(id(100)).value());
    EXPECT_FALSE(root.ContainedIn(id(7)).value());
    root.ParentPath = "";
    EXPECT_TRUE(root.ContainedIn(id(100)).value());
    EXPECT_EQ(root.ContainedIn(id(5)).error(), "ParentPath too short: ");
    EXPECT_EQ(root.AuthSiteID().error(), "Could not parse Group ParentPath: ");
}

namespace {

std::vector<std::string> refNames(const std::vector<api::ReferencedID>& refs)
{
    std::vector<std::string> out;
    for (const auto& r : refs)
        out.push_back(r.name + "=" + r.id);
    return out;
}

Json relationshipsOf(const Json& doc) { return doc["data"]["relationships"]; }

} // namespace

TEST(GroupAndSensorRecordsTest, ReferencedIdsFollowEachTypesOrder)
{
    ModbusPowerMeter both;
    both.NodeID = id(1);
    both.SensorID = id(2);
    ModbusGeneric sensorOnly;
    sensorOnly.SensorID = id(2);
    OccupancyAlarmIncident oai;
    oai.OccupancyAlarmID = id(1);
    oai.SensorDataAlarmAnnotationID = id(2);
    oai.SensorDataAlarmEventIDs = {id(3), ResourceID{}, id(4)};
    SensorDataAlarmSubscription sub;
    sub.SensorDataAlarmID = id(1);
    sub.OccupancyAlarmID = id(2);
    sub.GeofenceAlarmID = id(3);
    sub.UserID = id(4);
    GeofenceAlarmIncident gai;
    gai.GeofenceAlarmID = id(1);
    gai.SensorDataAlarmAnnotationID = id(2);
    gai.SensorDataAlarmNotificationIDs = {id(3)};
    SensorDataAlarmAnnotation note;
    note.GeofenceAlarmIncidentID = id(1);
    note.UserID = id(2);
    const std::vector<std::pair<std::vector<api::ReferencedID>, std::vector<std::string>>> rows = {
        {both.GetReferencedIDs(), {"node=" + idText(1)}},
        {sensorOnly.GetReferencedIDs(), {"sensor=" + idText(2)}},
        {ModbusPulseCounter{}.GetReferencedIDs(), {}},
        {oai.GetReferencedIDs(),
         {"sensor_data_alarm_annotation=" + idText(2), "occupancy_alarm=" + idText(1),
          "sensor_data_alarm_events=" + idText(3), "sensor_data_alarm_events=" + idText(4)}},
        {sub.GetReferencedIDs(),
         {"occupancy_alarm=" + idText(2), "sensor_data_alarm=" + idText(1), "geofence_alarm=" + idText(3), "user=" + idText(4)}},
        {gai.GetReferencedIDs(),
         {"geofence_alarm=" + idText(1), "sensor_data_alarm_annotation=" + idText(2),
          "sensor_data_alarm_notifications=" + idText(3)}},
        {note.GetReferencedIDs(), {"geofence_alarm_incident=" + idText(1), "user=" + idText(2)}},
    };
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(refNames(rows[i].first), rows[i].second) << "row " << i;

    // A Modbus record with both ids writes only the node; the sensor relationship is null.
    auto doc = JsonApi::marshal(both).value();
    EXPECT_EQ(relationshipsOf(doc)["node"]["data"]["id"], idText(1));
    EXPECT_TRUE(relationshipsOf(doc)["sensor"]["data"].is_null());
}

TEST(GroupAndSensorRecordsTest, RelationshipKindsWriteAndRead)
{
    using K = api::RelationshipKind;
    auto kinds = [](const std::vector<api::RelationshipDescriptor>& d) {
        std::vector<K> out;
        for (const auto& r : d)
            out.push_back(r.kind);
        return out;
    };
    EXPECT_EQ(kinds(Scene{}.GetReferences()), (std::vector<K>{K::ToOne, K::ToMany, K::ToMany}));
    EXPECT_EQ(kinds(Group{}.GetReferences()), std::vector<K>(7, K::ByName));
    EXPECT_EQ(kinds(GroupSceneSetting{}.GetReferences()), (std::vector<K>{K::ByName, K::ByName}));

    // "sensor_data" is a single sample: written as one object, read back as one id.
    SensorDataAlarmEvent ev;
    ev.SensorDataID = id(9);
    auto doc = JsonApi::marshal(ev).value();
    EXPECT_TRUE(relationshipsOf(doc)["sensor_data"]["data"].is_object());
    SensorDataAlarmEvent back;
    ASSERT_TRUE(JsonApi::unmarshal(doc, back));
    EXPECT_EQ(back.SensorDataID, id(9));

    // Null data clears a reference; a null relationship of unknown name is ignored,
    // an object under an unknown name refuses the document.
    Keypad k;
    k.NodeID = id(1);
    k.GroupID = id(2);
    doc = JsonApi::marshal(k).value();
    doc["data"]["relationships"]["group"]["data"] = nullptr;
    doc["data"]["relationships"]["stray"]["data"] = nullptr;
    Keypad kb;
    kb.GroupID = id(5);
    ASSERT_TRUE(JsonApi::unmarshal(doc, kb));
    EXPECT_FALSE(kb.GroupID.Valid);
    EXPECT_EQ(kb.NodeID, id(1));
    doc["data"]["relationships"]["stray"]["data"] = Json{{"type", "x"}, {"id", "2"}};
    EXPECT_EQ(JsonApi::unmarshal(doc, kb).error(), "Unknown reference name stray");

    // Setting "sensor" to "null" unsets it.
    ModbusPowerMeter m;
    m.SensorID = id(3);
    ASSERT_TRUE(m.SetToOneReferenceID("sensor", "null"));
    EXPECT_FALSE(m.SensorID.Valid);
}

TEST(GroupAndSensorRecordsTest, GeofenceMembersAndAppendingList)
{
    Geofence g;
    g.ID = id(50);
    g.AreaID = id(20);
    g.Name = "Dock";
    GeofenceNode a;
    a.ID = id(61);
    a.NodeID = id(7);
    a.GeofenceID = id(50);
    a.DetectionRadius = 4.5;
    GeofenceNode unsaved;
    unsaved.NodeID = id(8);
    g.setGeofenceNodes({a, unsaved});
    g.GeofenceNodeIDs = {id(99)};

    auto doc = JsonApi::marshal(g).value();
    const auto members = relationshipsOf(doc)["geofence_nodes"]["data"];
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0]["id"], idText(61));
    ASSERT_EQ(doc["included"].size(), 2u);
    EXPECT_EQ(doc["included"][0]["type"], "geofence_nodes");
    EXPECT_EQ(doc["included"][0]["attributes"]["detection_radius"], 4.5);
    EXPECT_EQ(doc["included"][1]["id"], "null");

    // Read back, the member ids land in GeofenceNodeIDs only; writing again lists no members.
    Geofence back;
    ASSERT_TRUE(JsonApi::unmarshal(doc, back));
    EXPECT_EQ(back.GeofenceNodeIDs, std::vector<ResourceID>{id(61)});
    EXPECT_TRUE(back.geofenceNodes().empty());
    auto again = JsonApi::marshal(back).value();
    EXPECT_TRUE(relationshipsOf(again)["geofence_nodes"]["data"].empty());
    EXPECT_FALSE(again.contains("included"));

    // The to-many setter appends; a null "area" relationship wins over the attribute.
    ASSERT_TRUE(back.SetToManyReferenceIDs("geofence_nodes", {idText(61)}));
    EXPECT_EQ(back.GeofenceNodeIDs, (std::vector<ResourceID>{id(61), id(61)}));
    doc["data"]["relationships"]["area"]["data"] = nullptr;
    Geofence cleared;
    ASSERT_TRUE(JsonApi::unmarshal(doc, cleared));
    EXPECT_FALSE(cleared.AreaID.Valid);
}

TEST(GroupAndSensorRecordsTest, ToManyListsSetAddAndDelete)
{
    Beacon b;
    b.BeaconTagIDs = {id(1)};
    // Replacing: emptied first, ids before a bad one stay.
    auto st = b.SetToManyReferenceIDs("beacon_tags", {idText(2), idText(3), kBadId, idText(4)});
    ASSERT_FALSE(st);
    EXPECT_EQ(b.BeaconTagIDs, (std::vector<ResourceID>{id(2), id(3)}));
    ASSERT_TRUE(b.SetToManyReferenceIDs("beacon_tags", {}));
    EXPECT_TRUE(b.BeaconTagIDs.empty());

    struct Row
    {
        std::vector<std::int64_t> start;
        char op;
        std::vector<std::string> ids;
        std::vector<std::int64_t> end;
        std::string error;
    };
    const std::vector<Row> rows = {
        {{1, 2}, '+', {idText(2), idText(3)}, {1, 2, 3}, ""},
        {{1}, '+', {idText(4), kBadId, idText(5)}, {1, 4}, "Could not convert id 0OIl to ResourceID"},
        {{1, 2, 1, 3}, '-', {idText(1)}, {2, 3}, ""},
        {{1, 2}, '-', {idText(9)}, {1, 2}, ""},
        {{1, 2, 3}, '-', {idText(3), kBadId, idText(1)}, {1, 2}, "Could not convert id 0OIl to ResourceID"},
    };
    auto ids = [](const std::vector<std::int64_t>& v) {
        std::vector<ResourceID> out;
        for (auto n : v)
            out.push_back(id(n));
        return out;
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        // The same edits on each record type that edits lists in place.
        Beacon beacon;
        beacon.BeaconTagIDs = ids(r.start);
        BeaconTag tag;
        tag.BeaconIDs = ids(r.start);
        Sensor sensor;
        sensor.DataSourceIDs = ids(r.start);
        Tag t;
        t.NodeIDs = ids(r.start);
        DataSource ds;
        ds.TagIDs = ids(r.start);
        const std::vector<std::pair<api::Status, std::vector<ResourceID>*>> results = {
            {r.op == '+' ? beacon.AddToManyIDs("beacon_tags", r.ids) : beacon.DeleteToManyIDs("beacon_tags", r.ids),
             &beacon.BeaconTagIDs},
            {r.op == '+' ? tag.AddToManyIDs("beacons", r.ids) : tag.DeleteToManyIDs("beacons", r.ids), &tag.BeaconIDs},
            {r.op == '+' ? sensor.AddToManyIDs("data_sources", r.ids) : sensor.DeleteToManyIDs("data_sources", r.ids),
             &sensor.DataSourceIDs},
            {r.op == '+' ? t.AddToManyIDs("nodes", r.ids) : t.DeleteToManyIDs("nodes", r.ids), &t.NodeIDs},
            {r.op == '+' ? ds.AddToManyIDs("tags", r.ids) : ds.DeleteToManyIDs("tags", r.ids), &ds.TagIDs},
        };
        for (std::size_t j = 0; j < results.size(); ++j) {
            SCOPED_TRACE("row " + std::to_string(i) + " type " + std::to_string(j));
            EXPECT_EQ(*results[j].second, ids(r.end));
            EXPECT_EQ(results[j].first ? std::string() : results[j].first.error(), r.error);
        }
    }

    // A data source edits its tags only; its alarm list is not editable in place.
    DataSource ds;
    EXPECT_EQ(ds.AddToManyIDs("sensor_data_alarms", {idText(1)}).error(), "Unknown reference name sensor_data_alarms");
    EXPECT_EQ(ds.DeleteToManyIDs("site", {idText(1)}).error(), "Unknown reference name site");
    EXPECT_TRUE(ds.SensorDataAlarmIDs.empty());
}

TEST(GroupAndSensorRecordsTest, NullableAndFreeFormAttributes)
{
    struct Row
    {
        Json value;
        std::optional<std::int64_t> duration;
        bool ok;
    };
    const std::vector<Row> rows = {
        {95, 95, true}, {"95", 95, true}, {nullptr, std::nullopt, true}, {"9x", std::nullopt, false}, {true, std::nullopt, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(JsonApi::dump(r.value));
        BatteryBackupNodeTest t;
        auto doc = JsonApi::marshal(t).value();
        EXPECT_TRUE(doc["data"]["attributes"]["test_duration_sec"].is_null());
        EXPECT_TRUE(doc["data"]["attributes"]["started_at"].is_null());
        doc["data"]["attributes"]["test_duration_sec"] = r.value;
        BatteryBackupNodeTest back;
        EXPECT_EQ(bool(JsonApi::unmarshal(doc, back)), r.ok);
        if (r.ok) {
            EXPECT_EQ(back.TestDurationSec, r.duration);
        }
    }

    // Permissions absent on a group stay unset and are written as null.
    Group g;
    auto doc = JsonApi::marshal(g).value();
    EXPECT_TRUE(doc["data"]["attributes"]["permissions"].is_null());
    doc["data"]["attributes"].erase("permissions");
    Group back;
    ASSERT_TRUE(JsonApi::unmarshal(doc, back));
    EXPECT_FALSE(back.Permissions.has_value());

    // An empty schedule text is written as the empty schedule; a schedule that
    // is not an object is refused.
    GeofenceAlarm a;
    doc = JsonApi::marshal(a).value();
    EXPECT_EQ(doc["data"]["attributes"]["active_schedule"],
              JsonApi::parse(kxsched::KXScheduling::Unmarshal("{}")->Marshal().value()).value());
    doc["data"]["attributes"]["active_schedule"] = "daily";
    EXPECT_FALSE(JsonApi::unmarshal(doc, a));
}
