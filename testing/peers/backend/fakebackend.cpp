/*
 * Runs a small HTTP/1.1 server on the loopback address, over plain TCP or TLS. One accept thread
 * gives each connection a worker of its own, which parses requests, asks dispatch() for a reply
 * and writes it, and keeps the connection open unless the reply is streamed. dispatch() logs the
 * request, waits while it is held, then takes the first of a forced reply, a scripted route, a
 * stored record and a 404. Routes, holds, log, sockets and workers are shared under m_mutex. The
 * port is known only after start(), and stop() wakes and joins the threads.
 */
#include "fakebackend.h"
#include "recordstore.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace fwpeer {

namespace {

// Header names pass through this both when stored and when looked up, so "Content-Length" and
// "content-length" are one key.
std::string lower(std::string s)
{
    // The parameter is unsigned char because tolower is undefined for the negative values a plain
    // char can hold.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

const char* reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    // Keeps the status line in three parts for a status without a phrase here.
    default: return "Status";
    }
}

std::string jsonEscape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += c;
        }
    }
    return out;
}

// Plain or TLS byte stream of one connection.
struct Stream
{
    // Borrowed: serve() frees the SSL object and closes the socket, the stream does neither.
    int fd = -1;
    SSL* ssl = nullptr;

    // End of stream and errors both give -1, so callers need a single test for "no more data".
    long read(char* buf, size_t n)
    {
        if (ssl) {
            const int r = SSL_read(ssl, buf, static_cast<int>(n));
            return r > 0 ? r : -1;
        }
        const ssize_t r = ::recv(fd, buf, n, 0);
        return r > 0 ? r : -1;
    }
    // True only when all of the data was taken.
    bool write(const std::string& data)
    {
        // Without partial-write mode, SSL_write on a blocking socket returns success only for the
        // whole buffer, so one call is enough. A plain send may take just a part, hence the loop
        // below.
        if (ssl)
            return SSL_write(ssl, data.data(), static_cast<int>(data.size())) == static_cast<int>(data.size());
        size_t off = 0;
        while (off < data.size()) {
            // MSG_NOSIGNAL turns a broken connection into an error return instead of a SIGPIPE.
            const ssize_t w = ::send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
            if (w <= 0)
                return false;
            off += static_cast<size_t>(w);
        }
        return true;
    }
};

// True when the client has closed its side or reset the connection: a
// client waiting for a reply sends nothing more on it.
bool clientGone(int fd, int waitMs)
{
    // POLLRDHUP, the client closing its sending side, is reported only when asked for; the hang-up
    // and error flags come unasked.
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    // With nothing to report the call lasts waitMs, which also paces the loop in sendPieces().
    if (::poll(&p, 1, waitMs) <= 0)
        return false;
    if (p.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL))
        return true;
    char c;
    // Readable without a hang-up flag: peek, so that nothing is consumed. End of stream gives 0
    // and counts as gone, and so does a waiting byte; only EAGAIN means the client is still there.
    return ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) != -1 || errno != EAGAIN;
}

// A streamed reply's body after its head; false when the client went first.
bool sendPieces(Stream& stream, const BackendReply& reply, const std::atomic<bool>& stopping)
{
    const bool chunked = !reply.declaredLength;
    std::string piece;
    // Tested between pieces, so that stop() can end a body that never does.
    while (!stopping) {
        piece.clear();
        switch (reply.pieces(piece)) {
        case BackendReply::Piece::End:
            // The zero-size chunk ends a chunked body. With a declared length nothing is written
            // here, so pieces that add up to less reach the client as a body cut short.
            return !chunked || stream.write("0\r\n\r\n");
        case BackendReply::Piece::Wait:
            // Nothing is being written now, so a failed write cannot tell that the client left; it
            // has to be looked for.
            if (clientGone(stream.fd, 10))
                return false;
            continue;
        case BackendReply::Piece::Data: break;
        }
        // An empty piece must not go out as a chunk: size 0 is the end mark of the chunked coding.
        if (piece.empty())
            continue;
        if (chunked) {
            char size[24];
            // Chunk sizes are hexadecimal: a piece of 1048576 bytes starts with "100000\r\n".
            std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
            piece.insert(0, size);
            piece += "\r\n";
        }
        if (!stream.write(piece))
            return false;
    }
    return false;
}

}  // namespace

