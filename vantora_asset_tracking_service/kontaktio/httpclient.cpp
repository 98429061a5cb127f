/*
 * Runs one blocking HTTP request on a libcurl easy handle made for that call, and turns the
 * outcome into a response or an error text. libcurl hands headers, body and progress to three
 * callbacks that share one Transfer on the sender's stack. The callbacks that enforce size limits
 * leave a flag there, because libcurl itself only reports that writing failed. An HTTP status such
 * as 404 still counts as a response; an error means that no complete reply was obtained.
 */
#include "httpclient.h"

#include <curl/curl.h>
#include <mutex>

namespace kontaktio {

namespace {

struct Transfer
{
    HttpClient::Response response;
    const LookupContext* ctx = nullptr;
    bool statusLineSeen = false;
    size_t headerBytes = 0;
    bool bodyTooLarge = false;
    bool headersTooLarge = false;
};

size_t onBody(char* data, size_t size, size_t n, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    // The kept body never exceeds the limit, so this subtraction cannot wrap. With 1048000 bytes
    // held, a chunk of 576 still fits and one of 577 is refused whole.
    if (size * n > HttpClient::kMaxBodyBytes - t->response.body.size()) {
        t->bodyTooLarge = true;
        return 0;  // ends the transfer
    }
    t->response.body.append(data, size * n);
    return size * n;
}

// Keeps the reason phrase of the last status line.
size_t onHeader(char* data, size_t size, size_t n, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    t->headerBytes += size * n;
    if (t->headerBytes > HttpClient::kMaxHeaderBytes) {
        t->headersTooLarge = true;
        return 0;
    }
    std::string line(data, size * n);
    if (line.starts_with("HTTP/")) {
        // In "HTTP/1.1 404 Not Found" the spaces are at 8 and 12, so the reason starts at 13; a
        // status line without a second space gives an empty reason.
        size_t sp1 = line.find(' ');
        size_t sp2 = sp1 == std::string::npos ? sp1 : line.find(' ', sp1 + 1);
        std::string reason = sp2 == std::string::npos ? std::string() : line.substr(sp2 + 1);
        while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n'))
            reason.pop_back();
        t->response.reason = reason;
    }
    return size * n;
}

// A non-zero result makes libcurl abort the transfer, so a cancel from another thread also ends a
// request already under way.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* t = static_cast<Transfer*>(user);
    return t->ctx && t->ctx->cancelled() ? 1 : 0;
}

}  // namespace

std::expected<HttpClient::Response, std::string> HttpClient::send(const Request& request,
                                                                  std::chrono::steady_clock::time_point deadline,
                                                                  const LookupContext* ctx) const
{
    static std::once_flag s_init;
    std::call_once(s_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    if (ctx && ctx->cancelled())
        return std::unexpected(std::string("context canceled"));
    // The largest time point stands for no deadline.
    const bool unlimited = deadline == std::chrono::steady_clock::time_point::max();
    // Rounds down to whole milliseconds: 0.9 ms left becomes 0 and is refused below, which matters
    // because libcurl would take 0 as no limit.
    auto left = unlimited ? std::chrono::milliseconds(0)
                          : std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (!unlimited && left.count() <= 0)
        return std::unexpected(std::string("context deadline exceeded"));

    CURL* curl = curl_easy_init();
    if (!curl)
        return std::unexpected(std::string("cannot create HTTP handle"));
    Transfer t;
    t.ctx = ctx;
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers)
        headers = curl_slist_append(headers, (name + ": " + value).c_str());
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    // libcurl keeps only the pointer to this list, so it may be freed only after the transfer.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A 302 is therefore returned as the response, and the request's headers are not sent on to
    // another address.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));  // 0: no limit
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    // Progress reporting is off by default; without this onProgress would not be called.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    CURLcode rc = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &t.response.status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (rc == CURLE_OPERATION_TIMEDOUT)
        return std::unexpected(std::string("context deadline exceeded"));
    if (rc == CURLE_ABORTED_BY_CALLBACK)
        return std::unexpected(std::string("context canceled"));
    // Both flags must be looked at before the general check, which would report just a write
    // error.
    if (t.bodyTooLarge)
        return std::unexpected("reply larger than " + std::to_string(HttpClient::kMaxBodyBytes) + " bytes");
    if (t.headersTooLarge)
        return std::unexpected("reply headers larger than " + std::to_string(HttpClient::kMaxHeaderBytes) + " bytes");
    if (rc != CURLE_OK)
        return std::unexpected(std::string(curl_easy_strerror(rc)));
    return t.response;
}

}  // namespace kontaktio
