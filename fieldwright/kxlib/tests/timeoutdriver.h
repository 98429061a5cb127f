#pragma once
// Drives a gateway wait past its time-out without waiting for it: the work runs
// on a worker thread, and once the log shows that the wait has taken its start
// time, the test clock moves past the limit.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include <functional>
#include <future>

#include "logcapture.h"
#include "offsetclock.h"

namespace fwtest {

inline bool waitUntil(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QThread::msleep(2);
    return done();
}

// Log lines of the function (its name as the signature shows it) that contain text.
inline int logged(const LogCapture& log, const QString& function, const QString& text)
{
    int n = 0;
    for (const QString& l : log.matchingUnquoted(text))
        n += l.contains(QStringLiteral("::") + function + QLatin1Char('('));
    return n;
}

// The answer of work, once the function has logged text count times and the clock
// has then moved on by ms; it must come at once.
template <class T>
T pastTimeout(LogCapture& log, OffsetClock& clock, std::function<T()> work, const QString& function,
              const QString& text, int count = 1, qint64 ms = 10001)
{
    auto pending = std::async(std::launch::async, std::move(work));
    EXPECT_TRUE(waitUntil([&] { return logged(log, function, text) >= count; }));
    clock.advance(ms);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(pending.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_LT(t.elapsed(), 2000);
    return pending.get();
}

}  // namespace fwtest
