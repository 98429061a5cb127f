#pragma once

#include <string>
#include <vector>

#include "record.h"
#include "resourceid.h"
#include "timestamp.h"
#include "tomanyeditor.h"
#include "tomanysetter.h"
#include "toonesetter.h"

namespace models {

// Record of collection "tags": a named set of nodes or data sources of a site.
struct Tag : Record<Tag>, ToOneSetter<Tag>, ToManySetter<Tag>, ToManyEditor<Tag>
{
    api::ResourceID ID;
    api::ResourceID SiteID;
    std::vector<api::ResourceID> NodeIDs;
    std::vector<api::ResourceID> DataSourceIDs;
    std::string Name;
    double BaselineLightingPower = 0;
    api::TimeStamp UpdatedAt;

    static const RecordSchema<Tag>& schema();
    void ImplementsCrudEventModel() const {}
    bool operator==(const Tag&) const = default;
};

} // namespace models

// Made in tag.cpp.
extern template struct models::Record<models::Tag>;
extern template struct models::ToOneSetter<models::Tag>;
extern template struct models::ToManySetter<models::Tag>;
extern template struct models::ToManyEditor<models::Tag>;
extern template const api::RecordOps& api::recordOps<models::Tag>();
