#pragma once
// The USB serial devices the discovery lists in the tests: the shared wireless adapter and a
// fixture's cable, under the USB ids the discovery tells them apart by.

#include <QFile>
#include <QList>
#include <QString>

#include "discoveryagent.h"

namespace fwtest {

inline DiscoveryAgent::UsbPort adapterPort(const QString& path)
{
    return {path, path, QStringLiteral("adapter"), true, 0x1A86, true, 0x7523};
}

// A cable, by default as the machine's first USB serial device.
inline DiscoveryAgent::UsbPort cablePort(const QString& path, const QString& name = QStringLiteral("ttyUSB0"))
{
    return {path, name, QStringLiteral("cable"), true, 0x0403, true, 0x6001};
}

// A peer on a pseudo-terminal is there to list while it is open and its device is there.
template <class Pty>
bool isPlugged(const Pty& pty)
{
    return pty.isOpen() && QFile::exists(pty.slavePath());
}

// The listing of one adapter peer, while it is plugged.
template <class Pty>
QList<DiscoveryAgent::UsbPort> adapterListing(const Pty& pty)
{
    if (!isPlugged(pty))
        return {};
    return {adapterPort(pty.slavePath())};
}

// The listing of the cable of unit (a pointer), while there is one.
template <class Pointer>
QList<DiscoveryAgent::UsbPort> cableListing(const Pointer& unit)
{
    if (!unit)
        return {};
    return {cablePort(unit->slavePath())};
}

}  // namespace fwtest
