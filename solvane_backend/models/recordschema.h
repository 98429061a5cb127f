#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "jsonapi.h"
#include "jsoncodec.h"
#include "optionalcodec.h"
#include "resourceid.h"
#include "record.h"
#include "settertexts.h"
#include "timestamp.h"
#include "tomanyeditor.h"
#include "tomanysetter.h"
#include "toonesetter.h"

namespace models {

namespace detail {

// The JSON form of one field of type T, reached through its address: one
// function pair per value type, shared by every attribute of that type.
template <class T>
std::expected<api::Json, std::string> writeField(const void* field)
{
    return api::JsonCodec<T>::write(*static_cast<const T*>(field));
}

template <class T>
api::Status readField(const api::Json& value, void* field)
{
    return api::JsonCodec<T>::read(value, *static_cast<T*>(field));
}

// The common value types, made once in recordschema.cpp.
#define FW_RECORD_FIELD_TYPES(X) \
    X(std::string) X(bool) X(double) X(std::int32_t) X(std::int64_t) X(api::ResourceID) X(api::TimeStamp) \
    X(std::optional<std::string>) X(std::optional<std::int64_t>) X(std::optional<double>) X(std::optional<bool>)
#define FW_RECORD_FIELD_TYPE(T) \
    extern template std::expected<api::Json, std::string> writeField<T>(const void*); \
    extern template api::Status readField<T>(const api::Json&, void*);
FW_RECORD_FIELD_TYPES(FW_RECORD_FIELD_TYPE)
#undef FW_RECORD_FIELD_TYPE

// What a field holds, from its declared type: a reader of a loosely typed
// file (a whole number in JSON may mean a real) asks this, not a written value.
enum class ValueKind { Text, Flag, Integer, Real, Other };

template <class T>
struct ValueKindOf
{
    static constexpr ValueKind value = std::is_same_v<T, bool>                       ? ValueKind::Flag
                                       : std::is_floating_point_v<T>                 ? ValueKind::Real
                                       : std::is_integral_v<T> || std::is_enum_v<T> ? ValueKind::Integer
                                       : std::is_same_v<T, std::string>              ? ValueKind::Text
                                                                                     : ValueKind::Other;
};
template <class T>
struct ValueKindOf<std::optional<T>> : ValueKindOf<T>
{
};

// One attribute: its key, where its field lies in the record, the
// functions of the field's value type and what kind of value it holds.
struct Attribute
{
    std::string key;
    std::ptrdiff_t offset = 0;
    std::expected<api::Json, std::string> (*writeField)(const void* field) = nullptr;
    api::Status (*readField)(const api::Json& value, void* field) = nullptr;
    ValueKind kind = ValueKind::Other;

    // The field of a record of the schema's type.
    template <class R>
    std::expected<api::Json, std::string> write(const R& record) const
    {
        return writeField(reinterpret_cast<const char*>(&record) + offset);
    }
    template <class R>
    api::Status read(const api::Json& value, R& record) const
    {
        return readField(value, reinterpret_cast<char*>(&record) + offset);
    }
};

// The attribute object of a record, and the reading of one, on any record
// type (the record is given by its address).
std::expected<api::Json, std::string> marshalAttributes(const std::vector<Attribute>& attributes,
                                                        const void* record);
api::Status unmarshalAttributes(const std::vector<Attribute>& attributes, const api::Json& values, void* record);

} // namespace detail

// Declaration of one record type: collection name, attributes in key order,
// relationships in descriptor order and the setters' failure texts. The
// record operations of Record, ToOneSetter and ToManySetter read it.
//
// A record type is a plain struct that declares itself like this:
//
//   struct Path : Record<Path>, ToOneSetter<Path>
//   {
//       api::ResourceID ID;
//       api::ResourceID OrganizationID;
//       std::string Name;
//       api::TimeStamp UpdatedAt;
//
//       static const RecordSchema<Path>& schema();
//       bool operator==(const Path&) const = default;
//   };
//
//   const RecordSchema<Path>& Path::schema()
//   {
//       static const auto s = RecordSchema<Path>("paths", &Path::ID)
//           .attr("name", &Path::Name)
//           .attr("updated_at", &Path::UpdatedAt)
//           .rel("organization", "organizations", &Path::OrganizationID);
//       return s;
//   }
//
// ToOneSetter / ToManySetter are inherited only by types that offer those
// setters; each accepts the names of its declared single-id / id-list
// relationships. GetReferencedIDs lists relationships in descriptor order
// unless referencedOrder() gives another; texts() sets other failure wording;
// include() takes the attributes of an included part at its place. A type
// whose documents carry related records in full adds its own
// GetReferencedStructs() returning api::JsonApi::resource() of each.
template <class R>
class RecordSchema
{
public:
    using Attribute = detail::Attribute;

    struct Relationship
    {
        api::RelationshipDescriptor descriptor;
        api::ResourceID R::*one = nullptr;
        std::vector<api::ResourceID> R::*many = nullptr;
    };

