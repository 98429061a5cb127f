#include "canvastablemodel.h"

#include <QCoreApplication>
#include <QFont>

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
    static const char* const icons[] = {":/Icons/white_dot.png", ":/Icons/blue_dot.png",
                                        ":/Icons/blue_dot_with_badge.png", ":/Icons/red_dot.png",
                                        ":/Icons/red_dot_with_badge.png", ":/Icons/pink_dot.png", ":/Icons/fail.png"};
    return index >= 0 && index <= 6 ? QIcon(QLatin1String(icons[index])) : QIcon();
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
