#pragma once
// A worker's own copies of the map's fixture records: made on the GUI thread,
// read, written and talked through by the worker; what a copy learns goes to
// the map's record by a queued call, applied on the GUI thread.

#include <QPointer>

#include <memory>
#include <vector>

class PMU;
class PMU_Remote;
class RVModel;

class FixtureRecordCopies
{
public:
    FixtureRecordCopies();
    ~FixtureRecordCopies();
    FixtureRecordCopies(const FixtureRecordCopies&) = delete;
    FixtureRecordCopies& operator=(const FixtureRecordCopies&) = delete;

    // GUI thread: a copy of a remote record (with its gateway); other records get none.
    void add(PMU* given);
    // The copy of a map record; the record itself when it has none.
    PMU* copyOf(PMU* given) const;
    // Worker thread: queues to its map record what copy learned since the last call.
    // The map's record lock is held while the change is applied.
    void publish(const PMU* copy, RVModel* model);
    // GUI thread: applies the changes still queued, so that none is lost when the run's
    // dialog closes.
    void deliver() const;

private:
    struct Entry
    {
        PMU* given = nullptr;
        QPointer<QObject> alive;  // GUI thread only: the map may delete the record meanwhile
        std::unique_ptr<PMU_Remote> copy;
        std::unique_ptr<PMU_Remote> sent;  // the copy's values as last queued
    };
    std::vector<Entry> m_entries;
};
