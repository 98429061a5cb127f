// Sensors and tags of a site.
#include "sensorserver.h"

#include "datasource.h"
#include "mapper.h"
#include "node.h"
#include "sensor.h"
#include "site.h"
#include "srvindex.h"
#include "tables.h"
#include "tag.h"

namespace srv {

namespace {

// Queries the sites table on each call. The lookup goes by the number of the id alone; its Valid
// flag is not tested here.
Owner orgOfSite(const api::ResourceID& site)
{
    return nullableID(sql::Select("sites.organization_id").From("sites").Where("sites.id = ?", site.Int64));
}

// Turns the lookup result straight into a yes or no, so a failed query counts as a missing site
// and Validate then reports that the site must exist.
bool siteExists(const api::ResourceID& site)
{
    return static_cast<bool>(db::selectOne<models::Site>(Db(), "SELECT * FROM sites WHERE id=$1", {db::toValue(site)}));
}

// The site of a member row, unset when it does not exist.
std::optional<api::ResourceID> memberSite(const std::string& sql, const api::ResourceID& id)
{
    // A failed query and a missing row both come back as nullopt, so the callers word either one
    // as "does not exist".
    auto s = db::selectOneID(Db(), sql, {db::toValue(id)});
    if (!s)
        return std::nullopt;
    return *s;
}

} // namespace

// The ids sit in data_sources rows that point back at the sensor, so they are not part of the
// sensors table mapped below. The query aliases its columns Int64 and Valid to fit the parts of a
// ResourceID.
std::expected<void, std::string> LoadReferences(models::Sensor& s)
{
    return loadIDs(s, {
        {&s.DataSourceIDs,
         "SELECT data_sources.id as Int64, true as Valid FROM data_sources WHERE sensor_id=$1",
         "data source ids"},
    });
}

// The organization takes a query through the site, while AuthSiteID below answers from the record
// itself and cannot fail.
Owner AuthOrgID(const models::Sensor& s) { return orgOfSite(s.SiteID); }
Owner AuthSiteID(const models::Sensor& s) { return s.SiteID; }

api::Errors Validate(const models::Sensor& s)
{
    api::Errors errors;
    if (!s.SiteID.Valid)
        errors.push_back(validationError("Sensor site_id must not be null"));
    else if (!siteExists(s.SiteID))
        errors.push_back(validationError("Sensor site_id must exist"));
    for (const auto& id : s.DataSourceIDs) {
        auto site = memberSite("SELECT site_id AS Int64, true AS Valid FROM data_sources WHERE id=$1", id);
        if (!site)
            errors.push_back(validationError("Data source id " + id.String() + " does not exist"));
        // A missing data source becomes an empty id that still goes through the comparison. For a
        // sensor on site 5, a missing data source 9 therefore adds two errors: that it does not
        // exist and that the sites differ.
        const auto dsSite = site.value_or(api::ResourceID{});
        if (dsSite != s.SiteID)
            errors.push_back(validationError("Data source and sensor site id mismatch: " + dsSite.String() + " "
                                             + s.SiteID.String()));
    }
    return errors;
}

Listed<models::Sensor> AuthScopedIndex(const models::Sensor&, QueryParams& params, const AuthParams& auth)
{
    services::Log().debug("Sensor AuthScopedIndex: " + describeParams(params) + " " + describeAuth(auth));
    // Built once, on the first call. The joins must stay in this order, since areas refers to
    // sites and networks to areas. They can also multiply rows: a site with 2 areas of 3 networks
    // each yields a sensor 6 times, which DISTINCT ON (sensors.id) brings back to one.
    static const IndexTable table{"sensors.*",
                                  "sensors",
                                  {{"sites ON sensors.site_id = sites.id"},
                                   {"areas ON areas.site_id = sites.id"},
                                   {"networks ON networks.area_id = areas.id"}},
                                  {byIDs("device_id", "sensors.device_id"),
                                   byIDs("organization_id", "sites.organization_id"), byIDs("site_id", "sites.id"),
                                   byIDs("area_id", "areas.id"), byIDs("network_id", "networks.id"),
                                   byChild("data_sources", "sensor", "sensors")},
                                  IndexScope::Sites,
                                  "DISTINCT ON (sensors.id)"};
    api::Errors errors;
    auto q = indexSelect(table);
    applyFilters(q, table.filters, params, errors);
    // This filter stands outside the table because its column depends on the row. For device_type
    // 7 the path is device_id to modbus_power_meters.id to node_id; for other types device_id is
    // compared as a node id directly. nodes is joined twice, hence the aliases n1 and n2, and the
    // joins are left out when the filter is not given.
    if (auto v = queryValsFromRelations("nodes", "sensor", params, errors); !v.empty()) {
        q.LeftJoin("nodes AS n1 ON sensors.device_id = n1.id")
            .LeftJoin("modbus_power_meters AS mpm ON sensors.device_id = mpm.id")
            .LeftJoin("nodes as n2 on mpm.node_id = n2.id");
        // A WattNode sensor stands for a Modbus power meter: its node is the meter's.
        q.Where("CASE WHEN sensors.device_type = 7 THEN n2.id = ? ELSE n1.id = ? END", v.front(), v.front());
    }
    return scopedQuery<models::Sensor>(q, table.scope, params, auth, errors);
}

// Both lists come from link tables, unlike a sensor's data sources, which point back at their
// sensor.
std::expected<void, std::string> LoadReferences(models::Tag& t)
{
    auto st = loadIDs(t, {
        {&t.NodeIDs,
         "SELECT tags_nodes.node_id as Int64, true as Valid  FROM tags_nodes WHERE tag_id=$1",
         "node ids"},
        {&t.DataSourceIDs,
         "SELECT tags_data_sources.data_source_id as Int64, true as Valid  FROM tags_data_sources "
         "WHERE tag_id=$1",
         "data source ids"},
    });
    if (!st)
        return st;
    services::Log().debug("Loaded node and data source ids for tag " + describe(t));
    return {};
}

Owner AuthOrgID(const models::Tag& t) { return orgOfSite(t.SiteID); }
Owner AuthSiteID(const models::Tag& t) { return t.SiteID; }

api::Errors Validate(const models::Tag& t)
{
    api::Errors errors;
    if (!t.SiteID.Valid)
        errors.push_back(validationError("Tag site_id must not be null"));
    else if (!siteExists(t.SiteID))
        errors.push_back(validationError("Tag site_id must exist"));
    // A tag may hold nodes, or data sources, or neither; only two filled lists together are
    // refused.
    if (!t.NodeIDs.empty() && !t.DataSourceIDs.empty())
        errors.push_back(validationError("Tag has both nodes and data sources"));
    // The site is reached through inner joins from node to network to area to site. A node for
    // which one of these links is missing yields no row and is reported as not existing.
    for (const auto& id : t.NodeIDs) {
        auto site = memberSite("SELECT sites.id AS Int64, true as Valid FROM nodes JOIN networks ON nodes.network_id = "
                               "networks.id JOIN areas ON networks.area_id = areas.id JOIN sites ON areas.site_id = "
                               "sites.id WHERE nodes.id=$1",
                               id);
        if (!site)
            errors.push_back(validationError("Node id " + id.String() + " does not exist"));
        const auto s = site.value_or(api::ResourceID{});
        if (s != t.SiteID)
            errors.push_back(validationError("Node and tag site id mismatch: " + s.String() + " " + t.SiteID.String()));
    }
    for (const auto& id : t.DataSourceIDs) {
        // Here the site comes from the data source's node, not from data_sources.site_id as in the
        // sensor check, so a data source without a node gives no row.
        auto site = memberSite("SELECT sites.id AS Int64, true as Valid FROM data_sources JOIN nodes ON "
                               "data_sources.node_id = nodes.id JOIN networks ON nodes.network_id = networks.id JOIN "
                               "areas ON networks.area_id = areas.id JOIN sites ON areas.site_id = sites.id WHERE "
                               "data_sources.id=$1",
                               id);
        if (!site)
            errors.push_back(validationError("Data Source id " + id.String() + " does not exist"));
        const auto s = site.value_or(api::ResourceID{});
        if (s != t.SiteID)
            errors.push_back(
                validationError("Data Source and tag site id mismatch: " + s.String() + " " + t.SiteID.String()));
    }
    return errors;
}

Listed<models::Tag> AuthScopedIndex(const models::Tag&, QueryParams& params, const AuthParams& auth)
{
    services::Log().debug("Tag AuthScopedIndex: " + describeParams(params) + " " + describeAuth(auth));
    // A tag linked to 3 nodes appears 3 times once tags_nodes is joined; DISTINCT ON (tags.id)
    // keeps one of them.
    static const IndexTable table{"tags.*",
                                  "tags",
                                  {{"sites ON tags.site_id = sites.id"},
                                   {"tags_nodes ON tags_nodes.tag_id = tags.id", true},
                                   {"tags_data_sources ON tags_data_sources.tag_id = tags.id", true}},
                                  {byValues("name", "tags.name"), byIDs("organization_id", "sites.organization_id"),
                                   byIDs("site_id", "tags.site_id"), byRelation("nodes", "tags", "tags_nodes.node_id"),
                                   byRelation("data_sources", "tags", "tags_data_sources.data_source_id")},
                                  IndexScope::Sites,
                                  "DISTINCT ON (tags.id)"};
    return tableIndex<models::Tag>(table, params, auth);
}

} // namespace srv

