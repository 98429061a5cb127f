#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "recordschema.h"

namespace models {

// AddToManyIDs and DeleteToManyIDs for record types that edit id lists in
// place. Ids parsed before a failing text keep their effect.
template <class Self>
struct ToManyEditor
{
    // Appends the ids not yet in the list (same number and set flag).
    api::Status AddToManyIDs(std::string_view name, const std::vector<std::string>& idTexts)
    {
        return edit(name, idTexts, [](std::vector<api::ResourceID>& list, const api::ResourceID& id) {
            if (std::find(list.begin(), list.end(), id) == list.end())
                list.push_back(id);
        });
    }

    // Removes every entry equal to one of the ids; the others keep their order.
    api::Status DeleteToManyIDs(std::string_view name, const std::vector<std::string>& idTexts)
    {
        return edit(name, idTexts, [](std::vector<api::ResourceID>& list, const api::ResourceID& id) {
            std::erase(list, id);
        });
    }

    bool operator==(const ToManyEditor&) const = default;

private:
    template <class Op>
    api::Status edit(std::string_view name, const std::vector<std::string>& idTexts, Op op)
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
};

} // namespace models
