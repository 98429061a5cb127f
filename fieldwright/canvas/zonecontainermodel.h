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
    bool m_zoneTint = true;
};
