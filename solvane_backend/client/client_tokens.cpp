// Token validation, permission check and backend log level of Client.
#include "client.h"

#include <nlohmann/json.hpp>

#include "clientlogger.h"
#include "jsonfields.h"
#include "shownbody.h"

namespace solvane::client {

Result<TokenInfo> Client::validateToken(const char* func, const std::string& token, const std::string& resource)
{
    ClientLogger::instance().addSecret(token);
    const std::string body = jsonfields::stringObject({{"access_token", &token}});
    HttpRequest req;
    req.method = "POST";
    req.url = m_backendURL + "/api/v1/auth/tokeninfo";
    if (!resource.empty())
        req.url += "?include_site_control_permissions_for=" + url::queryEscape(resource);
    if (auto ok = HttpTransport::checkUrl(req.url); !ok) {
        log().error("request build failure", {{"func", func}, {"err", ok.error().message()}});
        return std::unexpected(ok.error());
    }
    req.body = body;
    req.setHeader("Content-Type", "application/json");
    Result<HttpResponse> response = AuthenticatedDo(std::move(req));
    if (!response) {
        log().error("AuthenticatedDo", {{"func", func}, {"err", response.error().message()}});
        return std::unexpected(response.error());
    }
    if (response->status != 200) {
        log().error("AuthenticatedDo did not return 200 OK", {{"status", response->status}});
        return fail(ClientError::Kind::Status, "tokeninfo returned status code " + std::to_string(response->status));
    }
    Result<nlohmann::json> info = jsonfields::parseObject(response->body);
    if (!info) {
        log().error("json decode failure",
                    {{"func", func}, {"err", info.error().message()}, {"raw", shownBody(response->body)}});
        return std::unexpected(info.error());
    }
    return *info;
}

Result<TokenInfo> Client::ValidateToken(const std::string& token)
{
    return validateToken("ValidateToken", token, "");
}

Result<TokenInfo> Client::ValidateTokenAdvancedPermissions(const std::string& token, const std::string& resource)
{
    return validateToken("ValidateTokenAdvancedPermissions", token, resource);
}

Status Client::VerifyPermissions(const std::string& groupID, const TokenInfo& tokenInfo)
{
    nlohmann::json fields{{"func", "VerifyPermissions"}, {"group_id", groupID}};
    if (tokenInfo.is_object()) {
        const auto type = tokenInfo.find("token_type");
        if (type != tokenInfo.end() && type->is_string() && type->get<std::string>() == "service")
            return {};
    }
    const auto userIt = tokenInfo.is_object() ? tokenInfo.find("user_id") : tokenInfo.end();
    if (!tokenInfo.is_object() || userIt == tokenInfo.end() || !userIt->is_string()) {
        log().errorObject("missing user_id in tokenInfo", fields);
        return fail(ClientError::Kind::Other, "missing user_id in tokenInfo");
    }
    const std::string userID = userIt->get<std::string>();
    fields["user_id"] = userID;
    Result<Reply> reply = AuthenticatedGet("groups/" + url::pathSegmentEscape(groupID)
                                           + "?permissions_user_id=" + url::queryEscape(userID));
    if (!reply) {
        fields["err"] = reply.error().message();
        log().errorObject("AuthenticatedGet", fields);
        return std::unexpected(reply.error());
    }
    // The status is not examined: an error document has no primary data and fails here.
    nlohmann::json doc = jsonfields::parseOrDiscarded(reply->body);
    std::string decodeError;
    if (doc.is_discarded() || !doc.is_object())
        decodeError = "invalid JSON:API document";
    else if (!doc.contains("data") || doc["data"].is_null())
        decodeError = "data is null";
    else if (!doc["data"].is_object())
        decodeError = "Cannot unmarshal array to struct target Group";
    else if (doc["data"].value("type", std::string()) != "groups")
        decodeError = "Type " + doc["data"].value("type", std::string()) + " in JSON does not match target struct type groups";
    if (!decodeError.empty()) {
        fields["err"] = decodeError;
        fields["raw"] = shownBody(reply->body);
        log().errorObject("jsonapi unmarshal failure", fields);
        return fail(ClientError::Kind::Decode, decodeError);
    }
    const nlohmann::json& attributes = doc["data"].contains("attributes") ? doc["data"]["attributes"] : nlohmann::json();
    if (!attributes.is_object() || !attributes.contains("permissions") || attributes["permissions"].is_null()) {
        log().errorObject("nil group.Permissions", fields);
        return fail(ClientError::Kind::Other, "nil group.Permissions");
    }
    const nlohmann::json& permissions = attributes["permissions"];
    if (permissions.is_array()) {
        for (const auto& entry : permissions) {
            if (!entry.is_object() || !entry.contains("user_id") || !entry["user_id"].is_string()
                || entry["user_id"].get<std::string>() != userID)
                continue;
            const auto permit = entry.find("permit_control");
            if (permit != entry.end() && permit->is_boolean() && permit->get<bool>())
                return {};
            break;
        }
    }
    fields["permissions"] = permissions;
    log().errorObject("Not authorized for control", fields);
    return fail(ClientError::Kind::Other, "Not authorized for control");
}

Result<std::string> Client::logLevelReply(const char* func, const Reply& reply)
{
    Result<nlohmann::json> doc = jsonfields::parseObject(reply.body);
    if (!doc) {
        log().error("reply decode failure",
                    {{"func", func}, {"err", doc.error().message()}, {"raw", shownBody(reply.body)}});
        return std::unexpected(doc.error());
    }
    const auto level = doc->find("level");
    if (level == doc->end() || !level->is_string()) {
        log().error("reply does not contain level", {{"func", func}});
        return std::string();
    }
    return level->get<std::string>();
}

Result<std::string> Client::GetLogLevel()
{
    Result<Reply> reply = AuthenticatedGet("log_level");
    if (!reply) {
        log().error("AuthenticatedGet", {{"func", "GetLogLevel"}, {"err", reply.error().message()}, {"raw", ""}});
        return std::unexpected(reply.error());
    }
    if (reply->status == 200)
        return logLevelReply("GetLogLevel", *reply);
    return std::unexpected(errorFromBody("GetLogLevel", reply->body));
}

Result<std::string> Client::SetLogLevel(const std::string& level)
{
    const std::string body = jsonfields::stringObject({{"level", &level}});
    Result<Reply> reply = AuthenticatedPut("log_level", body);
    if (!reply) {
        log().error("AuthenticatedPut", {{"func", "SetLogLevel"}, {"err", reply.error().message()}});
        return std::unexpected(reply.error());
    }
    if (reply->status == 200)
        return logLevelReply("SetLogLevel", *reply);
    log().error("SetLogLevel did not return 200 OK", {{"func", "SetLogLevel"}, {"status", reply->status}});
    return std::unexpected(errorFromBody("SetLogLevel", reply->body));
}

}  // namespace solvane::client
