/*
 * Converts records to JSON:API documents and back, reaching the record types only through the
 * callbacks in RecordOps. For writing, a record fills a ResourceData, which becomes the resource
 * object, and the resources it includes are collected beside it. For reading, the text is parsed,
 * the primary data is checked for its shape, and type, attributes, id and relationships are
 * handled in that order. The first error ends a read and comes back as text; whatever was set
 * before it stays in the record or list.
 */
#include "jsonapi.h"

#include <map>
#include <set>

#include "inflection.h"
#include "showntext.h"

namespace api {

namespace {

Json identifier(const std::string& type, const std::string& id)
{
    Json j = Json::object();
    j["type"] = type;
    j["id"] = id;
    return j;
}

// Null attributes are written as an empty object. "relationships" appears only when the resource
// declares a reference or holds a referenced id.
Json resourceObject(const ResourceData& r)
{
    Json obj = Json::object();
    obj["type"] = r.type;
    obj["id"] = r.id;
    obj["attributes"] = r.attributes.is_null() ? Json::object() : r.attributes;
    if (r.references.empty() && r.referencedIds.empty())
        return obj;

    // Grouped by name; std::map puts the names in alphabetical order.
    std::map<std::string, Json> relationships;
    // Keeps the shape chosen at the first id of a name, so that later ids of that name follow it.
    std::map<std::string, bool> many;
    for (const auto& ref : r.referencedIds) {
        auto it = relationships.find(ref.name);
        if (it == relationships.end()) {
            const bool toMany = JsonApi::isToMany(ref.kind, ref.name);
            many[ref.name] = toMany;
            // A to-one name takes its first id as the whole linkage, and later ids of that name
            // are ignored. A to-many name starts as an empty array, and each id, the first
            // included, is added below.
            it = relationships.emplace(ref.name, toMany ? Json::array() : identifier(ref.target, ref.id)).first;
            if (!toMany)
                continue;
        }
        if (many[ref.name])
            it->second.push_back(identifier(ref.target, ref.id));
    }
    // Declared references without an id still appear, as [] or null. This runs after the ids so
    // that it fills only names that have no data yet.
    for (const auto& d : r.references) {
        if (!relationships.contains(d.name))
            relationships.emplace(d.name, JsonApi::isToMany(d.kind, d.name) ? Json::array() : Json(nullptr));
    }
    Json rels = Json::object();
    for (auto& [name, data] : relationships) {
        Json rel = Json::object();
        rel["data"] = std::move(data);
        rels[name] = std::move(rel);
    }
    obj["relationships"] = std::move(rels);
    return obj;
}

// Walks the included resources depth first and writes each pair of type and id once, with the
// first one met winning. It also descends into a resource already seen, because that copy may
// include others.
void gather(const ResourceData& r, Json& included, std::set<std::pair<std::string, std::string>>& seen)
{
    for (const auto& inc : r.included) {
        if (seen.emplace(inc.type, inc.id).second)
            included.push_back(resourceObject(inc));
        gather(inc, included, seen);
    }
}

Json document(Json data, const std::vector<ResourceData>& resources)
{
    Json doc = Json::object();
    doc["data"] = std::move(data);
    Json included = Json::array();
    std::set<std::pair<std::string, std::string>> seen;
    for (const auto& r : resources)
        gather(r, included, seen);
    // The "included" member is left out when nothing was gathered.
    if (!included.empty())
        doc["included"] = std::move(included);
    return doc;
}

} // namespace

// An explicit kind decides by itself; only ByName looks at the spelling, so "child_groups" is
// to-many and "site" is to-one.
bool JsonApi::isToMany(RelationshipKind kind, std::string_view name)
{
    switch (kind) {
    case RelationshipKind::ToMany:
        return true;
    case RelationshipKind::ToOne:
        return false;
    case RelationshipKind::ByName:
        break;
    }
    return Inflection::isPlural(name);
}

Json JsonApi::write(const ResourceData& resource)
{
    return document(resourceObject(resource), {resource});
}

Json JsonApi::writeList(const std::vector<ResourceData>& resources)
{
    Json data = Json::array();
    for (const auto& r : resources)
        data.push_back(resourceObject(r));
    return document(std::move(data), resources);
}

std::expected<Json, std::string> JsonApi::parse(std::string_view text)
{
    // The last argument turns exceptions off, so malformed text gives a discarded value, which is
    // turned into an error below.
    Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded())
        return std::unexpected(std::string("document is not valid JSON"));
    return doc;
}

