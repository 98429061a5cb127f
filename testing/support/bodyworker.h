#pragma once
// A worker whose body the test gives, stopped when it goes.

#include <QDeadlineTimer>

#include <functional>
#include <utility>

#include "kxworker.h"

namespace fwtest {

class BodyWorker : public KXWorker
{
public:
    explicit BodyWorker(std::function<void()> body) : m_body(std::move(body)) {}
    ~BodyWorker() override { stop(); }

protected:
    void run() override { m_body(); }

private:
    std::function<void()> m_body;
};

// Runs f on a worker of its own and waits for its end, the calling thread's events not running
// meanwhile: a test's own exchange with the shared adapter, off the window's thread.
inline void runOnAWorker(std::function<void()> f)
{
    BodyWorker w(std::move(f));
    w.start();
    w.wait(QDeadlineTimer(120000));
}

}  // namespace fwtest
