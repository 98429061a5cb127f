#pragma once
// The networks table.

#include <QUuid>

#include "canvastablemodel.h"

class RVNetwork;

class NetworkContainerModel : public CanvasTableModel
{
    Q_OBJECT

public:
    explicit NetworkContainerModel(QObject* parent);
    ~NetworkContainerModel() override = default;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

};
