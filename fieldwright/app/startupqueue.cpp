/*
 * Runs posted steps in order, one for each pass through the event loop. post() queues a step and
 * schedule() asks for runNext(), which either runs the first step or, if a modal widget is open,
 * waits for that widget to hide or be destroyed and then tries again.
 */
#include "startupqueue.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

StartupQueue::StartupQueue(QObject* parent) : QObject(parent) {}

void StartupQueue::post(std::function<void()> step)
{
    m_steps.append(std::move(step));
    schedule();
}

void StartupQueue::schedule()
{
    // Several posts in a row share one queued call.
    if (m_scheduled)
        return;
    m_scheduled = true;
    // From the event loop, so that a prompt that just closed is gone.
    QMetaObject::invokeMethod(this, &StartupQueue::runNext, Qt::QueuedConnection);
}

void StartupQueue::runNext()
{
    m_scheduled = false;
    // A step may open its own event loop, and a queued call can arrive inside it. It returns here,
    // and the outer runNext() schedules again once its step has ended.
    if (m_running || m_steps.isEmpty())
        return;
    if (QWidget* modal = QApplication::activeModalWidget()) {
        waitFor(modal);
        return;
    }
    m_running = true;
    const std::function<void()> step = m_steps.takeFirst();
    step();
    m_running = false;
    if (!m_steps.isEmpty())
        schedule();
}

void StartupQueue::waitFor(QWidget* modal)
{
    if (m_waitingOn == modal)
        return;
    if (m_waitingOn)
        m_waitingOn->removeEventFilter(this);
    m_waitingOn = modal;
    modal->installEventFilter(this);
    connect(modal, &QObject::destroyed, this, &StartupQueue::schedule, Qt::UniqueConnection);
}

bool StartupQueue::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_waitingOn && event->type() == QEvent::Hide) {
        m_waitingOn->removeEventFilter(this);
        m_waitingOn = nullptr;
        schedule();
    }
    return QObject::eventFilter(watched, event);
}
