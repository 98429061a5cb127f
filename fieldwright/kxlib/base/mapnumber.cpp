/*
 * Turns text into numbers and back. The parse functions write to value only on success, so a
 * caller's default survives a refusal. The integer ones take bare digits, with no spaces, plus
 * sign or prefix, and refuse empty text.
 */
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
        // A set top digit would be shifted out. Leading zeros do not count, so text may be longer
        // than 16 digits.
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
        // Checked at each digit, so v cannot overflow its 64 bits however long the text is.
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
    // Widened before negating: 2147483648 passes with a minus and is refused without one.
    const qint64 v = negative ? -qint64(magnitude) : qint64(magnitude);
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        return false;
    *value = qint32(v);
    return true;
}

float MapNumber::toFloat(const QString& text, bool* ok)
{
    // An optional minus, up to 15 digits with at most one point between
    // them: the digits as an integer over a power of ten, both exact in a
    // double, so the one division rounds as a correct parse of the text does.
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6, 1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const QChar* p = text.constData();
    const qsizetype n = text.size();
    qsizetype i = n > 0 && p[0] == u'-' ? 1 : 0;
    const bool negative = i == 1;
    quint64 digits = 0;
    int count = 0;
    int point = -1;
    bool plain = i < n && p[i].unicode() >= u'0' && p[i].unicode() <= u'9';
    for (; plain && i < n; ++i) {
        const char16_t u = p[i].unicode();
        if (u >= u'0' && u <= u'9') {
            digits = digits * 10 + (u - u'0');
            plain = ++count <= 15;
        } else {
            // A second point or a trailing one, as in "1.", leaves the short path.
            plain = u == u'.' && point < 0 && i + 1 < n;
            point = count;
        }
    }
    // Exponents, spaces, a leading point or a 16th digit end up here.
    if (!plain)
        return text.toFloat(ok);
    // "-12.375" gives digits 12375, count 5 and point 2, so 12375 / 1000, negated below.
    const double magnitude = double(digits) / kPowers[point < 0 ? 0 : count - point];
    if (ok)
        *ok = true;
    return float(negative ? -magnitude : magnitude);
}

bool MapNumber::parseFloat(const QString& text, double* value)
{
    bool ok = false;
    // Rounded to float first: "0.1" comes back as about 0.1000000015, not the nearest double.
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
    // Keeps six significant digits: 1234567 becomes "1.23457e+06", so the text may not parse back
    // to the same value.
    return QString::asprintf("%g", value);
}
