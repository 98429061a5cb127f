#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "recordschema.h"

namespace models {

// SetToManyReferenceIDs for record types that offer it: accepts the names of
// the declared id-list relationships. The list is emptied first (unless the
// schema appends); ids parsed before a failing text stay in it.
template <class Self>
struct ToManySetter
{
    api::Status SetToManyReferenceIDs(std::string_view name, const std::vector<std::string>& idTexts)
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

    bool operator==(const ToManySetter&) const = default;
};

} // namespace models
