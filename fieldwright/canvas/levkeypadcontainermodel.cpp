#include "levkeypadcontainermodel.h"

#include <QCoreApplication>
#include <QFont>

#include "rvmodel.h"

namespace {

const char* const s_headers[] = {nullptr, QT_TR_NOOP("Name"), QT_TR_NOOP("SN"), QT_TR_NOOP("Network"), QT_TR_NOOP("X"), QT_TR_NOOP("Y"), QT_TR_NOOP("Description")};

}  // namespace

LevKeypadContainerModel::LevKeypadContainerModel(QObject* parent) : CanvasTableModel(RVContainerModel::LevKeypads, parent, s_headers)
{
}

int LevKeypadContainerModel::columnCount(const QModelIndex&) const
{
    return 7;
}

QVariant LevKeypadContainerModel::data(const QModelIndex& index, int role) const
{
    if (!m_rvModel || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    LevKeypad* r = m_rvModel->m_levKeypads.at(index.row());
    if (role == Qt::UserRole)
        return QVariant::fromValue(r->m_uuid);
    if (role == Qt::FontRole)
        return cellFont();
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
    announceRowOf([&](const QVariant& ident) { return ident.toUuid().toString() == id.toString(); });
    emit signalLevKeypadDataChanged(true);
}
