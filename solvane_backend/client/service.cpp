#include "service.h"

#include "client.h"
#include "clientlogger.h"
#include "jsonfields.h"

namespace solvane::client {

Service::Service(std::string serviceName, std::shared_ptr<Clock> clock)
    : m_serviceName(std::move(serviceName)), m_clock(std::move(clock))
{
}

Result<std::string> Service::Token(Client& client)
{
    if (!m_token.empty() && m_clock->now() + std::chrono::seconds(10) <= m_tokenExpiresAt)
        return m_token;
    const std::string request = jsonfields::stringObject({{"name", &m_serviceName}});
    Result<HttpResponse> response = client.loginRequest("/api/v1/auth/service", request);
    if (!response)
        return std::unexpected(response.error());
    if (response->status != 200)
        return fail(ClientError::Kind::Login, "Auth failed with status code: " + std::to_string(response->status));
    std::string token;
    std::string tokenType;
    int64_t expiresAt = 0;
    if (Status read = jsonfields::readObject(
            response->body, {{"access_token", token}, {"token_type", tokenType}, {"expires_at", expiresAt}});
        !read)
        return std::unexpected(read.error());
    ClientLogger::instance().addSecret(token);
    m_token = token;
    m_tokenExpiresAt = std::chrono::system_clock::time_point(std::chrono::seconds(expiresAt));
    return m_token;
}

}  // namespace solvane::client
