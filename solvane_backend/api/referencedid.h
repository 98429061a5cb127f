#pragma once

#include <string>

#include "relationshipkind.h"

namespace api {

// One related id that a record currently holds, with its relationship.
struct ReferencedID
{
    std::string id;
    std::string target;
    std::string name;
    RelationshipKind kind = RelationshipKind::ByName;

    bool operator==(const ReferencedID&) const = default;
};

} // namespace api
