#pragma once
// The zones table, each row tinted in its zone's colour.

#include <QUuid>

#include "rvcontainermodel.h"

class RVZone;

class ZoneContainerModel : public RVContainerModel
{
    Q_OBJECT

public:
    explicit ZoneContainerModel(QObject* parent);
    ~ZoneContainerModel() override = default;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool m_zoneTint = true;
};
