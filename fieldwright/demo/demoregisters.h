#pragma once
// Fixture registers the demonstration reads and writes.

inline constexpr unsigned long PMU_PRODUCT_CODE = 0x0001;
inline constexpr unsigned long PMU_LIGHT_OVERRIDE_ACTIVE_LEVEL = 0x0008;
inline constexpr unsigned long PMU_LIGHT_OVERRIDE_INACTIVE_LEVEL = 0x0009;
inline constexpr unsigned long PMU_SENSOR_OVERRIDE_DELAY_TIME = 0x000B;
inline constexpr unsigned long PMU_MINIMUM_DIMMING_VALUE = 0x002D;
inline constexpr unsigned long PMU_ANALOG_DIMMING_MODE = 0x0048;
// On an adapter: its DALI children, 255 while it enumerates them.
inline constexpr unsigned long PMU_NUMBER_OF_LIGHT_BARS = 0x0068;
inline constexpr unsigned long PMU_MAX_RAMP_UP_SPEED = 0x0071;
inline constexpr unsigned long PMU_MAX_RAMP_DOWN_SPEED = 0x0072;
