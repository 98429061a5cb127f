#pragma once
// One queued command of the gateway command-list worker: join a network, read
// or write a register of a fixture or sensor. Its dialog owns it.

#include <QString>

class PMU;
class Sensor;

struct GWCommandListEntry
{
    enum Command { Join = 0, Read = 1, Write = 2 };

    PMU* pmu = nullptr;
    Sensor* sensor = nullptr;  // used when pmu is none
    int command = -1;
    unsigned long reg = 0;
    QString value;   // join: the network identifier; write: the value as hexadecimal text
    QString result;  // read: the value read
};
