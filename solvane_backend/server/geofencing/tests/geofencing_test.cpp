#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "beacongroup.h"
#include "fakegeofencing.h"
#include "geofence.h"
#include "geofencealarm.h"
#include "geofencealarmincident.h"
#include "geofencenode.h"
#include "geofencingpb.h"
#include "geofencingserver.h"
#include "grpcclient.h"
#include "mapper.h"
#include "occupancyalarm.h"
#include "occupancyalarmincident.h"
#include "pgtest.h"
#include "sensordataalarmannotation.h"
#include "sensordataalarmevent.h"
#include "sensordataalarmnotification.h"
#include "sensordataalarmsubscription.h"
#include "tables.h"
#include "testpki.h"

namespace {

using api::ResourceID;
namespace v1 = geofencing::v1;

std::string readAll(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// One fake service per test program, with the settings of the process's
// geofencing client pointed at it.
fwpeer::FakeGeofencing& fake()
{
    static fwpeer::FakeGeofencing* f = [] {
        auto dir = std::filesystem::temp_directory_path() / ("geofake." + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        static fwpeer::TestPki pki;
        EXPECT_TRUE(pki.create(dir)) << pki.error();
        auto* fake = new fwpeer::FakeGeofencing;
        EXPECT_TRUE(fake->start(pki.serverCert(), pki.serverKey()));
        auto& s = grpc_client::ProcessSettings();
        s.GrpcGeofencingSrvAddr = fake->address();
        s.GrpcGeofencingTlsSrvName = "localhost";
        s.GrpcClientCAPool = std::vector<std::string>{readAll(pki.caCert())};
        return fake;
    }();
    return *f;
}

v1::Geofence pbGeofence(const std::string& id, const std::string& area)
{
    v1::Geofence g;
    g.set_id(id);
    g.set_area_id(area);
    g.set_name("fence " + id);
    return g;
}

v1::GeofenceAlarm pbAlarm(const std::string& id, const std::string& geofence)
{
    v1::GeofenceAlarm a;
    a.set_id(id);
    a.set_geofence_id(geofence);
    a.set_beacon_group_id(ResourceID::of(3).String());
    a.set_threshold_count(1);
    return a;
}

class Geofencing : public pgtest::DbTest
{
protected:
    void SetUp() override
    {
        pgtest::DbTest::SetUp();
        if (IsSkipped())
            return;
        fake().reset();
        grpc_client::setPlainLogSink([](const std::string&) {});
        // Organisation 7 has site 42 with area 1; organisation 8 has site 43 without areas.
        sql("INSERT INTO organizations (id) VALUES (7), (8);"
            "INSERT INTO sites (id, organization_id) VALUES (42, 7), (43, 8), (44, 7);"
            "INSERT INTO areas (id, site_id) VALUES (1, 42); INSERT INTO networks (id, area_id) VALUES (1, 1);"
            "INSERT INTO nodes (id, network_id, node_type, attributes) VALUES"
            " (1, 1, 0, '{\"supports_occupancy\": true, \"is_ble_sniffer\": true}'), (2, 1, 11, '{}'), (3, 1, 5, '{}');"
            "INSERT INTO beacon_groups (id, site_id, name) VALUES (3, 42, 'g'), (4, 44, 'elsewhere');"
            "INSERT INTO beacon_tags (id, site_id, name) VALUES (5, 42, 't')");
    }
};

TEST_F(Geofencing, FetchByIdSendsTheIdTextAndReturnsConversionFailures)
{
    auto unset = srv::GetGeofenceByID(ResourceID{});
    ASSERT_TRUE(unset.error);
    EXPECT_NE(unset.error->find("NotFound"), std::string::npos) << *unset.error;
    EXPECT_EQ(unset.record, models::Geofence{});
    ASSERT_EQ(fake().callCount(), 1);
    EXPECT_EQ(fake().calls()[0].method, "GetGeofence");
    EXPECT_EQ(fake().calls()[0].request, "id: \"null\"\n");

    auto g = pbGeofence(ResourceID::of(10).String(), ResourceID::of(1).String());
    auto* n = g.add_geofence_nodes();
    n->set_id(ResourceID::of(100).String());
    n->set_node_id(ResourceID::of(1).String());
    n->set_detection_radius(2.5);
    fake().addGeofence(g);
    auto bad = pbGeofence(ResourceID::of(11).String(), ResourceID::of(1).String());
    bad.add_geofence_nodes()->set_id("0OIl"); // not base58
    fake().addGeofence(bad);

    auto got = srv::GetGeofenceByID(ResourceID::of(10));
    ASSERT_FALSE(got.error) << *got.error;
    EXPECT_EQ(got.record.AreaID, ResourceID::of(1));
    EXPECT_EQ(got.record.GeofenceNodeIDs, std::vector<ResourceID>{ResourceID::of(100)});
    EXPECT_EQ(got.record.UpdatedAt.toRfc3339(), "1970-01-01T00:00:00Z");
    ASSERT_EQ(got.record.geofenceNodes().size(), 1u);
    EXPECT_DOUBLE_EQ(got.record.geofenceNodes()[0].DetectionRadius, 2.5);
    EXPECT_EQ(srv::AuthOrgID(got.record).value(), ResourceID::of(7));
    EXPECT_EQ(srv::AuthSiteID(got.record).value(), ResourceID::of(42));
    ASSERT_TRUE(srv::LoadReferences(got.record));
    EXPECT_TRUE(got.record.AllNodesOccupancyCapable);
    EXPECT_TRUE(got.record.AllNodesBTCapable);

    // A reply that does not convert is an error, not a partly filled geofence.
    auto partly = srv::GetGeofenceByID(ResourceID::of(11));
    ASSERT_TRUE(partly.error);
    EXPECT_NE(partly.error->find("unable to convert geofence"), std::string::npos);
    EXPECT_FALSE(srv::Get<models::Geofence>(ResourceID::of(11)).has_value());
}

TEST_F(Geofencing, MembershipValidationReportsEveryBrokenRule)
{
    fake().addGeofence(pbGeofence(ResourceID::of(10).String(), ResourceID::of(2).String()));
    models::GeofenceNode missing;
    missing.NodeID = ResourceID::of(99);
    missing.GeofenceID = ResourceID::of(10);
    std::vector<std::string> details;
    for (const auto& e : srv::Validate(missing))
        details.push_back(e.Detail);
    EXPECT_EQ(details, (std::vector<std::string>{"nodes must exist", "Node with id " + ResourceID::of(99).String()
                                                     + " does not exist",
                                                 "Network id null does not exist in database",
                                                 "Geofence and GeofenceNode area id mismatch: "
                                                     + ResourceID::of(2).String() + " null"}));

    models::GeofenceNode sensor;
    sensor.NodeID = ResourceID::of(3);
    sensor.GeofenceID = ResourceID::of(10);
    auto errors = srv::Validate(sensor);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].Detail, "Node with id " + ResourceID::of(3).String() + " is not Light or BTRetrofit node");
    EXPECT_EQ(srv::Validate(models::GeofenceNode{}).at(0).Detail, "node_id must not be null");
}

TEST_F(Geofencing, AlarmMessageDecodesWithProtoc)
{
    models::GeofenceAlarm a;
    a.GeofenceID = ResourceID::of(10);
    a.BeaconTagID = ResourceID::of(5);
    a.ThresholdCount = 2;
    a.ActiveSchedule.Text = R"({"schedule_type":-1})";
    a.UpdatedAt = api::TimeStamp{1700000000, 5000, 0};
    const auto bytes = srv::ToPbGeofenceAlarm(a).SerializeAsString();

    const auto dir = std::filesystem::temp_directory_path() / ("alarmpb." + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    { std::ofstream(dir / "alarm.bin", std::ios::binary) << bytes; }
    // The path is made before the fork: the child of a threaded process may not allocate.
    const std::string alarmPath = (dir / "alarm.bin").string();
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        int in = ::open(alarmPath.c_str(), O_RDONLY);
        ::dup2(in, 0);
        ::dup2(out[1], 1);
        ::execl(FW_PROTOC, FW_PROTOC, "--decode=geofencing.v1.GeofenceAlarm", "-I", FW_GEOFENCING_PROTO_ROOT,
                "v1/geofencing_alarms.proto", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    // An unset id stays "null"; the beacon group the alarm does not watch goes empty (so absent).
    EXPECT_EQ(text, "id: \"null\"\n"
                    "geofence_id: \"" + ResourceID::of(10).String() + "\"\n"
                    "beacon_tag_id: \"" + ResourceID::of(5).String() + "\"\n"
                    "threshold_count: 2\n"
                    "active_schedule: \"{\\\"schedule_type\\\":-1}\"\n"
                    "updated_at {\n  seconds: 1700000000\n  nanos: 5000\n}\n");
}

TEST_F(Geofencing, AlarmIndexKeepsToTheCallersAreas)
{
    fake().addGeofence(pbGeofence(ResourceID::of(10).String(), ResourceID::of(1).String()));
    fake().addGeofenceAlarm(pbAlarm(ResourceID::of(20).String(), ResourceID::of(10).String()),
                            ResourceID::of(1).String());
    fake().addGeofenceAlarm(pbAlarm(ResourceID::of(21).String(), ResourceID::of(77).String()),
                            ResourceID::of(9).String());

    // Organisation 8's sites have no areas: nothing, and the service is not asked.
    srv::QueryParams none;
    auto empty = srv::AuthScopedIndex(models::GeofenceAlarm{}, none, {{"organization_id", "8"}});
    EXPECT_TRUE(empty.records.empty());
    EXPECT_TRUE(empty.errors.empty());
    EXPECT_EQ(fake().callCount(), 0);

    srv::QueryParams params;
    auto mine = srv::AuthScopedIndex(models::GeofenceAlarm{}, params, {{"organization_id", "7"}});
    ASSERT_TRUE(mine.errors.empty());
    ASSERT_EQ(mine.records.size(), 1u);
    EXPECT_EQ(mine.records[0].ID, ResourceID::of(20));
    EXPECT_EQ(fake().calls().back().request, "area_id: \"" + ResourceID::of(1).String() + "\"\n");

    srv::QueryParams unknown{{"colour", {"red"}}};
    auto refused = srv::AuthScopedIndex(models::GeofenceAlarm{}, unknown, {});
    ASSERT_EQ(refused.errors.size(), 1u);
    EXPECT_EQ(refused.errors[0].Detail, "Unhandled query param colour");

    fake().failMethod("ListGeofenceAlarms");
    srv::QueryParams again;
    auto failed = srv::AuthScopedIndex(models::GeofenceAlarm{}, again, {});
    ASSERT_EQ(failed.errors.size(), 1u);
    EXPECT_EQ(failed.errors[0].Detail, "Error calling ListGeofenceAlarms rpc");
}

TEST_F(Geofencing, AlarmValidationKeepsBeaconsOnTheGeofencesSite)
{
    fake().addGeofence(pbGeofence(ResourceID::of(10).String(), ResourceID::of(1).String()));
    models::GeofenceAlarm a;
    a.GeofenceID = ResourceID::of(10);
    a.BeaconGroupID = ResourceID::of(3);
    a.ThresholdCount = 1;
    a.ActiveSchedule.Text = R"({"schedule_type":2,"on_at_hour":8,"on_for_duration_sec":60})";
    EXPECT_TRUE(srv::Validate(a).empty());

    a.BeaconGroupID = ResourceID::of(4); // on site 44, the geofence is on site 42
    auto foreign = srv::Validate(a);
    ASSERT_EQ(foreign.size(), 1u);
    EXPECT_EQ(foreign[0].Detail, "beacon_groups id " + ResourceID::of(4).String() + " is not on the geofence's site");

    models::GeofenceAlarm bare;
    bare.GeofenceID = ResourceID::of(10);
    bare.ActiveSchedule.Text = R"({"schedule_type":2,"on_at_hour":8})";
    std::vector<std::string> details;
    for (const auto& e : srv::Validate(bare))
        details.push_back(e.Detail);
    EXPECT_EQ(details, (std::vector<std::string>{"one of beacon_group_id and beacon_tag_id is required",
                                                 "threshold_count must be >=1",
                                                 "active_schedule invalid: Duration must be >0"}));
    bare.GeofenceID = {};
    bare.BeaconTagID = ResourceID::of(5);
    EXPECT_EQ(srv::Validate(bare).size(), 1u);

    models::GeofenceAlarm lost;
    lost.GeofenceID = ResourceID::of(66);
    lost.BeaconTagID = ResourceID::of(5);
    lost.ThresholdCount = 1;
    auto errors = srv::Validate(lost);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0].Detail.rfind("geofences query by id failed: rpc error: code = NotFound", 0), 0u);
}

TEST_F(Geofencing, OccupancyAlarmsOfAnOrganisationWithoutGeofencesMatchNothing)
{
    sql("INSERT INTO occupancy_alarms (id, geofence_id, threshold_count, schedule) VALUES"
        " (1, 10, 1, '{\"schedule_type\": -1}'), (2, 12, 1, '{\"schedule_type\": -1}')");
    fake().addGeofence(pbGeofence(ResourceID::of(10).String(), ResourceID::of(1).String()));

    srv::QueryParams mineParams;
    auto mine = srv::AuthScopedIndex(models::OccupancyAlarm{}, mineParams, {{"organization_id", "7"}});
    ASSERT_TRUE(mine.errors.empty());
    ASSERT_EQ(mine.records.size(), 1u);
    EXPECT_EQ(mine.records[0].ID, ResourceID::of(1));

    m_log.mark();
    srv::QueryParams otherParams;
    auto other = srv::AuthScopedIndex(models::OccupancyAlarm{}, otherParams, {{"organization_id", "8"}});
    EXPECT_TRUE(other.records.empty());
    EXPECT_TRUE(other.errors.empty());
    EXPECT_EQ(m_log.countContaining("occupancy_alarms.geofence_id IN ($1)"), 1);

    // The geofence of an occupancy alarm, through the geofence index.
    srv::QueryParams rel{{"occupancy_alarmsName", {"geofence"}}, {"occupancy_alarmsID", {ResourceID::of(1).String()}}};
    auto fences = srv::AuthScopedIndex(models::Geofence{}, rel, {{"organization_id", "8"}});
    EXPECT_TRUE(fences.records.empty());
    srv::QueryParams rel7{{"occupancy_alarmsName", {"geofence"}}, {"occupancy_alarmsID", {ResourceID::of(1).String()}}};
    auto fences7 = srv::AuthScopedIndex(models::Geofence{}, rel7, {{"organization_id", "7"}});
    ASSERT_EQ(fences7.records.size(), 1u);
    EXPECT_EQ(fences7.records[0].ID, ResourceID::of(10));

    models::OccupancyAlarm zero;
    zero.Schedule.ScheduleType = 0;
    EXPECT_EQ(srv::Validate(zero).size(), 3u);

    // Incidents follow their alarm's geofence.
    sql("INSERT INTO occupancy_alarm_incidents (id, occupancy_alarm_id) VALUES (5, 1), (6, 2);"
        "INSERT INTO sensor_data_alarm_events (id, occupancy_alarm_incident_id) VALUES (9, 5)");
    srv::QueryParams incParams;
    auto incidents = srv::AuthScopedIndex(models::OccupancyAlarmIncident{}, incParams, {{"organization_id", "7"}});
    ASSERT_TRUE(incidents.errors.empty());
    ASSERT_EQ(incidents.records.size(), 1u);
    EXPECT_EQ(incidents.records[0].ID, ResourceID::of(5));
    ASSERT_TRUE(srv::LoadReferences(incidents.records[0]));
    EXPECT_EQ(incidents.records[0].SensorDataAlarmEventIDs, std::vector<ResourceID>{ResourceID::of(9)});
    EXPECT_EQ(srv::AuthOrgID(incidents.records[0]).value(), ResourceID::of(7));
    EXPECT_EQ(srv::AuthSiteID(incidents.records[0]).value(), ResourceID::of(42));
    srv::QueryParams odd{{"colour", {"red"}}};
    EXPECT_EQ(srv::AuthScopedIndex(models::OccupancyAlarmIncident{}, odd, {}).errors.at(0).Detail,
              "OccupancyAlarmIncildent's Unhandled query param colour");
}

TEST_F(Geofencing, OneClientForEveryThread)
{
    std::vector<std::string> lines;
    std::mutex m;
    grpc_client::setPlainLogSink([&](const std::string& line) {
        std::lock_guard lock(m);
        lines.push_back(line);
    });
    fake();
    std::shared_ptr<geofencing::client::Client> a, b;
    std::thread t1([&] { a = grpc_client::GetStaticGeofencingServiceClient(); });
    std::thread t2([&] { b = grpc_client::GetStaticGeofencingServiceClient(); });
    t1.join();
    t2.join();
    EXPECT_EQ(a, b);
    // None when an earlier test of this process dialled already.
    EXPECT_LE(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("[GRPC] Attempting Dial to ", 0) == 0; }),
              1);
}

} // namespace

