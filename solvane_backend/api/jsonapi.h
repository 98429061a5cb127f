#pragma once

#include <concepts>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "recordops.h"
#include "referencedid.h"
#include "relationshipdescriptor.h"
#include "resourcedata.h"
#include "status.h"

namespace api {

// The operations the document writer and reader need of every record type.
template <class R>
concept JsonApiRecord = requires(const R& c, R& r, const Json& j, std::string_view s) {
    { c.GetName() } -> std::convertible_to<std::string>;
    { c.GetID() } -> std::convertible_to<std::string>;
    { r.SetID(s) } -> std::same_as<Status>;
    { c.GetReferences() } -> std::same_as<std::vector<RelationshipDescriptor>>;
    { c.GetReferencedIDs() } -> std::same_as<std::vector<ReferencedID>>;
    { c.MarshalAttributes() } -> std::same_as<std::expected<Json, std::string>>;
    { r.UnmarshalAttributes(j) } -> std::same_as<Status>;
};

template <class R>
concept HasToOneSetter = requires(R& r, std::string_view s) {
    { r.SetToOneReferenceID(s, s) } -> std::same_as<Status>;
};

template <class R>
concept HasToManySetter = requires(R& r, std::string_view s, const std::vector<std::string>& ids) {
    { r.SetToManyReferenceIDs(s, ids) } -> std::same_as<Status>;
};

template <class R>
concept HasReferencedStructs = requires(const R& c) {
    { c.GetReferencedStructs() } -> std::same_as<std::expected<std::vector<ResourceData>, std::string>>;
};

// JSON:API document writer and reader for backend records. It knows no record
// type: everything comes through the operations of JsonApiRecord.
class JsonApi
{
public:
    static constexpr std::string_view kMediaType = "application/vnd.api+json";

    template <JsonApiRecord R>
    static std::expected<ResourceData, std::string> resource(const R& record);

    // {"data": resource object, "included": [...]} for one record or a list.
    static Json write(const ResourceData& resource);
    static Json writeList(const std::vector<ResourceData>& resources);

    template <JsonApiRecord R>
    static std::expected<Json, std::string> marshal(const R& record);
    template <JsonApiRecord R>
    static std::expected<Json, std::string> marshalList(const std::vector<R>& records);

    // Reads the document's "data" object into the record; fields read before
    // a failure keep their new values.
    template <JsonApiRecord R>
    static Status unmarshal(const Json& document, R& record);
    template <JsonApiRecord R>
    static Status unmarshalText(std::string_view text, R& record);
    template <JsonApiRecord R>
    static std::expected<std::vector<R>, std::string> unmarshalList(const Json& document);
    template <JsonApiRecord R>
    static std::expected<std::vector<R>, std::string> unmarshalListText(std::string_view text);

    // Reads one resource object.
    template <JsonApiRecord R>
    static Status readResource(const Json& object, R& record);

    // The untyped forms that the templates above wrap.
    static std::expected<Json, std::string> marshal(const RecordOps& ops, const void* record);
    static Status readResource(const Json& object, const RecordOps& ops, void* record);
    static Status unmarshal(const Json& document, const RecordOps& ops, void* record);
    static Status unmarshalList(const Json& document, const RecordOps& ops, void* list);

    // Whether a relationship is written as to-many.
    static bool isToMany(RelationshipKind kind, std::string_view name);

