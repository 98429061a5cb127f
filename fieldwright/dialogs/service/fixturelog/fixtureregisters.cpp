#include "fixtureregisters.h"

#include <array>

namespace {

// The column at which the register number starts in a description line.
constexpr int s_numberColumn = 48;

constexpr FixtureRegisterInfo s_table[] = {
    {0x0000, "PMU_FIRMWARE_VERSION", nullptr, 6, "R", false, "6 bytes: major version, minor version, build number, then the build date as year, month, day"},
    {0x0001, "PMU_PRODUCT_CODE", nullptr, 4, "RW", false, ""},
    {0x0002, "PMU_SERIAL_NUMBER", nullptr, 4, "RW", false, ""},
    {0x0003, "PMU_UNIX_TIME_RTC", nullptr, 4, "RW", false, "POSIX UTC time, 32 bits"},
    {0x0004, "PMU_TEMPERATURE", nullptr, 2, "R", false, "signed fixed point, 9 integer and 7 fraction bits, degrees Celsius"},
    {0x0005, "PMU_LIGHT_MANUAL_LEVEL", nullptr, 2, "RW", false, ""},
    {0x0006, "PMU_LIGHT_ACTIVE_LEVEL", nullptr, 2, "R", false, "set by the DIP switches"},
    {0x0007, "PMU_LIGHT_INACTIVE_LEVEL", nullptr, 2, "R", false, "set by the DIP switches"},
    {0x0008, "PMU_LIGHT_OVERRIDE_ACTIVE_LEVEL", nullptr, 2, "RW", false, ""},
    {0x0009, "PMU_LIGHT_OVERRIDE_INACTIVE_LEVEL", nullptr, 2, "RW", false, ""},
    {0x000A, "PMU_SENSOR_DELAY_TIME", nullptr, 2, "R", false, "set by the DIP switches"},
    {0x000B, "PMU_SENSOR_OVERRIDE_DELAY_TIME", nullptr, 2, "RW", false, "0xFFFF no override; 0xFFF0 always on"},
    {0x000C, "PMU_POWER_UP_TIME_IN_SECONDS", nullptr, 4, "R", false, "seconds since power-up"},
    {0x000D, "PMU_USAGE_ACTIVE_SECONDS", nullptr, 4, "R", false, "trip counter"},
    {0x000E, "PMU_USAGE_INACTIVE_SECONDS", nullptr, 4, "R", false, "trip counter"},
    {0x000F, "PMU_USAGE_PERM_ACTIVE_SECONDS", nullptr, 4, "R", false, "lifetime counter"},
    {0x0010, "PMU_USAGE_PERM_INACTIVE_SECONDS", nullptr, 4, "R", false, "lifetime counter"},
    {0x0011, "PMU_USAGE_WH", nullptr, 4, "R", false, "trip counter of energy, Wh"},
    {0x0012, "PMU_USAGE_PERM_WH", nullptr, 4, "R", false, "lifetime counter of energy"},
    {0x0013, "PMU_USAGE_SENSOR_EVENTS", nullptr, 4, "R", false, "trip counter"},
    {0x0014, "PMU_USAGE_PERM_SENSOR_EVENTS", nullptr, 4, "R", false, "lifetime number of sensor events"},
    {0x0015, "PMU_NUMBER_OF_LOG_ENTRIES", nullptr, 2, "R", false, "number of entries in the event log"},
    {0x0016, "PMU_CONFIG_CALIBRATION_P0", nullptr, 0, "", false, ""},
    {0x0017, "PMU_CONFIG_CALIBRATION_P1", nullptr, 0, "", false, ""},
    {0x0018, "PMU_CONFIG_CALIBRATION_P2", nullptr, 0, "", false, ""},
    {0x0019, "PMU_CONFIG_CALIBRATION_P3", nullptr, 0, "", false, ""},
    {0x001A, "PMU_BUILD_TIME", nullptr, 4, "RW", false, "POSIX UTC time, 32 bits"},
    {0x001B, "PMU_SENSOR_TIMEOUT_COUNTDOWN", nullptr, 2, "R", false, "seconds left until turn-off; 0 off, 0xFFFF on"},
    {0x001C, "PMU_CURRENT_LIGHT_LEVEL", nullptr, 4, "R", false, ""},
    {0x001D, "PMU_SAFE_MODE", nullptr, 1, "R", false, "0 normal; 1 safe mode after an EEPROM failure; 2 safe mode set by the DIP switches"},
    {0x001E, "PMU_LIGHT_BAR_SELECT", nullptr, 1, "RW", false, "bit mask of the light bars in use; development use, not kept in EEPROM"},
    {0x001F, "PMU_CURRENT_POWER_CONSUMPTION", nullptr, 4, "R", false, "power in mW"},
    {0x0020, "PMU_WIRELESS_DATA_AGGREGATOR", nullptr, 2, "RW", false, "16-bit network address of the data aggregator that events are sent to"},
    {0x0021, "PMU_RESET_USAGE_TIMESTAMP", nullptr, 4, "R", false, ""},
    {0x0022, "PMU_PWM_PERIOD", nullptr, 2, "RW", false, "default 0x8000, about 500 Hz; not kept in EEPROM"},
    {0x0023, "PMU_ANALOG_SENSOR_VALUE", nullptr, 2, "R", false, "0 to 1024"},
    {0x0024, "PMU_ANALOG_REPORTING_HYSTERESIS", nullptr, 2, "RW", false, "change of the analogue value needed before a new analogue event"},
    {0x0025, "PMU_ZONE", nullptr, 2, "RW", false, "zone, kept in EEPROM"},
    {0x0026, "PMU_LIGHT_TEMPORARY_ACTIVE_LEVEL", nullptr, 2, "RW", false, "0xFFFF no override"},
    {0x0027, "PMU_LIGHT_TEMPORARY_INACTIVE_LEVEL", nullptr, 2, "RW", false, "0xFFFF no override"},
    {0x0028, "PMU_SENSOR_TEMPORARY_DELAY_TIME", nullptr, 2, "RW", false, "0xFFFF no override"},
    {0x0029, "PMU_TEMPORARY_OVERRIDE_TIMEOUT", nullptr, 4, "RW", false, "seconds until temporary overrides are cleared; 0xFFFFFFFF never"},
    {0x002A, "PMU_SET_REMOTE_STATE", nullptr, 1, "RW", false, "0 inactive, 1 active"},
    {0x002B, "PMU_REMOTE_SET_DELAY_TIME", nullptr, 2, "RW", false, "seconds that a remotely set state holds"},
    {0x002C, "PMU_REMOTE_SECONDS_COUNTDOWN", nullptr, 2, "R", false, "seconds left of the remotely set state"},
    {0x002D, "PMU_MINIMUM_DIMMING_VALUE", nullptr, 2, "RW", false, "start of the linear power regime; affects 0x0017"},
    {0x002E, "PMU_POWER_CALIBRATION_A_0", "PMU_MARLOK_POWER_INTERCEPT", 0, "", false, ""},
    {0x002F, "PMU_POWER_CALIBRATION_B_0", "PMU_MARLOK_POWER_INTERCEPT_EXPONENT", 0, "", false, ""},
    {0x0030, "PMU_POWER_CALIBRATION_C_0", "PMU_MARLOK_POWER_X", 0, "", false, ""},
    {0x0031, "PMU_POWER_CALIBRATION_M_A", "PMU_MARLOK_POWER_X_EXPONENT", 0, "", false, ""},
    {0x0032, "PMU_POWER_CALIBRATION_M_B", "PMU_MARLOK_POWER_X2", 0, "", false, ""},
    {0x0033, "PMU_POWER_CALIBRATION_M_C", "PMU_MARLOK_POWER_X2_EXPONENT", 0, "", false, ""},
    {0x0034, "PMU_POWER_CALIBRATION_P_OFF", "PMU_MARLOK_POWER_X3", 0, "", false, ""},
    {0x0035, "PMU_POWER_CALIBRATION_P_ON", "PMU_MARLOK_POWER_X3_EXPONENT", 0, "", false, ""},
    {0x0036, "PMU_POWER_CALIBRATION_T_0", "PMU_MARLOK_POWER_P_OFF", 0, "", false, ""},
    {0x0037, "PMU_POWER_ESTIMATOR_TEMP_OVERRIDE", nullptr, 2, "RW", false, "0x7FFF no override"},
    {0x0038, "PMU_CACHED_TEMP_VALUE", nullptr, 2, "R", false, "temperature used for the power estimate, refreshed once a minute"},
    {0x0039, "PMU_EEPROM_SIZE", nullptr, 1, "R", false, "EEPROM size as a power of two (log2)"},
    {0x003A, "PMU_HARDWARE_REVISION", nullptr, 4, "RW", false, "hardware revision of the unit"},
    {0x003B, "PMU_WIRELESS_PANID", nullptr, 8, "RW", false, "PAN identifier applied by the network-change command"},
    {0x003C, "PMU_WIRELESS_CHMASK", nullptr, 4, "RW", false, "channel mask applied by the network-change command"},
    {0x003D, "PMU_WIRELESS_WSRC", nullptr, 2, "RW", false, "short source address applied by the network-change command"},
    {0x003E, "PMU_WIRELESS_ROLE", nullptr, 1, "RW", false, "radio role applied by the network-change command"},
    {0x003F, "PMU_WIRELESS_WDOG_HOLD", nullptr, 1, "RW", false, "minutes; hold time of the serial-number watchdog"},
    {0x0040, "PMU_WIRELESS_WDOG_PERIOD", nullptr, 2, "RW", false, "minutes; period of the serial-number watchdog"},
    {0x0041, "PMU_FIRMWARE_CODE", nullptr, 4, "R", false, "identifies compatible firmware: only firmware with this code can be bootloaded"},
    {0x0042, "PMU_MODULE_FIRMWARE_CODE", nullptr, 4, "R", false, "the same for the radio module's firmware"},
    {0x0043, "PMU_MAX_TEMP_OBSERVED", nullptr, 2, "R", false, "highest temperature seen (EEPROM)"},
    {0x0044, "PMU_MAX_TEMP_OBSERVED_TIME", nullptr, 4, "R", false, "time of the highest temperature (EEPROM)"},
    {0x0045, "PMU_OVER_TEMP_THRESHOLD_LOW", nullptr, 2, "RW", false, "highest temperature allowed at full brightness (EEPROM)"},
    {0x0046, "PMU_OVER_TEMP_THRESHOLD_HIGH", nullptr, 2, "RW", false, "temperature at which the brightness limit reaches the over-temperature dim limit (EEPROM)"},
    {0x0047, "PMU_OVER_TEMP_DIMMING_LIMIT", nullptr, 2, "RW", false, "lowest level to which the over-temperature protection may limit brightness (EEPROM)"},
    {0x0048, "PMU_ANALOG_DIMMING_MODE", nullptr, 1, "RW", false, "0 analogue dimming off; 1 on; 2 on, with full off allowed (EEPROM)"},
    {0x0049, "PMU_FIXTURE_ID_MODE", nullptr, 3, "RW", false, "1 byte mode, 2 bytes time in seconds; modes 0 off, 1 status LEDs, 2 full flash, 3 safe flash, 4 middle flash"},
    {0x004A, "PMU_AC_FREQUENCY", nullptr, 2, "R", false, "f = 250 kHz / value"},
    {0x004B, "PMU_SENSOR_BITS", nullptr, 1, "R", false, "current digital sensor inputs as bits"},
    {0x004C, "PMU_POWER_METER_COMMAND", nullptr, 1, "RW", false, "command for the power-meter chip; Orrin only"},
    {0x004D, "PMU_POWER_METER_REGISTER", nullptr, 4, "RW", false, "register of the power-meter chip, read or written; Orrin only"},
    {0x004E, "PMU_AMBIENT_TEMPERATURE", nullptr, 2, "R", false, "1/128 degree Celsius; Zarn only"},
    {0x004F, "PMU_LIGHT_SENSOR_LEVEL", nullptr, 2, "R", false, "light sensor; Zarn only"},
    {0x0050, "PMU_SENSOR_0_TIMEOUT", nullptr, 1, "RW", false, "timeout of the sensor hardware at input 0; also firmware 1.1.6"},
    {0x0051, "PMU_SENSOR_0_OFFSET", nullptr, 1, "RW", false, "extra delay at input 0 before the normal countdown starts; also firmware 1.1.6"},
    {0x0052, "PMU_SENSOR_1_TIMEOUT", nullptr, 1, "RW", false, "as 0x0050 for input 1; not Orrin; also firmware 1.1.6"},
    {0x0053, "PMU_SENSOR_1_OFFSET", nullptr, 1, "RW", false, "as 0x0051 for input 1; not Orrin; also firmware 1.1.6"},
    {0x0054, "PMU_ANALOG_DIMMING_LOW_VALUE", nullptr, 2, "RW", false, "analogue value at which minimum dimming is reached; also firmware 1.1.6"},
    {0x0055, "PMU_ANALOG_DIMMING_HIGH_VALUE", nullptr, 2, "RW", false, "analogue value at which the set brightness is reached; also firmware 1.1.6"},
    {0x0056, "PMU_ANALOG_DIMMING_OFF_VALUE", nullptr, 2, "RW", false, "analogue value at which the light switches off (must exceed the low value to come back on); also firmware 1.1.6"},
    {0x0057, "PMU_POWER_MEASUREMENT_MODE", nullptr, 1, "RW", false, "0 native measurement; 1 external pulse meter on digital input 0"},
    {0x0058, "PMU_EXTERNAL_POWER_METER_MWSEC_PER_EDGE", nullptr, 4, "RW", false, "milliwatt-seconds per pulse edge of the external meter (mode 1)"},
    {0x0059, "PMU_AMBIENT_SENSOR_VALUE", nullptr, 3, "R", false, "auto-gained reading of the ambient light sensor"},
    {0x005A, "PMU_AMBIENT_ACTIVE_LEVEL", nullptr, 3, "RW", false, "target sensor value in the active state"},
    {0x005B, "PMU_AMBIENT_INACTIVE_LEVEL", nullptr, 3, "RW", false, "target sensor value in the inactive state"},
    {0x005C, "PMU_AMBIENT_ENVIRONMENT_GAIN", nullptr, 2, "RW", false, "sensor change per power-board output step: (maximum out - minimum out) / 255"},
    {0x005D, "PMU_AMBIENT_OFF_HYSTERESIS", nullptr, 3, "RW", false, "hysteresis at minimum power before the fixture may turn off (greater than 0x005E)"},
    {0x005E, "PMU_AMBIENT_ON_HYSTERESIS", nullptr, 3, "RW", false, "hysteresis while off before the fixture may turn on"},
    {0x005F, "PMU_POWER_BOARD_PROTOCOL", nullptr, 4, "R", false, "Zarn only"},
    {0x0060, "PMU_LED_OVERRIDE", nullptr, 1, "RW", false, "override of the status LED outputs; 0xFF no override"},
    {0x0061, "PMU_FADE_UP_STEP", nullptr, 2, "RW", false, "PWM steps per 0.01 s while fading up; default 500"},
    {0x0062, "PMU_FADE_DOWN_STEP", nullptr, 2, "RW", false, "PWM steps per 0.01 s while fading down; default 500"},
    {0x0063, "PMU_MAX_BRIGHTNESS", nullptr, 2, "RW", false, "highest PWM brightness of the fixture; KUB only"},
    {0x0064, "PMU_I2C_RESETS", nullptr, 2, "R", false, "I2C resets since power-up"},
    {0x0065, "PMU_SENSOR_GUARD_TIME", nullptr, 2, "RW", false, "milliseconds after going inactive before the sensor may trigger again (EEPROM)"},
    {0x0066, "PMU_INPUT_VOLTAGE", nullptr, 2, "R", false, "mV when calibrated; raw ADC value while 0x0067 is 0; Marlok only"},
    {0x0067, "PMU_INPUT_VOLTAGE_CALIB", nullptr, 2, "RW", false, "3.13 fixed point: round((42000 / ADC) x 2^13); Marlok only"},
    {0x0068, "PMU_NUMBER_OF_LIGHT_BARS", nullptr, 1, "R(W)", false, "Zarn 3; Marlok settable 1 to 4"},
    {0x0069, "PMU_AMBIENT_DIVISOR", nullptr, 2, "R", false, "divisor for calibrating the ambient environment gain (255 or 663)"},
    {0x006A, "PMU_MARLOK_CURRENT_LIMIT", nullptr, 2, "RW", false, "highest combined current in mA of the light bars from the 42 V line; Marlok only"},
    {0x006B, "PMU_BOOTLOADER_CODE", nullptr, 4, "R", false, "code of the bootloader on the radio chip"},
    {0x006C, "PMU_ZELVO_MODE", nullptr, 1, "RW", false, "0 normal; 1 Zelvo operation (radio off, DIP switches change meaning)"},
    {0x006D, "PMU_BATTERY_BACKUP", nullptr, 4, "RW", false, "bytes 1 and 2: backup status bits; bytes 3 and 4: 16-bit time in seconds of the last emergency or test event"},
    {0x006E, "PMU_SENSOR_SECONDS", nullptr, 4, "R", false, "seconds the sensor has been active (EEPROM); cleared by the usage reset"},
    {0x006F, "PMU_INPUT_VOLTAGE_TWO", nullptr, 2, "R", false, "second supply, as 0x0066 with 0x0070; Marlok 36k/48k only"},
    {0x0070, "PMU_INPUT_VOLTAGE_TWO_CALIB", nullptr, 2, "RW", false, "second supply, as 0x0067; Marlok 36k/48k only"},
    {0x0071, "PMU_MAX_RAMP_UP_SPEED", nullptr, 2, "RW", false, "highest speed of level increase"},
    {0x0072, "PMU_MAX_RAMP_DOWN_SPEED", nullptr, 2, "RW", false, "highest speed of level decrease"},
    {0x0073, "PMU_WIRELESS_NETWORK_KEY", nullptr, 16, "RW", false, "network-layer encryption key; all zeros disable encryption (default)"},
    {0x0074, "PMU_EMERGENCY_LIGHT_LEVEL", nullptr, 2, "RW", false, "level used in battery emergency mode"},
    {0x0075, "PMU_BATTERY_BACKUP_POWER_CAL", nullptr, 2, "RW", false, "mW drawn by the battery backup while charging"},
    {0x0076, "PMU_MOTION_SENSOR_PROFILE", nullptr, 1, "RW", false, "sensor profile; 0xFF custom profile"},
    {0x0077, "PMU_POWER_METER_LEVEL_AT_OFF", nullptr, 2, "RW", false, "power of the devices on the DALI bus at level off"},
    {0x0078, "PMU_POWER_METER_LEVEL_AT_MIN", nullptr, 2, "RW", false, "power of the devices on the DALI bus at minimum level"},
    {0x0079, "PMU_POWER_METER_LEVEL_AT_MAX", nullptr, 2, "RW", false, "power of the devices on the DALI bus at maximum level"},
    {0x007A, "PMU_POWER_METER_TYPE", nullptr, 1, "RW", false, "power-metering method of the KXA adapter"},
    {0x007B, "PMU_KXAI_SLAVE_MODE", nullptr, 1, "RW", false, "set for DALI slave operation, clear for normal operation"},
    {0x007C, "PMU_DALI_BOOTLOADING_ACTIVE", nullptr, 1, "R", false, "set while a bootload is in progress"},
    {0x007D, "PMU_TESTING_MODES", nullptr, 1, "RW", false, "0 none; 1 occupancy sensor test"},
    {0x007E, "PMU_NUMBER_OF_BATTERIES", nullptr, 1, "RW", false, "Marlok only; settable 0 to 2"},
    {0x007F, "PMU_POWER_STATUS", nullptr, 2, "R", false, "1 byte power-fail detection (0 = no AC power), 1 byte AC mains detection"},
    {0x0080, "PMU_INPUT_VOLTAGE_RMS", nullptr, 2, "R", false, "RMS input voltage, mV; WQL-HV only"},
    {0x0081, "PMU_INPUT_CURRENT_RMS", nullptr, 2, "R", false, "RMS input current, microamperes; WQL-HV only"},
    {0x0082, "PMU_LIGHT_RAW_OUTPUT_OVERRIDE", nullptr, 2, "RW", false, "raw PWM output when not 0xFFFF; WQL-HV only"},
    {0x0083, "PMU_LINEARIZATION_PROFILE_I", nullptr, 2, "RW", true, "linearization polynomial intercept; WQL-HV only"},
    {0x0084, "PMU_LINEARIZATION_PROFILE_X", nullptr, 2, "RW", true, "linearization polynomial coefficient of X; WQL-HV only"},
    {0x0085, "PMU_LINEARIZATION_PROFILE_X2", nullptr, 2, "RW", true, "coefficient of X squared; WQL-HV only"},
    {0x0086, "PMU_LINEARIZATION_PROFILE_X3", nullptr, 2, "RW", true, "coefficient of X cubed; WQL-HV only"},
    {0x0087, "PMU_LINEARIZATION_PROFILE_X4", nullptr, 2, "RW", true, "coefficient of X to the fourth; WQL-HV only"},
    {0x0088, "PMU_LINEARIZATION_PROFILE_X_SHIFT", nullptr, 1, "RW", true, "shift exponent of the X term; WQL-HV only"},
    {0x0089, "PMU_LINEARIZATION_PROFILE_X2_SHIFT", nullptr, 1, "RW", true, "shift exponent of the X squared term; WQL-HV only"},
    {0x008A, "PMU_LINEARIZATION_PROFILE_X3_SHIFT", nullptr, 1, "RW", true, "shift exponent of the X cubed term; WQL-HV only"},
    {0x008B, "PMU_LINEARIZATION_PROFILE_X4_SHIFT", nullptr, 1, "RW", true, "shift exponent of the X to the fourth term; WQL-HV only"},
    {0x008C, "PMU_RELAY_CLOSE_DELAY", nullptr, 2, "RW", true, "delay from relay activation to relay closing, in 1/2400 s; WQL-HV only"},
    {0x008D, "PMU_RELAY_OPEN_DELAY", nullptr, 2, "RW", true, "delay from relay deactivation to relay opening, in 1/2400 s; WQL-HV only"},
    {0x008E, "PMU_EUI64", nullptr, 8, "R", false, "IEEE 64-bit address of the ZigBee radio"},
    {0x008F, "PMU_MOTION_SENSOR_WINDOWING", nullptr, 2, "RW", false, "1 byte window size, 1 byte active samples; filters false triggers of a high-gain sensor; KXA-M"},
    {0x0090, "PMU_POWER_ON_FORCED_LEVEL", nullptr, 2, "RW", true, "level forced right after power-on (backup generator emergency lighting)"},
    {0x0091, "PMU_POWER_ON_FORCED_TIME", nullptr, 2, "RW", true, "seconds that the forced level holds after power-on"},
    {0x0092, "BUTTON_CONTROL", nullptr, 1, "RW", false, ""},
    {0x0093, "SENSOR_EVENT_MODE", nullptr, 1, "RW", true, "0 sensor events of type 0x01 to the aggregator (old operation); 1 events of type 0x0C"},
    {0x0094, "BLE_BEACON_NAMESPACE", nullptr, 10, "RW", false, "Eddystone namespace to listen for"},
    {0x0095, "BLE_BEACON_MIN_INTERVAL", nullptr, 2, "RW", false, "seconds; beacon events are forwarded no more often than this"},
    {0x0096, "BLE_BEACON_MIN_RSSI", nullptr, 1, "RW", false, "signed RSSI that a received beacon must exceed to raise an event"},
    {0x0097, "BLE_BEACON_COUNT", nullptr, 2, "RW", false, "number of beacons received"},
    {0x0098, "GHOST_PRODUCT_CODE", nullptr, 4, "RW", false, "product code that the attached radio module reports as 0x0001 when it cannot reach its fixture"},
    {0x0099, "GHOST_SERIAL_NUMBER", nullptr, 4, "RW", false, "serial number that the attached radio module reports as 0x0002 when it cannot reach its fixture"},
    {0x009A, "BLE_BEACON_FWCODE", nullptr, 4, "R", false, "firmware code of the beacon receiver module"},
    {0x009B, "BLE_BEACON_VERSION", nullptr, 4, "R", false, "firmware version of the beacon receiver module"},
    {0x009C, "LIGHT_MULTIPLEX_MODE", nullptr, 1, "RW", false, "operating mode of multi-mode devices: 0xFF unset, 0x00 none, 0x01 DALI, 0x02 0-10 V"},
    {0x009D, "BLE_BEACON_TX_NAMESPACE", nullptr, 10, "RW", false, "Eddystone namespace of transmitted beacons"},
    {0x009E, "BLE_BEACON_TX_INSTANCE", nullptr, 6, "RW", false, "Eddystone instance of transmitted beacons"},
    {0x009F, "BLE_BEACON_TX_POWER", nullptr, 1, "RW", false, "signed transmit power, -40 to +4 dBm, rounded to the nearest level the hardware offers"},
    {0x00A0, "BLE_BEACON_TX_CAL", nullptr, 1, "RW", false, "signed calibrated transmit power at 0 m; 0 when unknown"},
    {0x00A1, "BLE_BEACON_TX_INTERVAL", nullptr, 2, "RW", false, "milliseconds between beacon advertisements; 0 stops transmission"},
    {0x00A2, "THERMOPILE_CONFIG", nullptr, 8, "RW", false, "configuration of thermopile (under-desk) devices"},
    {0x00A3, "BLE_BEACON_FORWARD_RATE", nullptr, 2, "RW", false, "milliseconds between back-to-back beacon events to the aggregator"},
    {0x00A4, "BLE_BEACON_FILTERING", nullptr, 8, "RW", false, "filter settings for incoming beacons before they are reported to the aggregator"},
};
static_assert(std::size(s_table) == FixtureRegisters::s_lastDescribed + 1);

constexpr bool numbersFollowTheRows()
{
    for (unsigned long i = 0; i < std::size(s_table); ++i)
        if (s_table[i].number != i)
            return false;
    return true;
}
static_assert(numbersFollowTheRows());

// The calibration inputs 0x0016 to 0x0019 are described in the calibration documentation.
bool documentedElsewhere(unsigned long reg)
{
    return reg >= PMU_CONFIG_CALIBRATION_P0 && reg <= PMU_CONFIG_CALIBRATION_P3;
}

}  // namespace

