#pragma once

#include <concepts>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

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

template <JsonApiRecord R>
std::expected<Json, std::string> JsonApi::marshal(const R& record)
{
    auto data = resource(record);
    if (!data)
        return std::unexpected(data.error());
    return write(*data);
}

template <JsonApiRecord R>
std::expected<Json, std::string> JsonApi::marshalList(const std::vector<R>& records)
{
    std::vector<ResourceData> all;
    all.reserve(records.size());
    for (const auto& r : records) {
        auto data = resource(r);
        if (!data)
            return std::unexpected(data.error());
        all.push_back(std::move(*data));
    }
    return writeList(all);
}

template <JsonApiRecord R>
Status JsonApi::readResource(const Json& object, R& record)
{
    if (auto st = checkType(object, std::string(record.GetName())); !st)
        return st;
    if (auto it = object.find("attributes"); it != object.end() && !it->is_null()) {
        if (!it->is_object())
            return std::unexpected(std::string("resource \"attributes\" is not an object"));
        if (auto st = record.UnmarshalAttributes(*it); !st)
            return st;
    }
    auto id = idOf(object);
    if (!id)
        return std::unexpected(id.error());
    if (auto st = record.SetID(*id); !st)
        return st;
    auto rels = object.find("relationships");
    if (rels == object.end() || rels->is_null())
        return {};
    if (!rels->is_object())
        return std::unexpected(std::string("resource \"relationships\" is not an object"));
    for (const auto& [name, relationship] : rels->items()) {
        auto link = linkage(name, relationship);
        if (!link)
            return std::unexpected(link.error());
        switch (link->shape) {
        case Linkage::Empty:
            if constexpr (HasToOneSetter<R>) {
                (void)record.SetToOneReferenceID(name, "");
                break;
            }
            return std::unexpected("relationship \"" + name + "\" with null data cannot be set on " + record.GetName());
        case Linkage::One:
            if constexpr (HasToOneSetter<R>) {
                if (auto st = record.SetToOneReferenceID(name, link->id); !st)
                    return st;
                break;
            }
            return std::unexpected("to-one relationship \"" + name + "\" cannot be set on " + record.GetName());
        case Linkage::Many:
            if constexpr (HasToManySetter<R>) {
                if (auto st = record.SetToManyReferenceIDs(name, link->ids); !st)
                    return st;
                break;
            }
            return std::unexpected("to-many relationship \"" + name + "\" cannot be set on " + record.GetName());
        }
    }
    return {};
}

template <JsonApiRecord R>
Status JsonApi::unmarshal(const Json& document, R& record)
{
    auto data = primaryData(document, false);
    if (!data)
        return std::unexpected(data.error());
    return readResource(**data, record);
}

template <JsonApiRecord R>
Status JsonApi::unmarshalText(std::string_view text, R& record)
{
    auto document = parse(text);
    if (!document)
        return std::unexpected(document.error());
    return unmarshal(*document, record);
}

template <JsonApiRecord R>
std::expected<std::vector<R>, std::string> JsonApi::unmarshalList(const Json& document)
{
    auto data = primaryData(document, true);
    if (!data)
        return std::unexpected(data.error());
    std::vector<R> out;
    for (const auto& object : **data) {
        R record{};
        if (auto st = readResource(object, record); !st)
            return std::unexpected(st.error());
        out.push_back(std::move(record));
    }
    return out;
}

template <JsonApiRecord R>
std::expected<std::vector<R>, std::string> JsonApi::unmarshalListText(std::string_view text)
{
    auto document = parse(text);
    if (!document)
        return std::unexpected(document.error());
    return unmarshalList<R>(*document);
}

} // namespace api
