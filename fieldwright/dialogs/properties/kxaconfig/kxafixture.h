#pragma once
// The adapter configuration run's own copy of a map fixture record: made on the
// GUI thread when the worker is made, then read, written and talked through by
// the worker alone. What the run wrote into it reaches the map's record, found by
// serial number on the GUI thread, by MapNodeChange.

#include <memory>

#include "mapnodechange.h"
#include "pmu_remote.h"

class FixtureCharacterization;

class KXAFixture : public PMU_Remote
{
public:
    // GUI thread: the values of record the run reads or writes; its commands go through gateway.
    KXAFixture(const PMU& record, Gateway* gateway);
    ~KXAFixture() override;

    // The serial number of the map record this is a copy of.
    quint64 serial() const { return m_serial; }
    // Worker thread: the characterization the run gave the fixture's drivers; the copy names it.
    void nameCharacterization(std::shared_ptr<const FixtureCharacterization> characterization);

    struct Change
    {
        MapNodeChange::FixtureChange fields;
        // The characterization the record names after the change, for the map to hold with it.
        std::shared_ptr<const FixtureCharacterization> characterization;
        explicit operator bool() const { return bool(fields); }
    };
    // Worker thread: what the run wrote into the copy since the last call, as a change for the
    // map's record; empty when nothing changed. Only the fields that changed are written, so
    // that an edit of another field of the record meanwhile stays.
    Change takeChange();

private:
    struct Values;
    quint64 m_serial = 0;
    std::unique_ptr<Values> m_sent;  // the written fields as of the last change taken
    std::shared_ptr<const FixtureCharacterization> m_named;
};
