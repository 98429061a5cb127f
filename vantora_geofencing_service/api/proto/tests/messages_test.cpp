/*
 * Pins the geofencing messages to exact bytes and exact JSON, so a changed field number, field
 * name or presence rule in the schema fails here. The first test works on the wire form in both
 * directions, the second on JSON output, unset fields and enum names.
 */
#include <google/protobuf/util/json_util.h>
#include <gtest/gtest.h>

#include "v1/geofencing.pb.h"
#include "v1/geofencing_alarms.pb.h"

namespace {

namespace v1 = geofencing::v1;

TEST(GeofencingMessages, WireFormKeepsTheSchemasNumbers)
{
    // updated_at is field 99 (tag 99<<3|2, as a two-byte varint).
    v1::GeofenceAlarm a;
    a.mutable_updated_at()->set_seconds(1);
    // After the tag come length 2 and the Timestamp itself: 08 is field 1 as a varint, 01 its
    // value. The explicit length 5 counts every byte.
    EXPECT_EQ(a.SerializeAsString(), std::string("\x9a\x06\x02\x08\x01", 5));
    v1::GeofenceAlarmIncident i;
    // Touching the mutable field makes it present, so an empty message is still sent with length
    // 0. The string needs its length given because it ends in a zero byte.
    i.mutable_updated_at();
    EXPECT_EQ(i.SerializeAsString(), std::string("\x9a\x06\x00", 3));

    // Field 5 of ListEventsRequestMessage and field 1 of CreateGeofenceAlarmIncidentRequest are unknown.
    v1::ListEventsRequestMessage events;
    ASSERT_TRUE(events.ParseFromString(std::string("\x28\x07", 2)));
    EXPECT_EQ(events.GetReflection()->GetUnknownFields(events).field_count(), 1);
    v1::CreateGeofenceAlarmIncidentRequest create;
    ASSERT_TRUE(create.ParseFromString(std::string("\x0a\x01x", 3)));
    EXPECT_EQ(create.GetReflection()->GetUnknownFields(create).field_count(), 1);

    // An unspecified event type is not sent.
    v1::EnterExitEvent e;
    e.set_event_type(v1::GEOFENCING_EVENT_TYPE_UNSPECIFIED);
    EXPECT_TRUE(e.SerializeAsString().empty());
}

TEST(GeofencingMessages, JsonNamesAndAbsentMessages)
{
    v1::EnterExitEvent e;
    e.set_id("a");
    e.set_geofence_id("b");
    e.set_instance_id(3);
    e.set_area_id("c");
    e.set_event_type(v1::GEOFENCING_EVENT_TYPE_EXIT_EVENT);
    e.set_world_x(1.5);
    e.set_world_y(2.5);
    // Setting zero seconds still marks event_time as present, so the epoch is printed.
    e.mutable_event_time()->set_seconds(0);
    std::string json;
    ASSERT_TRUE(google::protobuf::util::MessageToJsonString(e, &json).ok());
    EXPECT_EQ(json, R"({"id":"a","geofenceId":"b","instanceId":"3","areaId":"c","eventType":)"
                    R"("GEOFENCING_EVENT_TYPE_EXIT_EVENT","worldX":1.5,"worldY":2.5,"eventTime":"1970-01-01T00:00:00Z"})");

    // The getter of an unset message returns the static default instance, which outlives the
    // temporary request.
    const v1::Geofence& absent = v1::UpdateGeofenceRequest().geofence();
    EXPECT_EQ(absent.name(), "");
    EXPECT_EQ(absent.geofence_nodes_size(), 0);
    EXPECT_FALSE(absent.has_updated_at());
    EXPECT_EQ(v1::GeofencingEventType_Name(v1::GEOFENCING_EVENT_TYPE_ENTER_EVENT), "GEOFENCING_EVENT_TYPE_ENTER_EVENT");
}

} // namespace
