#include "remotedevice.h"

#include "elementform.h"
#include "gateway.h"
#include "secretmask.h"

namespace RemoteDevice {

KXResult send(const Target& t, const char* function, const QString& command, int matchLength, QString& reply,
              int logLevel)
{
    KXDebug(logLevel, function) << SecretMask::maskLine(command) << " from sn "
                                << ElementForm::hex(t.sn, 8, t.lowerCaseSn);
    return t.gateway->issuePMUCommand(t.sn, command, reply, matchLength, false, true);
}

void logResult(const char* function, KXResult result, const QString& command, const QString& reply, bool withReply,
               int logLevel)
{
    KXDebug d(logLevel, function);
    d << "returned " << result.toString();
    if (withReply)
        d << " with " << SecretMask::maskValue(command.left(5), reply);
}

KXResult readRegister(const Target& t, const char* function, unsigned long reg, QString& value)
{
    const QString command = QStringLiteral("G") + ElementForm::hex(reg, 4);
    QString reply;
    const KXResult r = send(t, function, command, 5, reply);
    logResult(function, r, command, reply, r.isSuccess());
    if (r.isSuccess())
        value = reply;
    return r;
}

KXResult writeRegister(const Target& t, const char* function, unsigned long reg, const QString& value)
{
    const QString command = QStringLiteral("S") + ElementForm::hex(reg, 4) + QLatin1Char(' ') + value;
    QString reply;
    const KXResult r = send(t, function, command, 5, reply);
    logResult(function, r, command, reply, true);
    return r;
}

KXResult toNumber(const QString& text, unsigned long& value)
{
    bool ok = false;
    const quint64 v = text.toULongLong(&ok, 16);
    if (!ok)
        return KXResult::Unexpected;
    value = static_cast<unsigned long>(v);
    return KXResult::Success;
}

}  // namespace RemoteDevice
