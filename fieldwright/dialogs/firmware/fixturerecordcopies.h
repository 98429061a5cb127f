#pragma once
// A worker's own copies of the map's fixture records: made on the GUI thread,
// read, written and talked through by the worker; what a copy learns goes to
// the map's record by a queued call, applied on the GUI thread.
//
// What a run learned reaches the map as a map change whether or not its dialog
// is still open: the record is found by serial number in the map the run began
// on (a map closed meanwhile takes nothing), and the map is told.

#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

#include "mapnodechange.h"

class FixtureCopy;
class PMU;
class RVModel;

// A map record as a run names it to its dialog: compared with recordKey() of a record on the
// GUI thread, never turned back into a pointer.
enum class RecordKey : quintptr {};
inline RecordKey recordKey(const PMU* record)
{
    return RecordKey(reinterpret_cast<quintptr>(record));
}

class FixtureRecordCopies
{
public:
    // GUI thread: copies of the records of model's map as it is now.
    explicit FixtureRecordCopies(RVModel* model);
    ~FixtureRecordCopies();
    FixtureRecordCopies(const FixtureRecordCopies&) = delete;
    FixtureRecordCopies& operator=(const FixtureRecordCopies&) = delete;

    // GUI thread: a copy of a remote record (with its gateway), returned; other records get
    // none (null).
    PMU* add(PMU* given);
    // The copy of a map record; the record itself when it has none. Compares pointers only.
    PMU* copyOf(PMU* given) const;
    // Worker thread: queues to the map what copy learned since the last call (MapNodeChange).
    void publish(const PMU* copy);
    // Network-change requests ("!N") the copy has handed to its gateway so far: a move whose
    // request never went out is no move.
    int networkChangeRequests(const PMU* copy) const;
    // GUI thread: applies the changes still queued, so that none is lost when the run's
    // dialog closes.
    void deliver() const;

private:
    struct Entry
    {
        RecordKey given {};
        // The serial number the map's record has once what was queued is applied (the copy
        // may correct it on the way).
        quint64 serial = 0;
        std::unique_ptr<FixtureCopy> copy;
        std::unique_ptr<FixtureCopy> sent;  // the copy's values as last queued
    };
    MapNodeChange m_map;
    std::vector<Entry> m_entries;
};
