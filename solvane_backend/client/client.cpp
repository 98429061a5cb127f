#include "client.h"

#include <cstdio>
#include <mutex>

#include <nlohmann/json.hpp>

#include "clientlogger.h"
#include "delegate.h"
#include "shownbody.h"
#include "shownurl.h"

namespace solvane::client {

namespace {

Result<std::string> readString(const nlohmann::json& obj, const char* key)
{
    std::string out;
    if (!obj.is_object())
        return out;
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null())
        return out;
    if (!it->is_string())
        return fail(ClientError::Kind::Decode, std::string("json: cannot unmarshal ") + it->type_name()
                                                   + " into Go struct field ErrorObject." + key + " of type string");
    return it->get<std::string>();
}

Result<ErrorObject> readErrorObject(const nlohmann::json& j)
{
    ErrorObject e;
    if (j.is_null())
        return e;
    if (!j.is_object())
        return fail(ClientError::Kind::Decode,
                    std::string("json: cannot unmarshal ") + j.type_name() + " into an error object");
    for (auto [key, field] : {std::pair{"id", &e.id}, {"status", &e.status}, {"code", &e.code},
                              {"title", &e.title}, {"detail", &e.detail}}) {
        auto v = readString(j, key);
        if (!v)
            return std::unexpected(v.error());
        *field = *v;
    }
    if (j.contains("links") && !j["links"].is_null()) {
        // A link is its address or a link object that holds it as "href".
        const nlohmann::json& links = j["links"];
        const bool object = links.is_object() && links.contains("about") && links["about"].is_object();
        auto about = object ? readString(links["about"], "href") : readString(links, "about");
        if (!about)
            return std::unexpected(about.error());
        e.aboutLink = *about;
    }
    if (j.contains("source") && !j["source"].is_null()) {
        auto pointer = readString(j["source"], "pointer");
        auto parameter = readString(j["source"], "parameter");
        if (!pointer)
            return std::unexpected(pointer.error());
        if (!parameter)
            return std::unexpected(parameter.error());
        e.sourcePointer = *pointer;
        e.sourceParameter = *parameter;
    }
    if (j.contains("meta"))
        e.meta = j["meta"].dump();
    return e;
}

}  // namespace

Client::Client(std::string backendURL, std::shared_ptr<HttpTransport> transport, std::unique_ptr<Tokenator> tokenator)
    : m_backendURL(std::move(backendURL)), m_tokenator(std::move(tokenator)), m_client(std::move(transport))
{
}

Client::~Client() = default;

std::unique_ptr<Client> Client::NewClient(std::string backendURL, TLSSettings tls, std::unique_ptr<Tokenator> tokenator)
{
    if (tls.insecureSkipVerify)
        std::fputs("warning: TLS certificate verification of the backend is turned off; "
                   "the connection can be intercepted\n",
                   stderr);
    auto transport = std::make_shared<HttpTransport>(std::move(tls));
    return std::unique_ptr<Client>(new Client(std::move(backendURL), std::move(transport), std::move(tokenator)));
}

std::unique_ptr<Client> Client::Delegate(std::string token) const
{
    auto delegate = std::unique_ptr<Client>(
        new Client(m_backendURL, m_client, std::make_unique<client::Delegate>(std::move(token))));
    delegate->m_chanBlock = false;
    delegate->m_chanBufSize = 0;
    return delegate;
}

Result<HttpResponse> Client::loginRequest(const std::string& apiPath, const std::string& json)
{
    HttpRequest req;
    req.method = "POST";
    req.url = m_backendURL + apiPath;
    if (auto ok = HttpTransport::checkUrl(req.url); !ok)
        return std::unexpected(ok.error());
    static std::once_flag s_plainHttpWarned;
    if (isPlainHttpToRemote(req.url))
        std::call_once(s_plainHttpWarned, [&] {
            log().log(ClientLogger::Level::Warn, "login over plain http: the password and the token travel unencrypted",
                      {{"url", shownUrl(m_backendURL)}});
        });
    req.setHeader("Content-Type", "application/json");
    req.body = json;
    return m_client->send(req, HttpTransport::Redirects::None);
}

Result<HttpResponse> Client::AuthenticatedDo(HttpRequest request)
{
    Result<std::string> token = m_tokenator->Token(*this);
    if (!token) {
        log().error("Token", {{"err", token.error().message()}});
        return std::unexpected(ClientError(ClientError::Kind::Token, token.error().message()));
    }
    ClientLogger::instance().addSecret(*token);
    request.setHeader("Authorization", "Bearer " + *token);
    return m_client->send(request, HttpTransport::Redirects::SameOrigin);
}

Result<Reply> Client::request(const char* form, const std::string& method, const std::string& path,
                              const std::optional<std::string>& body, const char* contentType)
{
    HttpRequest req;
    req.method = method;
    req.url = m_backendURL + "/api/v1/" + path;
    req.body = body;
    if (auto ok = HttpTransport::checkUrl(req.url); !ok) {
        log().error("request build failure", {{"func", form}, {"path", path}, {"err", ok.error().message()}});
        return std::unexpected(ok.error());
    }
    if (contentType)
        req.setHeader("Content-Type", contentType);
    Result<HttpResponse> response = AuthenticatedDo(std::move(req));
    if (!response) {
        log().error("AuthenticatedDo", {{"func", form}, {"path", path}, {"err", response.error().message()}});
        return std::unexpected(response.error());
    }
    return Reply{response->status, std::move(response->body)};
}

