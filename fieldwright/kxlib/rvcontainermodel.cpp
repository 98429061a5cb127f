#include "rvcontainermodel.h"

#include <QSortFilterProxyModel>

#include "rvmodel.h"

RVContainerModel::ModelFactory RVContainerModel::s_modelFactory = nullptr;
RVContainerModel::ProxyFactory RVContainerModel::s_proxyFactory = nullptr;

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
    endResetModel();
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

void RVContainerModel::setFactories(ModelFactory models, ProxyFactory proxies)
{
    s_modelFactory = models;
    s_proxyFactory = proxies;
}

RVContainerModel* RVContainerModel::make(Kind kind, QObject* parent)
{
    if (s_modelFactory) {
        if (RVContainerModel* m = s_modelFactory(kind, parent))
            return m;
    }
    return new RVContainerModel(kind, parent);
}

QSortFilterProxyModel* RVContainerModel::makeProxy(Kind kind)
{
    if (s_proxyFactory) {
        if (QSortFilterProxyModel* p = s_proxyFactory(kind))
            return p;
    }
    return new QSortFilterProxyModel();
}