namespace db {

using namespace models;

template <>
const TableSchema<Sensor>& tableOf<Sensor>()
{
    using S = Sensor;
    // DataSourceIDs has no column here, as LoadReferences fills it from data_sources. One preWrite
    // hook does the stamping, where the tag table registers the same function for insert and
    // update separately.
    static const auto t = TableSchema<S>("sensors", &S::ID)
        .col("id", &S::ID)
        .col("name", &S::Name)
        .col("site_id", &S::SiteID)
        .col("device_type", &S::DeviceType)
        .col("device_id", &S::DeviceID)
        .col("pos_x", &S::PosX)
        .col("pos_y", &S::PosY)
        .col("updated_at", &S::UpdatedAt)
        .preWrite(srv::stampUpdatedAt<S>);
    return t;
}

template <>
const TableSchema<Tag>& tableOf<Tag>()
{
    using T = Tag;
    static const auto t = TableSchema<T>("tags", &T::ID)
        .col("id", &T::ID)
        .col("site_id", &T::SiteID)
        .col("name", &T::Name)
        .col("baseline_lighting_power", &T::BaselineLightingPower)
        .col("updated_at", &T::UpdatedAt)
        .preInsert(srv::stampUpdatedAt<T>)
        .preUpdate(srv::stampUpdatedAt<T>);
    return t;
}

} // namespace db
