#pragma once
// How the map comparison writes values into difference lines and reads the
// keys of its row commands; shared by the kinds' files.

#include <QString>
#include <QUuid>

#include "kxdebug.h"

namespace comparetext {

inline QString quoted(const QString& s)
{
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// A position: six significant digits, trailing zeros dropped.
inline QString real(double v)
{
    return QString::number(v, 'g', 6);
}

// Lower-case hexadecimal, zero-padded to at least `digits`.
inline QString hex(quint64 v, int digits)
{
    return QStringLiteral("%1").arg(v, digits, 16, QLatin1Char('0'));
}

inline QString uuidText(const QUuid& uuid)
{
    return uuid.toString(QUuid::WithBraces);
}

// A row key that should be a serial number in hexadecimal; logs and fails otherwise.
inline bool serialFromKey(const QString& key, quint64& sn, const char* handler)
{
    bool ok = false;
    sn = key.toULongLong(&ok, 16);
    if (!ok)
        KXDebug(1, handler) << "BUG!" << key << "did not translate to a SN";
    return ok;
}

}  // namespace comparetext
