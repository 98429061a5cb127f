#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "status.h"

namespace models {

// SetToManyReferenceIDs for record types that offer it: accepts the names of
// the declared id-list relationships. The list is emptied first (unless the
// schema appends); ids parsed before a failing text stay in it. Defined in
// recordschema.h.
template <class Self>
struct ToManySetter
{
    api::Status SetToManyReferenceIDs(std::string_view name, const std::vector<std::string>& idTexts);

    bool operator==(const ToManySetter&) const = default;
};

} // namespace models
