#pragma once
// One Ethernet controller keypad as its discover reply described it.

#include <QByteArray>
#include <QHostAddress>
#include <QtGlobal>

struct KeypadInfo
{
    quint32 sn = 0;
    QHostAddress ip;
    // As received, six bytes.
    QByteArray mac;
};
