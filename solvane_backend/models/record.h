#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "recordops.h"
#include "referencedid.h"
#include "relationshipdescriptor.h"
#include "status.h"

namespace models {

template <class R>
class RecordSchema;

// Record operations common to every backend record type, read from the
// type's declaration (Self::schema()). Defined in recordschema.h; each
// record type instantiates them, and its document table, in its own source
// file, and its header declares them made there.
template <class Self>
struct Record
{
    std::string GetName() const;
    std::string GetID() const;
    api::Status SetID(std::string_view text);
    std::vector<api::RelationshipDescriptor> GetReferences() const;
    std::vector<api::ReferencedID> GetReferencedIDs() const;
    std::expected<api::Json, std::string> MarshalAttributes() const;
    // Unknown keys are ignored; absent keys leave their fields as they were.
    api::Status UnmarshalAttributes(const api::Json& attributes);

    bool operator==(const Record&) const = default;
};

} // namespace models
