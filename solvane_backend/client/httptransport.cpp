#include "httptransport.h"
#include "shownurl.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>

namespace solvane::client {

namespace {

struct CurlGlobal
{
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// "scheme://host:port" of an address, empty when it does not parse.
std::string origin(const std::string& url)
{
    CURLU* u = curl_url();
    std::string out;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        char* port = nullptr;
        if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK
            && curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK
            && curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
            out = lower(scheme) + "://" + lower(host) + ":" + port;
        curl_free(scheme);
        curl_free(host);
        curl_free(port);
    }
    curl_url_cleanup(u);
    return out;
}

// The reply as it arrives, and whether it went beyond its bounds.
struct Collected
{
    HttpResponse* response;
    size_t headerBytes = 0;
    bool bodyTooLarge = false;
    bool headersTooLarge = false;
};

size_t collectBody(char* data, size_t size, size_t count, void* user)
{
    auto* collected = static_cast<Collected*>(user);
    std::string& body = collected->response->body;
    if (size * count > HttpTransport::kMaxBodyBytes - body.size()) {
        collected->bodyTooLarge = true;
        return 0;  // ends the transfer
    }
    body.append(data, size * count);
    return size * count;
}

size_t collectHeader(char* data, size_t size, size_t count, void* user)
{
    auto* collected = static_cast<Collected*>(user);
    auto* headers = &collected->response->headers;
    collected->headerBytes += size * count;
    if (collected->headerBytes > HttpTransport::kMaxHeaderBytes) {
        collected->headersTooLarge = true;
        return 0;
    }
    std::string line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
        headers->clear();  // a new reply (after 100 Continue or a redirect) starts over
        return size * count;
    }
    const size_t colon = line.find(':');
    if (colon != std::string::npos) {
        std::string value = line.substr(colon + 1);
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n'))
            value.pop_back();
        while (!value.empty() && value.front() == ' ')
            value.erase(0, 1);
        headers->emplace_back(lower(line.substr(0, colon)), value);
    }
    return size * count;
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

void HttpRequest::setHeader(const std::string& name, const std::string& value)
{
    for (auto& [n, v] : headers) {
        if (lower(n) == lower(name)) {
            v = value;
            return;
        }
    }
    headers.emplace_back(name, value);
}

HttpTransport::HttpTransport(TLSSettings tls, std::chrono::seconds timeout)
    : m_tls(std::move(tls)), m_timeout(timeout)
{
    static CurlGlobal s_global;
    m_curl = curl_easy_init();
}

HttpTransport::~HttpTransport()
{
    if (m_curl)
        curl_easy_cleanup(static_cast<CURL*>(m_curl));
}

std::string shownUrl(const std::string& url)
{
    const size_t scheme = url.find("://");
    const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t end = url.find_first_of("/?#", start);
    const size_t at = url.rfind('@', end == std::string::npos ? url.size() : end);
    if (at == std::string::npos || at < start)
        return url;
    return url.substr(0, start) + "***" + url.substr(at);
}

bool isPlainHttpToRemote(const std::string& url)
{
    CURLU* u = curl_url();
    bool remote = false;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK
            && curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK && lower(scheme) == "http") {
            std::string h = lower(host);
            if (h.size() > 2 && h.front() == '[' && h.back() == ']')
                h = h.substr(1, h.size() - 2);
            in_addr v4{};
            in6_addr v6{};
            bool loopback = h == "localhost" || h.ends_with(".localhost");
            if (inet_pton(AF_INET, h.c_str(), &v4) == 1)
                loopback = (ntohl(v4.s_addr) >> 24) == 127;
            else if (inet_pton(AF_INET6, h.c_str(), &v6) == 1)
                loopback = IN6_IS_ADDR_LOOPBACK(&v6)
                    || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
            remote = !loopback;
        }
        curl_free(scheme);
        curl_free(host);
    }
    curl_url_cleanup(u);
    return remote;
}

