#include "tabletext.h"

#include <cstdio>
#include <limits>

QString convertDelayToStr(unsigned long delay)
{
    const qint32 v = static_cast<qint32>(static_cast<quint32>(delay & 0xFFFFFFFFu));
    const qint32 s = v % 60;
    const qint32 m = (v / 60) % 60;
    const qint32 h = v / 3600;
    const auto two = [](qint32 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    if (v / 60 == 0)
        return QStringLiteral("%1s").arg(two(s));
    if (v / 3600 == 0)
        return QStringLiteral("%1m %3s").arg(two(m), two(s));
    return QStringLiteral("%1h %2m %3s").arg(QString::number(h), two(m), two(s));
}

QString makeStringSortSafe(const QString& text)
{
    // A sort reads this for every row: the runs of ASCII digits are found by
    // a plain scan rather than a pattern match.
    QString s = text.simplified();
    const auto isDigit = [](QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; };
    qsizetype from = 0;
    for (;;) {
        qsizetype start = from;
        while (start < s.size() && !isDigit(s.at(start)))
            ++start;
        if (start >= s.size())
            break;
        qsizetype end = start;
        quint64 value = 0;
        bool ok = true;
        for (; end < s.size() && isDigit(s.at(end)); ++end) {
            const unsigned digit = s.at(end).unicode() - u'0';
            if (value > (std::numeric_limits<quint64>::max() - digit) / 10)
                ok = false;
            else
                value = value * 10 + digit;
        }
        // Too large for 64 bits: left as it is.
        if (ok) {
            char digits[24];
            const int n = std::snprintf(digits, sizeof digits, "%010llu", static_cast<unsigned long long>(value));
            s.replace(start, end - start, QLatin1StringView(digits, n));
        }
        from = start + 10;
    }
    return s;
}
