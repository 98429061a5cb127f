#pragma once
// The generic get, post, update and delete of Client over the records'
// JSON:API writer and reader, and the resource-call family built on them.
#include <any>
#include <memory>
#include <string>
#include <vector>

#include "jsonapi.h"

#include "client.h"
#include "clientlogger.h"

namespace solvane::client {

namespace detail {

inline nlohmann::json plain(const api::Json& j)
{
    return nlohmann::json::parse(j.dump());
}

inline ClientError decodeFailure(const std::string& label, const std::string& body, const std::string& error)
{
    ClientLogger::instance().error("jsonapi unmarshal failure", {{"func", label}, {"err", error}, {"raw", body}});
    return ClientError(ClientError::Kind::Decode, error);
}

template <api::JsonApiRecord T>
api::Status decode(const std::string& body, T& dest)
{
    return api::JsonApi::unmarshalText(body, dest);
}

template <api::JsonApiRecord T>
api::Status decode(const std::string& body, std::vector<T>& dest)
{
    auto list = api::JsonApi::unmarshalListText<T>(body);
    if (!list)
        return std::unexpected(list.error());
    dest = std::move(*list);
    return {};
}

// The record as the log entries of post and update show it.
template <api::JsonApiRecord T>
nlohmann::json logged(const T& record)
{
    auto doc = api::JsonApi::marshal(record);
    return doc ? plain((*doc)["data"]) : nlohmann::json(record.GetID());
}

}  // namespace detail

template <class Dest>
Status Client::get(const std::string& label, const std::string& path, const Query& query, Dest& destination)
{
    Result<std::string> body = getBody(label, path, query);
    if (!body)
        return std::unexpected(body.error());
    if (api::Status ok = detail::decode(*body, destination); !ok)
        return std::unexpected(detail::decodeFailure(label, *body, ok.error()));
    return {};
}

template <class T>
Status Client::post(const std::string& label, const std::string& path, const T& record, T& destination)
{
    auto doc = api::JsonApi::marshal(record);
    if (!doc) {
        ClientLogger::instance().error("jsonapi marshal failure", {{"func", label}, {"err", doc.error()}});
        return fail(ClientError::Kind::Encode, doc.error());
    }
    const nlohmann::json shown = detail::plain((*doc)["data"]);
    Result<std::string> body = postBody(label, path, doc->dump(), record.GetName(), shown);
    if (!body)
        return std::unexpected(body.error());
    if (api::Status ok = detail::decode(*body, destination); !ok)
        return std::unexpected(detail::decodeFailure(label, *body, ok.error()));
    return {};
}

template <class T>
Status Client::update(const std::string& label, const std::string& path, const T& record, T& destination)
{
    auto doc = api::JsonApi::marshal(record);
    if (!doc) {
        ClientLogger::instance().error("jsonapi marshal failure", {{"func", label}, {"err", doc.error()}});
        return fail(ClientError::Kind::Encode, doc.error());
    }
    const nlohmann::json shown = detail::plain((*doc)["data"]);
    Result<std::optional<std::string>> body = updateBody(label, path, doc->dump(), record.GetName(), shown);
    if (!body)
        return std::unexpected(body.error());
    if (!body->has_value())
        return {};
    // The change is accepted; a reply that does not decode is only logged.
    if (api::Status ok = detail::decode(**body, destination); !ok)
        (void)detail::decodeFailure(label, **body, ok.error());
    return {};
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
                                                  const std::function<Result<T>()>& fetch)
{
    std::string key = keyFormat;
    key.replace(key.find("%s"), 2, id);
    if (std::optional<std::any> held = m_concurrentCache.cacheGet(key)) {
        if (auto* record = std::any_cast<std::shared_ptr<const T>>(&*held))
            return *record;
    }
    Result<T> fetched = fetch();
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
                            Dest& destination, nlohmann::json fields)
{
    std::string relative = path;
    const std::string encoded = url::encodeQuery(query);
    if (!encoded.empty())
        relative += "?" + encoded;
    fields["func"] = label;
    Result<Reply> reply = AuthenticatedGet(relative);
    if (!reply) {
        fields["err"] = reply.error().message();
        ClientLogger::instance().error("AuthenticatedGet", fields);
        return std::unexpected(reply.error());
    }
    // The status is not looked at; a reply without primary data fails to decode.
    if (api::Status ok = detail::decode(reply->body, destination); !ok) {
        fields["err"] = ok.error();
        fields["raw"] = reply->body;
        ClientLogger::instance().error("jsonapiUnmarshal", fields);
        return fail(ClientError::Kind::Decode, ok.error());
    }
    return {};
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
        nlohmann::json shown = nlohmann::json::array();
        for (const T& r : *list)
            shown.push_back(detail::logged(r));
        ClientLogger::instance().error(tooMany, {{"func", func}, {"group_id", groupID}, {listField, shown}});
        return fail(ClientError::Kind::Other, tooMany);
    }
    return std::move(list->front());
}

template <class T>
Result<T> Client::postOwn(const char* func, const char* recordField, const char* errorName, const std::string& path,
                          const T& record)
{
    ClientLogger& log = ClientLogger::instance();
    auto doc = api::JsonApi::marshal(record);
    if (!doc) {
        log.error("jsonapi marshal failure", {{"func", func}, {"err", doc.error()}});
        return fail(ClientError::Kind::Encode, doc.error());
    }
    const nlohmann::json shown = detail::plain((*doc)["data"]);
    const std::string body = doc->dump();
    Result<Reply> reply = AuthenticatedPost(path, body);
    if (!reply) {
        log.error("AuthenticatedPost", {{"func", func}, {recordField, shown}, {"err", reply.error().message()}, {"raw", body}});
        return std::unexpected(reply.error());
    }
    if (reply->status != 201) {
        log.error(std::string(errorName) + " did not return 201 Created",
                  {{"func", func}, {recordField, shown}, {"status", reply->status}});
        return fail(ClientError::Kind::Status, std::string(errorName) + " returned status code "
                                                   + std::to_string(reply->status) + ": " + reply->body);
    }
    T out{};
    if (api::Status ok = detail::decode(reply->body, out); !ok) {
        log.error("jsonapi unmarshal failure", {{"func", func}, {recordField, shown}, {"err", ok.error()}, {"raw", reply->body}});
        return fail(ClientError::Kind::Decode, ok.error());
    }
    return out;
}

template <class T, class Fetch>
Result<std::map<std::string, std::optional<T>>> Client::effectiveMap(const char* func, api::ResourceID models::Group::*id,
                                                                    Fetch fetch)
{
    Result<std::vector<models::Group>> groups = listOf<models::Group>("GetGroups", "groups", {});
    if (!groups) {
        ClientLogger::instance().error("GetGroups", {{"func", func}, {"err", groups.error().message()}});
        return std::unexpected(groups.error());
    }
    std::map<std::string, std::optional<T>> out;
    for (const models::Group& group : *groups) {
        const api::ResourceID& related = group.*id;
        if (!related.Valid) {
            out[group.GetID()] = std::nullopt;
            continue;
        }
        Result<T> record = fetch(related.String());
        if (!record)
            return std::unexpected(record.error());
        out[group.GetID()] = std::move(*record);
    }
    return out;
}

}  // namespace solvane::client
