#pragma once
// A network as a simulated radio coprocessor hears it.

#include <QString>

#include <bit>

#include "ezspcoprocessor.h"
#include "rvnetwork.h"

namespace fwtest {

// The peer hears the network on the channel of its mask.
inline fwpeer::EzspCoprocessor::AirNetwork airOf(const QString& nwid, quint16 shortPan, qint8 rssi = -50)
{
    return {RVNetwork::panidFromNwid(nwid), shortPan, quint8(std::countr_zero(RVNetwork::chmaskFromNwid(nwid))),
            rssi};
}

// The same under the network's own short PAN id.
inline fwpeer::EzspCoprocessor::AirNetwork airOf(const QString& nwid)
{
    quint32 group = 0, freq = 0;
    bool encrypted = false;
    quint16 shortPan = 0;
    RVNetwork::groupAndFreqFromNwid(nwid, &group, &freq, &encrypted);
    RVNetwork::shortPanIDFromGroupAndFreq(group, freq, encrypted, &shortPan);
    return airOf(nwid, shortPan);
}

}  // namespace fwtest
