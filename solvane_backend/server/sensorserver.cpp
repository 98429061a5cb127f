// Sensors and tags of a site.
#include "sensorserver.h"

#include "datasource.h"
#include "mapper.h"
#include "node.h"
#include "sensor.h"
#include "site.h"
#include "tables.h"
#include "tag.h"

namespace srv {

namespace {

Owner orgOfSite(const api::ResourceID& site)
{
    return nullableID(sql::Select("sites.organization_id").From("sites").Where("sites.id = ?", site.Int64));
}

bool siteExists(const api::ResourceID& site)
{
    return static_cast<bool>(db::selectOne<models::Site>(Db(), "SELECT * FROM sites WHERE id=$1", {db::toValue(site)}));
}

// The site of a member row, unset when it does not exist.
std::optional<api::ResourceID> memberSite(const std::string& sql, const api::ResourceID& id)
{
    auto s = db::selectOneID(Db(), sql, {db::toValue(id)});
    if (!s)
        return std::nullopt;
    return *s;
}

} // namespace

std::expected<void, std::string> LoadReferences(models::Sensor& s)
{
    auto ids = db::selectIDs(Db(), "SELECT data_sources.id as Int64, true as Valid FROM data_sources WHERE sensor_id=$1",
                             {db::toValue(s.ID.Int64)});
    if (!ids) {
        services::Log().error("Unable to load data source ids for " + describe(s) + ": " + ids.error().message);
        return std::unexpected(ids.error().message);
    }
    s.DataSourceIDs = *ids;
    return {};
}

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
    api::Errors errors;
    sql::Select q("sensors.*");
    q.Options("DISTINCT ON (sensors.id)")
        .From("sensors")
        .Join("sites ON sensors.site_id = sites.id")
        .Join("areas ON areas.site_id = sites.id")
        .Join("networks ON networks.area_id = areas.id");
    for (auto [param, column] : {std::pair{"device_id", "sensors.device_id"},
                                 std::pair{"organization_id", "sites.organization_id"}, std::pair{"site_id", "sites.id"},
                                 std::pair{"area_id", "areas.id"}, std::pair{"network_id", "networks.id"}})
        if (auto v = queryValsFromResourceIDs(param, params, errors); !v.empty())
            q.WhereIn(column, v);
    if (auto v = queryValsFromRelations("data_sources", "sensor", params, errors); !v.empty()) {
        q.LeftJoin("data_sources ON sensors.id = data_sources.sensor_id");
        q.WhereIn("data_sources.id", v);
    }
    if (auto v = queryValsFromRelations("nodes", "sensor", params, errors); !v.empty()) {
        q.LeftJoin("nodes AS n1 ON sensors.device_id = n1.id")
            .LeftJoin("modbus_power_meters AS mpm ON sensors.device_id = mpm.id")
            .LeftJoin("nodes as n2 on mpm.node_id = n2.id");
        // A WattNode sensor stands for a Modbus power meter: its node is the meter's.
        q.Where("CASE WHEN sensors.device_type = 7 THEN n2.id = ? ELSE n1.id = ? END", v.front(), v.front());
    }
    reportUnhandled(params, errors);
    checkAuthParams(auth, errors);
    if (!errors.empty())
        return {{}, std::move(errors)};
    scopeBySites(q, auth);
    return query<models::Sensor>(Db(), q);
}

std::expected<void, std::string> LoadReferences(models::Tag& t)
{
    const db::Args id{db::toValue(t.ID.Int64)};
    auto nodes = db::selectIDs(Db(), "SELECT tags_nodes.node_id as Int64, true as Valid  FROM tags_nodes WHERE tag_id=$1", id);
    if (!nodes) {
        services::Log().error("Unable to load node ids for " + describe(t) + ": " + nodes.error().message);
        return std::unexpected(nodes.error().message);
    }
    t.NodeIDs = *nodes;
    auto sources = db::selectIDs(
        Db(), "SELECT tags_data_sources.data_source_id as Int64, true as Valid  FROM tags_data_sources WHERE tag_id=$1",
        id);
    if (!sources) {
        services::Log().error("Unable to load data source ids for " + describe(t) + ": " + sources.error().message);
        return std::unexpected(sources.error().message);
    }
    t.DataSourceIDs = *sources;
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
    if (!t.NodeIDs.empty() && !t.DataSourceIDs.empty())
        errors.push_back(validationError("Tag has both nodes and data sources"));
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
    api::Errors errors;
    sql::Select q("tags.*");
    q.Options("DISTINCT ON (tags.id)")
        .From("tags")
        .Join("sites ON tags.site_id = sites.id")
        .LeftJoin("tags_nodes ON tags_nodes.tag_id = tags.id")
        .LeftJoin("tags_data_sources ON tags_data_sources.tag_id = tags.id");
    if (auto v = queryValsRaw("name", params, errors); !v.empty())
        q.WhereIn("tags.name", v);
    if (auto v = queryValsFromResourceIDs("organization_id", params, errors); !v.empty())
        q.WhereIn("sites.organization_id", v);
    if (auto v = queryValsFromResourceIDs("site_id", params, errors); !v.empty())
        q.WhereIn("tags.site_id", v);
    if (auto v = queryValsFromRelations("nodes", "tags", params, errors); !v.empty())
        q.WhereIn("tags_nodes.node_id", v);
    if (auto v = queryValsFromRelations("data_sources", "tags", params, errors); !v.empty())
        q.WhereIn("tags_data_sources.data_source_id", v);
    reportUnhandled(params, errors);
    checkAuthParams(auth, errors);
    if (!errors.empty())
        return {{}, std::move(errors)};
    scopeBySites(q, auth);
    return query<models::Tag>(Db(), q);
}

} // namespace srv

namespace db {

using namespace models;

namespace {

template <class R>
HookStatus stamp(Executor&, R& r)
{
    r.UpdatedAt = srv::nowMicros();
    return {};
}

} // namespace

template <>
const TableSchema<Sensor>& tableOf<Sensor>()
{
    using S = Sensor;
    static const auto t = TableSchema<S>("sensors", &S::ID)
        .col("id", &S::ID)
        .col("name", &S::Name)
        .col("site_id", &S::SiteID)
        .col("device_type", &S::DeviceType)
        .col("device_id", &S::DeviceID)
        .col("pos_x", &S::PosX)
        .col("pos_y", &S::PosY)
        .col("updated_at", &S::UpdatedAt)
        .preWrite(stamp<S>);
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
        .preInsert(stamp<T>)
        .preUpdate(stamp<T>);
    return t;
}

} // namespace db
