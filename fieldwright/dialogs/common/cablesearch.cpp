#include "cablesearch.h"

#include <QThread>
#include <QWidget>

#include <utility>

#include "closework.h"
#include "discoveryagent.h"
#include "kxdebug.h"
#include "kxworker.h"
#include "pmu_usb.h"

std::unique_ptr<PMU_USB> CableSearch::firstFixture(bool all)
{
    if (KXWorker::currentCancelled())
        return {};
    DiscoveryAgent agent;
    agent.discoverPMU_usbs(all);
    // The others found go with the agent.
    for (qsizetype i = 0; i < agent.m_pmus.size(); ++i) {
        if (auto* usb = qobject_cast<PMU_USB*>(agent.m_pmus.at(i))) {
            agent.m_pmus.removeAt(i);
            return std::unique_ptr<PMU_USB>(usb);
        }
        KXDebug(1, Q_FUNC_INFO) << "Found non-USB PMU!?";
    }
    return {};
}

QString CableSearch::firstFixturePort()
{
    const std::unique_ptr<PMU_USB> unit = firstFixture();
    return unit && !KXWorker::currentCancelled() ? unit->portName() : QString();
}

QPointer<PressWork> CableSearch::startThen(QWidget* owner, const QString& name,
                                           std::function<void(std::unique_ptr<PMU_USB>)> found)
{
    // Held by the worker too: a unit found and never taken is deleted with it.
    auto unit = std::make_shared<std::unique_ptr<PMU_USB>>();
    QThread* window = owner ? owner->thread() : nullptr;
    return PressWork::startThen(
        owner, name,
        [unit, window] {
            *unit = firstFixture();
            if (*unit)
                (*unit)->moveToThread(window);
        },
        [unit, found = std::move(found)] { found(std::move(*unit)); }, unit);
}
