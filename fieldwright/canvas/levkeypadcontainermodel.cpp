#include "levkeypadcontainermodel.h"

#include <QCoreApplication>
#include <QFont>

#include "rvmodel.h"

namespace {

const char* const s_headers[] = {nullptr, QT_TR_NOOP("Name"), QT_TR_NOOP("SN"), QT_TR_NOOP("Network"), QT_TR_NOOP("X"), QT_TR_NOOP("Y"), QT_TR_NOOP("Description")};

[[maybe_unused]] QString num(double v)
{
    return QStringLiteral("%1").arg(v, 0, 'g', 6);
}

[[maybe_unused]] QString hex8(quint64 v)
{
    return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

LevKeypadContainerModel::LevKeypadContainerModel(QObject* parent) : RVContainerModel(RVContainerModel::LevKeypads, parent)
{
}

int LevKeypadContainerModel::columnCount(const QModelIndex&) const
{
    return 7;
}

Qt::ItemFlags LevKeypadContainerModel::flags(const QModelIndex&) const
{
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QVariant LevKeypadContainerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    if (section < 0 || section >= int(std::size(s_headers)) || !s_headers[section])
        return QVariant();
    return tr(s_headers[section]);
}

QVariant LevKeypadContainerModel::data(const QModelIndex& index, int role) const
{
    if (!m_rvModel || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    LevKeypad* r = m_rvModel->m_levKeypads.at(index.row());
    if (role == Qt::UserRole)
        return QVariant::fromValue(r->m_uuid);
    if (role == Qt::FontRole) {
        QFont f;
        f.setPointSize(11);
        return f;
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case 1: return r->m_mapName;
    case 2: return r->getSNStr();
    case 3: return r->m_networkId;
    case 4: return num(r->x());
    case 5: return num(r->y());
    case 6: return r->m_description;
    default: return QVariant();
    }
}

void LevKeypadContainerModel::addedLevKeypad(LevKeypad* record)
{
    if (record)
        connect(record, &LevKeypad::signalXYPositionChanged, this, &LevKeypadContainerModel::slotXYPositionChanged);
}

void LevKeypadContainerModel::recordAdded(QObject* record)
{
    addedLevKeypad(qobject_cast<LevKeypad*>(record));
}

void LevKeypadContainerModel::slotXYPositionChanged(QUuid id)
{
    for (int row = 0; row < rowCount(); ++row) {
        const QVariant ident = data(index(row, 0), Qt::UserRole);
        if (ident.toUuid().toString() == id.toString()) {
            emit dataChanged(index(row, 0), index(row, columnCount() - 1), {});
            break;
        }
    }
    emit signalLevKeypadDataChanged(true);
}
