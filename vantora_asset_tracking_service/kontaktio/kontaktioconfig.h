#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "httpclient.h"
#include "keyvaluestore.h"
#include "kontaktiologger.h"
#include "lookupcontext.h"

namespace kontaktio {

// Settings of a beacon vendor lookup object.
struct KontaktIoConfig
{
    std::shared_ptr<LookupContext> Ctx;
    std::shared_ptr<KeyValueStore> RedisClient;  // may be absent
    std::shared_ptr<HttpClient> Client;
    std::string KontaktIoUrl;  // only scheme and host (with port) are used
    std::string Apikey;
    // Unset: no limit of its own; zero or less expires at once.
    std::optional<std::chrono::nanoseconds> HttpTimeout;
    std::shared_ptr<KontaktIoLogger> Logger;  // may be absent
};

}  // namespace kontaktio
