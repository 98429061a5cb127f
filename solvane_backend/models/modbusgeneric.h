#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "record.h"
#include "resourceid.h"
#include "timestamp.h"
#include "toonesetter.h"

namespace models {

// Record of collection "modbus_generics": a Modbus device described channel by channel.
struct ModbusGeneric : Record<ModbusGeneric>, ToOneSetter<ModbusGeneric>
{
    api::ResourceID ID;
    api::ResourceID NodeID;
    api::ResourceID SensorID;
    std::string SerialString;
    std::int64_t ModbusAddress = 0;
    std::int64_t NumChannels = 0;
    std::optional<std::vector<bool>> ChannelEnabled;
    std::optional<std::vector<std::int32_t>> ChannelRegister;
    std::optional<std::vector<std::int32_t>> ChannelWidthWords;
    std::optional<std::vector<std::int32_t>> ChannelDataType;
    std::optional<std::vector<std::int32_t>> ChannelDataOrder;
    api::TimeStamp UpdatedAt;

    static const RecordSchema<ModbusGeneric>& schema();
    void ImplementsCrudEventModel() const {}
    bool operator==(const ModbusGeneric&) const = default;
};

} // namespace models

// Made in modbusgeneric.cpp.
extern template struct models::Record<models::ModbusGeneric>;
extern template struct models::ToOneSetter<models::ModbusGeneric>;
extern template const api::RecordOps& api::recordOps<models::ModbusGeneric>();