bool BackendRequest::hasHeader(const std::string& name) const
{
    return headers.count(lower(name)) > 0;
}

std::string BackendRequest::header(const std::string& name) const
{
    const auto it = headers.find(lower(name));
    // A missing header and one with no value both give an empty string; hasHeader() tells them
    // apart.
    return it == headers.end() ? std::string() : it->second;
}

FakeBackend::FakeBackend() : FakeBackend(Options{}) {}

FakeBackend::FakeBackend(Options options)
    : m_options(std::move(options)), m_store(std::make_unique<RecordStore>())
{
}

RecordStore& FakeBackend::records()
{
    // Until this is set, dispatch() answers unscripted paths with 404 and does not ask the store.
    // The flag is atomic because dispatch() reads it outside m_mutex.
    m_storeOn = true;
    return *m_store;
}

FakeBackend::~FakeBackend()
{
    // Destroying a thread object that is still joinable would end the process through
    // std::terminate.
    stop();
}

// Returns at the first failure and leaves what was opened so far in the members, where stop()
// finds and releases it.
bool FakeBackend::start()
{
    // TLS writes to a peer that hung up must fail, not end the test program.
    ::signal(SIGPIPE, SIG_IGN);
    if (m_options.tls) {
        SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
        if (!ctx)
            return false;
        // Kept before the files are loaded, so stop() frees the context also when loading fails.
        m_sslCtx = ctx;
        if (SSL_CTX_use_certificate_chain_file(ctx, m_options.certFile.c_str()) != 1
            || SSL_CTX_use_PrivateKey_file(ctx, m_options.keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
            return false;
        if (!m_options.clientCaFile.empty()) {
            if (SSL_CTX_load_verify_locations(ctx, m_options.clientCaFile.c_str(), nullptr) != 1)
                return false;
            // These are only the CA names sent to the client to choose a certificate by. Checking
            // the certificate uses the locations loaded above.
            SSL_CTX_set_client_CA_list(ctx, SSL_load_client_CA_file(m_options.clientCaFile.c_str()));
        }
        // A required certificate makes the handshake fail for a client that shows none. With only
        // a CA file a client may come without one, but one that is sent must verify.
        if (m_options.requireClientCert)
            SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
        else if (!m_options.clientCaFile.empty())
            SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    }
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0)
        return false;
    const int one = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname() reads back below.
    addr.sin_port = 0;
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listenFd, 16) != 0)
        return false;
    socklen_t len = sizeof addr;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    if (::pipe2(m_wakePipe, O_CLOEXEC) != 0)
        return false;
    // Started last, because the loop reads the listening socket and the pipe at once.
    m_acceptThread = std::thread([this] { acceptLoop(); });
    return true;
}

