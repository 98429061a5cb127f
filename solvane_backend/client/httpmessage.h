#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace solvane::client {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// One HTTP request as the client sends it.
struct HttpRequest
{
    std::string method = "GET";
    std::string url;
    HeaderList headers;
    std::optional<std::string> body;

    void setHeader(const std::string& name, const std::string& value);
};

// One HTTP reply, read whole.
struct HttpResponse
{
    int status = -1;
    std::string body;
    HeaderList headers;
};

}  // namespace solvane::client
