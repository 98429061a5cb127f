#pragma once
#include <chrono>
#include <memory>

namespace solvane::client {

// Source of the current time for the token expiry rules; tests replace it.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual std::chrono::system_clock::time_point now() const = 0;

    // The wall clock, shared by every user that is given no clock of its own.
    static std::shared_ptr<Clock> system();
};

}  // namespace solvane::client
