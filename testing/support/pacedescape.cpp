/*
 * Each timer tick moves the clock first and asks due() after.
 */
#include "pacedescape.h"

#include <QTest>
#include <QWidget>

namespace fwtest {

PacedEscape::PacedEscape(QWidget* dialog, std::function<bool()> due, OffsetClock& clock, qint64 stepMs)
{
    QObject::connect(&m_tick, &QTimer::timeout, [this, dialog, due = std::move(due), &clock, stepMs] {
        clock.advance(stepMs);
        if (!m_escaped && due()) {
            // Set before the key goes out, so a tick during its handling presses nothing.
            m_escaped = true;
            QTest::keyClick(dialog, Qt::Key_Escape);
            m_goneAtOnce = !dialog->isVisible();
        }
    });
}

}  // namespace fwtest
