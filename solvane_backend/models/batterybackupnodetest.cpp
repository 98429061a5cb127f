#include "batterybackupnodetest.h"

namespace models {

const RecordSchema<BatteryBackupNodeTest>& BatteryBackupNodeTest::schema()
{
    static const auto s_schema = RecordSchema<BatteryBackupNodeTest>("battery_backup_node_tests", &BatteryBackupNodeTest::ID)
        .attr("status", &BatteryBackupNodeTest::Status)
        .attr("test_duration_sec", &BatteryBackupNodeTest::TestDurationSec)
        .attr("expected_duration_sec", &BatteryBackupNodeTest::ExpectedDurationSec)
        .attr("started_at", &BatteryBackupNodeTest::StartedAt)
        .rel("node", "nodes", &BatteryBackupNodeTest::NodeID)
        .rel("battery_backup_test", "battery_backup_tests", &BatteryBackupNodeTest::BatteryBackupTestID)
        .texts(SetterTexts::lowerCase());
    return s_schema;
}

} // namespace models
