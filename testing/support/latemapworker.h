#pragma once
// A worker whose dialog has gone: handed off at once, it waits until the test's condition holds
// (looked at on the window's thread) and then delivers to the model, as a late device answer
// does, counting whether the map it began on was still open then.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>

#include "bodyworker.h"
#include "kxworker.h"
#include "rvmodel.h"

namespace fwtest {

class LateMapWorker
{
public:
    LateMapWorker(RVModel& model, std::function<bool()> releaseWhen) : m_model(model), m_map(model.mapId())
    {
        m_worker = new BodyWorker([this] {
            QDeadlineTimer limit(20000);
            while (!m_release && !limit.hasExpired())
                QThread::msleep(1);
            QMetaObject::invokeMethod(
                &m_model, [this] { ++(m_model.mapId() == m_map ? applied : dropped); }, Qt::QueuedConnection);
        });
        QObject::connect(&m_look, &QTimer::timeout, [this, releaseWhen] {
            if (releaseWhen())
                m_release = true;
        });
        m_look.start(10);
        m_worker->start();
        KXWorker::stopAndDelete(m_worker, 0);
    }
    // Lets the worker go, and waits for it.
    ~LateMapWorker()
    {
        m_release = true;
        KXWorker::finishHandedOff();
    }
    bool gone() const { return m_worker.isNull(); }

    int applied = 0;
    int dropped = 0;

private:
    RVModel& m_model;
    const quint64 m_map;
    std::atomic<bool> m_release {false};
    QTimer m_look;
    QPointer<BodyWorker> m_worker;
};

}  // namespace fwtest
