#pragma once
#include <chrono>
#include <mutex>
#include <string>

#include "clienterror.h"
#include "httpmessage.h"
#include "tlssettings.h"

namespace solvane::client {

// Sends HTTP requests over one reused libcurl handle, so connections stay open.
class HttpTransport
{
public:
    // What a reply may hold: a larger body, or more header bytes, is refused.
    static constexpr size_t kMaxBodyBytes = size_t(64) << 20;
    static constexpr size_t kMaxHeaderBytes = size_t(64) << 10;

    enum class Redirects {
        None,        // a redirect is a reply like any other
        SameOrigin,  // follow redirects that stay on the same scheme, host and port
    };

    explicit HttpTransport(TLSSettings tls, std::chrono::seconds timeout = std::chrono::seconds(900));
    ~HttpTransport();
    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    // Checks that the address can be sent; the error is a request-building failure.
    static Status checkUrl(const std::string& url);

    Result<HttpResponse> send(const HttpRequest& request, Redirects redirects);

    const TLSSettings& tls() const { return m_tls; }

private:
    Result<HttpResponse> perform(const HttpRequest& request, std::string* redirectUrl);

    TLSSettings m_tls;
    std::chrono::seconds m_timeout;
    std::mutex m_mutex;
    void* m_curl = nullptr;
};

}  // namespace solvane::client
