#include "concurrentcache.h"

#include <vector>

namespace solvane::client {

void ConcurrentCache::Set(const std::string& key, std::any value, Lifetime lifetime)
{
    std::unique_lock lock(m_lock);
    cacheSet(key, std::move(value), lifetime);
}

std::optional<std::any> ConcurrentCache::Get(const std::string& key) const
{
    std::shared_lock lock(m_lock);
    return cacheGet(key);
}

Status ConcurrentCache::ClearCache(const std::string& prefix)
{
    std::vector<std::string> keys;
    {
        std::lock_guard lock(m_internal);
        for (const auto& [key, entry] : m_entries)
            keys.push_back(key);
    }
    for (const std::string& key : keys) {
        if (key.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::unique_lock lock(m_lock);
        cacheDelete(key);
    }
    return {};
}

std::optional<std::any> ConcurrentCache::cacheGet(const std::string& key) const
{
    std::lock_guard lock(m_internal);
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return std::nullopt;
    if (it->second.expires && std::chrono::steady_clock::now() >= *it->second.expires)
        return std::nullopt;
    return it->second.value;
}

void ConcurrentCache::cacheSet(const std::string& key, std::any value, Lifetime lifetime)
{
    std::lock_guard lock(m_internal);
    Entry entry{std::move(value), std::nullopt};
    if (lifetime)
        entry.expires = std::chrono::steady_clock::now() + *lifetime;
    m_entries[key] = std::move(entry);
}

void ConcurrentCache::cacheDelete(const std::string& key)
{
    std::lock_guard lock(m_internal);
    m_entries.erase(key);
}

size_t ConcurrentCache::size() const
{
    std::lock_guard lock(m_internal);
    return m_entries.size();
}

}  // namespace solvane::client
