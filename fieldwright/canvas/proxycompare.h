#pragma once
// Base of the table proxies: how two rows compare when a column is sorted:
// as decimal or hexadecimal numbers, by a hidden sort number of the model,
// or as sort-safe text. A sort reads each row's key once: an explicit sort,
// and the re-sort that follows a reset or a wide change of the source.

#include <QCollatorSortKey>
#include <QList>
#include <QSortFilterProxyModel>
#include <optional>
#include <vector>

class ProxyCompare : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    // In the order of CanvasTableModel::SortAs.
    enum Mode { Text, Decimal, Hex, ByUserRole1, ByUserRole2 };

    struct Columns
    {
        QList<int> decimal;
        QList<int> hex;
        QList<int> byRole1;
        QList<int> byRole2;
    };

    ProxyCompare(const Columns& columns, QObject* parent);
    ~ProxyCompare() override;

    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    void setSourceModel(QAbstractItemModel* source) override;
    Mode mode(int column) const;

    // The comparison of two cells of the source, read afresh.
    static bool lessThan(const QAbstractItemModel* source, const QModelIndex& left, const QModelIndex& right,
                         const Columns& columns);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    struct Key
    {
        quint64 number = 0;
        qint32 rank = 0;
        std::optional<QCollatorSortKey> text;
    };
    Key keyOf(const QModelIndex& index, Mode mode) const;
    void readKeys(int column);
    void dropKeys();
    // Before the base class re-sorts after a reset or a change of many rows.
    void readKeysForResort();
    void readKeysForChange(const QModelIndex& topLeft, const QModelIndex& bottomRight);

    Columns m_columns;
    // The keys of the column being sorted, by source row; empty outside sort().
    std::vector<Key> m_keys;
    int m_keyColumn = -1;
    Mode m_keyMode = Text;
    QList<QMetaObject::Connection> m_sourceConnections;
};