namespace {

using api::ResourceID;

TEST_F(Geofencing, SubscriptionsChooseTheirAlarmKind)
{
    sql("INSERT INTO users (id, organization_id) VALUES (50, 7), (51, 8);"
        "INSERT INTO data_sources (id, site_id, node_id) VALUES (60, 42, 1);"
        "INSERT INTO sensor_data_alarms (id, data_source_id) VALUES (61, 60);"
        "INSERT INTO occupancy_alarms (id, geofence_id, threshold_count) VALUES (62, 10, 1);"
        "INSERT INTO sensor_data_alarm_subscriptions (id, user_id, sensor_data_alarm_id) VALUES (1, 50, 61);"
        "INSERT INTO sensor_data_alarm_subscriptions (id, user_id, geofence_alarm_id) VALUES (2, 50, 20);"
        "INSERT INTO sensor_data_alarm_subscriptions (id, user_id, occupancy_alarm_id) VALUES (3, 51, 62)");
    fake().addGeofence(pbGeofence(ResourceID::of(10).String(), ResourceID::of(1).String()));
    fake().addGeofenceAlarm(pbAlarm(ResourceID::of(20).String(), ResourceID::of(10).String()),
                            ResourceID::of(1).String());

    auto ids = [](const srv::Listed<models::SensorDataAlarmSubscription>& l) {
        std::vector<std::int64_t> out;
        for (const auto& r : l.records)
            out.push_back(r.ID.Int64);
        return out;
    };
    // Without an exclusive parameter the sensor-data alarm kind is listed.
    srv::QueryParams none;
    auto sda = srv::AuthScopedIndex(models::SensorDataAlarmSubscription{}, none, {{"organization_id", "7"}});
    ASSERT_TRUE(sda.errors.empty());
    EXPECT_EQ(ids(sda), std::vector<std::int64_t>{1});
    srv::QueryParams ga{{"geofence_alarms", {"true"}}};
    auto byGa = srv::AuthScopedIndex(models::SensorDataAlarmSubscription{}, ga, {{"organization_id", "7"}});
    ASSERT_TRUE(byGa.errors.empty()) << byGa.errors[0].Detail;
    EXPECT_EQ(ids(byGa), std::vector<std::int64_t>{2});
    srv::QueryParams oa{{"occupancy_alarm_id", {ResourceID::of(62).String()}}};
    EXPECT_EQ(ids(srv::AuthScopedIndex(models::SensorDataAlarmSubscription{}, oa, {})), std::vector<std::int64_t>{3});

    srv::QueryParams both{{"geofence_alarms", {"true"}}, {"occupancy_alarms", {"true"}}};
    auto conflict = srv::AuthScopedIndex(models::SensorDataAlarmSubscription{}, both, {});
    ASSERT_FALSE(conflict.errors.empty());
    EXPECT_EQ(conflict.errors.back().Detail,
              "sensor_data_alarm_subscriptions conflicting query params; exclusive sensor_data_alarms filters "
              "(provided: []) and exclusive geofence_alarms filters (provided: [geofence_alarms]) and exclusive "
              "occupancy_alarms filters (provided: [occupancy_alarms]) may not be combined with each other.");
    srv::QueryParams odd{{"colour", {"red"}}};
    auto unknown = srv::AuthScopedIndex(models::SensorDataAlarmSubscription{}, odd, {});
    ASSERT_EQ(unknown.errors.size(), 1u);
    EXPECT_EQ(unknown.errors[0].Detail, "sensor_data_alarm_subscriptions Unhandled query param colour");

    models::SensorDataAlarmSubscription s;
    s.UserID = ResourceID::of(51);
    s.GeofenceAlarmID = ResourceID::of(20);
    std::vector<std::string> details;
    for (const auto& e : srv::Validate(s))
        details.push_back(e.Detail);
    EXPECT_EQ(details, std::vector<std::string>{"User and geofence must belong to same organization"});
    s.UserID = ResourceID::of(50);
    EXPECT_TRUE(srv::Validate(s).empty());
    s.OccupancyAlarmID = ResourceID::of(62);
    EXPECT_EQ(srv::Validate(s).at(0).Detail,
              "Must set one of the alarm references sensor_data_alarm or geofence_alarm or occupancy_alarm.");
}

} // namespace

