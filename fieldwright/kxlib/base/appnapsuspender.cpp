#include "appnapsuspender.h"

#include "kxdebug.h"
#include "processactivity.h"

struct AppNapSuspender::Holder
{
    ProcessActivity::Token token;
};

AppNapSuspender::AppNapSuspender() : m_holder(std::make_unique<Holder>()) {}

// Ends no activity: owners call resume first.
AppNapSuspender::~AppNapSuspender() = default;

void AppNapSuspender::suspend()
{
    KXDebug(999, Q_FUNC_INFO) << "AppNapSuspender suspend";
    m_holder->token = ProcessActivity::beginActivity(ProcessActivity::UserInitiated, QStringLiteral("Good reason"));
}

void AppNapSuspender::resume()
{
    KXDebug(999, Q_FUNC_INFO) << "AppNapSuspender resume";
    if (m_holder->token)
        ProcessActivity::endActivity(m_holder->token);
}
