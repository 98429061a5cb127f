#pragma once
#include <chrono>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "kontaktioconfig.h"
#include "lookuperror.h"

namespace kontaktio {

// Looks up the vendor's unique identifier of a beacon from its Eddystone-UID
// namespace and instance through the vendor's device API.
class KontaktIo
{
public:
    // Refuses an address that does not parse, and plain http to anything but
    // a loopback address, so that the API key only travels encrypted.
    static std::expected<std::unique_ptr<KontaktIo>, std::string> New(const KontaktIoConfig& config);

    std::expected<std::string, LookupError> GetUniqueID(const std::string& ns, const std::string& instance);

private:
    KontaktIo() = default;

    std::shared_ptr<LookupContext> m_ctx;
    std::shared_ptr<HttpClient> m_client;
    std::string m_scheme;
    std::string m_host;
    std::string m_apikey;
    std::shared_ptr<KeyValueStore> m_redis;
    std::mutex m;
    std::optional<std::chrono::nanoseconds> m_timeout;
    std::shared_ptr<KontaktIoLogger> m_logger;
};

// Both lower-cased.
std::pair<std::string, std::string> fixNamespaceAndInstance(const std::string& ns, const std::string& instance);

}  // namespace kontaktio
