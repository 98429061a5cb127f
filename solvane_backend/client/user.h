#pragma once
#include <chrono>
#include <memory>
#include <string>

#include "clock.h"
#include "tokenator.h"

namespace solvane::client {

// Reply of the user login.
struct AuthUserReply
{
    std::string Token;
    std::string TokenType;
    int64_t ExpiresAt = 0;
    std::string OrganizationID;
    std::string UserID;
    std::string UserName;
};

// Token source of a user: logs in with organization, e-mail and password, reuses the token.
class User : public Tokenator
{
public:
    User(std::string organization, std::string email, std::string password,
         std::shared_ptr<Clock> clock = Clock::system());

    Result<std::string> Token(Client& client) override;
    // A login that returns the whole reply and keeps nothing.
    Result<AuthUserReply> Auth(Client& client);

    const std::string& Organization() const { return m_organization; }
    const std::string& Email() const { return m_email; }

private:
    Result<AuthUserReply> login(Client& client);

    std::string m_organization;
    std::string m_email;
    std::string m_password;
    std::string m_token;
    std::chrono::system_clock::time_point m_tokenExpiresAt{};
    std::shared_ptr<Clock> m_clock;
};

}  // namespace solvane::client
