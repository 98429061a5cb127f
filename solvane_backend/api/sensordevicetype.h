#pragma once

#include <cstdint>

namespace api {

// Kind of device attached to a sensor or data source; a plain number in JSON. Any other value is stored as it is.
enum class SensorDeviceType : std::int64_t {
    KXLight = 1,
    KXTempRhSensor = 2,
    KXA_IO_ADC = 3,
    KXA_IO_Modbus = 4,
    ModbusPowerMeterDevice = 4,
    KX_Load_PowerMeter = 5,
    KXVibrationSensor = 6,
    KXWattnode = 7,
    ModbusPulseCounterDevice = 8,
    ModbusGenericDevice = 9,
    MonnitWaterTemperatureSensor = 1000,
    MonnitWaterDetectionSensor = 1001,
};

} // namespace api
