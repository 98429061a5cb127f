#pragma once

#include <string>
#include <string_view>

#include "recordschema.h"

namespace models {

// SetToOneReferenceID for record types that offer it: accepts the names of
// the declared single-id relationships, compared exactly.
template <class Self>
struct ToOneSetter
{
    api::Status SetToOneReferenceID(std::string_view name, std::string_view idText)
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

    bool operator==(const ToOneSetter&) const = default;
};

} // namespace models
