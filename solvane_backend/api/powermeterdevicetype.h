#pragma once

#include <cstdint>

namespace api {

// Model of a Modbus power meter; a plain number in JSON. Any other value is stored as it is.
enum class PowerMeterDeviceType : std::int64_t {
    PowerMeterUnknown = 0,
    PowerMeterWattNodeMB = 1,
    PowerMeterEatonPowerXpert = 2,
    PowerMeterEMonDMon = 3,
    PowerMeterImeContoImp = 4,
};

} // namespace api
