#pragma once
// The groups table, in tree order when sorted by its first column.

#include <QUuid>

#include "canvastablemodel.h"

class Group;

class GroupContainerModel : public CanvasTableModel
{
    Q_OBJECT

public:
    explicit GroupContainerModel(QObject* parent);
    ~GroupContainerModel() override = default;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Connects the new record's change signal to this table.
    void addedGroup(Group* record);
    void recordAdded(QObject* record) override;
    // Tree rank and depth of every group, by a depth-first walk from the root.
    void calculateTreeRanksAndDepths();

public slots:
    void slotDataChanged();

private:
    void iterateChildren(Group* group, quint16 depth, quint16& rank, QList<Group*>& seen);
};
