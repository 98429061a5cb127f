#pragma once
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fwpeer {

class RecordStore;

// One request as the fake backend read it.
struct BackendRequest
{
    std::string method;
    std::string target;  // path and query as sent
    std::string path;    // target before "?"
    std::string query;   // target after "?", empty when none
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::string clientCertSubject;  // CN of the TLS client certificate, empty when none

    bool hasHeader(const std::string& name) const;
    std::string header(const std::string& name) const;
};

// One scripted reply, written to the socket in a single send, or its body
// sent on the way, piece by piece.
struct BackendReply
{
    enum class Piece { Data, Wait, End };
    // Gives the next piece of the body (Data), none yet (Wait: asked again a
    // moment later) or the end (End). Called on the server's thread until the
    // end or until the client has gone; the connection closes after the body.
    using Pieces = std::function<Piece(std::string& piece)>;

    using Headers = std::vector<std::pair<std::string, std::string>>;
    BackendReply(int status_ = 200, std::string body_ = {}, std::string contentType_ = "application/vnd.api+json",
                 Headers headers_ = {})
        : status(status_), body(std::move(body_)), contentType(std::move(contentType_)), headers(std::move(headers_))
    {
    }

    // This body instead of `body`, sent as Content-Length: declaredLength
    // whatever the pieces add up to, or chunked when there is no declaredLength.
    static BackendReply streamed(int status, std::string contentType, std::optional<uint64_t> declaredLength,
                                 Pieces pieces)
    {
        BackendReply r(status, {}, std::move(contentType));
        r.declaredLength = declaredLength;
        r.pieces = std::move(pieces);
        return r;
    }

    // `bytes` bytes of `fill`, made piece by piece on the way and never held
    // whole, declared or chunked; they stop when the client has gone. One
    // request's reply: a handler gives each request its own.
    static BackendReply generated(int status, std::string contentType, uint64_t bytes, bool declared, char fill = 'x')
    {
        auto sent = std::make_shared<uint64_t>(0);
        return streamed(status, std::move(contentType), declared ? std::optional<uint64_t>(bytes) : std::nullopt,
                        [sent, bytes, fill](std::string& piece) {
                            if (*sent >= bytes)
                                return Piece::End;
                            piece.assign(size_t(std::min<uint64_t>(bytes - *sent, uint64_t(1) << 20)), fill);
                            *sent += piece.size();
                            return Piece::Data;
                        });
    }

    int status;
    std::string body;
    std::string contentType;
    Headers headers;
    std::optional<uint64_t> declaredLength;
    Pieces pieces;
};

// Fake cloud backend on 127.0.0.1: scripted replies per method and path,
// a request log, forced error replies, optional TLS with client-certificate demand.
class FakeBackend
{
public:
    struct Options
    {
        bool tls = false;
        std::string certFile;      // server certificate (PEM), with tls
        std::string keyFile;       // server key (PEM), with tls
        std::string clientCaFile;  // CA that client certificates must chain to
        bool requireClientCert = false;
    };
    using Handler = std::function<BackendReply(const BackendRequest&)>;

    FakeBackend();
    explicit FakeBackend(Options options);
    ~FakeBackend();
    FakeBackend(const FakeBackend&) = delete;
    FakeBackend& operator=(const FakeBackend&) = delete;

    // Listens on 127.0.0.1 on a free port; false when that fails.
    bool start();
    void stop();
    std::string url() const;  // "http://127.0.0.1:<port>" or "https://..."
    uint16_t port() const { return m_port; }

    // Replies for a method and a path; later scripts replace earlier ones. A
    // path with a query ("/api/v1/users?organization_id=5") answers only that
    // exact target, before the script of the bare path.
    void on(const std::string& method, const std::string& path, BackendReply reply);
    void on(const std::string& method, const std::string& path, Handler handler);
    // The next `count` requests (every one when count < 0) get this reply instead.
    void forceError(int status, std::string body, int count = -1);
    void clearForcedError();
    // Requests for a method and a path (query aside) wait for their reply until
    // release() of the same, or until stop(): a server that never answers.
    void hold(const std::string& method, const std::string& path);
    void release(const std::string& method, const std::string& path);
    // Requests waiting in hold now.
    int held() const;
    // Answers both logins with 200 and this token and expiry (Unix seconds).
    void acceptLogins(const std::string& token, int64_t expiresAt);

    // Records that answer, from the first call on, every request no script took (see RecordStore).
    RecordStore& records();

    std::vector<BackendRequest> requests() const;
    int count(const std::string& method, const std::string& path) const;
    int logins() const;
    int connections() const { return m_connections.load(); }
    void clearLog();

    // An error document with one entry, as the backend sends it.
    static std::string errorDocument(int status, const std::string& code, const std::string& title,
                                     const std::string& detail);
    // A body of `bytes` bytes that no JSON reader takes, the same on every call.
    enum class Junk {
        OpenString,  // a string opened and never closed: a parser quotes all it read
        AnyBytes,    // every byte value, control bytes and broken UTF-8 among them
    };
    static std::string junk(size_t bytes, Junk kind);

private:
    struct Connection;
    void acceptLoop();
    void serve(int fd);
    BackendReply dispatch(const BackendRequest& request);

    Options m_options;
    int m_listenFd = -1;
    int m_wakePipe[2] = {-1, -1};
    uint16_t m_port = 0;
    void* m_sslCtx = nullptr;
    std::thread m_acceptThread;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_connections{0};

    mutable std::mutex m_mutex;
    std::vector<std::thread> m_workers;
    std::vector<int> m_openFds;
    std::map<std::string, Handler> m_routes;  // "METHOD path"
    std::set<std::string> m_held;              // "METHOD path"
    std::condition_variable m_heldChanged;
    int m_waiting = 0;
    std::vector<BackendRequest> m_log;
    int m_forcedCount = 0;
    BackendReply m_forced;
    std::unique_ptr<RecordStore> m_store;
    std::atomic<bool> m_storeOn{false};
};

}  // namespace fwpeer
