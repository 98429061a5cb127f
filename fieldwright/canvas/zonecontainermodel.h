#pragma once
// The zones table, each row tinted in its zone's colour.

#include <QUuid>

#include "canvastablemodel.h"

class RVZone;

class ZoneContainerModel : public CanvasTableModel
{
    Q_OBJECT

public:
    explicit ZoneContainerModel(QObject* parent);
    ~ZoneContainerModel() override = default;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The zone's state from its fixtures and sensors: icon, tool tip and status 0 to 4.
    void getIconAndToolTipAndStatus(RVZone* zone, QIcon& icon, QString& toolTip, int& status) const;
    bool m_zoneTint = true;
};
