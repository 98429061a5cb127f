/*
 * Three Modbus device models are exercised against a real database, through the mapper and through
 * the server functions. The fixture seeds a single chain from organization 7 down to node 1, and
 * the test hangs its devices on that node. It goes from refused and accepted inserts, and the
 * stamp an insert leaves on the node, to validation and index queries filtered by sensor.
 */
#include "mapper.h"
#include "modbusgeneric.h"
#include "modbuspowermeter.h"
#include "modbuspulsecounter.h"
#include "modbusserver.h"
#include "pgtest.h"
#include "tables.h"

namespace {

using api::ResourceID;

class Modbus : public pgtest::DbTest
{
protected:
    void SetUp() override
    {
        // The base SetUp opens the database, so it has to come first. A skip inside it returns
        // only from the base method, hence the check before sql() uses the handle.
        pgtest::DbTest::SetUp();
        if (!IsSkipped())
            sql("INSERT INTO organizations (id) VALUES (7); INSERT INTO sites (id, organization_id) VALUES (42, 7);"
                "INSERT INTO areas (id, site_id) VALUES (1, 42); INSERT INTO networks (id, area_id) VALUES (1, 1);"
                "INSERT INTO nodes (id, network_id) VALUES (1, 1)");
    }
};

TEST_F(Modbus, DevicesKeepTheirChannelsStampTheirNodeAndFindTheirSensor)
{
    models::ModbusGeneric orphan;
    auto r = db::insert(*m_db, orphan);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "BumpTimestamp: ModbusGeneric.NodeID not valid");
    EXPECT_EQ(srv::Validate(orphan).at(0).Detail, "ModbusGeneric node_id must not be null");

    models::ModbusGeneric g;
    g.NodeID = ResourceID::of(1);
    g.SerialString = "G-1";
    g.ChannelEnabled = std::vector<bool>{true, false, true};
    g.ChannelRegister = std::vector<std::int32_t>{40001, -2};
    ASSERT_TRUE(db::insert(*m_db, g));
    // Array output writes booleans as t and f, while a boolean cast to text reads true. The unset
    // width list is tested with IS NULL because concatenating a NULL would make the whole text
    // NULL.
    EXPECT_EQ(scalar("SELECT channel_enabled::text || channel_register::text || (channel_width_words IS NULL)::text"
                     " FROM modbus_generics"),
              "{t,f,t}{40001,-2}true");
    auto back = db::get<models::ModbusGeneric>(*m_db, g.ID);
    ASSERT_TRUE(back && back->has_value());
    EXPECT_EQ(**back, g);
    EXPECT_EQ(scalar("SELECT n.updated_at = g.updated_at FROM nodes n, modbus_generics g"), "t");
    EXPECT_TRUE(srv::Validate(g).empty());
    EXPECT_EQ(srv::AuthSiteID(g).value(), ResourceID::of(42));

    models::ModbusPowerMeter m;
    m.NodeID = ResourceID::of(1);
    m.SerialString = "PM-9";
    m.CTSize = 100.5;
    ASSERT_TRUE(db::insert(*m_db, m));
    ASSERT_TRUE(srv::LoadReferences(m));
    EXPECT_FALSE(m.SensorID.Valid);
    sql("INSERT INTO sensors (id, node_id, device_id) VALUES (5, 1, " + std::to_string(m.ID.Int64) + ")");
    ASSERT_TRUE(srv::LoadReferences(m));
    EXPECT_EQ(m.SensorID, ResourceID::of(5));

    // The power meter's sensor relation is named in the singular.
    srv::QueryParams bySensor{{"sensorsName", {"modbus_power_meter"}}, {"sensorsID", {ResourceID::of(5).String()}},
                              {"serial_string", {"PM-9", "other"}}};
    auto l = srv::AuthScopedIndex(models::ModbusPowerMeter{}, bySensor, {{"site_ids", "42"}});
    ASSERT_TRUE(l.errors.empty());
    ASSERT_EQ(l.records.size(), 1u);
    EXPECT_DOUBLE_EQ(l.records[0].CTSize, 100.5);
    srv::QueryParams plural{{"sensorsName", {"modbus_power_meters"}}, {"sensorsID", {ResourceID::of(5).String()}}};
    // With the wrong relation name neither parameter is consumed, and each one left over is
    // reported, which makes two errors.
    EXPECT_EQ(srv::AuthScopedIndex(models::ModbusPowerMeter{}, plural, {}).errors.size(), 2u);

    models::ModbusPulseCounter c;
    c.NodeID = ResourceID::of(99);
    EXPECT_EQ(srv::Validate(c).at(0).Detail, "ModbusPulseCounter node_id must exist");
}

} // namespace
