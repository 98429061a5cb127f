#pragma once
// Log and number helpers shared by the source files of EmberGateway.

#include <QString>
#include <QThread>

#include "kxdebug.h"

#define EZLOG(level) KXDebug(level, reinterpret_cast<void*>(QThread::currentThreadId()), Q_FUNC_INFO)

namespace ezsphelp {

// Zero-padded lower-case hexadecimal.
inline QString hex(quint64 v, int width)
{
    return QStringLiteral("%1").arg(v, width, 16, QLatin1Char('0'));
}

// Unpadded upper-case hexadecimal.
inline QString hexUp(quint64 v)
{
    return QString::number(v, 16).toUpper();
}

// Unpadded lower-case hexadecimal.
inline QString hexLow(quint64 v)
{
    return QString::number(v, 16);
}

}  // namespace ezsphelp
