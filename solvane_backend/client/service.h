#pragma once
#include <chrono>
#include <memory>
#include <string>

#include "clock.h"
#include "tokenator.h"

namespace solvane::client {

// Token source of a service: logs in by name over mutual TLS, reuses the token.
class Service : public Tokenator
{
public:
    explicit Service(std::string serviceName, std::shared_ptr<Clock> clock = Clock::system());

    Result<std::string> Token(Client& client) override;

    const std::string& ServiceName() const { return m_serviceName; }

private:
    std::string m_serviceName;
    std::string m_token;
    std::chrono::system_clock::time_point m_tokenExpiresAt{};
    std::shared_ptr<Clock> m_clock;
};

}  // namespace solvane::client
