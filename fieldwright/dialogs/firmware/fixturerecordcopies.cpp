#include "fixturerecordcopies.h"


#include <atomic>

#include "fixturerecorddelta.h"
#include "pmu_remote.h"

// A remote record that counts the network-change requests it hands to its gateway.
class FixtureCopy : public PMU_Remote
{
public:
    std::atomic<int> m_networkChangeRequests {0};

protected:
    KXResult exchange(const QString& request, int prefixLength, QString& reply, int timeoutMs) override
    {
        // "!N1" joins as a router, "!N" forms: the request of PMU::changeNetwork, once its
        // registers are written.
        if (request.startsWith(QLatin1String("!N")))
            ++m_networkChangeRequests;
        return PMU_Remote::exchange(request, prefixLength, reply, timeoutMs);
    }
};

FixtureRecordCopies::FixtureRecordCopies(RVModel* model) : m_map(model) {}
FixtureRecordCopies::~FixtureRecordCopies() = default;

PMU* FixtureRecordCopies::add(PMU* given)
{
    auto* remote = qobject_cast<PMU_Remote*>(given);
    if (!remote)
        return nullptr;
    if (PMU* copy = copyOf(given); copy != given)
        return copy;
    Entry e;
    e.given = recordKey(given);
    e.serial = given->m_EEsn;
    e.copy = std::make_unique<FixtureCopy>();
    FixtureRecordDelta::copyValues(*remote, *e.copy);
    e.copy->m_gateway = remote->m_gateway;
    e.sent = std::make_unique<FixtureCopy>();
    FixtureRecordDelta::copyValues(*e.copy, *e.sent);
    m_entries.push_back(std::move(e));
    return m_entries.back().copy.get();
}

PMU* FixtureRecordCopies::copyOf(PMU* given) const
{
    for (const Entry& e : m_entries)
        if (e.given == recordKey(given))
            return e.copy.get();
    return given;
}

void FixtureRecordCopies::publish(const PMU* copy)
{
    for (Entry& e : m_entries) {
        if (e.copy.get() != copy)
            continue;
        const FixtureRecordDelta delta = FixtureRecordDelta::take(*e.copy, *e.sent);
        if (delta.isEmpty())
            return;
        const quint64 serial = e.serial;
        e.serial = e.sent->m_EEsn;
        m_map.post(serial, [delta](PMU& record) { delta.applyTo(record); });
        return;
    }
}

int FixtureRecordCopies::networkChangeRequests(const PMU* copy) const
{
    for (const Entry& e : m_entries)
        if (e.copy.get() == copy)
            return e.copy->m_networkChangeRequests.load();
    return 0;
}

void FixtureRecordCopies::deliver() const
{
    m_map.deliver();
}