namespace {

using api::ResourceID;

TEST_F(Geofencing, NotificationsFollowTheirIncidents)
{
    sql("INSERT INTO users (id, organization_id) VALUES (50, 7), (51, 8);"
        "INSERT INTO data_sources (id, site_id, node_id) VALUES (60, 42, 1);"
        "INSERT INTO sensor_data_alarms (id, data_source_id) VALUES (61, 60);"
        "INSERT INTO sensor_data_alarm_incidents (id, sensor_data_alarm_id) VALUES (63, 61);"
        "INSERT INTO occupancy_alarms (id, geofence_id, threshold_count) VALUES (62, 10, 1);"
        "INSERT INTO occupancy_alarm_incidents (id, occupancy_alarm_id) VALUES (64, 62);"
        "INSERT INTO sensor_data_alarm_notifications (id, user_id, sensor_data_alarm_incident_id) VALUES (1, 50, 63);"
        "INSERT INTO sensor_data_alarm_notifications (id, user_id, geofence_alarm_incident_id) VALUES (2, 50, 30);"
        "INSERT INTO sensor_data_alarm_notifications (id, user_id, occupancy_alarm_incident_id) VALUES (3, 51, 64)");
    fake().addGeofence(pbGeofence(ResourceID::of(10).String(), ResourceID::of(1).String()));
    fake().addGeofenceAlarm(pbAlarm(ResourceID::of(20).String(), ResourceID::of(10).String()),
                            ResourceID::of(1).String());
    v1::GeofenceAlarmIncident gi;
    gi.set_id(ResourceID::of(30).String());
    gi.set_geofence_alarm_id(ResourceID::of(20).String());
    fake().addGeofenceAlarmIncident(gi);

    auto ids = [](const srv::Listed<models::SensorDataAlarmNotification>& l) {
        std::vector<std::int64_t> out;
        for (const auto& r : l.records)
            out.push_back(r.ID.Int64);
        return out;
    };
    srv::QueryParams none;
    EXPECT_EQ(ids(srv::AuthScopedIndex(models::SensorDataAlarmNotification{}, none, {{"organization_id", "7"}})),
              std::vector<std::int64_t>{1});
    srv::QueryParams ga{{"geofence_alarm_incidents", {"true"}}};
    auto byGa = srv::AuthScopedIndex(models::SensorDataAlarmNotification{}, ga, {{"organization_id", "7"}});
    ASSERT_TRUE(byGa.errors.empty()) << byGa.errors[0].Detail;
    EXPECT_EQ(ids(byGa), std::vector<std::int64_t>{2});
    srv::QueryParams oa{{"occupancy_alarm_incidents", {"true"}}};
    EXPECT_EQ(ids(srv::AuthScopedIndex(models::SensorDataAlarmNotification{}, oa, {{"organization_id", "8"}})),
              std::vector<std::int64_t>{});

    models::SensorDataAlarmNotification n;
    n.UserID = ResourceID::of(50);
    for (auto set : {&models::SensorDataAlarmNotification::SensorDataAlarmIncidentID,
                     &models::SensorDataAlarmNotification::GeofenceAlarmIncidentID}) {
        auto one = n;
        one.*set = ResourceID::of(set == &models::SensorDataAlarmNotification::GeofenceAlarmIncidentID ? 30 : 63);
        EXPECT_TRUE(srv::Validate(one).empty());
        EXPECT_EQ(srv::AuthSiteID(one).value(), ResourceID::of(42));
    }
    n.OccupancyAlarmIncidentID = ResourceID::of(64);
    n.UserID = ResourceID::of(51);
    std::vector<std::string> details;
    for (const auto& e : srv::Validate(n))
        details.push_back(e.Detail);
    EXPECT_EQ(details, std::vector<std::string>{"User and geofence must belong to same organization"});
    EXPECT_EQ(srv::AuthOrgID(models::SensorDataAlarmNotification{}).error(), "No valid alarm_incident reference");

    // Annotations choose their incident kind the same way.
    sql("INSERT INTO sensor_data_alarm_annotations (id, user_id, geofence_alarm_incident_id, annotation) VALUES"
        " (4, 50, 30, 'checked'), (5, 50, 99, 'other area');"
        "INSERT INTO sensor_data_alarm_annotations (id, user_id, occupancy_alarm_incident_id) VALUES (6, 51, 64)");
    srv::QueryParams gaNotes{{"geofence_alarm_incidents", {"true"}}};
    auto notes = srv::AuthScopedIndex(models::SensorDataAlarmAnnotation{}, gaNotes, {{"organization_id", "7"}});
    ASSERT_TRUE(notes.errors.empty()) << notes.errors[0].Detail;
    ASSERT_EQ(notes.records.size(), 1u);
    EXPECT_EQ(notes.records[0].Annotation, "checked");
    srv::QueryParams both{{"geofence_alarm_incidents", {"true"}}, {"occupancy_alarm_incidents", {"true"}}};
    EXPECT_EQ(srv::AuthScopedIndex(models::SensorDataAlarmAnnotation{}, both, {}).errors.back().Code, "4006");
    models::SensorDataAlarmAnnotation note = notes.records[0];
    EXPECT_TRUE(srv::Validate(note).empty());
    note.UserID = ResourceID::of(99);
    auto errors = srv::Validate(note);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].Detail.rfind("Error getting userOrgID for UserID " + ResourceID::of(99).String() + ": ", 0), 0u);
    EXPECT_EQ(errors[1].Detail, "User and geofence must belong to same organization");
}

} // namespace

