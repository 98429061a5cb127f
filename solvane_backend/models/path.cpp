#include "path.h"

#include "recordschema.h"

namespace models {

const RecordSchema<Path>& Path::schema()
{
    static const auto s_schema = RecordSchema<Path>("paths", &Path::ID)
        .attr("name", &Path::Name)
        .attr("points", &Path::Points)
        .attr("updated_at", &Path::UpdatedAt)
        .rel("organization", "organizations", &Path::OrganizationID);
    return s_schema;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::Path>;
template struct models::ToOneSetter<models::Path>;
template const api::RecordOps& api::recordOps<models::Path>();
