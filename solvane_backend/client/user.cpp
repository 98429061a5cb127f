#include "user.h"

#include "client.h"
#include "clientlogger.h"
#include "jsonfields.h"

namespace solvane::client {

User::User(std::string organization, std::string email, std::string password, std::shared_ptr<Clock> clock)
    : m_organization(std::move(organization)), m_email(std::move(email)), m_password(std::move(password)),
      m_clock(std::move(clock))
{
    ClientLogger::instance().addSecret(m_password);
}

Result<AuthUserReply> User::login(Client& client)
{
    Result<std::string> body = jsonfields::encodeStringObject(
        {{"organization", &m_organization}, {"email", &m_email}, {"password", &m_password}});
    if (!body)
        return std::unexpected(body.error());
    Result<HttpResponse> response = client.loginRequest("/api/v1/auth/user", *body);
    if (!response)
        return std::unexpected(response.error());
    if (response->status != 200)
        return fail(ClientError::Kind::Login, "Auth failed with status code: " + std::to_string(response->status));
    AuthUserReply reply;
    if (Status read = jsonfields::readObject(response->body, {{"access_token", reply.Token},
                                                              {"token_type", reply.TokenType},
                                                              {"expires_at", reply.ExpiresAt},
                                                              {"organization_id", reply.OrganizationID},
                                                              {"user_id", reply.UserID},
                                                              {"user_name", reply.UserName}});
        !read)
        return std::unexpected(read.error());
    ClientLogger::instance().addSecret(reply.Token);
    return reply;
}

Result<std::string> User::Token(Client& client)
{
    if (!m_token.empty() && m_clock->now() + std::chrono::seconds(10) <= m_tokenExpiresAt)
        return m_token;
    Result<AuthUserReply> reply = login(client);
    if (!reply)
        return std::unexpected(reply.error());
    m_token = reply->Token;
    m_tokenExpiresAt = std::chrono::system_clock::time_point(std::chrono::seconds(reply->ExpiresAt));
    return m_token;
}

Result<AuthUserReply> User::Auth(Client& client)
{
    return login(client);
}

}  // namespace solvane::client