std::string JsonApi::dump(const Json& document)
{
    // Invalid UTF-8 in a string is written as the replacement character; the library's default
    // handler would throw. The -1 keeps the output on one line.
    return document.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The pointer returned refers into the document, which has to outlive its use. Null data is
// refused for a single resource as well as for a list.
std::expected<const Json*, std::string> JsonApi::primaryData(const Json& document, bool list)
{
    if (!document.is_object())
        return std::unexpected(std::string("document is not a JSON object"));
    auto it = document.find("data");
    if (it == document.end())
        return std::unexpected(std::string("document has no \"data\""));
    if (list && !it->is_array())
        return std::unexpected(std::string("document \"data\" is not an array of resource objects"));
    if (!list && !it->is_object())
        return std::unexpected(std::string("document \"data\" is not a resource object"));
    return &*it;
}

Status JsonApi::checkType(const Json& object, const std::string& collection)
{
    if (!object.is_object())
        return std::unexpected(std::string("resource is not a JSON object"));
    auto it = object.find("type");
    // The string check has to come before get_ref, which throws on another JSON type.
    if (it == object.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
        return std::unexpected(std::string("resource has no type"));
    const auto& type = it->get_ref<const std::string&>();
    if (type != collection)
        return std::unexpected("Type " + shownText(type) + " in JSON does not match target struct type " + collection);
    return {};
}

// A missing or null id reads as an empty string, which is no error; a number is refused.
std::expected<std::string, std::string> JsonApi::idOf(const Json& object)
{
    auto it = object.find("id");
    if (it == object.end() || it->is_null())
        return std::string();
    if (!it->is_string())
        return std::unexpected(std::string("resource \"id\" is not a string"));
    return it->get<std::string>();
}

// Missing data and null data are treated alike. An object gives one id and an array a list in
// document order, which may be empty; a single bad entry fails the whole relationship.
std::expected<JsonApi::Linkage, std::string> JsonApi::linkage(const std::string& name, const Json& relationship)
{
    if (!relationship.is_object())
        return std::unexpected("relationship \"" + shownText(name) + "\" is not an object");
    Linkage out;
    auto data = relationship.find("data");
    if (data == relationship.end() || data->is_null())
        return out;
    if (data->is_object()) {
        auto id = idOf(*data);
        if (!id)
            return std::unexpected("relationship \"" + shownText(name) + "\": " + id.error());
        out.shape = Linkage::One;
        out.id = *id;
        return out;
    }
    if (data->is_array()) {
        out.shape = Linkage::Many;
        for (const auto& item : *data) {
            if (!item.is_object())
                return std::unexpected("relationship \"" + shownText(name) + "\" holds an entry that is not an object");
            auto id = idOf(item);
            if (!id)
                return std::unexpected("relationship \"" + shownText(name) + "\": " + id.error());
            out.ids.push_back(*id);
        }
        return out;
    }
    return std::unexpected("relationship \"" + shownText(name) + "\" has data that is neither an object, an array nor null");
}

std::expected<Json, std::string> JsonApi::marshal(const RecordOps& ops, const void* record)
{
    ResourceData data;
    if (auto st = ops.resource(record, data); !st)
        return std::unexpected(st.error());
    return write(data);
}

// The pointer must be to the record type that ops was made for, as nothing here can check it. The
// resource type is compared first, so an object of another type changes nothing in the record.
Status JsonApi::readResource(const Json& object, const RecordOps& ops, void* record)
{
    if (auto st = checkType(object, ops.name(record)); !st)
        return st;
    if (auto it = object.find("attributes"); it != object.end() && !it->is_null()) {
        if (!it->is_object())
            return std::unexpected(std::string("resource \"attributes\" is not an object"));
        if (auto st = ops.unmarshalAttributes(record, *it); !st)
            return st;
    }
    auto id = idOf(object);
    if (!id)
        return std::unexpected(id.error());
    // Called even when the object has no id, with an empty string.
    if (auto st = ops.setId(record, *id); !st)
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
            // A null linkage is passed on as an empty id. The result is dropped, so a name refused
            // by the record does not end the read here, as it would with an object.
            if (ops.setToOne) {
                (void)ops.setToOne(record, name, "");
                break;
            }
            return std::unexpected("relationship \"" + shownText(name) + "\" with null data cannot be set on " + ops.name(record));
        case Linkage::One:
            // The setters are optional: a record type without one gets an error that names the
            // relationship.
            if (ops.setToOne) {
                if (auto st = ops.setToOne(record, name, link->id); !st)
                    return st;
                break;
            }
            return std::unexpected("to-one relationship \"" + shownText(name) + "\" cannot be set on " + ops.name(record));
        case Linkage::Many:
            // An empty array also comes here, so the setter is called with no ids.
            if (ops.setToMany) {
                if (auto st = ops.setToMany(record, name, link->ids); !st)
                    return st;
                break;
            }
            return std::unexpected("to-many relationship \"" + shownText(name) + "\" cannot be set on " + ops.name(record));
        }
    }
    return {};
}

Status JsonApi::unmarshal(const Json& document, const RecordOps& ops, void* record)
{
    auto data = primaryData(document, false);
    if (!data)
        return std::unexpected(data.error());
    return readResource(**data, ops, record);
}

Status JsonApi::unmarshalList(const Json& document, const RecordOps& ops, void* list)
{
    auto data = primaryData(document, true);
    if (!data)
        return std::unexpected(data.error());
    // The new record is appended first and then filled in place. When an object fails, its partly
    // filled record and those before it remain in the list, and an empty array succeeds without
    // adding one.
    for (const auto& object : **data) {
        if (auto st = readResource(object, ops, ops.append(list)); !st)
            return st;
    }
    return {};
}

namespace records {

std::expected<std::string, std::string> marshalText(const RecordOps& ops, const void* record)
{
    auto document = JsonApi::marshal(ops, record);
    if (!document)
        return std::unexpected(document.error());
    return document->dump();
}

// The parsed document lives until this call returns, so the data pointer used within unmarshal
// stays valid.
Status unmarshalText(std::string_view text, const RecordOps& ops, void* record)
{
    auto document = JsonApi::parse(text);
    if (!document)
        return std::unexpected(document.error());
    return JsonApi::unmarshal(*document, ops, record);
}

// Differs from unmarshalText in that "data" has to be an array, so a document with a single
// resource object is refused.
Status unmarshalListText(std::string_view text, const RecordOps& ops, void* list)
{
    auto document = JsonApi::parse(text);
    if (!document)
        return std::unexpected(document.error());
    return JsonApi::unmarshalList(*document, ops, list);
}

} // namespace records

} // namespace api
