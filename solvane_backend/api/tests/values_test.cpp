#include <gtest/gtest.h>

#include "batterybackupnodeteststatus.h"
#include "batterybackupteststatus.h"
#include "batterybackuptesttype.h"
#include "inflection.h"
#include "jsonapi.h"
#include "jsoncodec.h"
#include "jsonprint.h"
#include "nodeattributes.h"
#include "timestamp.h"

using namespace api;

TEST(InflectionTest, ToManyNamesStayAndToOneNamesChange)
{
    for (const char* many : {"sites", "networks", "child_groups", "nodes", "tags", "data_sources", "areas",
                             "sensor_data_alarm_subscriptions", "children", "people", "equipment"})
        EXPECT_TRUE(Inflection::isPlural(many)) << many;
    for (const char* one : {"organization", "site", "root_group", "leaf_group", "sensor", "background_image",
                            "boundary_path", "network", "gateway", "node", "area", "geofence", "child", "policy",
                            "address", "status"})
        EXPECT_FALSE(Inflection::isPlural(one)) << one;
    EXPECT_EQ(Inflection::plural("policy"), "policies");
    EXPECT_EQ(Inflection::plural("address"), "addresses");
    EXPECT_EQ(Inflection::plural("leaf_group"), "leaf_groups");
}

TEST(TimeStampTest, TextForms)
{
    EXPECT_EQ(TimeStamp{}.toRfc3339(), "0001-01-01T00:00:00Z");
    EXPECT_TRUE(TimeStamp{}.isZero());
    const struct { const char* in; const char* out; } cases[] = {
        {"2024-03-01T10:20:30Z", "2024-03-01T10:20:30Z"},
        {"2024-03-01T10:20:30.500Z", "2024-03-01T10:20:30.5Z"},
        {"2024-03-01t10:20:30.000000001z", "2024-03-01T10:20:30.000000001Z"},
        {"1969-12-31T23:59:59.999999999-05:30", "1969-12-31T23:59:59.999999999-05:30"},
        {"2020-02-29T00:00:00+00:00", "2020-02-29T00:00:00Z"},
        {"0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z"},
        {"9999-12-31T23:59:59+14:00", "9999-12-31T23:59:59+14:00"},
    };
    for (const auto& c : cases) {
        auto t = TimeStamp::fromRfc3339(c.in);
        ASSERT_TRUE(t) << c.in;
        EXPECT_EQ(t->toRfc3339(), c.out) << c.in;
    }
    EXPECT_EQ(TimeStamp::fromRfc3339("1970-01-01T01:00:00+01:00")->seconds, 0);
    auto late = TimeStamp::fromRfc3339("9999-12-31T23:59:59Z").value();
    EXPECT_TRUE(JsonCodec<TimeStamp>::write(late));
    late.seconds += 1;
    EXPECT_FALSE(JsonCodec<TimeStamp>::write(late));
    EXPECT_EQ(TimeStamp::fromRfc3339("1970-01-01T00:00:00Z")->seconds, 0);
    for (const char* bad : {"", "2024-02-30T00:00:00Z", "2024-03-01 10:20:30Z", "2024-03-01T10:20:30",
                            "2024-03-01T24:00:00Z", "2024-03-01T10:20:30.Z", "2024-03-01T10:20:30Zx",
                            "2024-03-01T10:20:30+0100"})
        EXPECT_FALSE(TimeStamp::fromRfc3339(bad)) << bad;
}

TEST(JsonCodecTest, NumbersAndNull)
{
    EXPECT_EQ(JsonApi::dump(JsonCodec<double>::write(2.0).value()), "2");
    EXPECT_EQ(JsonApi::dump(JsonCodec<double>::write(0.1).value()), "0.1");
    EXPECT_FALSE(JsonCodec<double>::write(std::numeric_limits<double>::infinity()));
    double d = 7;
    EXPECT_TRUE(JsonCodec<double>::read(Json(3), d));
    EXPECT_EQ(d, 3);
    EXPECT_TRUE(JsonCodec<double>::read(Json(nullptr), d));
    EXPECT_EQ(d, 3);
    EXPECT_FALSE(JsonCodec<double>::read(Json("3"), d));

    std::uint32_t u = 1;
    EXPECT_TRUE(JsonCodec<std::uint32_t>::read(Json(4294967295u), u));
    EXPECT_EQ(u, 4294967295u);
    EXPECT_FALSE(JsonCodec<std::uint32_t>::read(Json(-1), u));
    EXPECT_FALSE(JsonCodec<std::uint32_t>::read(Json(4294967296), u));
    std::int64_t i = 0;
    EXPECT_TRUE(JsonCodec<std::int64_t>::read(Json(-9), i));
    EXPECT_EQ(i, -9);
    EXPECT_FALSE(JsonCodec<std::int64_t>::read(Json(1.5), i));
    EXPECT_FALSE(JsonCodec<std::int64_t>::read(Json(18446744073709551615u), i));
    EXPECT_EQ(i, -9);

    std::optional<std::vector<std::string>> list = std::vector<std::string>{"a"};
    EXPECT_TRUE(JsonCodec<decltype(list)>::read(Json(nullptr), list));
    EXPECT_FALSE(list);
    EXPECT_EQ(JsonApi::dump(JsonCodec<decltype(list)>::write(list).value()), "null");
    EXPECT_FALSE(JsonCodec<decltype(list)>::read(Json::array({1}), list));
}

TEST(NodeAttributesTest, AllFourKeysInOrder)
{
    NodeAttributes a{true, false, false, true};
    EXPECT_EQ(JsonApi::dump(a.toJson()), R"({"uses_node_power_table":true,"supports_occupancy":false,)"
                                 R"("supports_daylight_harvesting":false,"is_ble_sniffer":true})");
    NodeAttributes b;
    ASSERT_TRUE(b.fromJson(a.toJson()));
    EXPECT_EQ(a, b);
    EXPECT_TRUE(b.fromJson(Json{{"supports_occupancy", true}}));
    EXPECT_TRUE(b.SupportsOccupancy && b.UsesNodePowerTable);
    EXPECT_FALSE(b.fromJson(Json::array()));
    EXPECT_FALSE(b.fromJson(Json{{"is_ble_sniffer", 1}}));
}

TEST(BatteryBackupTest, NameTables)
{
    EXPECT_EQ(String(BatteryBackupTestType{1}), "short");
    EXPECT_EQ(String(BatteryBackupTestType{2}), "long");
    EXPECT_EQ(String(BatteryBackupTestType{0}), "unknown");
    EXPECT_EQ(String(BatteryBackupTestStatus{3}), "canceled");
    EXPECT_EQ(String(BatteryBackupTestStatus{4}), "unknown");
    const struct { int v; const char* text; } node[] = {
        {0, "unknown"}, {1, "success"}, {9, "error"}, {10, "unknown"}, {11, "battery_disconnected"},
        {18, "certification_mismatch"}, {19, "unknown"}, {25, "unknown"}, {26, "lost_communication"}, {255, "unknown"},
    };
    for (const auto& c : node)
        EXPECT_EQ(String(BatteryBackupNodeTestStatus(c.v)), c.text) << c.v;
    BatteryBackupNodeTestStatus s{};
    ASSERT_TRUE(JsonCodec<BatteryBackupNodeTestStatus>::read(Json(26), s));
    EXPECT_EQ(String(s), "lost_communication");
    EXPECT_EQ(JsonApi::dump(JsonCodec<BatteryBackupNodeTestStatus>::write(s).value()), "26");
    EXPECT_FALSE(JsonCodec<BatteryBackupNodeTestStatus>::read(Json(256), s));
}
