#include "modbuspulsecounter.h"

#include "recordschema.h"

namespace models {

const RecordSchema<ModbusPulseCounter>& ModbusPulseCounter::schema()
{
    static const auto s_schema = RecordSchema<ModbusPulseCounter>("modbus_pulse_counters", &ModbusPulseCounter::ID)
        .attr("serial_string", &ModbusPulseCounter::SerialString)
        .attr("device_type", &ModbusPulseCounter::DeviceType)
        .attr("modbus_address", &ModbusPulseCounter::ModbusAddress)
        .attr("num_channels", &ModbusPulseCounter::NumChannels)
        .attr("channel_width_bits", &ModbusPulseCounter::ChannelWidthBits)
        .attr("updated_at", &ModbusPulseCounter::UpdatedAt)
        .rel("node", "nodes", &ModbusPulseCounter::NodeID)
        .rel("sensor", "sensors", &ModbusPulseCounter::SensorID)
        .firstSetReferenceOnly();
    return s_schema;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::ModbusPulseCounter>;
template struct models::ToOneSetter<models::ModbusPulseCounter>;
template const api::RecordOps& api::recordOps<models::ModbusPulseCounter>();
