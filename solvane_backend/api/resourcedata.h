#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "referencedid.h"
#include "relationshipdescriptor.h"
#include "status.h"

namespace api {

// What the document writer takes from one record through its operations.
struct ResourceData
{
    std::string type;
    std::string id;
    Json attributes = Json::object();
    std::vector<RelationshipDescriptor> references;
    std::vector<ReferencedID> referencedIds;
    std::vector<ResourceData> included;
};

} // namespace api
