#pragma once
// A worker whose body the test gives, stopped when it goes.

#include <functional>
#include <utility>

#include "kxworker.h"
#include "workerkit.h"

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

// Runs body on a worker while the calling thread (the window's) runs its events, as a run
// reaches the shared adapter; true once it ended within ms.
inline bool offWindow(std::function<void()> body, int ms = 60000)
{
    BodyWorker worker(std::move(body));
    worker.start();
    return pumpUntil([&] { return worker.isFinished(); }, ms);
}

}  // namespace fwtest
