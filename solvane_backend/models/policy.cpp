#include "policy.h"

#include "recordschema.h"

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

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::Policy>;
template struct models::ToOneSetter<models::Policy>;
template const api::RecordOps& api::recordOps<models::Policy>();
