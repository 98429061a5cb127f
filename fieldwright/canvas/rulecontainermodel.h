/*
 * Declares the rules table as a CanvasTableModel that overrides just the column count and the cell
 * data, leaving rowCount() to the base.
 */
#pragma once
// The lighting rules table.

#include <QUuid>

#include "canvastablemodel.h"

class RVRule;

class RuleContainerModel : public CanvasTableModel
{
    Q_OBJECT

public:
    explicit RuleContainerModel(QObject* parent);
    ~RuleContainerModel() override = default;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

};
