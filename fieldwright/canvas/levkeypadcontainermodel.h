/*
 * Declares a table model over the LevKeypad records, in which column 0 carries a status picture.
 */
#pragma once
// The wireless keypads table.

#include <QUuid>

#include "canvastablemodel.h"

class LevKeypad;

class LevKeypadContainerModel : public CanvasTableModel
{
    Q_OBJECT

public:
    explicit LevKeypadContainerModel(QObject* parent);
    ~LevKeypadContainerModel() override = default;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Connects the new record's change signal to this table.
    void addedLevKeypad(LevKeypad* record);
    // An object that is not a LevKeypad is ignored.
    void recordAdded(QObject* record) override;

public slots:
    void slotXYPositionChanged(QUuid id);

signals:
    // Sent with true after the row of a moved keypad has been announced.
    void signalLevKeypadDataChanged(bool changed);
};
