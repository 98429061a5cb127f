#include "processactivity.h"

#include <atomic>

namespace {

std::atomic<int> s_active{0};

struct Activity
{
    Activity() { ++s_active; }
    ~Activity() { --s_active; }
    Activity(const Activity&) = delete;
    Activity& operator=(const Activity&) = delete;
};

}  // namespace

ProcessActivity::Token ProcessActivity::beginActivity(unsigned long long options, const QString& reason)
{
    Q_UNUSED(options);
    Q_UNUSED(reason);
    return std::make_shared<Activity>();
}

void ProcessActivity::endActivity(Token& token)
{
    token.reset();
}

int ProcessActivity::activeCount()
{
    return s_active.load();
}
