#pragma once
// The Ethernet controller keypads table.

#include <QUuid>

#include "canvastablemodel.h"

class Keypad;

class KeypadContainerModel : public CanvasTableModel
{
    Q_OBJECT

public:
    explicit KeypadContainerModel(QObject* parent);
    ~KeypadContainerModel() override = default;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Connects the new record's change signal to this table.
    void addedKeypad(Keypad* record);
    void recordAdded(QObject* record) override;

public slots:
    void slotXYPositionChanged(unsigned int id);

signals:
    void signalKeypadDataChanged(bool changed);
};
