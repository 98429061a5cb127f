#include "batterybackuptest.h"

namespace models {

const RecordSchema<BatteryBackupTest>& BatteryBackupTest::schema()
{
    static const auto s_schema = RecordSchema<BatteryBackupTest>("battery_backup_tests", &BatteryBackupTest::ID)
        .attr("test_type", &BatteryBackupTest::Type)
        .attr("status", &BatteryBackupTest::Status)
        .attr("started_at", &BatteryBackupTest::StartedAt)
        .attr("updated_at", &BatteryBackupTest::UpdatedAt)
        .rel("group", "groups", &BatteryBackupTest::GroupID)
        .texts(SetterTexts::lowerCase());
    return s_schema;
}

} // namespace models
