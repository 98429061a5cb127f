#include "proxycompare.h"

#include <QCollator>

#include "canvastablemodel.h"
#include "rvmodel.h"
#include "tabletext.h"

static_assert(int(CanvasTableModel::SortAs::Text) == ProxyCompare::Text
              && int(CanvasTableModel::SortAs::Decimal) == ProxyCompare::Decimal
              && int(CanvasTableModel::SortAs::Hex) == ProxyCompare::Hex
              && int(CanvasTableModel::SortAs::Role1) == ProxyCompare::ByUserRole1
              && int(CanvasTableModel::SortAs::Role2) == ProxyCompare::ByUserRole2);

namespace {

quint64 numberOf(const QString& text, int base)
{
    bool ok = false;
    if (base == 10) {
        const qint64 v = text.toLongLong(&ok);
        return ok ? quint64(v) : 0;
    }
    const quint64 v = text.toULongLong(&ok, 16);
    return ok ? v : 0;
}

QCollator& collator()
{
    static QCollator c;
    return c;
}

}  // namespace

ProxyCompare::ProxyCompare(const Columns& columns, QObject* parent)
    : QSortFilterProxyModel(parent), m_columns(columns)
{
}

ProxyCompare::~ProxyCompare() = default;

ProxyCompare::Mode ProxyCompare::mode(int column) const
{
    if (m_columns.decimal.contains(column))
        return Decimal;
    if (m_columns.hex.contains(column))
        return Hex;
    if (m_columns.byRole1.contains(column))
        return ByUserRole1;
    if (m_columns.byRole2.contains(column))
        return ByUserRole2;
    return Text;
}

bool ProxyCompare::lessThan(const QAbstractItemModel* source, const QModelIndex& left, const QModelIndex& right,
                            const Columns& columns)
{
    const int column = left.column();
    const QString l = source->data(left, Qt::DisplayRole).toString();
    const QString r = source->data(right, Qt::DisplayRole).toString();
    if (columns.decimal.contains(column))
        return numberOf(l, 10) < numberOf(r, 10);
    if (columns.hex.contains(column))
        return numberOf(l, 16) < numberOf(r, 16);
    if (columns.byRole1.contains(column) || columns.byRole2.contains(column)) {
        const int role = columns.byRole1.contains(column) ? Qt::UserRole + 1 : Qt::UserRole + 2;
        return qint32(source->data(left, role).toInt()) < qint32(source->data(right, role).toInt());
    }
    return QString::localeAwareCompare(makeStringSortSafe(l), makeStringSortSafe(r)) < 0;
}

ProxyCompare::Key ProxyCompare::keyOf(const QModelIndex& index, Mode mode) const
{
    Key k;
    const QAbstractItemModel* source = sourceModel();
    switch (mode) {
    case Decimal: k.number = numberOf(source->data(index, Qt::DisplayRole).toString(), 10); break;
    case Hex: k.number = numberOf(source->data(index, Qt::DisplayRole).toString(), 16); break;
    case ByUserRole1: k.rank = qint32(source->data(index, Qt::UserRole + 1).toInt()); break;
    case ByUserRole2: k.rank = qint32(source->data(index, Qt::UserRole + 2).toInt()); break;
    case Text:
        k.text = collator().sortKey(makeStringSortSafe(source->data(index, Qt::DisplayRole).toString()));
        break;
    }
    return k;
}

void ProxyCompare::readKeys(int column)
{
    const QAbstractItemModel* source = sourceModel();
    m_keys.clear();
    m_keyColumn = -1;
    if (!source || column < 0 || column >= source->columnCount())
        return;
    m_keyMode = mode(column);
    m_keyColumn = column;
    const auto* table = qobject_cast<const RVContainerModel*>(source);
    RVModel::LookupScope scope(table ? table->rvModel() : nullptr);
    // The canvas tables give most keys from the records' own fields; the
    // other cells are read as shown.
    const auto* fields = qobject_cast<const CanvasTableModel*>(source);
    const auto as = CanvasTableModel::SortAs(m_keyMode);
    CanvasTableModel::SortKey field;
    const int rows = source->rowCount();
    m_keys.reserve(size_t(rows));
    for (int row = 0; row < rows; ++row) {
        if (!fields || !fields->sortKey(row, column, as, field)) {
            m_keys.push_back(keyOf(source->index(row, column), m_keyMode));
            continue;
        }
        Key k;
        k.number = field.number;
        k.rank = field.rank;
        if (m_keyMode == Text)
            k.text = collator().sortKey(makeStringSortSafe(field.text));
        m_keys.push_back(std::move(k));
    }
}

void ProxyCompare::dropKeys()
{
    m_keys.clear();
    m_keyColumn = -1;
}

void ProxyCompare::sort(int column, Qt::SortOrder order)
{
    readKeys(column);
    QSortFilterProxyModel::sort(column, order);
    dropKeys();
}

void ProxyCompare::readKeysForResort()
{
    if (dynamicSortFilter() && sortColumn() >= 0)
        readKeys(sortColumn());
}

void ProxyCompare::readKeysForChange(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    // A few changed rows are placed with a few comparisons each; when they
    // are many, reading every row's key once costs less.
    const int column = sortColumn();
    const int changed = bottomRight.row() - topLeft.row() + 1;
    if (!dynamicSortFilter() || column < topLeft.column() || column > bottomRight.column() || topLeft.parent().isValid()
        || changed < 64 || qint64(changed) * 16 < sourceModel()->rowCount())
        return;
    readKeys(column);
}

void ProxyCompare::setSourceModel(QAbstractItemModel* source)
{
    for (const QMetaObject::Connection& c : std::as_const(m_sourceConnections))
        disconnect(c);
    m_sourceConnections.clear();
    dropKeys();
    // The keys are read before the base class's own handler sorts, and
    // dropped after it: they stand only for the source as it is then.
    if (source) {
        m_sourceConnections << connect(source, &QAbstractItemModel::modelReset, this, &ProxyCompare::readKeysForResort);
        m_sourceConnections << connect(source, &QAbstractItemModel::dataChanged, this, &ProxyCompare::readKeysForChange);
    }
    QSortFilterProxyModel::setSourceModel(source);
    if (source) {
        m_sourceConnections << connect(source, &QAbstractItemModel::modelReset, this, &ProxyCompare::dropKeys);
        m_sourceConnections << connect(source, &QAbstractItemModel::dataChanged, this, &ProxyCompare::dropKeys);
    }
}

bool ProxyCompare::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    if (left.column() != m_keyColumn || size_t(left.row()) >= m_keys.size() || size_t(right.row()) >= m_keys.size())
        return lessThan(sourceModel(), left, right, m_columns);
    const Key& l = m_keys[size_t(left.row())];
    const Key& r = m_keys[size_t(right.row())];
    switch (m_keyMode) {
    case Decimal:
    case Hex: return l.number < r.number;
    case ByUserRole1:
    case ByUserRole2: return l.rank < r.rank;
    case Text: return l.text->compare(*r.text) < 0;
    }
    return false;
}
