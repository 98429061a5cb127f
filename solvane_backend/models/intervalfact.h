#pragma once

#include <cstdint>
#include <string>

#include "intervalfacttype.h"
#include "record.h"
#include "resourceid.h"
#include "toonesetter.h"

namespace models {

// Record of collection "interval_facts": one aggregated value of a data source over an interval.
struct IntervalFact : Record<IntervalFact>, ToOneSetter<IntervalFact>
{
    api::ResourceID ID;
    api::ResourceID DataSourceID;
    api::ResourceID SiteID;
    api::IntervalFactType IntervalType{};
    std::int64_t IntervalStart = 0;
    std::int64_t IntervalStartDay = 0;
    double Data = 0;
    std::int64_t DataCount = 0;

    static const RecordSchema<IntervalFact>& schema();
    bool IsTsdb() const { return true; }
    bool operator==(const IntervalFact&) const = default;
};

} // namespace models

// Made in intervalfact.cpp.
extern template struct models::Record<models::IntervalFact>;
extern template struct models::ToOneSetter<models::IntervalFact>;
extern template const api::RecordOps& api::recordOps<models::IntervalFact>();
