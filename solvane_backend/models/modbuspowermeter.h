#pragma once

#include <cstdint>
#include <string>

#include "powermeterdevicetype.h"
#include "record.h"
#include "resourceid.h"
#include "timestamp.h"
#include "toonesetter.h"

namespace models {

// Record of collection "modbus_power_meters": an energy meter on a node's Modbus.
struct ModbusPowerMeter : Record<ModbusPowerMeter>, ToOneSetter<ModbusPowerMeter>
{
    api::ResourceID ID;
    api::ResourceID NodeID;
    api::ResourceID SensorID;
    std::string SerialString;
    api::PowerMeterDeviceType DeviceType{};
    std::int64_t ModbusAddress = 0;
    double CTSize = 0;
    std::int64_t NumPhases = 0;
    api::TimeStamp UpdatedAt;

    static const RecordSchema<ModbusPowerMeter>& schema();
    void ImplementsCrudEventModel() const {}
    bool operator==(const ModbusPowerMeter&) const = default;
};

} // namespace models

// Made in modbuspowermeter.cpp.
extern template struct models::Record<models::ModbusPowerMeter>;
extern template struct models::ToOneSetter<models::ModbusPowerMeter>;
extern template const api::RecordOps& api::recordOps<models::ModbusPowerMeter>();
