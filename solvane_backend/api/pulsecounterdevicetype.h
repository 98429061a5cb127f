#pragma once

#include <cstdint>

namespace api {

// Model of a Modbus pulse counter; a plain number in JSON. Any other value is stored as it is.
enum class PulseCounterDeviceType : std::int64_t {
    PulseCounterUnknown = 0,
    PulseCounterAsparMod16I = 1,
    PulseCounterKingPigeonDAM10x = 2,
    PulseCounterContoImp = 3,
    PulseCounterISMAB8I = 4,
};

} // namespace api
