#pragma once

#include <string>

#include "batterybackupteststatus.h"
#include "batterybackuptesttype.h"
#include "record.h"
#include "resourceid.h"
#include "timestamp.h"
#include "toonesetter.h"

namespace models {

// Record of collection "battery_backup_tests": one battery-backup test run over a group.
struct BatteryBackupTest : Record<BatteryBackupTest>, ToOneSetter<BatteryBackupTest>
{
    api::ResourceID ID;
    api::ResourceID GroupID;
    api::BatteryBackupTestType Type{};
    api::BatteryBackupTestStatus Status;
    api::TimeStamp StartedAt;
    api::TimeStamp UpdatedAt;

    static const RecordSchema<BatteryBackupTest>& schema();
    void ImplementsCrudEventModel() const {}
    bool operator==(const BatteryBackupTest&) const = default;
};

} // namespace models

// Made in batterybackuptest.cpp.
extern template struct models::Record<models::BatteryBackupTest>;
extern template struct models::ToOneSetter<models::BatteryBackupTest>;
extern template const api::RecordOps& api::recordOps<models::BatteryBackupTest>();