namespace {

using api::ResourceID;

TEST_F(Geofencing, EventsPageInTimeOrder)
{
    sql("INSERT INTO beacons (id, site_id, name, eddystone_instance_id) VALUES (70, 42, 'b', 1), (71, 44, 'c', 2);"
        "INSERT INTO data_sources (id, site_id, node_id) VALUES (60, 42, 1);"
        "INSERT INTO sensor_data_alarms (id, data_source_id) VALUES (61, 60);"
        "INSERT INTO sensor_data_alarm_incidents (id, sensor_data_alarm_id) VALUES (63, 61);"
        "INSERT INTO sensor_data_alarm_events (id, sensor_data_alarm_incident_id, unixtime) VALUES"
        " (1, 63, 300), (2, 63, 100), (3, 63, 200);"
        "INSERT INTO sensor_data_alarm_events (id, geofence_alarm_incident_id, unixtime) VALUES (4, 30, 50)");
    fake().addGeofence(pbGeofence(ResourceID::of(10).String(), ResourceID::of(1).String()));
    fake().addGeofenceAlarm(pbAlarm(ResourceID::of(20).String(), ResourceID::of(10).String()),
                            ResourceID::of(1).String());
    v1::GeofenceAlarmIncident gi;
    gi.set_id(ResourceID::of(30).String());
    gi.set_geofence_alarm_id(ResourceID::of(20).String());
    fake().addGeofenceAlarmIncident(gi);

    srv::QueryParams page{{"sort", {"-unixtime"}}, {"page[offset]", {"0"}}, {"page[limit]", {"2"}}};
    auto events = srv::PaginatedAuthScopedIndex(models::SensorDataAlarmEvent{}, page, {{"organization_id", "7"}});
    ASSERT_TRUE(events.errors.empty()) << events.errors[0].Detail;
    EXPECT_EQ(events.count, 3);
    ASSERT_EQ(events.records.size(), 2u);
    EXPECT_EQ(events.records[0].ID, ResourceID::of(1));
    EXPECT_EQ(events.records[1].ID, ResourceID::of(3));

    srv::QueryParams big{{"page[offset]", {"0"}}, {"page[limit]", {"101"}}};
    EXPECT_EQ(srv::PaginatedAuthScopedIndex(models::SensorDataAlarmEvent{}, big, {}).errors.at(0).Detail,
              "page[limit] must not exceed 100");
    srv::QueryParams ga{{"geofence_alarm_incidents", {"true"}}, {"end_time", {"100"}}};
    auto geo = srv::AuthScopedIndex(models::SensorDataAlarmEvent{}, ga, {{"organization_id", "7"}});
    ASSERT_TRUE(geo.errors.empty()) << geo.errors[0].Detail;
    ASSERT_EQ(geo.records.size(), 1u);
    EXPECT_EQ(geo.records[0].ID, ResourceID::of(4));

    models::SensorDataAlarmEvent e;
    e.GeofenceAlarmIncidentID = ResourceID::of(30);
    e.BeaconID = ResourceID::of(71);
    std::vector<std::string> details;
    for (const auto& err : srv::Validate(e))
        details.push_back(err.Detail);
    EXPECT_EQ(details, std::vector<std::string>{"Alarm event Beacon must belong to same Site"});
    e.BeaconID = ResourceID::of(70);
    EXPECT_TRUE(srv::Validate(e).empty());
    e.GeofenceAlarmIncidentID = ResourceID::of(31);
    e.BeaconID = {};
    EXPECT_EQ(srv::Validate(e).at(0).Detail, "Alarm event geofence_alarm_incident_id must exist");
}

} // namespace