    static std::expected<Json, std::string> parse(std::string_view text);
    // Compact text of a document; bytes that are not UTF-8 become U+FFFD
    // instead of failing.
    static std::string dump(const Json& document);

private:
    // One relationship of a resource object as the reader hands it on.
    struct Linkage
    {
        enum Shape { Empty, One, Many } shape = Empty;
        std::string id;
        std::vector<std::string> ids;
    };
    static Status checkType(const Json& object, const std::string& collection);
    static std::expected<std::string, std::string> idOf(const Json& object);
    static std::expected<Linkage, std::string> linkage(const std::string& name, const Json& relationship);
    static std::expected<const Json*, std::string> primaryData(const Json& document, bool list);
};

template <JsonApiRecord R>
std::expected<ResourceData, std::string> JsonApi::resource(const R& record)
{
    ResourceData out;
    out.type = record.GetName();
    out.id = record.GetID();
    auto attributes = record.MarshalAttributes();
    if (!attributes)
        return std::unexpected(attributes.error());
    out.attributes = std::move(*attributes);
    out.references = record.GetReferences();
    out.referencedIds = record.GetReferencedIDs();
    if constexpr (HasReferencedStructs<R>) {
        auto included = record.GetReferencedStructs();
        if (!included)
            return std::unexpected(included.error());
        out.included = std::move(*included);
    }
    return out;
}

// The table of any record type; the document code itself is not a template.
template <class R>
const RecordOps& recordOps()
{
    static_assert(JsonApiRecord<R>);
    static const RecordOps ops{
        [](const void* r) -> std::string { return static_cast<const R*>(r)->GetName(); },
        [](const void* r) -> std::string { return static_cast<const R*>(r)->GetID(); },
        [](const void* r, ResourceData& out) -> Status {
            auto data = JsonApi::resource(*static_cast<const R*>(r));
            if (!data)
                return std::unexpected(data.error());
            out = std::move(*data);
            return {};
        },
        [](void* r, const Json& j) -> Status { return static_cast<R*>(r)->UnmarshalAttributes(j); },
        [](void* r, std::string_view id) -> Status { return static_cast<R*>(r)->SetID(id); },
        [] {
            Status (*f)(void*, std::string_view, std::string_view) = nullptr;
            if constexpr (HasToOneSetter<R>)
                f = [](void* r, std::string_view name, std::string_view id) -> Status {
                    return static_cast<R*>(r)->SetToOneReferenceID(name, id);
                };
            return f;
        }(),
        [] {
            Status (*f)(void*, std::string_view, const std::vector<std::string>&) = nullptr;
            if constexpr (HasToManySetter<R>)
                f = [](void* r, std::string_view name, const std::vector<std::string>& ids) -> Status {
                    return static_cast<R*>(r)->SetToManyReferenceIDs(name, ids);
                };
            return f;
        }(),
        [](void* list) -> void* { return &static_cast<std::vector<R>*>(list)->emplace_back(); },
    };
    return ops;
}

template <JsonApiRecord R>
std::expected<Json, std::string> JsonApi::marshal(const R& record)
{
    return marshal(recordOps<R>(), &record);
}

template <JsonApiRecord R>
std::expected<Json, std::string> JsonApi::marshalList(const std::vector<R>& records)
{
    std::vector<ResourceData> all;
    all.reserve(records.size());
    for (const auto& r : records) {
        ResourceData data;
        if (auto st = recordOps<R>().resource(&r, data); !st)
            return std::unexpected(st.error());
        all.push_back(std::move(data));
    }
    return writeList(all);
}

template <JsonApiRecord R>
Status JsonApi::readResource(const Json& object, R& record)
{
    return readResource(object, recordOps<R>(), &record);
}

template <JsonApiRecord R>
Status JsonApi::unmarshal(const Json& document, R& record)
{
    return unmarshal(document, recordOps<R>(), &record);
}

template <JsonApiRecord R>
Status JsonApi::unmarshalText(std::string_view text, R& record)
{
    return records::unmarshalText(text, recordOps<R>(), &record);
}

template <JsonApiRecord R>
std::expected<std::vector<R>, std::string> JsonApi::unmarshalList(const Json& document)
{
    std::vector<R> out;
    if (auto st = unmarshalList(document, recordOps<R>(), &out); !st)
        return std::unexpected(st.error());
    return out;
}

template <JsonApiRecord R>
std::expected<std::vector<R>, std::string> JsonApi::unmarshalListText(std::string_view text)
{
    return api::unmarshalListText<R>(text);
}

} // namespace api
