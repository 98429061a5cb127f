#include "batterybackupnodetest.h"

#include "recordschema.h"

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

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::BatteryBackupNodeTest>;
template struct models::ToOneSetter<models::BatteryBackupNodeTest>;
template const api::RecordOps& api::recordOps<models::BatteryBackupNodeTest>();
