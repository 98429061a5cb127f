#pragma once
#include <chrono>
#include <memory>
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
    std::chrono::nanoseconds HttpTimeout{0};
    std::shared_ptr<KontaktIoLogger> Logger;  // may be absent
};

}  // namespace kontaktio
