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

}  // namespace solvane::client