const FixtureRegisterInfo* FixtureRegisters::info(unsigned long reg)
{
    return reg <= s_lastDescribed ? &s_table[reg] : nullptr;
}

QString FixtureRegisters::descriptionLine(unsigned long reg)
{
    const FixtureRegisterInfo* row = info(reg);
    if (!row)
        return QString();
    QString line = QStringLiteral("  ") + QLatin1String(row->name);
    if (row->marlokName)
        line += QStringLiteral(" or ") + QLatin1String(row->marlokName);
    line = line.leftJustified(s_numberColumn - 1) + QLatin1Char(' ');
    line += QStringLiteral("0x") + QString::number(reg, 16).toUpper().rightJustified(4, QLatin1Char('0'));
    if (documentedElsewhere(reg))
        return line + QStringLiteral(" // see the calibration documentation");
    if (row->size == 0)
        return line;
    line += QStringLiteral(" // %1B %2").arg(row->size).arg(QLatin1String(row->access));
    if (row->backedUp)
        line += QStringLiteral(" BAK");
    if (*row->note)
        line += QLatin1Char(' ') + QLatin1String(row->note);
    return line;
}

void FixtureRegisters::getRegisterDescription(unsigned long reg, QString& value)
{
    if (value.size() < 8)
        value = value.leftJustified(8);
    value += descriptionLine(reg);
}