Status HttpTransport::checkUrl(const std::string& url)
{
    CURLU* u = curl_url();
    const CURLUcode rc = curl_url_set(u, CURLUPART_URL, url.c_str(), 0);
    curl_url_cleanup(u);
    if (rc != CURLUE_OK)
        return fail(ClientError::Kind::Request, "parse \"" + shownUrl(url) + "\": " + curl_url_strerror(rc));
    const std::string o = origin(url);
    if (o.rfind("http://", 0) != 0 && o.rfind("https://", 0) != 0)
        return fail(ClientError::Kind::Request, "unsupported protocol scheme in \"" + shownUrl(url) + "\"");
    return {};
}

Result<HttpResponse> HttpTransport::send(const HttpRequest& request, Redirects redirects)
{
    std::lock_guard lock(m_mutex);
    if (!m_curl)
        return fail(ClientError::Kind::Transport, "HTTP client could not be set up");
    HttpRequest current = request;
    for (int hop = 0;; ++hop) {
        std::string next;
        Result<HttpResponse> reply = perform(current, &next);
        if (!reply || redirects == Redirects::None || !isRedirect(reply->status) || next.empty())
            return reply;
        // Another host never sees the token or the body: such a redirect is not followed.
        if (origin(next).empty() || origin(next) != origin(current.url))
            return reply;
        if (hop >= 9)
            return fail(ClientError::Kind::Transport, "stopped after 10 redirects");
        current.url = next;
        const bool keepBody = reply->status == 307 || reply->status == 308;
        if (!keepBody && current.method != "GET" && current.method != "HEAD") {
            current.method = "GET";
            current.body.reset();
            std::erase_if(current.headers, [](const auto& h) { return lower(h.first) == "content-type"; });
        }
    }
}

Result<HttpResponse> HttpTransport::perform(const HttpRequest& request, std::string* redirectUrl)
{
    CURL* curl = static_cast<CURL*>(m_curl);
    // Reset keeps the connection cache, so keep-alive connections are reused.
    curl_easy_reset(curl);
    char errbuf[CURL_ERROR_SIZE] = {0};
    HttpResponse response;
    Collected collected{&response};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Signals stay on, so that libcurl ignores SIGPIPE during its TLS writes.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(m_timeout.count()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &collected);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBodyBytes));
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &collected);
    curl_easy_setopt(curl, CURLOPT_TCP_NODELAY, 1L);

    if (!m_tls.clientCertFile.empty()) {
        curl_easy_setopt(curl, CURLOPT_SSLCERT, m_tls.clientCertFile.c_str());
        curl_easy_setopt(curl, CURLOPT_SSLCERTTYPE, "PEM");
    }
    if (!m_tls.clientKeyFile.empty()) {
        curl_easy_setopt(curl, CURLOPT_SSLKEY, m_tls.clientKeyFile.c_str());
        curl_easy_setopt(curl, CURLOPT_SSLKEYTYPE, "PEM");
    }
    if (!m_tls.caFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, m_tls.caFile.c_str());
    if (m_tls.insecureSkipVerify) {
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
    }

    if (request.method == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (request.body) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body->data());
    }

    // No Accept and no Expect unless the caller asks for them.
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Accept:");
    headers = curl_slist_append(headers, "Expect:");
    bool hasContentType = false;
    for (const auto& [name, value] : request.headers) {
        if (lower(name) == "content-type")
            hasContentType = true;
        const std::string line = name + ": " + value;
        headers = curl_slist_append(headers, line.c_str());
    }
    if (request.body && !hasContentType)
        headers = curl_slist_append(headers, "Content-Type:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    const CURLcode rc = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    if (rc != CURLE_OK) {
        std::string detail = errbuf[0] ? errbuf : curl_easy_strerror(rc);
        if (collected.bodyTooLarge || rc == CURLE_FILESIZE_EXCEEDED)
            detail = "reply larger than " + std::to_string(kMaxBodyBytes) + " bytes";
        else if (collected.headersTooLarge)
            detail = "reply headers larger than " + std::to_string(kMaxHeaderBytes) + " bytes";
        return fail(ClientError::Kind::Transport, request.method + " \"" + shownUrl(request.url) + "\": " + detail);
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    response.status = static_cast<int>(status);
    char* location = nullptr;
    if (redirectUrl && curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
        *redirectUrl = location;
    return response;
}

}  // namespace solvane::client
