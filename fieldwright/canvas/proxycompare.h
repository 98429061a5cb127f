#pragma once
// Base of the table proxies: how two rows compare when a column is sorted:
// as decimal or hexadecimal numbers, by a hidden sort number of the model,
// or as sort-safe text.
//
// The proxy keeps its own row maps over a flat table: a sort reads each
// row's key once and orders (key, place) pairs in one pass; ties keep their
// order, as a stable sort does. Filtering, the dynamic re-sort and re-filter
// on the source's changes, and the persistent indexes behave as in the base
// class, whose properties (filter text, key column, case, role, dynamic
// sort) it follows. The base class's own row maps stay empty.

#include <QList>
#include <QSortFilterProxyModel>
#include <memory>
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

    Mode mode(int column) const;

    // The comparison of two cells of the source, read afresh.
    static bool lessThan(const QAbstractItemModel* source, const QModelIndex& left, const QModelIndex& right,
                         const Columns& columns);

    void setSourceModel(QAbstractItemModel* source) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QItemSelection mapSelectionToSource(const QItemSelection& proxySelection) const override;
    QItemSelection mapSelectionFromSource(const QItemSelection& sourceSelection) const override;

    using QObject::parent;
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex& idx) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    bool insertColumns(int column, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeColumns(int column, int count, const QModelIndex& parent = QModelIndex()) override;
    void fetchMore(const QModelIndex& parent) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QModelIndex buddy(const QModelIndex& index) const override;
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits = 1,
                          Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith | Qt::MatchWrap)) const override;
    QSize span(const QModelIndex& index) const override;

protected:
    // The base class asks these for its own maps, which stay empty: the
    // rows shown are filtered by the base class's own rule, in acceptsRow().
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const final;
    bool filterAcceptsColumn(int sourceColumn, const QModelIndex& sourceParent) const final;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    struct State;

    bool acceptsRow(int sourceRow) const;
    int sortColumnInUse() const;
    // Whether source row a goes before b in the sort in use.
    bool before(int a, int b);
    bool rowLess(int a, int b);
    void readKey(int row);
    void readAllKeys();
    void prepareKeys(int count);
    void dropKeys();
    // Orders the source rows by the sort in use; ties keep their order.
    void orderRows(std::vector<int>& rows);
    void mapSourceRows(size_t from = 0);
    void rebuild();
    void resort();
    void insertSourceRows(const std::vector<int>& rows, bool announce);
    void removeSourceRows(const std::vector<int>& rows, bool announce);
    bool needsReorder(const std::vector<int>& rows);
    void refilter();

    void sourceRowsInserted(const QModelIndex& parent, int first, int last);
    void sourceRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
    void sourceRowsRemoved(const QModelIndex& parent, int first, int last);
    void sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
    void sourceLayoutAboutToBeChanged(const QList<QPersistentModelIndex>& parents);
    void sourceLayoutChanged();
    void sourceHeaderDataChanged(Qt::Orientation orientation, int first, int last);
    void sourceColumnsChanged(int at, int delta);

    Columns m_columns;
    std::unique_ptr<State> m_state;
};
