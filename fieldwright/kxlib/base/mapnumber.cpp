#include "mapnumber.h"

#include <QLocale>

#include <limits>

bool MapNumber::parseHex64(const QString& text, quint64* value)
{
    if (text.isEmpty())
        return false;
    quint64 v = 0;
    for (QChar c : text) {
        int d = -1;
        if (c >= u'0' && c <= u'9')
            d = c.unicode() - u'0';
        else if (c >= u'a' && c <= u'f')
            d = c.unicode() - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            d = c.unicode() - u'A' + 10;
        if (d < 0 || (v >> 60) != 0)
            return false;
        v = (v << 4) | quint64(d);
    }
    *value = v;
    return true;
}

bool MapNumber::parseUInt32(const QString& text, quint32* value)
{
    if (text.isEmpty())
        return false;
    quint64 v = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + quint64(c.unicode() - u'0');
        if (v > std::numeric_limits<quint32>::max())
            return false;
    }
    *value = quint32(v);
    return true;
}

bool MapNumber::parseInt32(const QString& text, qint32* value)
{
    const bool negative = text.startsWith(u'-');
    quint32 magnitude = 0;
    if (!parseUInt32(negative ? text.mid(1) : text, &magnitude))
        return false;
    const qint64 v = negative ? -qint64(magnitude) : qint64(magnitude);
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        return false;
    *value = qint32(v);
    return true;
}

bool MapNumber::parseFloat(const QString& text, double* value)
{
    bool ok = false;
    const float f = QLocale::c().toFloat(text, &ok);
    if (!ok)
        return false;
    *value = double(f);
    return true;
}

QString MapNumber::hex4(quint16 value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

QString MapNumber::general(double value)
{
    return QString::asprintf("%g", value);
}
