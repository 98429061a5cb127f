#pragma once
#include <any>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>

#include "clienterror.h"

namespace solvane::client {

// The client's record cache: text keys to records, with a lifetime per entry.
class ConcurrentCache
{
public:
    using Lifetime = std::optional<std::chrono::steady_clock::duration>;  // nothing: unlimited

    // Under the cache's own lock.
    void Set(const std::string& key, std::any value, Lifetime lifetime = std::nullopt);
    std::optional<std::any> Get(const std::string& key) const;
    // Removes every key that starts with the prefix; the empty prefix removes all.
    Status ClearCache(const std::string& prefix);

    // The underlying store, each call atomic under its internal lock only.
    std::optional<std::any> cacheGet(const std::string& key) const;
    void cacheSet(const std::string& key, std::any value, Lifetime lifetime = std::nullopt);
    void cacheDelete(const std::string& key);
    size_t size() const;

private:
    struct Entry
    {
        std::any value;
        std::optional<std::chrono::steady_clock::time_point> expires;
    };

    mutable std::shared_mutex m_lock;
    mutable std::mutex m_internal;
    std::map<std::string, Entry> m_entries;
};

}  // namespace solvane::client
