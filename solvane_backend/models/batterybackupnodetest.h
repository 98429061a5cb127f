#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "batterybackupnodeteststatus.h"
#include "record.h"
#include "resourceid.h"
#include "timestamp.h"
#include "toonesetter.h"

namespace models {

// Record of collection "battery_backup_node_tests": one node's result in a test run.
struct BatteryBackupNodeTest : Record<BatteryBackupNodeTest>, ToOneSetter<BatteryBackupNodeTest>
{
    api::ResourceID ID;
    api::ResourceID BatteryBackupTestID;
    api::ResourceID NodeID;
    api::BatteryBackupNodeTestStatus Status;
    std::optional<std::int64_t> TestDurationSec;
    std::int64_t ExpectedDurationSec = 0;
    std::optional<api::TimeStamp> StartedAt;

    static const RecordSchema<BatteryBackupNodeTest>& schema();
    void ImplementsCrudEventModel() const {}
    bool operator==(const BatteryBackupNodeTest&) const = default;
};

} // namespace models

// Made in batterybackupnodetest.cpp.
extern template struct models::Record<models::BatteryBackupNodeTest>;
extern template struct models::ToOneSetter<models::BatteryBackupNodeTest>;
extern template const api::RecordOps& api::recordOps<models::BatteryBackupNodeTest>();
