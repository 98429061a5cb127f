#include "intervalfact.h"

#include "recordschema.h"

namespace models {

const RecordSchema<IntervalFact>& IntervalFact::schema()
{
    static const auto s_schema = RecordSchema<IntervalFact>("interval_facts", &IntervalFact::ID)
        .attr("interval_type", &IntervalFact::IntervalType)
        .attr("interval_start", &IntervalFact::IntervalStart)
        .attr("interval_start_day", &IntervalFact::IntervalStartDay)
        .attr("data", &IntervalFact::Data)
        .attr("data_count", &IntervalFact::DataCount)
        .rel("site", "sites", &IntervalFact::SiteID)
        .rel("data_source", "data_sources", &IntervalFact::DataSourceID);
    return s_schema;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::IntervalFact>;
template struct models::ToOneSetter<models::IntervalFact>;
template const api::RecordOps& api::recordOps<models::IntervalFact>();
