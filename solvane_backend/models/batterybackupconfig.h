#pragma once

#include <string>

#include "batterytype.h"
#include "record.h"
#include "resourceid.h"
#include "timestamp.h"
#include "toonesetter.h"

namespace models {

// Record of collection "battery_backup_configs": the battery-backup unit of a node.
struct BatteryBackupConfig : Record<BatteryBackupConfig>, ToOneSetter<BatteryBackupConfig>
{
    api::ResourceID ID;
    api::ResourceID NodeID;
    api::BatteryType BatteryType{};
    api::TimeStamp UpdatedAt;

    static const RecordSchema<BatteryBackupConfig>& schema();
    void ImplementsCrudEventModel() const {}
    bool operator==(const BatteryBackupConfig&) const = default;
};

} // namespace models

// Made in batterybackupconfig.cpp.
extern template struct models::Record<models::BatteryBackupConfig>;
extern template struct models::ToOneSetter<models::BatteryBackupConfig>;
extern template const api::RecordOps& api::recordOps<models::BatteryBackupConfig>();
