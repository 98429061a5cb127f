#pragma once

#include <cstdint>
#include <string>

#include "pulsecounterdevicetype.h"
#include "record.h"
#include "resourceid.h"
#include "timestamp.h"
#include "toonesetter.h"

namespace models {

// Record of collection "modbus_pulse_counters": a pulse-counting input module on a node's Modbus.
struct ModbusPulseCounter : Record<ModbusPulseCounter>, ToOneSetter<ModbusPulseCounter>
{
    api::ResourceID ID;
    api::ResourceID NodeID;
    api::ResourceID SensorID;
    std::string SerialString;
    api::PulseCounterDeviceType DeviceType{};
    std::int64_t ModbusAddress = 0;
    std::int64_t NumChannels = 0;
    std::int64_t ChannelWidthBits = 0;
    api::TimeStamp UpdatedAt;

    static const RecordSchema<ModbusPulseCounter>& schema();
    void ImplementsCrudEventModel() const {}
    bool operator==(const ModbusPulseCounter&) const = default;
};

} // namespace models

// Made in modbuspulsecounter.cpp.
extern template struct models::Record<models::ModbusPulseCounter>;
extern template struct models::ToOneSetter<models::ModbusPulseCounter>;
extern template const api::RecordOps& api::recordOps<models::ModbusPulseCounter>();
