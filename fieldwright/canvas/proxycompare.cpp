#include "proxycompare.h"

#include <QRegularExpression>

QString ProxyCompare::makeStringSortSafe(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    const QString s = text.simplified();
    QString out;
    qsizetype last = 0;
    auto it = digits.globalMatch(s);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += s.mid(last, m.capturedStart() - last);
        out += m.captured().rightJustified(10, QLatin1Char('0'));
        last = m.capturedEnd();
    }
    out += s.mid(last);
    return out;
}

bool ProxyCompare::lessThan(const QAbstractItemModel* source, const QModelIndex& left, const QModelIndex& right,
                            const Columns& columns)
{
    const int column = left.column();
    const QString l = source->data(left, Qt::DisplayRole).toString();
    const QString r = source->data(right, Qt::DisplayRole).toString();
    if (columns.decimal.contains(column)) {
        bool ok = false;
        qint64 a = l.toLongLong(&ok);
        if (!ok)
            a = 0;
        qint64 b = r.toLongLong(&ok);
        if (!ok)
            b = 0;
        return quint64(a) < quint64(b);
    }
    if (columns.hex.contains(column)) {
        bool ok = false;
        quint64 a = l.toULongLong(&ok, 16);
        if (!ok)
            a = 0;
        quint64 b = r.toULongLong(&ok, 16);
        if (!ok)
            b = 0;
        return a < b;
    }
    if (columns.byRole1.contains(column) || columns.byRole2.contains(column)) {
        const int role = columns.byRole1.contains(column) ? Qt::UserRole + 1 : Qt::UserRole + 2;
        return qint32(source->data(left, role).toInt()) < qint32(source->data(right, role).toInt());
    }
    return QString::localeAwareCompare(makeStringSortSafe(l), makeStringSortSafe(r)) < 0;
}
