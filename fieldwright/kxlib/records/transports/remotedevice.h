#pragma once
// Text commands to a sensor or keypad through a gateway, addressed by its
// serial number: the register reads and writes both records share.

#include <QString>

#include "kxdebug.h"

class Gateway;

namespace RemoteDevice {

struct Target
{
    Gateway* gateway;     // not null
    quint64 sn;
    bool lowerCaseSn;     // how the log lines write the serial number
};

// Logs the request and sends it (isRetry false; sensors and keypads have EZSP radios).
KXResult send(const Target& t, const char* function, const QString& command, int matchLength, QString& reply,
              int logLevel = 200);
// Logs "returned ", the result and, when asked, the reply (masked where it carries a key).
void logResult(const char* function, KXResult result, const QString& command, const QString& reply, bool withReply,
               int logLevel = 200);
// "Grrrr"; the value text on success.
KXResult readRegister(const Target& t, const char* function, unsigned long reg, QString& value);
// "Srrrr value"; the reply is only logged.
KXResult writeRegister(const Target& t, const char* function, unsigned long reg, const QString& value);
// The value text as an unsigned hexadecimal number; unexpected (1), value untouched, when it is not one.
KXResult toNumber(const QString& text, unsigned long& value);

}  // namespace RemoteDevice
