#pragma once
#include <chrono>
#include <cstddef>
#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "lookupcontext.h"

namespace kontaktio {

// Sends one HTTP request with libcurl; follows no redirects.
class HttpClient
{
public:
    // A lookup's reply names one device: what is kept of it, and refused beyond.
    static constexpr size_t kMaxBodyBytes = size_t(1) << 20;
    static constexpr size_t kMaxHeaderBytes = size_t(64) << 10;

    struct Request
    {
        std::string method = "GET";
        std::string url;
        std::vector<std::pair<std::string, std::string>> headers;
    };
    struct Response
    {
        long status = 0;
        std::string reason;
        std::string body;
    };

    // Fails at once when the deadline has passed or ctx is cancelled.
    std::expected<Response, std::string> send(const Request& request, std::chrono::steady_clock::time_point deadline,
                                              const LookupContext* ctx) const;
};

}  // namespace kontaktio
