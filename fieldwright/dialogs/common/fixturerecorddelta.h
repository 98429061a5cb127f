#pragma once
// What a worker's own copy of a fixture record learned since its last delta:
// the fields it changed, carried by value to the GUI thread and written there
// into the map's record, so that no map record is written from a worker.

#include <functional>
#include <vector>

#include <QtGlobal>

class PMU;

class FixtureRecordDelta
{
public:
    // Every value field of from into to; not the gateway binding, not the neighbours.
    static void copyValues(const PMU& from, PMU& to);
    // The fields in which now differs from before; before takes now's values. Flag bits
    // are carried one by one, so that bits set meanwhile on the map's record stay.
    static FixtureRecordDelta take(const PMU& now, PMU& before);

    bool isEmpty() const { return m_changes.empty() && m_flagMask == 0; }
    void applyTo(PMU& record) const;

private:
    std::vector<std::function<void(PMU&)>> m_changes;
    quint32 m_flagMask = 0;
    quint32 m_flags = 0;
};
