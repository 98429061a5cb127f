#pragma once
#include <chrono>

namespace kxsched {

using Time = std::chrono::sys_time<std::chrono::nanoseconds>;

// Answer of KXScheduling::NextStateChange: the state now and the next change.
struct StateChange
{
    bool CurrentState = false;
    Time CurrentTime;
    bool NextState = false;
    Time NextTime;
};

}  // namespace kxsched
