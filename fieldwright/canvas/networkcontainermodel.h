#pragma once
// The networks table.

#include <QUuid>

#include "canvastablemodel.h"

class RVNetwork;

class QIcon;
class RVNetwork;

class NetworkContainerModel : public CanvasTableModel
{
    Q_OBJECT

public:
    explicit NetworkContainerModel(QObject* parent);
    ~NetworkContainerModel() override = default;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The network's state from its zones: icon and tool tip.
    void getIconAndToolTip(RVNetwork* network, QIcon& icon, QString& toolTip) const;

};
