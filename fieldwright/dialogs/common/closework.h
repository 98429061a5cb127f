#pragma once
// A dialog's clean-up that talks to a device (restores, a leave), on a worker of its own
// handed off at once: the window's thread waits for no exchange. The work runs to its end
// within the workers' bound (KXWorker::StopDeadlineScope) and touches only what it was given.

#include <QString>

#include <functional>
#include <memory>

#include "kxworker.h"

class CloseWork : public KXWorker
{
    Q_OBJECT

public:
    CloseWork(const QString& name, std::function<void()> work);
    ~CloseWork() override;

    // GUI thread: starts the worker and hands it off (KXWorker::stopAndDelete); keep lives until
    // it is deleted. A caller that must follow its end (AdapterJoin::leaveAfter) does so between
    // making it and this.
    void handOff(std::shared_ptr<const void> keep = {});
    // The same, made and handed off in one step.
    static void runHandedOff(const QString& name, std::function<void()> work, std::shared_ptr<const void> keep = {});

protected:
    void run() override;

private:
    std::function<void()> m_work;
};
