#pragma once
// How the table proxies compare two cells: as decimal or hexadecimal
// numbers, by a hidden sort number, or as sort-safe text.

#include <QAbstractItemModel>
#include <QList>
#include <QString>

class ProxyCompare
{
public:
    enum Mode { Text, Decimal, Hex, ByUserRole1, ByUserRole2 };

    struct Columns
    {
        QList<int> decimal;
        QList<int> hex;
        QList<int> byRole1;
        QList<int> byRole2;
    };

    static bool lessThan(const QAbstractItemModel* source, const QModelIndex& left, const QModelIndex& right,
                         const Columns& columns);
    // Blanks simplified and every run of digits widened to ten digits.
    static QString makeStringSortSafe(const QString& text);
};
