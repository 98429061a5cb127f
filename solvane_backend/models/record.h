#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "recordschema.h"

namespace models {

// Record operations common to every backend record type, read from the
// type's declaration (Self::schema()).
template <class Self>
struct Record
{
    std::string GetName() const { return Self::schema().name(); }

    std::string GetID() const { return (self().*Self::schema().idField()).String(); }

    api::Status SetID(std::string_view text)
    {
        auto id = api::ResourceIDFromString(text);
        if (!id)
            return std::unexpected(id.error());
        self().*Self::schema().idField() = *id;
        return {};
    }

    std::vector<api::RelationshipDescriptor> GetReferences() const
    {
        std::vector<api::RelationshipDescriptor> out;
        for (const auto& r : Self::schema().relationships())
            out.push_back(r.descriptor);
        return out;
    }

    std::vector<api::ReferencedID> GetReferencedIDs() const
    {
        std::vector<api::ReferencedID> out;
        for (const auto* r : Self::schema().referenced()) {
            const auto& d = r->descriptor;
            if (r->one) {
                const auto& id = self().*(r->one);
                if (id.Valid) {
                    out.push_back({id.String(), d.target, d.name, d.kind});
                    if (Self::schema().firstSetOnly())
                        break;
                }
            } else {
                for (const auto& id : self().*(r->many))
                    if (id.Valid)
                        out.push_back({id.String(), d.target, d.name, d.kind});
            }
        }
        return out;
    }

    std::expected<api::Json, std::string> MarshalAttributes() const
    {
        api::Json out = api::Json::object();
        for (const auto& a : Self::schema().attributes()) {
            auto v = a.write(self());
            if (!v)
                return std::unexpected("attribute \"" + a.key + "\": " + v.error());
            out[a.key] = std::move(*v);
        }
        return out;
    }

    // Unknown keys are ignored; absent keys leave their fields as they were.
    api::Status UnmarshalAttributes(const api::Json& attributes)
    {
        for (const auto& a : Self::schema().attributes()) {
            auto it = attributes.find(a.key);
            if (it == attributes.end())
                continue;
            if (auto st = a.read(*it, self()); !st)
                return std::unexpected("attribute \"" + a.key + "\": " + st.error());
        }
        return {};
    }

    bool operator==(const Record&) const = default;

private:
    const Self& self() const { return static_cast<const Self&>(*this); }
    Self& self() { return static_cast<Self&>(*this); }
};

} // namespace models
