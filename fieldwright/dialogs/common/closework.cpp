#include "closework.h"

#include <utility>

CloseWork::CloseWork(const QString& name, std::function<void()> work) : m_work(std::move(work))
{
    setObjectName(name);
}

CloseWork::~CloseWork() = default;

void CloseWork::handOff(std::shared_ptr<const void> keep)
{
    QThread::start();
    KXWorker::stopAndDelete(this, 0, std::move(keep));
}

void CloseWork::runHandedOff(const QString& name, std::function<void()> work, std::shared_ptr<const void> keep)
{
    (new CloseWork(name, std::move(work)))->handOff(std::move(keep));
}

void CloseWork::run()
{
    // Handed off stopped at once: the work runs to its end, within the workers' bound.
    KXWorker::StopDeadlineScope toItsEnd;
    std::function<void()> work = std::exchange(m_work, {});
    if (work)
        work();
}
