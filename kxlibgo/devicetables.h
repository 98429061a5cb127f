#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace kxlibgo {

// States of a keypad LED.
enum class KeypadLEDStates : int {
    KeypadLEDOff = 0,
    KeypadLEDSolidOn = 1,
    KeypadLEDBlinkPattern1 = 2,
    KeypadLEDBlinkPattern2 = 3,
    KeypadLEDBlinkPattern3 = 4,
};

std::string String(KeypadLEDStates state);

// Read-only tables of the device-access code, built once at first use.
class DeviceTables
{
public:
    using RegWidths = std::map<uint16_t, uint8_t>;

    static const DeviceTables& instance();

    std::set<uint8_t> ashReservedBytes;
    std::set<int> ezspSupported;
    std::map<int, std::string> keypadLedStateStrings;
    RegWidths lightRegWidths;
    RegWidths kxLoadRegWidths;
    RegWidths keypadRegWidths;
    RegWidths tempRhRegWidths;
    RegWidths vibrationRegWidths;
    RegWidths kxaIoRegWidths;
    RegWidths kxWattnodeRegWidths;

private:
    DeviceTables();
};

}  // namespace kxlibgo
