#include "policy.h"

namespace models {

const RecordSchema<Policy>& Policy::schema()
{
    static const auto s_schema = RecordSchema<Policy>("policies", &Policy::ID)
        .attr("policies", &Policy::Policies)
        .attr("updated_at", &Policy::UpdatedAt)
        .rel("organization", "organizations", &Policy::OrganizationID)
        .texts(SetterTexts::lowerCase());
    return s_schema;
}

} // namespace models
