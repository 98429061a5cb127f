#pragma once
// A paused radio answers again some ticks of the calling thread's event loop after it was
// sent a request past the moment this was made: the request stays out unanswered for a
// while, and then what was out ends.

#include <QObject>
#include <QTimer>

#include "radiocoprocessorpty.h"

namespace fwpeer {

class ResumeAfterRequest
{
public:
    static constexpr int s_tickMs = 10;

    explicit ResumeAfterRequest(RadioCoprocessorPty& radio, int ticks = 10) : m_before(radio.received().size())
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, &radio, ticks] {
            if (m_ticks < 0 && radio.received().size() > m_before)
                m_ticks = 0;
            else if (m_ticks >= 0 && ++m_ticks == ticks)
                radio.setPaused(false);
        });
        m_timer.start(s_tickMs);
    }
    void stop() { m_timer.stop(); }

private:
    QTimer m_timer;
    qsizetype m_before = 0;
    int m_ticks = -1;
};

}  // namespace fwpeer
