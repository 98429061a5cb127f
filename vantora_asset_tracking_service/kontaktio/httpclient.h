#pragma once
#include <chrono>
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
