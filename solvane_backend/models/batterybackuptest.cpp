#include "batterybackuptest.h"

#include "recordschema.h"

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

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::BatteryBackupTest>;
template struct models::ToOneSetter<models::BatteryBackupTest>;
template const api::RecordOps& api::recordOps<models::BatteryBackupTest>();
