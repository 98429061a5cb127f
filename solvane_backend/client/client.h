#pragma once
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <stop_token>
#include <string>

#include <nlohmann/json.hpp>

#include "clienterror.h"
#include "concurrentcache.h"
#include "crudevent.h"
#include "eventqueue.h"
#include "eventstream.h"
#include "httpmessage.h"
#include "httptransport.h"
#include "msgidstore.h"
#include "tlssettings.h"
#include "tokenator.h"
#include "urlencoding.h"

namespace solvane::client {

// Status and body of one authenticated exchange.
struct Reply
{
    int status = -1;
    std::string body;
};

// What the backend says a token stands for ("token_type", "user_id", ...).
using TokenInfo = nlohmann::json;

// The one object through which the records editor talks to the cloud backend.
class Client
{
public:
    static std::unique_ptr<Client> NewClient(std::string backendURL, TLSSettings tls,
                                             std::unique_ptr<Tokenator> tokenator);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    const std::string& BackendURL() const { return m_backendURL; }
    bool ChanBlock() const { return m_chanBlock; }
    void setChanBlock(bool block) { m_chanBlock = block; }
    size_t ChanBufSize() const { return m_chanBufSize; }
    void setChanBufSize(size_t size) { m_chanBufSize = size; }
    Tokenator& tokenator() { return *m_tokenator; }
    HttpTransport& httpClient() { return *m_client; }

    // A client with the same address and HTTP client that acts with the given token.
    std::unique_ptr<Client> Delegate(std::string token) const;

    // Sends a login message (never with a token, never following a redirect).
    Result<HttpResponse> loginRequest(const std::string& apiPath, const std::string& json);

    // Authenticated requests: the status is the reply's, whatever it is.
    Result<HttpResponse> AuthenticatedDo(HttpRequest request);
    Result<Reply> AuthenticatedGet(const std::string& path);
    Result<Reply> AuthenticatedPut(const std::string& path, const std::string& body);
    Result<Reply> AuthenticatedPost(const std::string& path, const std::string& body);
    Result<Reply> AuthenticatedPatch(const std::string& path, const std::string& body);
    Result<Reply> AuthenticatedDelete(const std::string& path);

    // The generic exchange on JSON:API documents. These return the reply body
    // on the expected status and the backend's error document otherwise.
    Result<std::string> getBody(const std::string& label, const std::string& path, const Query& query);
    Result<std::string> postBody(const std::string& label, const std::string& path, const std::string& document,
                                 const std::string& recordKey, const nlohmann::json& record);
    // Nothing on 204.
    Result<std::optional<std::string>> updateBody(const std::string& label, const std::string& path,
                                                  const std::string& document, const std::string& recordKey,
                                                  const nlohmann::json& record);
    Status del(const std::string& label, const std::string& path);
    // The error value of an unexpected reply: the error document, or the JSON decoder's error.
    static ClientError errorFromBody(const std::string& label, const std::string& body,
                                     nlohmann::json fields = nlohmann::json::object());

    // Record cache and change events.
    ConcurrentCache& cache() { return m_concurrentCache; }
    void Set(const std::string& key, std::any value, ConcurrentCache::Lifetime lifetime = std::nullopt);
    Status ClearCache(const std::string& prefix);
    static std::string GetCacheKey(const std::string& model);
    Result<std::shared_ptr<EventQueue>> CrudRegister(const std::string& model);
    void CrudUnregister(const std::string& model);
    Status Run(std::stop_token stop);
    void SeekPulsarMsgIDStore(std::shared_ptr<MsgIdStore> store);
    Status handle(const CrudEvent& event);
    // Attaches a change-event stream with its reader settings.
    void attachEventStream(std::shared_ptr<EventStreamClient> stream, std::optional<EventReaderOptions> readerCfg);
    bool hasMsgIdStore() const { return m_msgIdStore != nullptr; }

    // Token validation, permission check, backend log level.
    Result<TokenInfo> ValidateToken(const std::string& token);
    Result<TokenInfo> ValidateTokenAdvancedPermissions(const std::string& token, const std::string& resource);
    Status VerifyPermissions(const std::string& groupID, const TokenInfo& tokenInfo);
    Result<std::string> GetLogLevel();
    Result<std::string> SetLogLevel(const std::string& level);

private:
    Client(std::string backendURL, std::shared_ptr<HttpTransport> transport, std::unique_ptr<Tokenator> tokenator);
    Result<Reply> request(const char* form, const std::string& method, const std::string& path,
                          const std::optional<std::string>& body, const char* contentType);
    Result<TokenInfo> validateToken(const char* func, const std::string& token, const std::string& resource);
    Result<std::string> logLevelReply(const char* func, const Reply& reply);

    std::string m_backendURL;
    bool m_chanBlock = true;
    size_t m_chanBufSize = 1024;
    std::shared_ptr<EventStreamClient> m_pulsarCl;
    std::optional<EventReaderOptions> m_pulsarReaderCfg;
    std::map<std::string, std::shared_ptr<EventQueue>> m_registeredChans;
    mutable std::shared_mutex m_registeredChanMutex;
    std::shared_ptr<MsgIdStore> m_msgIdStore;
    std::unique_ptr<Tokenator> m_tokenator;
    std::shared_ptr<HttpTransport> m_client;
    ConcurrentCache m_concurrentCache;
};

}  // namespace solvane::client