    // A part whose attributes other types include; it has no collection.
    RecordSchema() = default;
    RecordSchema(std::string name, api::ResourceID R::*id) : m_name(std::move(name)), m_id(id) {}

    template <api::JsonCodable T>
    RecordSchema& attr(std::string key, T R::*field)
    {
        m_attributes.push_back(Attribute{std::move(key), offsetOf(field), &detail::writeField<T>,
                                         &detail::readField<T>, detail::ValueKindOf<T>::value});
        return *this;
    }

    // Attributes of a base class, at this place.
    template <class B>
        requires std::derived_from<R, B>
    RecordSchema& include(const RecordSchema<B>& part)
    {
        const R probe{};
        const std::ptrdiff_t base =
            reinterpret_cast<const char*>(static_cast<const B*>(&probe)) - reinterpret_cast<const char*>(&probe);
        for (const auto& a : part.attributes())
            m_attributes.push_back(Attribute{a.key, base + a.offset, a.writeField, a.readField, a.kind});
        return *this;
    }

    // Attributes of a member that holds a part, at this place.
    template <class B>
    RecordSchema& include(B R::*member, const RecordSchema<B>& part)
    {
        const std::ptrdiff_t base = offsetOf(member);
        for (const auto& a : part.attributes())
            m_attributes.push_back(Attribute{a.key, base + a.offset, a.writeField, a.readField, a.kind});
        return *this;
    }

    RecordSchema& rel(std::string name, std::string target, api::ResourceID R::*field,
                      api::RelationshipKind kind = api::RelationshipKind::ByName)
    {
        m_relationships.push_back({{std::move(name), std::move(target), kind}, field, nullptr});
        return *this;
    }

    RecordSchema& rel(std::string name, std::string target, std::vector<api::ResourceID> R::*field,
                      api::RelationshipKind kind = api::RelationshipKind::ByName)
    {
        m_relationships.push_back({{std::move(name), std::move(target), kind}, nullptr, field});
        return *this;
    }

    RecordSchema& referencedOrder(std::vector<std::string> names)
    {
        m_referencedOrder = std::move(names);
        return *this;
    }

    // The to-one setter parses the id before it looks at the name.
    RecordSchema& parseIdFirst()
    {
        m_parseIdFirst = true;
        return *this;
    }

    // The to-many setter appends to the list without emptying it first.
    RecordSchema& appendToMany()
    {
        m_appendToMany = true;
        return *this;
    }

    // GetReferencedIDs gives at most one entry: the first set single id in
    // referenced order.
    RecordSchema& firstSetReferenceOnly()
    {
        m_firstSetOnly = true;
        return *this;
    }

    // The id lists that AddToManyIDs and DeleteToManyIDs accept; all of them
    // when none is named.
    RecordSchema& editableLists(std::vector<std::string> names)
    {
        m_editableLists = std::move(names);
        return *this;
    }

    RecordSchema& texts(SetterTexts texts)
    {
        m_texts = std::move(texts);
        return *this;
    }

    const std::string& name() const { return m_name; }
    api::ResourceID R::*idField() const { return m_id; }
    const std::vector<Attribute>& attributes() const { return m_attributes; }
    const std::vector<Relationship>& relationships() const { return m_relationships; }
    const SetterTexts& setterTexts() const { return m_texts; }
    bool parsesIdFirst() const { return m_parseIdFirst; }
    bool appendsToMany() const { return m_appendToMany; }
    bool firstSetOnly() const { return m_firstSetOnly; }
    bool isEditableList(std::string_view name) const
    {
        return m_editableLists.empty()
            || std::find(m_editableLists.begin(), m_editableLists.end(), name) != m_editableLists.end();
    }

    // Relationships in the order that GetReferencedIDs lists them.
    std::vector<const Relationship*> referenced() const
    {
        std::vector<const Relationship*> out;
        if (m_referencedOrder.empty()) {
            for (const auto& r : m_relationships)
                out.push_back(&r);
            return out;
        }
        for (const auto& n : m_referencedOrder)
            if (const auto* r = find(n))
                out.push_back(r);
        return out;
    }

    const Relationship* find(std::string_view name) const
    {
        auto it = std::find_if(m_relationships.begin(), m_relationships.end(),
                               [&](const Relationship& r) { return r.descriptor.name == name; });
        return it == m_relationships.end() ? nullptr : &*it;
    }

private:
    // Where a member lies in a record, measured on a default record.
    template <class T>
    static std::ptrdiff_t offsetOf(T R::*field)
    {
        const R probe{};
        return reinterpret_cast<const char*>(&(probe.*field)) - reinterpret_cast<const char*>(&probe);
    }

