#include "tabletext.h"

#include <QRegularExpression>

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
    static const QRegularExpression digits(QStringLiteral("(\\d+)"));
    QString s = text.simplified();
    qsizetype from = 0;
    for (;;) {
        const QRegularExpressionMatch m = digits.match(s, from);
        if (!m.hasMatch())
            break;
        const qsizetype start = m.capturedStart(1);
        bool ok = false;
        const qulonglong value = m.capturedView(1).toULongLong(&ok, 10);
        if (ok)
            s.replace(start, m.capturedLength(1), QString::asprintf("%010llu", value));
        from = start + 10;
    }
    return s;
}
