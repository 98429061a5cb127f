#include "modbuspowermeter.h"

#include "recordschema.h"

namespace models {

const RecordSchema<ModbusPowerMeter>& ModbusPowerMeter::schema()
{
    static const auto s_schema = RecordSchema<ModbusPowerMeter>("modbus_power_meters", &ModbusPowerMeter::ID)
        .attr("serial_string", &ModbusPowerMeter::SerialString)
        .attr("device_type", &ModbusPowerMeter::DeviceType)
        .attr("modbus_address", &ModbusPowerMeter::ModbusAddress)
        .attr("ct_size", &ModbusPowerMeter::CTSize)
        .attr("num_phases", &ModbusPowerMeter::NumPhases)
        .attr("updated_at", &ModbusPowerMeter::UpdatedAt)
        .rel("node", "nodes", &ModbusPowerMeter::NodeID)
        .rel("sensor", "sensors", &ModbusPowerMeter::SensorID)
        .firstSetReferenceOnly();
    return s_schema;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::ModbusPowerMeter>;
template struct models::ToOneSetter<models::ModbusPowerMeter>;
template const api::RecordOps& api::recordOps<models::ModbusPowerMeter>();
