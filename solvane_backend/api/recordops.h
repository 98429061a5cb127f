#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "status.h"

namespace api {

struct ResourceData;

// The operations of one record type that the JSON:API writer and reader use,
// as plain functions on an untyped record, so that the document code is
// written once and callers need neither the JSON library nor its templates.
struct RecordOps
{
    std::string (*name)(const void* record);
    std::string (*id)(const void* record);
    // The resource of the record for the writer (type, id, attributes, links, included).
    Status (*resource)(const void* record, ResourceData& out);
    Status (*unmarshalAttributes)(void* record, const Json& attributes);
    Status (*setId)(void* record, std::string_view id);
    // Null when the type has no such setter.
    Status (*setToOne)(void* record, std::string_view name, std::string_view id);
    Status (*setToMany)(void* record, std::string_view name, const std::vector<std::string>& ids);
    // Appends a default record to a std::vector of the type and returns it.
    void* (*append)(void* list);
};

// The table of a record type. Defined in jsonapi.h; the backend records
// instantiate theirs in their own source files.
template <class R>
const RecordOps& recordOps();

// Document code on untyped records; the typed forms are in jsonapi.h and
// client/genericops.h.
namespace records {

// The compact text of the record's document.
std::expected<std::string, std::string> marshalText(const RecordOps& ops, const void* record);
// The document's "data" object read into the record; fields read before a
// failure keep their new values.
Status unmarshalText(std::string_view text, const RecordOps& ops, void* record);
// The document's "data" array appended to the list (a std::vector of the type).
Status unmarshalListText(std::string_view text, const RecordOps& ops, void* list);

} // namespace records

// Typed forms that need only a declaration of the record type's table.
template <class R>
std::expected<std::string, std::string> marshalText(const R& record)
{
    return records::marshalText(recordOps<R>(), &record);
}

template <class R>
Status unmarshalText(std::string_view text, R& record)
{
    return records::unmarshalText(text, recordOps<R>(), &record);
}

template <class R>
std::expected<std::vector<R>, std::string> unmarshalListText(std::string_view text)
{
    std::vector<R> out;
    if (auto st = records::unmarshalListText(text, recordOps<R>(), &out); !st)
        return std::unexpected(st.error());
    return out;
}

} // namespace api
