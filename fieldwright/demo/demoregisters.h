#pragma once
// Fixture registers the demonstration reads and writes.

inline constexpr unsigned long PMU_PRODUCT_CODE = 0x0001;
// Read only: the levels and delay the DIP switches set.
inline constexpr unsigned long PMU_LIGHT_ACTIVE_LEVEL = 0x0006;
inline constexpr unsigned long PMU_LIGHT_INACTIVE_LEVEL = 0x0007;
inline constexpr unsigned long PMU_LIGHT_OVERRIDE_ACTIVE_LEVEL = 0x0008;
inline constexpr unsigned long PMU_LIGHT_OVERRIDE_INACTIVE_LEVEL = 0x0009;
inline constexpr unsigned long PMU_SENSOR_DELAY_TIME = 0x000A;
inline constexpr unsigned long PMU_SENSOR_OVERRIDE_DELAY_TIME = 0x000B;
inline constexpr unsigned long PMU_LIGHT_TEMPORARY_ACTIVE_LEVEL = 0x0026;
inline constexpr unsigned long PMU_LIGHT_TEMPORARY_INACTIVE_LEVEL = 0x0027;
inline constexpr unsigned long PMU_TEMPORARY_OVERRIDE_TIMEOUT = 0x0029;
inline constexpr unsigned long PMU_SET_REMOTE_STATE = 0x002A;
inline constexpr unsigned long PMU_REMOTE_SET_DELAY_TIME = 0x002B;
inline constexpr unsigned long PMU_MINIMUM_DIMMING_VALUE = 0x002D;
inline constexpr unsigned long PMU_ANALOG_DIMMING_MODE = 0x0048;
inline constexpr unsigned long PMU_AMBIENT_SENSOR_VALUE = 0x0059;
inline constexpr unsigned long PMU_AMBIENT_ACTIVE_LEVEL = 0x005A;
inline constexpr unsigned long PMU_AMBIENT_INACTIVE_LEVEL = 0x005B;
inline constexpr unsigned long PMU_AMBIENT_ENVIRONMENT_GAIN = 0x005C;
inline constexpr unsigned long PMU_AMBIENT_OFF_HYSTERESIS = 0x005D;
inline constexpr unsigned long PMU_AMBIENT_ON_HYSTERESIS = 0x005E;
// On an adapter: its DALI children, 255 while it enumerates them.
inline constexpr unsigned long PMU_NUMBER_OF_LIGHT_BARS = 0x0068;
inline constexpr unsigned long PMU_MAX_RAMP_UP_SPEED = 0x0071;
inline constexpr unsigned long PMU_MAX_RAMP_DOWN_SPEED = 0x0072;
