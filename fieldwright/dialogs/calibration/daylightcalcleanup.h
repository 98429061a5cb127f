#pragma once
// The device work of the manual daylight calibration's cleanup, on a thread of its own: the
// calibrated fixture's own restores, then those of every fixture whose sensors were disabled,
// joining the adapter at each change of network. Made on the GUI thread with copies of what
// the restores read of each record; it holds no pointer to the model or a record, and what a
// record takes goes back by the map's one road, found by serial number. A close hands it off:
// the fixture under way is finished (within the workers' bound), the rest is left.

#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

#include "kxworker.h"
#include "mapnodechange.h"

class AdapterMark;
class EmberGateway;
class PMU;

class DaylightCalCleanup : public KXWorker
{
    Q_OBJECT

public:
    // What one restore did.
    struct Outcome
    {
        bool restored = true;                 // false: the map is marked changed
        MapNodeChange::FixtureChange record;  // what the map's record takes, or none
        bool announce = false;                // the record's change is told to the map
    };
    // One restore, on the run's own copy of the fixture's record; any thread.
    using Restore = std::function<Outcome(PMU& unit)>;
    struct Part
    {
        int index;  // the step shown (sigStep)
        Restore restore;
    };

    // GUI thread. joined: the network the dialog's own last join took (the mark says whether
    // the adapter is still on it).
    DaylightCalCleanup(std::shared_ptr<EmberGateway> adapter, std::shared_ptr<AdapterMark> mark,
                       const QString& joined, MapNodeChange map);
    ~DaylightCalCleanup() override;

    // GUI thread, before the start: a fixture to restore, on networkId (none: the network the
    // adapter is on), its parts run one after the other and never cut by a close.
    void add(const PMU& fixture, const QString& networkId, QList<Part> parts);
    // The dialog's answer data to sigAskSegment, written before the answer.
    void setSegment(quint16 panId) { m_segment = panId; }
    // GUI thread, answering sigAskSegment: the segments the run's own join found. Written on the
    // run's thread before the question's signal, which orders this read after it.
    QStringList splitSegments() const { return m_split; }

signals:
    void sigStep(int index);
    // Questions of a join; answered by answer() (Yes or No; Ok with setSegment, or Cancel).
    void sigAskCoordination(QString networkId);
    void sigAskSegment();

protected:
    void run() override;

private:
    class Unit;
    struct Item;

    bool joinedTo(const QString& networkId) const;
    bool join(const QString& networkId);
    void deliver(const Item& item, const Outcome& outcome);

    std::shared_ptr<EmberGateway> m_adapter;
    std::shared_ptr<AdapterMark> m_mark;
    QString m_joined;
    MapNodeChange m_map;
    QList<std::shared_ptr<Item>> m_items;
    std::atomic<quint16> m_segment {0};
    QStringList m_split;
};
