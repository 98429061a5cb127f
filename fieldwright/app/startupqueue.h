#pragma once
// The prompts of a start, one after another. A step runs once no modal
// prompt is open: a prompt that a timer brings up then never opens over
// another one and takes the keys typed into it.

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

class StartupQueue : public QObject
{
    Q_OBJECT

public:
    explicit StartupQueue(QObject* parent = nullptr);

    // Runs the step as soon as no modal prompt is open and the steps posted
    // before it have ended.
    void post(std::function<void()> step);
    // No step waits or runs.
    bool isIdle() const { return m_steps.isEmpty() && !m_running; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void schedule();
    void runNext();
    void waitFor(QWidget* modal);

    QList<std::function<void()>> m_steps;
    bool m_running = false;
    bool m_scheduled = false;
    QPointer<QWidget> m_waitingOn;
};
