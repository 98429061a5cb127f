#include "batterybackupconfig.h"

#include "recordschema.h"

namespace models {

const RecordSchema<BatteryBackupConfig>& BatteryBackupConfig::schema()
{
    static const auto s_schema = RecordSchema<BatteryBackupConfig>("battery_backup_configs", &BatteryBackupConfig::ID)
        .attr("battery_type", &BatteryBackupConfig::BatteryType)
        .attr("updated_at", &BatteryBackupConfig::UpdatedAt)
        .rel("node", "nodes", &BatteryBackupConfig::NodeID)
        .texts(SetterTexts::lowerCase());
    return s_schema;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::BatteryBackupConfig>;
template struct models::ToOneSetter<models::BatteryBackupConfig>;
template const api::RecordOps& api::recordOps<models::BatteryBackupConfig>();