Result<Reply> Client::AuthenticatedGet(const std::string& path)
{
    return request("AuthenticatedGet", "GET", path, std::nullopt, nullptr);
}

Result<Reply> Client::AuthenticatedPut(const std::string& path, const std::string& body)
{
    return request("AuthenticatedPut", "PUT", path, body, "application/json");
}

Result<Reply> Client::AuthenticatedPost(const std::string& path, const std::string& body)
{
    return request("AuthenticatedPost", "POST", path, body, "application/vnd.api+json");
}

Result<Reply> Client::AuthenticatedPatch(const std::string& path, const std::string& body)
{
    return request("AuthenticatedPatch", "PATCH", path, body, "application/vnd.api+json");
}

Result<Reply> Client::AuthenticatedDelete(const std::string& path)
{
    return request("AuthenticatedDelete", "DELETE", path, std::nullopt, "application/vnd.api+json");
}

ClientError Client::errorFromBody(const std::string& label, const std::string& body)
{
    return errorFromBody(label, body, nlohmann::json::object());
}

ClientError Client::errorFromBody(const std::string& label, const std::string& body, nlohmann::json fields)
{
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(body);
    } catch (const nlohmann::json::exception& e) {
        fields["func"] = label;
        // The parser's words quote the text it stopped in.
        const std::string what = shownBody(e.what());
        fields["err"] = what;
        fields["raw"] = shownBody(body);
        log().errorObject("http error decode failure", fields);
        return ClientError(ClientError::Kind::Decode, what);
    }
    std::vector<ErrorObject> errors;
    std::optional<ClientError> bad;
    if (!doc.is_object() && !doc.is_null()) {
        bad = ClientError(ClientError::Kind::Decode,
                          std::string("json: cannot unmarshal ") + doc.type_name() + " into an error document");
    } else if (doc.is_object() && doc.contains("errors") && !doc["errors"].is_null()) {
        if (!doc["errors"].is_array()) {
            bad = ClientError(ClientError::Kind::Decode, std::string("json: cannot unmarshal ")
                                                             + doc["errors"].type_name() + " into the error list");
        } else {
            for (const auto& entry : doc["errors"]) {
                Result<ErrorObject> e = readErrorObject(entry);
                if (!e) {
                    bad = e.error();
                    break;
                }
                errors.push_back(*e);
            }
        }
    }
    if (bad) {
        fields["func"] = label;
        fields["err"] = bad->message();
        fields["raw"] = shownBody(body);
        log().errorObject("http error decode failure", fields);
        return *bad;
    }
    return ClientError::http(std::move(errors));
}

Result<std::string> Client::getBody(const std::string& label, const std::string& path, const Query& query)
{
    std::string relative = url::pathEscape(path);
    const std::string encoded = url::encodeQuery(query);
    if (!encoded.empty())
        relative += "?" + encoded;
    Result<Reply> reply = AuthenticatedGet(relative);
    if (!reply) {
        log().error("AuthenticatedGet", {{"func", label}, {"err", reply.error().message()}});
        return std::unexpected(reply.error());
    }
    if (reply->status == 200)
        return std::move(reply->body);
    return std::unexpected(errorFromBody(label, reply->body));
}

Result<std::string> Client::postBody(const std::string& label, const std::string& path, const std::string& document,
                                     const std::string& recordKey, const nlohmann::json& record)
{
    Result<Reply> reply = AuthenticatedPost(path, document);
    if (!reply) {
        log().error("AuthenticatedPost", {{"func", label}, {recordKey, record}, {"err", reply.error().message()}});
        return std::unexpected(reply.error());
    }
    if (reply->status == 201)
        return std::move(reply->body);
    log().error(label + " did not return 201 Created", {{"func", label}, {recordKey, record}, {"status", reply->status}});
    return std::unexpected(errorFromBody(label, reply->body, {{recordKey, record}}));
}

Result<std::optional<std::string>> Client::updateBody(const std::string& label, const std::string& path,
                                                      const std::string& document, const std::string& recordKey,
                                                      const nlohmann::json& record)
{
    Result<Reply> reply = AuthenticatedPatch(path, document);
    if (!reply) {
        log().error("AuthenticatedPatch",
                    {{"func", label},
                     {recordKey, record},
                     {"err", reply.error().message()},
                     {"raw", shownBody(document)}});
        return std::unexpected(reply.error());
    }
    if (reply->status == 204)
        return std::optional<std::string>();
    if (reply->status == 200)
        return std::optional<std::string>(std::move(reply->body));
    log().error(label + " returned status code " + std::to_string(reply->status),
                {{"func", label}, {recordKey, record}, {"status", reply->status}});
    return std::unexpected(errorFromBody(label, reply->body, {{recordKey, record}}));
}

Status Client::del(const std::string& label, const std::string& path)
{
    Result<Reply> reply = AuthenticatedDelete(path);
    if (!reply) {
        log().error("AuthenticatedDelete", {{"func", label}, {"path", path}, {"err", reply.error().message()}, {"raw", ""}});
        return std::unexpected(reply.error());
    }
    if (reply->status == 200 || reply->status == 202 || reply->status == 204)
        return {};
    log().error(label + " unexpected status code", {{"func", label}, {"path", path}, {"status", reply->status}});
    return std::unexpected(errorFromBody(label, reply->body, {{"path", path}}));
}

}  // namespace solvane::client
