#pragma once

#include <cstdint>

namespace api {

// Kind of data a data source delivers; a plain number in JSON. Any other value is stored as it is.
enum class SensorDataType : std::int64_t {
    TemperatureData = 1,
    PowerData = 2,
    AmbientLightData = 3,
    EventData = 4,
    CurrentLightLevelData = 5,
    RelativeHumidityData = 6,
    RawADCData = 7,
    UserData = 8,
    FactData = 9,
    PulseCountData = 10,
    VelocityData = 100,
    AccelerationData = 101,
    ImpactMaxAccelerationData = 102,
    ImpactThresholdExceededMaxAccelerationData = 103,
    VoltageData = 200,
    CurrentData = 201,
    PowerFactorData = 202,
    FrequencyData = 203,
    PowerReactiveData = 204,
    PowerApparentData = 205,
    PowerRealData = 206,
    BatteryVoltage = 1000,
    SignalStrengthPercentage = 1001,
    WaterIsPresent = 1002,
    WaterTemperature = 1003,
    ErrorData = 9999,
};

} // namespace api
