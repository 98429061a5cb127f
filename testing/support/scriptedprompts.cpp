#include "scriptedprompts.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

#include "offsetclock.h"

qint64 ScriptedPrompts::envMs(const char* name, qint64 otherwise)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return otherwise;
    char* end = nullptr;
    const long long ms = std::strtoll(value, &end, 10);
    return end && *end == '\0' && ms >= 0 ? qint64(ms) : otherwise;
}

bool ScriptedPrompts::hold(QWidget* parent)
{
    const qint64 realMs = realHoldMs >= 0 ? realHoldMs : std::min(holdMs, kHeldRealCapMs);
    if (holdMs <= 0 && realMs <= 0 && !heldUntil)
        return true;
    fwtest::OffsetClock* clock = heldClock ? heldClock : dynamic_cast<fwtest::OffsetClock*>(KXClock::current());
    const QPointer<QWidget> window(parent);
    const int level = ++holding;
    mostHeld = std::max(mostHeld, holding);

    // A loop of its own, one level down, as a modal box's exec() runs: what was
    // deleted later from the handler that asked is not deleted under it.
    QEventLoop loop;
    QElapsedTimer real;
    real.start();
    qint64 moved = clock ? 0 : holdMs;
    QTimer step;
    QObject::connect(&step, &QTimer::timeout, &loop, [&] {
        if (parent && !window) {
            loop.quit();
            return;
        }
        // A box asked meanwhile moves the clock while it is up.
        if (holding != level)
            return;
        if (moved < holdMs) {
            const qint64 by = std::min(kHoldStepMs, holdMs - moved);
            moved += by;
            heldClockMs += by;
            clock->advance(by);
            return;
        }
        const bool seen = !heldUntil || heldUntil() || real.elapsed() >= realMs + kHeldUntilMs;
        if (real.elapsed() >= realMs && seen)
            loop.quit();
        else
            step.setInterval(5);
    });
    step.start(0);
    loop.exec();
    --holding;
    return !parent || window;
}
