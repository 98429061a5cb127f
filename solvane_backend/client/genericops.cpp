// The untyped generic operations of Client that genericops.h wraps.
#include "genericops.h"

#include <nlohmann/json.hpp>

#include "clientlogger.h"
#include "jsonapi.h"
#include "shownbody.h"

namespace solvane::client {

namespace {

// The same value in the plain JSON type of the logger, member by member.
nlohmann::json plain(const api::Json& j)
{
    switch (j.type()) {
    case api::Json::value_t::object: {
        nlohmann::json out = nlohmann::json::object();
        for (const auto& [key, value] : j.items())
            out[key] = plain(value);
        return out;
    }
    case api::Json::value_t::array: {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& value : j)
            out.push_back(plain(value));
        return out;
    }
    case api::Json::value_t::string:
        return j.get_ref<const std::string&>();
    case api::Json::value_t::boolean:
        return j.get<bool>();
    case api::Json::value_t::number_integer:
        return j.get<std::int64_t>();
    case api::Json::value_t::number_unsigned:
        return j.get<std::uint64_t>();
    case api::Json::value_t::number_float:
        return j.get<double>();
    case api::Json::value_t::binary:
        return nlohmann::json::binary(j.get_binary());
    case api::Json::value_t::null:
    case api::Json::value_t::discarded:
        break;
    }
    return nullptr;
}

api::Status decode(const std::string& body, const api::RecordOps& ops, void* destination, bool list)
{
    return list ? api::records::unmarshalListText(body, ops, destination)
                : api::records::unmarshalText(body, ops, destination);
}

ClientError decodeFailure(const std::string& label, const std::string& body, const std::string& error)
{
    ClientLogger::instance().error("jsonapi unmarshal failure",
                                   {{"func", label}, {"err", error}, {"raw", shownBody(body)}});
    return ClientError(ClientError::Kind::Decode, error);
}

// The record's document, or the logged encoding error.
Result<api::Json> encode(const std::string& label, const api::RecordOps& ops, const void* record)
{
    auto doc = api::JsonApi::marshal(ops, record);
    if (!doc) {
        ClientLogger::instance().error("jsonapi marshal failure", {{"func", label}, {"err", doc.error()}});
        return fail(ClientError::Kind::Encode, doc.error());
    }
    return std::move(*doc);
}

}  // namespace

nlohmann::json detail::logged(const api::RecordOps& ops, const void* record)
{
    auto doc = api::JsonApi::marshal(ops, record);
    return doc ? plain((*doc)["data"]) : nlohmann::json(ops.id(record));
}

void detail::debugRecord(const std::string& msg, const char* func, const char* key, const api::RecordOps& ops,
                         const void* record)
{
    ClientLogger::instance().debug(msg, {{"func", func}, {key, logged(ops, record)}});
}

Status Client::getRecords(const std::string& label, const std::string& path, const Query& query,
                          const api::RecordOps& ops, void* destination, bool list)
{
    Result<std::string> body = getBody(label, path, query);
    if (!body)
        return std::unexpected(body.error());
    if (api::Status ok = decode(*body, ops, destination, list); !ok)
        return std::unexpected(decodeFailure(label, *body, ok.error()));
    return {};
}

Status Client::postRecord(const std::string& label, const std::string& path, const api::RecordOps& ops,
                          const void* record, void* destination)
{
    Result<api::Json> doc = encode(label, ops, record);
    if (!doc)
        return std::unexpected(doc.error());
    const nlohmann::json shown = plain((*doc)["data"]);
    Result<std::string> body = postBody(label, path, doc->dump(), ops.name(record), shown);
    if (!body)
        return std::unexpected(body.error());
    if (api::Status ok = decode(*body, ops, destination, false); !ok)
        return std::unexpected(decodeFailure(label, *body, ok.error()));
    return {};
}

