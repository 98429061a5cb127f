#pragma once
// The fixtures table: one row per fixture of the map.

#include <QUuid>

#include "canvastablemodel.h"

class PMU;
class RVRule;
class RVZone;

class PMUContainerModel : public CanvasTableModel
{
    Q_OBJECT

public:
    explicit PMUContainerModel(QObject* parent);
    ~PMUContainerModel() override = default;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Connects the new record's change signal to this table.
    void addedPMU(PMU* record);
    void recordAdded(QObject* record) override;
    bool rowsOfUuids(const QList<QUuid>& uuids, QList<int>& rows) const override;
    bool sortKey(int row, int column, SortAs as, SortKey& key) const override;
    void sortKeys(int column, SortAs as, std::vector<FieldKey>& keys) const override;
    std::unique_ptr<SortKeyReader> sortKeyReader(int column, SortAs as) const override;
    bool m_fixtureMoving = false;
    // "N.A." in the language of the program.
    static QString s_PmuNotAvailableStr;

public slots:
    void slotXYPositionChanged(QUuid id);
    void slotMousePressInFixtureMovingMode();
    void slotMouseReleaseInFixtureMovingMode();

signals:
    void signalPMUDataChanged(bool changed);

private:
    class KeyReader;

    // The key of the fixture's cell, its zone and rule found (or null); the
    // text is left null for the empty text.
    bool keyOf(const PMU* p, const RVZone* zone, const RVRule* rule, int column, SortAs as, FieldKey& key) const;
};
