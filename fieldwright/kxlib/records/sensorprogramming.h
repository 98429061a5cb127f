#pragma once
// What the two sensor transports share: the programming sequence that writes a
// map record's settings into the device, the bootloader page check and the
// vibration sensor's mode registers.

#include <QString>

#include "kxdebug.h"

class RVModel;
class Sensor;

namespace SensorProgramming {

struct Road
{
    Sensor* device;          // the transport record, which stands for the physical sensor
    bool remote;             // through a gateway: pauses between steps, network change only when needed
    KXResult (*setText)(Sensor* device, const QString& text);
};

// Steps 2 to 13 of programming a sensor from its map record (the caller handles the
// gateway's time-out). Stops at the first step that fails, with its result.
KXResult program(const Road& road, RVModel* model, Sensor* mapRecord);

// The vibration sensor's five mode registers for the mode, a pause after each write.
KXResult writeVibrationMode(Sensor* device, unsigned int mode);

// A bootloader page is one 32-byte page as 64 hexadecimal characters.
bool isPageText(const QString& data, const char* function);
// The device echoes the page; unexpected (1) with three log lines when it differs.
KXResult checkPageEcho(const QString& data, const QString& echo, const char* function);

}  // namespace SensorProgramming