Status Client::updateRecord(const std::string& label, const std::string& path, const api::RecordOps& ops,
                            const void* record, void* destination)
{
    Result<api::Json> doc = encode(label, ops, record);
    if (!doc)
        return std::unexpected(doc.error());
    const nlohmann::json shown = plain((*doc)["data"]);
    Result<std::optional<std::string>> body = updateBody(label, path, doc->dump(), ops.name(record), shown);
    if (!body)
        return std::unexpected(body.error());
    if (!body->has_value())
        return {};
    // The change is accepted; a reply that does not decode is only logged.
    if (api::Status ok = decode(**body, ops, destination, false); !ok)
        (void)decodeFailure(label, **body, ok.error());
    return {};
}

Status Client::getUncheckedRecords(const std::string& label, const std::string& path, const Query& query,
                                   const api::RecordOps& ops, void* destination, bool list, const char* idKey,
                                   const std::string* id)
{
    nlohmann::json fields = nlohmann::json::object();
    if (idKey)
        fields[idKey] = *id;
    std::string relative = path;
    const std::string encoded = url::encodeQuery(query);
    if (!encoded.empty())
        relative += "?" + encoded;
    fields["func"] = label;
    Result<Reply> reply = AuthenticatedGet(relative);
    if (!reply) {
        fields["err"] = reply.error().message();
        ClientLogger::instance().errorObject("AuthenticatedGet", fields);
        return std::unexpected(reply.error());
    }
    // The status is not looked at; a reply without primary data fails to decode.
    if (api::Status ok = decode(reply->body, ops, destination, list); !ok) {
        fields["err"] = ok.error();
        fields["raw"] = shownBody(reply->body);
        ClientLogger::instance().errorObject("jsonapiUnmarshal", fields);
        return fail(ClientError::Kind::Decode, ok.error());
    }
    return {};
}

ClientError Client::tooManyFound(const char* tooMany, const std::string& func, const std::string& groupID,
                                 const char* listField, const api::RecordOps& ops,
                                 const std::vector<const void*>& records)
{
    nlohmann::json shown = nlohmann::json::array();
    for (const void* record : records)
        shown.push_back(detail::logged(ops, record));
    ClientLogger::instance().error(tooMany, {{"func", func}, {"group_id", groupID}, {listField, shown}});
    return ClientError(ClientError::Kind::Other, tooMany);
}

Status Client::postOwnRecord(const char* func, const char* recordField, const char* errorName,
                             const std::string& path, const api::RecordOps& ops, const void* record,
                             void* destination)
{
    ClientLogger& log = ClientLogger::instance();
    auto doc = api::JsonApi::marshal(ops, record);
    if (!doc) {
        log.error("jsonapi marshal failure", {{"func", func}, {"err", doc.error()}});
        return fail(ClientError::Kind::Encode, doc.error());
    }
    const nlohmann::json shown = plain((*doc)["data"]);
    const std::string body = doc->dump();
    Result<Reply> reply = AuthenticatedPost(path, body);
    if (!reply) {
        log.error("AuthenticatedPost",
                  {{"func", func}, {recordField, shown}, {"err", reply.error().message()}, {"raw", shownBody(body)}});
        return std::unexpected(reply.error());
    }
    if (reply->status != 201) {
        log.error(std::string(errorName) + " did not return 201 Created",
                  {{"func", func}, {recordField, shown}, {"status", reply->status}});
        return fail(ClientError::Kind::Status, std::string(errorName) + " returned status code "
                                                   + std::to_string(reply->status) + ": " + shownBody(reply->body));
    }
    if (api::Status ok = decode(reply->body, ops, destination, false); !ok) {
        log.error("jsonapi unmarshal failure",
                  {{"func", func}, {recordField, shown}, {"err", ok.error()}, {"raw", shownBody(reply->body)}});
        return fail(ClientError::Kind::Decode, ok.error());
    }
    return {};
}

}  // namespace solvane::client
