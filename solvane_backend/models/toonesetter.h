#pragma once

#include <string>
#include <string_view>

#include "status.h"

namespace models {

// SetToOneReferenceID for record types that offer it: accepts the names of
// the declared single-id relationships, compared exactly. Defined in
// recordschema.h.
template <class Self>
struct ToOneSetter
{
    api::Status SetToOneReferenceID(std::string_view name, std::string_view idText);

    bool operator==(const ToOneSetter&) const = default;
};

} // namespace models
