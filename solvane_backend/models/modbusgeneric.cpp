#include "modbusgeneric.h"

#include "recordschema.h"

namespace models {

const RecordSchema<ModbusGeneric>& ModbusGeneric::schema()
{
    static const auto s_schema = RecordSchema<ModbusGeneric>("modbus_generics", &ModbusGeneric::ID)
        .attr("serial_string", &ModbusGeneric::SerialString)
        .attr("modbus_address", &ModbusGeneric::ModbusAddress)
        .attr("num_channels", &ModbusGeneric::NumChannels)
        .attr("channel_enabled", &ModbusGeneric::ChannelEnabled)
        .attr("channel_register", &ModbusGeneric::ChannelRegister)
        .attr("channel_width_words", &ModbusGeneric::ChannelWidthWords)
        .attr("channel_data_type", &ModbusGeneric::ChannelDataType)
        .attr("channel_data_order", &ModbusGeneric::ChannelDataOrder)
        .attr("updated_at", &ModbusGeneric::UpdatedAt)
        .rel("node", "nodes", &ModbusGeneric::NodeID)
        .rel("sensor", "sensors", &ModbusGeneric::SensorID)
        .firstSetReferenceOnly();
    return s_schema;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::ModbusGeneric>;
template struct models::ToOneSetter<models::ModbusGeneric>;
template const api::RecordOps& api::recordOps<models::ModbusGeneric>();
