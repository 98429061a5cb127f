#include "organization.h"

#include "recordschema.h"

namespace models {

const RecordSchema<Organization>& Organization::schema()
{
    static const auto s_schema = RecordSchema<Organization>("organizations", &Organization::ID)
        .attr("name", &Organization::Name)
        .attr("short_name", &Organization::ShortName)
        .attr("google_hosted_domain", &Organization::GoogleHostedDomainID)
        .attr("default_locale", &Organization::DefaultLocale)
        .attr("idle_timeout", &Organization::IdleTimeout)
        .attr("updated_at", &Organization::UpdatedAt)
        .rel("sites", "sites", &Organization::SiteIDs);
    return s_schema;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::Organization>;
template struct models::ToManySetter<models::Organization>;
template const api::RecordOps& api::recordOps<models::Organization>();
