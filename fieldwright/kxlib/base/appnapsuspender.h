#pragma once
// Holds one user-initiated process activity while long device work runs.

#include <memory>

class AppNapSuspender
{
public:
    AppNapSuspender();
    ~AppNapSuspender();
    AppNapSuspender(const AppNapSuspender&) = delete;
    AppNapSuspender& operator=(const AppNapSuspender&) = delete;

    void suspend();
    void resume();

private:
    struct Holder;
    std::unique_ptr<Holder> m_holder;
};
