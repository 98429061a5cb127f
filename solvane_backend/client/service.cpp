#include "service.h"

#include <nlohmann/json.hpp>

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
    const nlohmann::ordered_json request{{"name", m_serviceName}};
    Result<HttpResponse> response = client.loginRequest("/api/v1/auth/service", request.dump());
    if (!response)
        return std::unexpected(response.error());
    if (response->status != 200)
        return fail(ClientError::Kind::Login, "Auth failed with status code: " + std::to_string(response->status));
    Result<nlohmann::json> doc = jsonfields::parseObject(response->body);
    if (!doc)
        return std::unexpected(doc.error());
    std::string token;
    std::string tokenType;
    int64_t expiresAt = 0;
    for (auto status : {jsonfields::take(*doc, "access_token", token), jsonfields::take(*doc, "token_type", tokenType),
                        jsonfields::take(*doc, "expires_at", expiresAt)}) {
        if (!status)
            return std::unexpected(status.error());
    }
    ClientLogger::instance().addSecret(token);
    m_token = token;
    m_tokenExpiresAt = std::chrono::system_clock::time_point(std::chrono::seconds(expiresAt));
    return m_token;
}

}  // namespace solvane::client
