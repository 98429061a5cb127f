#pragma once
#include <atomic>

namespace kontaktio {

// Cancellation shared by a lookup object and its callers.
class LookupContext
{
public:
    void cancel() { m_cancelled = true; }
    bool cancelled() const { return m_cancelled; }

private:
    std::atomic<bool> m_cancelled{false};
};

}  // namespace kontaktio
