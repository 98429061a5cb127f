#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "jsonapi.h"
#include "jsoncodec.h"
#include "resourceid.h"
#include "settertexts.h"

namespace models {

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
    struct Attribute
    {
        std::string key;
        std::function<std::expected<api::Json, std::string>(const R&)> write;
        std::function<api::Status(const api::Json&, R&)> read;
    };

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
        m_attributes.push_back(Attribute{
            std::move(key),
            [field](const R& r) { return api::JsonCodec<T>::write(r.*field); },
            [field](const api::Json& j, R& r) { return api::JsonCodec<T>::read(j, r.*field); },
        });
        return *this;
    }

    // Attributes of a base class, at this place.
    template <class B>
        requires std::derived_from<R, B>
    RecordSchema& include(const RecordSchema<B>& part)
    {
        for (const auto& a : part.attributes())
            m_attributes.push_back(Attribute{
                a.key,
                [w = a.write](const R& r) { return w(static_cast<const B&>(r)); },
                [rd = a.read](const api::Json& j, R& r) { return rd(j, static_cast<B&>(r)); },
            });
        return *this;
    }

    // Attributes of a member that holds a part, at this place.
    template <class B>
    RecordSchema& include(B R::*member, const RecordSchema<B>& part)
    {
        for (const auto& a : part.attributes())
            m_attributes.push_back(Attribute{
                a.key,
                [w = a.write, member](const R& r) { return w(r.*member); },
                [rd = a.read, member](const api::Json& j, R& r) { return rd(j, r.*member); },
            });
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

} // namespace models