// May be called again: a second call finds no joinable thread, no workers and descriptors of -1,
// so the destructor can follow an explicit stop().
void FakeBackend::stop()
{
    if (m_acceptThread.joinable()) {
        // Set before the byte goes into the pipe, so the loop that wakes already sees it.
        m_stopping = true;
        const char c = 'x';
        [[maybe_unused]] auto w = ::write(m_wakePipe[1], &c, 1);
        // Once this thread has ended nothing adds workers or sockets, so the lists taken below are
        // complete.
        m_acceptThread.join();
    }
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(m_mutex);
        // Shutting down ends reads that workers are blocked in, while the descriptor stays theirs
        // to close in serve().
        for (int fd : m_openFds)
            ::shutdown(fd, SHUT_RDWR);
        // Moved out so that the joins run without the mutex, which each worker needs at its end to
        // leave m_openFds.
        workers.swap(m_workers);
    }
    // The flag was set outside the mutex, but the mutex has been taken since. A held request has
    // therefore either seen the flag or is already asleep and gets this call.
    m_heldChanged.notify_all();
    for (auto& t : workers)
        t.join();
    for (int* fd : {&m_listenFd, &m_wakePipe[0], &m_wakePipe[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    // Freed after the joins, since workers make their SSL objects from it.
    if (m_sslCtx) {
        SSL_CTX_free(static_cast<SSL_CTX*>(m_sslCtx));
        m_sslCtx = nullptr;
    }
}

std::string FakeBackend::url() const
{
    return std::string(m_options.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port);
}

void FakeBackend::on(const std::string& method, const std::string& path, BackendReply reply)
{
    // Each request gets a copy, but copies share what the pieces function points at: a generated()
    // reply passed here would give its bytes to one request only.
    on(method, path, [reply](const BackendRequest&) { return reply; });
}

void FakeBackend::on(const std::string& method, const std::string& path, Handler handler)
{
    std::lock_guard lock(m_mutex);
    // The same form of key that dispatch() builds: "GET /api/v1/users", or with the query when the
    // script is for one exact target.
    m_routes[method + " " + path] = std::move(handler);
}

void FakeBackend::forceError(int status, std::string body, int count)
{
    std::lock_guard lock(m_mutex);
    m_forced = BackendReply{status, std::move(body), "application/vnd.api+json", {}};
    // dispatch() counts a positive number down to 0, which means no forced reply. A negative one
    // is left alone and lasts until clearForcedError().
    m_forcedCount = count;
}

void FakeBackend::clearForcedError()
{
    std::lock_guard lock(m_mutex);
    m_forcedCount = 0;
}

void FakeBackend::hold(const std::string& method, const std::string& path)
{
    std::lock_guard lock(m_mutex);
    // A set, so holding the same key twice is undone by one release().
    m_held.insert(method + " " + path);
}

void FakeBackend::release(const std::string& method, const std::string& path)
{
    {
        std::lock_guard lock(m_mutex);
        m_held.erase(method + " " + path);
    }
    // Requests held under different keys share this condition variable, so all are woken and each
    // tests its own key again.
    m_heldChanged.notify_all();
}

int FakeBackend::held() const
{
    // A request is logged before it is counted here, so a test that sees held() rise will also
    // find it in requests().
    std::lock_guard lock(m_mutex);
    return m_waiting;
}

void FakeBackend::acceptLogins(const std::string& token, int64_t expiresAt)
{
    const std::string exp = std::to_string(expiresAt);
    BackendReply user{200,
                      "{\"access_token\":\"" + jsonEscape(token) + "\",\"token_type\":\"user\",\"expires_at\":" + exp
                          + ",\"organization_id\":\"3\",\"user_id\":\"7\",\"user_name\":\"Test User\"}",
                      "application/json",
                      {}};
    BackendReply service{
        200, "{\"access_token\":\"" + jsonEscape(token) + "\",\"token_type\":\"service\",\"expires_at\":" + exp + "}",
        "application/json", {}};
    on("POST", "/api/v1/auth/user", user);
    on("POST", "/api/v1/auth/service", service);
}

std::vector<BackendRequest> FakeBackend::requests() const
{
    // The caller gets a copy, which stays as it is while workers go on logging.
    std::lock_guard lock(m_mutex);
    return m_log;
}

int FakeBackend::count(const std::string& method, const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(std::count_if(m_log.begin(), m_log.end(), [&](const BackendRequest& r) {
        // Compares the path without its query. Held and forced requests count too, because logging
        // comes first in dispatch().
        return r.method == method && r.path == path;
    }));
}

int FakeBackend::logins() const
{
    // count() takes m_mutex each time, so this must not be called with the mutex held.
    return count("POST", "/api/v1/auth/user") + count("POST", "/api/v1/auth/service");
}

void FakeBackend::clearLog()
{
    std::lock_guard lock(m_mutex);
    m_log.clear();
}

std::string FakeBackend::errorDocument(int status, const std::string& code, const std::string& title,
                                       const std::string& detail)
{
    return "{\"errors\":[{\"status\":\"" + std::to_string(status) + "\",\"code\":\"" + jsonEscape(code)
        + "\",\"title\":\"" + jsonEscape(title) + "\",\"detail\":\"" + jsonEscape(detail) + "\"}]}";
}

std::string FakeBackend::junk(size_t bytes, Junk kind)
{
    std::string out;
    out.reserve(bytes);
    // A fixed start gives the same bytes on every call.
    uint32_t state = 12345;
    if (kind == Junk::OpenString && bytes > 0)
        out += '"';
    // The opening quote counts towards the size, so the result is exactly `bytes` long.
    while (out.size() < bytes) {
        // The product wraps at 2^32 by unsigned arithmetic. The first step gives 3554416254, whose
        // bits 16 to 23 are 220, the letter 'm' in OpenString. Low bits are passed over because
        // they repeat after few steps in such a generator.
        state = state * 1103515245u + 12345u;
        const auto byte = static_cast<unsigned char>(state >> 16);
        if (kind == Junk::AnyBytes)
            out += static_cast<char>(byte);
        else
            out += static_cast<char>('a' + byte % 26);
    }
    return out;
}

void FakeBackend::acceptLoop()
{
    while (!m_stopping) {
        // Both are polled without a timeout; the pipe is what lets stop() end the wait.
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents || m_stopping)
            break;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Small replies leave at once instead of waiting for earlier data to be acknowledged.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ++m_connections;
        std::lock_guard lock(m_mutex);
        // Listed before its worker exists, so the removal at the end of serve() finds it. Finished
        // workers stay in m_workers until stop() joins them.
        m_openFds.push_back(fd);
        m_workers.emplace_back([this, fd] { serve(fd); });
    }
}

BackendReply FakeBackend::dispatch(const BackendRequest& request)
{
    Handler handler;
    {
        std::unique_lock lock(m_mutex);
        // Logged before any waiting, so tests can see a request that has no reply yet.
        m_log.push_back(request);
        const std::string key = request.method + " " + request.path;
        if (m_held.count(key)) {
            ++m_waiting;
            // Waiting releases the mutex, so other connections are served and release() can get
            // in.
            m_heldChanged.wait(lock, [&] { return m_stopping.load() || !m_held.count(key); });
            --m_waiting;
        }
        // Tested after the hold, so a forced reply set while a request waited applies to it on
        // release.
        if (m_forcedCount != 0) {
            if (m_forcedCount > 0)
                --m_forcedCount;
            return m_forced;
        }
        // A script for the whole target (path and query) comes before the path's.
        auto it = m_routes.find(request.method + " " + request.target);
        if (it == m_routes.end())
            it = m_routes.find(request.method + " " + request.path);
        // Copied so that it runs without the mutex: a handler may call on() or count(), and its
        // route may be replaced meanwhile.
        if (it != m_routes.end())
            handler = it->second;
    }
    if (handler)
        return handler(request);
    // The store does its own locking. An empty answer means the path or method is not one it
    // serves, and the 404 follows.
    if (m_storeOn)
        if (auto reply = m_store->handle(request))
            return *reply;
    return BackendReply{404, errorDocument(404, "404", "Not Found", "no route for " + request.path),
                        "application/vnd.api+json", {}};
}

void FakeBackend::serve(int fd)
{
    Stream stream{fd, nullptr};
    std::string subject;
    if (m_sslCtx) {
        stream.ssl = SSL_new(static_cast<SSL_CTX*>(m_sslCtx));
        SSL_set_fd(stream.ssl, fd);
        // After a failed handshake the stream's fd of -1 skips the request loop, while the
        // parameter fd still names the socket to close at the end.
        if (SSL_accept(stream.ssl) != 1) {
            ERR_clear_error();
            SSL_free(stream.ssl);
            stream.ssl = nullptr;
            stream.fd = -1;
        } else if (X509* peer = SSL_get1_peer_certificate(stream.ssl)) {
            // A common name longer than 255 characters is cut to fit.
            char cn[256] = {0};
            X509_NAME_get_text_by_NID(X509_get_subject_name(peer), NID_commonName, cn, sizeof cn);
            subject = cn;
            X509_free(peer);
        }
    }
    // Lives across requests: bytes read past the end of one are the start of the next.
    std::string buffer;
    char chunk[16384];
    while (stream.fd >= 0 && !m_stopping) {
        size_t headerEnd;
        while ((headerEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
            const long n = stream.read(chunk, sizeof chunk);
            if (n <= 0)
                goto done;
            buffer.append(chunk, static_cast<size_t>(n));
        }
        BackendRequest request;
        request.clientCertSubject = subject;
        {
            const std::string head = buffer.substr(0, headerEnd);
            size_t lineEnd = head.find("\r\n");
            const std::string requestLine = head.substr(0, lineEnd);
            const size_t sp1 = requestLine.find(' ');
            // With no first space, npos + 1 wraps to 0 and the search is harmless; both results
            // are tested next. A malformed request line ends the connection without a reply.
            const size_t sp2 = requestLine.find(' ', sp1 + 1);
            if (sp1 == std::string::npos || sp2 == std::string::npos)
                break;
            request.method = requestLine.substr(0, sp1);
            request.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
            const size_t q = request.target.find('?');
            // Without "?" the count is npos, which takes the whole target.
            request.path = request.target.substr(0, q);
            request.query = q == std::string::npos ? std::string() : request.target.substr(q + 1);
            // lineEnd is the break before the next header line; the last line has none after it,
            // and npos ends the loop.
            while (lineEnd != std::string::npos && lineEnd < head.size()) {
                const size_t start = lineEnd + 2;
                lineEnd = head.find("\r\n", start);
                const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos
                                                                                         : lineEnd - start);
                const size_t colon = line.find(':');
                if (colon == std::string::npos)
                    continue;
                size_t v = colon + 1;
                while (v < line.size() && line[v] == ' ')
                    ++v;
                // A repeated header replaces the earlier value.
                request.headers[lower(line.substr(0, colon))] = line.substr(v);
            }
        }
        buffer.erase(0, headerEnd + 4);
        // No Content-Length means no body, and the next bytes are read as a new request.
        const size_t length = request.hasHeader("content-length")
            ? static_cast<size_t>(std::stoul(request.header("content-length")))
            : 0;
        while (buffer.size() < length) {
            const long n = stream.read(chunk, sizeof chunk);
            if (n <= 0)
                goto done;
            buffer.append(chunk, static_cast<size_t>(n));
        }
        request.body = buffer.substr(0, length);
        // With a length of 5 and 8 bytes in the buffer, 3 stay for the next request.
        buffer.erase(0, length);

        const BackendReply reply = dispatch(request);
        std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n";
        // The client must be able to tell where the body ends: by a length or by chunks. Replies
        // of 204 and below 200 have no body and so carry neither, unless pieces are set.
        if (reply.pieces)
            out += reply.declaredLength ? "Content-Length: " + std::to_string(*reply.declaredLength) + "\r\n"
                                        : std::string("Transfer-Encoding: chunked\r\n");
        else if (reply.status != 204 && reply.status >= 200)
            out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        if (!reply.body.empty() || reply.pieces)
            out += "Content-Type: " + reply.contentType + "\r\n";
        // Appended as they are, so a header given here adds to those written above and does not
        // replace them.
        for (const auto& [name, value] : reply.headers)
            out += name + ": " + value + "\r\n";
        out += "\r\n";
        if (reply.pieces) {
            // The body goes on the way; then the connection closes.
            if (stream.write(out))
                sendPieces(stream, reply, m_stopping);
            // The result of sendPieces() is not needed, since the connection ends either way.
            // After a body that differs from its declared length, a further reply could not be
            // told from it.
            break;
        }
        if (reply.status != 204)
            out += reply.body;
        if (!stream.write(out))
            break;
    }
done:
    if (stream.ssl) {
        SSL_shutdown(stream.ssl);
        SSL_free(stream.ssl);
    }
    // Leaving the list and closing happen under one lock. Otherwise stop() could shut down a
    // number that the kernel had already given to another socket.
    std::lock_guard lock(m_mutex);
    m_openFds.erase(std::remove(m_openFds.begin(), m_openFds.end(), fd), m_openFds.end());
    ::close(fd);
}

}  // namespace fwpeer
