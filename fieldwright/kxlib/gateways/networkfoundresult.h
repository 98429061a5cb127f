#pragma once
// One network seen by an active scan of all channels.

#include <QString>
#include <QtGlobal>

struct networkFoundResultWithRssi
{
    QString nwid;
    QString panVariant;
    qint8 rssi = 0;
};
