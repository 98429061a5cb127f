#pragma once
// The generic get, post, update and delete of Client over the records'
// JSON:API writer and reader, and the resource-call family built on them.
// These are thin typed forms of the untyped calls in genericops.cpp; they
// need the record's own header, not the JSON library.
#include <any>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "client.h"
#include "recordops.h"

namespace solvane::client {

namespace detail {

template <class T>
struct IsRecordList : std::false_type {};
template <class T>
struct IsRecordList<std::vector<T>> : std::true_type {};

// The record as the log entries of post and update show it.
nlohmann::json logged(const api::RecordOps& ops, const void* record);
// A debug entry with the function and the record under the key.
void debugRecord(const std::string& msg, const char* func, const char* key, const api::RecordOps& ops,
                 const void* record);

}  // namespace detail

template <class Dest>
Status Client::get(const std::string& label, const std::string& path, const Query& query, Dest& destination)
{
    if constexpr (detail::IsRecordList<Dest>::value) {
        // The list is replaced only when the whole reply decodes.
        Dest out;
        if (Status ok = getRecords(label, path, query, api::recordOps<typename Dest::value_type>(), &out, true); !ok)
            return ok;
        destination = std::move(out);
        return {};
    } else {
        return getRecords(label, path, query, api::recordOps<Dest>(), &destination, false);
    }
}

template <class T>
Status Client::post(const std::string& label, const std::string& path, const T& record, T& destination)
{
    return postRecord(label, path, api::recordOps<T>(), &record, &destination);
}

template <class T>
Status Client::update(const std::string& label, const std::string& path, const T& record, T& destination)
{
    return updateRecord(label, path, api::recordOps<T>(), &record, &destination);
}

template <class T>
Result<std::vector<T>> Client::listOf(const std::string& label, const std::string& path, const Query& query)
{
    std::vector<T> out;
    if (Status ok = get(label, path, query, out); !ok)
        return std::unexpected(ok.error());
    return out;
}

template <class T>
Result<T> Client::oneOf(const std::string& label, const std::string& path)
{
    T out{};
    if (Status ok = get(label, path, {}, out); !ok)
        return std::unexpected(ok.error());
    return out;
}

template <class T>
Result<std::shared_ptr<const T>> Client::cachedOf(const std::string& keyFormat, const std::string& id,
                                                  Result<T> (Client::*fetch)(const std::string& id))
{
    std::string key = keyFormat;
    key.replace(key.find("%s"), 2, id);
    if (std::optional<std::any> held = m_concurrentCache.cacheGet(key)) {
        if (auto* record = std::any_cast<std::shared_ptr<const T>>(&*held))
            return *record;
    }
    Result<T> fetched = (this->*fetch)(id);
    if (!fetched)
        return std::unexpected(fetched.error());
    auto shared = std::make_shared<const T>(std::move(*fetched));
    m_concurrentCache.cacheSet(key, shared);
    return shared;
}

template <class T>
Result<T> Client::createOf(const std::string& label, const std::string& path, const T& record)
{
    T out{};
    if (Status ok = post(label, path, record, out); !ok)
        return std::unexpected(ok.error());
    return out;
}

template <class T>
Result<T> Client::updateOf(const std::string& label, const std::string& path, const T& record)
{
    T out{};
    if (Status ok = update(label, path, record, out); !ok)
        return std::unexpected(ok.error());
    if (out == T{})
        return record;  // nothing came back (204): the record sent stands
    return out;
}

template <class Dest>
Status Client::getUnchecked(const std::string& label, const std::string& path, const Query& query,
                            Dest& destination)
{
    if constexpr (detail::IsRecordList<Dest>::value) {
        Dest out;
        if (Status ok = getUncheckedRecords(label, path, query, api::recordOps<typename Dest::value_type>(), &out,
                                            true, nullptr, nullptr);
            !ok)
            return ok;
        destination = std::move(out);
        return {};
    } else
        return getUncheckedRecords(label, path, query, api::recordOps<Dest>(), &destination, false, nullptr,
                                   nullptr);
}

template <class Dest>
Status Client::getUnchecked(const std::string& label, const std::string& path, const Query& query,
                            Dest& destination, const char* idKey, const std::string& id)
{
    if constexpr (detail::IsRecordList<Dest>::value) {
        Dest out;
        if (Status ok = getUncheckedRecords(label, path, query, api::recordOps<typename Dest::value_type>(), &out,
                                            true, idKey, &id);
            !ok)
            return ok;
        destination = std::move(out);
        return {};
    } else
        return getUncheckedRecords(label, path, query, api::recordOps<Dest>(), &destination, false, idKey, &id);
}

template <class T>
Result<T> Client::firstOf(const std::string& label, const std::string& path, const Query& query)
{
    Result<std::vector<T>> list = listOf<T>(label, path, query);
    if (!list)
        return std::unexpected(list.error());
    if (list->empty())
        return std::unexpected(ClientError::noResults());
    return std::move(list->front());
}

template <class T>
Result<T> Client::onlyOf(const std::string& func, const std::string& label, const std::string& path,
                         const std::string& groupID, const char* listField, const char* tooMany)
{
    Result<std::vector<T>> list = listOf<T>(label, path, {});
    if (!list)
        return std::unexpected(list.error());
    if (list->empty())
        return std::unexpected(ClientError::noResults());
    if (list->size() > 1) {
        std::vector<const void*> found;
        for (const T& r : *list)
            found.push_back(&r);
        return std::unexpected(tooManyFound(tooMany, func, groupID, listField, api::recordOps<T>(), found));
    }
    return std::move(list->front());
}

template <class T>
Result<T> Client::postOwn(const char* func, const char* recordField, const char* errorName, const std::string& path,
                          const T& record)
{
    T out{};
    if (Status ok = postOwnRecord(func, recordField, errorName, path, api::recordOps<T>(), &record, &out); !ok)
        return std::unexpected(ok.error());
    return out;
}

}  // namespace solvane::client