namespace {

using api::ResourceID;

TEST_F(Geofencing, GeofenceIndexFollowsAlarmsAndAreas)
{
    fake().addGeofence(pbGeofence(ResourceID::of(10).String(), ResourceID::of(1).String()));
    fake().addGeofence(pbGeofence(ResourceID::of(11).String(), ResourceID::of(1).String()));
    fake().addGeofenceAlarm(pbAlarm(ResourceID::of(20).String(), ResourceID::of(11).String()),
                            ResourceID::of(1).String());

    // The geofence of an alarm, found through the alarm's relationship.
    srv::QueryParams ofAlarm{{"geofence_alarmsName", {"geofence"}}, {"geofence_alarmsID", {ResourceID::of(20).String()}}};
    auto fences = srv::AuthScopedIndex(models::Geofence{}, ofAlarm, {{"organization_id", "7"}});
    ASSERT_TRUE(fences.errors.empty()) << fences.errors[0].Detail;
    ASSERT_EQ(fences.records.size(), 1u);
    EXPECT_EQ(fences.records[0].ID, ResourceID::of(11));
    srv::QueryParams missing{{"geofence_alarmsName", {"geofence"}}, {"geofence_alarmsID", {ResourceID::of(21).String()}}};
    auto lost = srv::AuthScopedIndex(models::Geofence{}, missing, {});
    ASSERT_EQ(lost.errors.size(), 1u);
    EXPECT_EQ(lost.errors[0].Detail.rfind("GeofenceAlarm geofence_id lookup failed for IDs \"[21]\": rpc error: code = "
                                          "NotFound",
                                          0),
              0u)
        << lost.errors[0].Detail;

    // "geofence_id" alone restricts to nothing and asks the service nothing.
    fake().reset();
    srv::QueryParams onlyIDs{{"geofence_id", {ResourceID::of(10).String()}}};
    api::Errors errors;
    auto f = srv::QueryIDsByAreaParams(models::Geofence{}, onlyIDs, {}, errors);
    EXPECT_TRUE(f.applies);
    EXPECT_TRUE(f.ids.empty());
    EXPECT_EQ(fake().callCount(), 0);
    srv::QueryParams nothing;
    EXPECT_FALSE(srv::QueryIDsByAreaParams(models::Geofence{}, nothing, {}, errors).applies);
    srv::QueryParams unknown{{"geofence_id", {"x"}}};
    EXPECT_EQ(srv::AuthScopedIndex(models::Geofence{}, unknown, {}).errors.at(0).Detail,
              "Unhandled query param geofence_id");
}

} // namespace
