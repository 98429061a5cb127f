#include "rvcontainermodel.h"

#include "rvmodel.h"

RVContainerModel::RVContainerModel(Kind kind, QObject* parent)
    : QAbstractTableModel(parent), m_rvModel(qobject_cast<RVModel*>(parent)), m_kind(kind)
{
}

void RVContainerModel::beginUpdateRVModel()
{
    beginResetModel();
}

void RVContainerModel::endUpdateRVModel()
{
    // The views and proxies read the whole table again; nothing they do
    // changes the records.
    RVModel::LookupScope scope(m_rvModel);
    endResetModel();
}

void RVContainerModel::beginInsertRecord(int row)
{
    beginInsertRows(QModelIndex(), row, row);
}

void RVContainerModel::endInsertRecord()
{
    // The proxies read the new row's cells to filter and place it.
    RVModel::LookupScope scope(m_rvModel);
    endInsertRows();
}

void RVContainerModel::beginRemoveRecord(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
}

void RVContainerModel::endRemoveRecord()
{
    endRemoveRows();
}

void RVContainerModel::recordAdded(QObject*)
{
}

int RVContainerModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_rvModel)
        return 0;
    return m_rvModel->listSize(m_kind);
}

int RVContainerModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant RVContainerModel::data(const QModelIndex&, int) const
{
    return QVariant();
}
