#pragma once
// The wireless keypads table.

#include <QUuid>

#include "rvcontainermodel.h"

class LevKeypad;

class LevKeypadContainerModel : public RVContainerModel
{
    Q_OBJECT

public:
    explicit LevKeypadContainerModel(QObject* parent);
    ~LevKeypadContainerModel() override = default;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Connects the new record's change signal to this table.
    void addedLevKeypad(LevKeypad* record);
    void recordAdded(QObject* record) override;

public slots:
    void slotXYPositionChanged(QUuid id);

signals:
    void signalLevKeypadDataChanged(bool changed);
};
