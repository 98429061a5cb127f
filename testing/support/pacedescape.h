#pragma once
// A search that tries a device pass after pass, watched from the window's thread every 20 ms
// once started: the clock its waits run on moved on a step each time, and Escape pressed on the
// dialog as soon as due() holds (a later pass begun), once; whether the dialog was gone at once.

#include <QTimer>

#include <functional>

#include "offsetclock.h"

class QWidget;

namespace fwtest {

class PacedEscape
{
public:
    PacedEscape(QWidget* dialog, std::function<bool()> due, OffsetClock& clock, qint64 stepMs);
    PacedEscape(const PacedEscape&) = delete;
    PacedEscape& operator=(const PacedEscape&) = delete;

    void start() { m_tick.start(20); }
    void stop() { m_tick.stop(); }
    bool escaped() const { return m_escaped; }
    bool goneAtOnce() const { return m_goneAtOnce; }

private:
    QTimer m_tick;
    bool m_escaped = false;
    bool m_goneAtOnce = false;
};

}  // namespace fwtest
