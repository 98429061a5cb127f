#include "batterybackupconfig.h"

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
