#pragma once

#include <cstdint>

namespace api {

// Vendor kind of a beacon; a plain number in JSON. Any other value is stored as it is.
enum class BeaconTypes : std::int64_t {
    BeaconTypeUnknown = 0,
    BeaconTypeKontaktIo = 1,
};

} // namespace api
