#include "path.h"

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