    std::string m_name;
    api::ResourceID R::*m_id = nullptr;
    std::vector<Attribute> m_attributes;
    std::vector<Relationship> m_relationships;
    std::vector<std::string> m_referencedOrder;
    SetterTexts m_texts;
    bool m_parseIdFirst = false;
    bool m_appendToMany = false;
    bool m_firstSetOnly = false;
    std::vector<std::string> m_editableLists;
};


// Definitions of the operations of Record, ToOneSetter, ToManySetter and
// ToManyEditor.

template <class Self>
std::string Record<Self>::GetName() const
{
    return Self::schema().name();
}

template <class Self>
std::string Record<Self>::GetID() const
{
    return (static_cast<const Self&>(*this).*Self::schema().idField()).String();
}

template <class Self>
api::Status Record<Self>::SetID(std::string_view text)
{
    auto id = api::ResourceIDFromString(text);
    if (!id)
        return std::unexpected(id.error());
    static_cast<Self&>(*this).*Self::schema().idField() = *id;
    return {};
}

template <class Self>
std::vector<api::RelationshipDescriptor> Record<Self>::GetReferences() const
{
    std::vector<api::RelationshipDescriptor> out;
    for (const auto& r : Self::schema().relationships())
        out.push_back(r.descriptor);
    return out;
}

template <class Self>
std::vector<api::ReferencedID> Record<Self>::GetReferencedIDs() const
{
    const Self& self = static_cast<const Self&>(*this);
    std::vector<api::ReferencedID> out;
    for (const auto* r : Self::schema().referenced()) {
        const auto& d = r->descriptor;
        if (r->one) {
            const auto& id = self.*(r->one);
            if (id.Valid) {
                out.push_back({id.String(), d.target, d.name, d.kind});
                if (Self::schema().firstSetOnly())
                    break;
            }
        } else {
            for (const auto& id : self.*(r->many))
                if (id.Valid)
                    out.push_back({id.String(), d.target, d.name, d.kind});
        }
    }
    return out;
}

template <class Self>
std::expected<api::Json, std::string> Record<Self>::MarshalAttributes() const
{
    return detail::marshalAttributes(Self::schema().attributes(), static_cast<const Self*>(this));
}

template <class Self>
api::Status Record<Self>::UnmarshalAttributes(const api::Json& attributes)
{
    return detail::unmarshalAttributes(Self::schema().attributes(), attributes, static_cast<Self*>(this));
}

template <class Self>
api::Status ToOneSetter<Self>::SetToOneReferenceID(std::string_view name, std::string_view idText)
{
    const auto& schema = Self::schema();
    const auto& texts = schema.setterTexts();
    const auto* r = schema.find(name);
    auto id = api::ResourceIDFromString(idText);
    if (!id && schema.parsesIdFirst())
        return std::unexpected(SetterTexts::format(texts.toOneBadId(name), idText));
    if (!r || !r->one)
        return std::unexpected(SetterTexts::format(texts.toOneUnknownName, name));
    if (!id)
        return std::unexpected(SetterTexts::format(texts.toOneBadId(name), idText));
    static_cast<Self&>(*this).*(r->one) = *id;
    return {};
}

template <class Self>
api::Status ToManySetter<Self>::SetToManyReferenceIDs(std::string_view name,
                                                     const std::vector<std::string>& idTexts)
{
    const auto& schema = Self::schema();
    const auto* r = schema.find(name);
    if (!r || !r->many)
        return std::unexpected(SetterTexts::format(schema.setterTexts().toManyUnknownName, name));
    auto& list = static_cast<Self&>(*this).*(r->many);
    if (!schema.appendsToMany())
        list.clear();
    for (const auto& text : idTexts) {
        auto id = api::ResourceIDFromString(text);
        if (!id)
            return std::unexpected(SetterTexts::format(schema.setterTexts().listBadId(), text));
        list.push_back(*id);
    }
    return {};
}

template <class Self>
api::Status ToManyEditor<Self>::AddToManyIDs(std::string_view name, const std::vector<std::string>& idTexts)
{
    return edit(name, idTexts, [](std::vector<api::ResourceID>& list, const api::ResourceID& id) {
        if (std::find(list.begin(), list.end(), id) == list.end())
            list.push_back(id);
    });
}

template <class Self>
api::Status ToManyEditor<Self>::DeleteToManyIDs(std::string_view name, const std::vector<std::string>& idTexts)
{
    return edit(name, idTexts, [](std::vector<api::ResourceID>& list, const api::ResourceID& id) {
        std::erase(list, id);
    });
}

template <class Self>
template <class Op>
api::Status ToManyEditor<Self>::edit(std::string_view name, const std::vector<std::string>& idTexts, Op op)
{
    const auto& schema = Self::schema();
    const auto* r = schema.find(name);
    if (!r || !r->many || !schema.isEditableList(name))
        return std::unexpected(SetterTexts::format(schema.setterTexts().toManyUnknownName, name));
    auto& list = static_cast<Self&>(*this).*(r->many);
    for (const auto& text : idTexts) {
        auto id = api::ResourceIDFromString(text);
        if (!id)
            return std::unexpected(SetterTexts::format(schema.setterTexts().listBadId(), text));
        op(list, *id);
    }
    return {};
}

} // namespace models
