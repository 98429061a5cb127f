#include "fixturerecordcopies.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutexLocker>

#include "fixturerecorddelta.h"
#include "pmu_remote.h"
#include "rvmodel.h"

FixtureRecordCopies::FixtureRecordCopies() = default;
FixtureRecordCopies::~FixtureRecordCopies() = default;

void FixtureRecordCopies::add(PMU* given)
{
    auto* remote = qobject_cast<PMU_Remote*>(given);
    if (!remote || copyOf(given) != given)
        return;
    Entry e;
    e.given = given;
    e.alive = given;
    e.copy = std::make_unique<PMU_Remote>();
    FixtureRecordDelta::copyValues(*remote, *e.copy);
    e.copy->m_gateway = remote->m_gateway;
    e.sent = std::make_unique<PMU_Remote>();
    FixtureRecordDelta::copyValues(*e.copy, *e.sent);
    m_entries.push_back(std::move(e));
}

PMU* FixtureRecordCopies::copyOf(PMU* given) const
{
    for (const Entry& e : m_entries)
        if (e.given == given)
            return e.copy.get();
    return given;
}

void FixtureRecordCopies::publish(const PMU* copy, RVModel* model)
{
    for (Entry& e : m_entries) {
        if (e.copy.get() != copy)
            continue;
        const FixtureRecordDelta delta = FixtureRecordDelta::take(*e.copy, *e.sent);
        if (delta.isEmpty())
            return;
        PMU* record = e.given;
        // The record is the context: one deleted meanwhile takes its changes with it.
        QMetaObject::invokeMethod(
            record,
            [record, model, delta] {
                QMutexLocker locked(model ? &model->recordLock() : nullptr);
                delta.applyTo(*record);
            },
            Qt::QueuedConnection);
        return;
    }
}

void FixtureRecordCopies::deliver() const
{
    for (const Entry& e : m_entries)
        if (e.alive)
            QCoreApplication::sendPostedEvents(e.alive.data(), QEvent::MetaCall);
}
