#pragma once

#include <string>

#include "relationshipkind.h"

namespace api {

// One relationship that a record type has: its name, target collection and kind.
struct RelationshipDescriptor
{
    std::string name;
    std::string target;
    RelationshipKind kind = RelationshipKind::ByName;

    bool operator==(const RelationshipDescriptor&) const = default;
};

} // namespace api
