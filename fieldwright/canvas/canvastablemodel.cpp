#include "canvastablemodel.h"

#include <QCoreApplication>
#include <QFont>

#include <cmath>

CanvasTableModel::CanvasTableModel(Kind kind, QObject* parent, std::span<const char* const> headers)
    : RVContainerModel(kind, parent), m_headers(headers)
{
}

Qt::ItemFlags CanvasTableModel::flags(const QModelIndex& index) const
{
    // The root has no flags of a cell.
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

bool CanvasTableModel::rowsOfUuids(const QList<QUuid>&, QList<int>&) const
{
    return false;
}

bool CanvasTableModel::UuidSet::contains(const QUuid& uuid) const
{
    if (m_uuids.size() <= 8)
        return m_uuids.contains(uuid);
    if (m_set.isEmpty())
        m_set = QSet<QUuid>(m_uuids.cbegin(), m_uuids.cend());
    return m_set.contains(uuid);
}

bool CanvasTableModel::sortKey(int, int, SortAs, SortKey&) const
{
    return false;
}

void CanvasTableModel::sortKeys(int, SortAs, std::vector<FieldKey>& keys) const
{
    // Tables without fields of their own: every cell is read.
    keys.assign(size_t(rowCount()), FieldKey());
}

std::unique_ptr<CanvasTableModel::SortKeyReader> CanvasTableModel::sortKeyReader(int, SortAs) const
{
    return nullptr;
}

bool CanvasTableModel::decimalOfNum(double v, quint64& number)
{
    number = 0;
    // "inf" and "nan" are no integers; below one half num() shows "0" or a
    // fraction, from 999999.5 on an exponent: all read as 0.
    const double a = std::fabs(v);
    if (!std::isfinite(v) || a < 0.5 || a >= 999999.5)
        return true;
    // Six significant digits leave this many decimals, which the text shows
    // unless they round to zeros.
    const double whole = std::floor(a);
    int digits = 0;
    for (double p = 1; p <= whole; p *= 10)
        ++digits;
    const int decimals = 6 - digits;
    static const double kHalfStep[] = {0.5, 0.05, 0.005, 0.0005, 0.00005, 0.000005, 0.0000005};
    const double half = kHalfStep[decimals];
    const double nearest = a - whole < 0.5 ? whole : whole + 1;
    const double off = std::fabs(a - nearest);
    // A value on (or within a hair of) a rounding midpoint rounds by rules
    // this shortcut does not follow.
    if (std::fabs(off - half) <= half * 1e-9)
        return false;
    if (off < half) {
        const auto n = qint64(nearest);
        number = quint64(v < 0 ? -n : n);
    }
    return true;
}

QVariant CanvasTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    if (section < 0 || section >= int(m_headers.size()) || !m_headers[section])
        return QVariant();
    return QCoreApplication::translate(metaObject()->className(), m_headers[section]);
}

QFont CanvasTableModel::cellFont()
{
    QFont f;
    f.setPointSize(11);
    return f;
}

QString CanvasTableModel::num(double v)
{
    return QStringLiteral("%1").arg(v, 0, 'g', 6);
}

QString CanvasTableModel::hex8(quint64 v)
{
    return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper();
}

QIcon CanvasTableModel::statusIcon(int index)
{
    // An icon made from its file decodes the picture: each is made once, on
    // first use, and kept to the end of the process (shared copies are cheap).
    static const QIcon* const icons = [] {
        static const char* const files[] = {":/Icons/white_dot.png", ":/Icons/blue_dot.png",
                                            ":/Icons/blue_dot_with_badge.png", ":/Icons/red_dot.png",
                                            ":/Icons/red_dot_with_badge.png", ":/Icons/pink_dot.png",
                                            ":/Icons/fail.png"};
        auto* made = new QIcon[7];
        for (int i = 0; i < 7; ++i)
            made[i] = QIcon(QLatin1String(files[i]));
        return made;
    }();
    return index >= 0 && index <= 6 ? icons[index] : QIcon();
}

void CanvasTableModel::announceRowOf(const std::function<bool(const QVariant&)>& matches)
{
    for (int row = 0; row < rowCount(); ++row) {
        if (matches(data(index(row, 0), Qt::UserRole))) {
            emit dataChanged(index(row, 0), index(row, columnCount() - 1), {});
            break;
        }
    }
}
