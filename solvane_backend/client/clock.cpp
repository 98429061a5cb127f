#include "clock.h"

namespace solvane::client {

namespace {
class SystemClock : public Clock
{
public:
    std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now(); }
};
}  // namespace

std::shared_ptr<Clock> Clock::system()
{
    static const std::shared_ptr<Clock> s_clock = std::make_shared<SystemClock>();
    return s_clock;
}

}  // namespace solvane::client
