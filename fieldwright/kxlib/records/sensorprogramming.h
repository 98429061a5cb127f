#pragma once
// What the two sensor transports share: the programming sequence that writes a
// map record's settings into the device, the bootloader page check and the
// vibration sensor's mode registers.

#include <QList>
#include <QString>
#include <QStringList>

#include "kxdebug.h"

class RVModel;
class Sensor;

namespace SensorProgramming {

// What a run wrote, oldest first, each with the device's value from before the write.
struct Written
{
    static constexpr unsigned long kName = ~0ul;  // the name ("T"), not a register
    struct Entry
    {
        unsigned long reg;
        QString before;
        bool known;           // the value before was read
        bool unsure = false;  // the write failed: the device may or may not have taken it
    };
    QList<Entry> entries;
    // What a failed run could not write back, by name ("name", "register 0017"); empty
    // when the device is as it was before the run.
    QStringList notPutBack;
};

struct Road
{
    Sensor* device;          // the transport record, which stands for the physical sensor
    bool remote;             // through a gateway: pauses between steps, network change only when needed
    KXResult (*setText)(Sensor* device, const QString& text);
    KXResult (*getText)(Sensor* device, QString& text);
    Written* written;        // filled by the run
    unsigned int vibrationMode = 0;  // 1 or 2: the vibration sensor's mode registers first
};

// Steps 2 to 13 of programming a sensor from its map record (the caller handles the
// gateway's time-out), after the vibration sensor's mode registers when the road names a
// mode. Each write is preceded by a read of the value it replaces. Stops at the first step
// that fails, with its result, once the values already changed are written back; when the
// device did not answer that step, nothing is written back and all of them are named in
// notPutBack (a silent device costs one reply time-out, not one more for the write-back).
// A run whose thread's stop flag is set ends before its next step; the write-back is then its
// clean-up (KXWorker::StopDeadlineScope), bounded by the stop's deadline, and a write whose
// answer the stop cut is read again before it is written back.
KXResult program(const Road& road, RVModel* model, Sensor* mapRecord);

// The vibration sensor's five mode registers for the mode, a pause after each write.
KXResult writeVibrationMode(Sensor* device, unsigned int mode);

// Writes back, newest first, what written holds (a value the device may not have taken only
// when it reads otherwise now); stops at the first exchange that fails (a device that stopped
// answering costs one reply time-out, not one for each). Fills notPutBack; true when
// everything was put back.
bool putBack(const Road& road, Written& written);

// A bootloader page is one 32-byte page as 64 hexadecimal characters.
bool isPageText(const QString& data, const char* function);
// The device echoes the page; unexpected (1) with three log lines when it differs.
KXResult checkPageEcho(const QString& data, const QString& echo, const char* function);

}  // namespace SensorProgramming
