#pragma once
// A worker whose body the test gives, stopped when it goes.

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

}  // namespace fwtest
