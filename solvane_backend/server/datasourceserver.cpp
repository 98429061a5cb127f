// Data sources with their time-series copy, the power values that refresh
// the copy's power figure, and the interval facts of the time-series database.
#include "datasourceserver.h"

#include <cmath>
#include <cstdio>

#include "datasource.h"
#include "intervalfact.h"
#include "mapper.h"
#include "node.h"
#include "nodepowervalue.h"
#include "productpowervalue.h"
#include "sensor.h"
#include "sensordata.h"
#include "site.h"
#include "srvindex.h"
#include "tables.h"

namespace srv {

namespace {

// Replaces whatever time the caller had set and always succeeds, so it cannot stop a write. The
// executor is accepted only to fit the hook's arguments.
db::HookStatus bump(db::Executor&, api::TimeStamp& updatedAt)
{
    updatedAt = nowMicros();
    return {};
}

// Picks the first value that is not null: the node's own, then that of its product code, then 0.0.
// With no node value and a product value of 35.5 the result is 35.5. The left joins keep the
// node's row when neither table has an entry, but an unknown node ID gives no row at all.
const char* const kPowerAt100 =
    "SELECT COALESCE(node_power_values.power_at_100, product_power_values.power_at_100, 0.0) "
    "FROM nodes "
    "LEFT JOIN node_power_values ON node_power_values.node_id = nodes.id "
    "LEFT JOIN product_power_values ON product_power_values.product_code = nodes.product_code "
    "WHERE nodes.id = $1";

// Keeps one row per data source, which needs a unique constraint or index on data_source_id for
// the conflict clause to work. The update reuses the same fourteen parameters, so a new column has
// to be added to both column lists and both value lists, and to the arguments of the exec call.
const char* const kUpsert =
    "INSERT INTO data_source_relationships "
    "(data_source_id, site_id, node_id, sensor_id, area_id, device_type, device_channel, data_type, convert_gain, "
    "convert_offset, min_val, max_val, power_at_100, updated_at) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14) "
    "ON CONFLICT (data_source_id) DO UPDATE SET "
    "(data_source_id, site_id, node_id, sensor_id, area_id, device_type, device_channel, data_type, convert_gain, "
    "convert_offset, min_val, max_val, power_at_100, updated_at) = "
    "($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14)";

} // namespace

// Writes the time-series copy of a data source. The area and the power figure are not members of
// DataSource, so they are first looked up through ex, and the finished row is then written through
// ts. A failed lookup returns before the write and leaves an existing copy as it was.
std::expected<void, std::string> UpsertDataSourceRelationship(db::Executor& ex, const models::DataSource& d)
{
    // Without a time-series connection there is no copy to maintain, so this counts as success and
    // not as an error.
    auto ts = TsDbMap();
    if (!ts)
        return {};
    const std::string id = d.ID.String();
    auto area = db::selectInt(ex, "SELECT networks.area_id FROM networks JOIN nodes ON nodes.network_id = networks.id "
                                  "WHERE nodes.id=$1",
                              {db::toValue(d.NodeID.Int64)});
    if (!area)
        return std::unexpected("TSDB: UpsertDataSourceRelationship " + id + " select network failed: "
                               + srv::quoted(area.error().message));
    double power = 0;
    // Other device types keep a power of 0. The node refresh below restricts its UPDATE to the
    // same device type, and the two conditions must stay in step or a refresh would change rows
    // that were written with 0.
    if (d.DeviceType == api::SensorDeviceType{1}) {
        auto p = db::selectFloat(ex, kPowerAt100, {db::toValue(d.NodeID.Int64)});
        if (!p)
            return std::unexpected("TSDB: UpsertDataSourceRelationship " + id + " select p100 failed: "
                                   + srv::quoted(p.error().message));
        power = *p;
    }
    // The values follow the order of the placeholders in kUpsert: the looked-up area is $5, the
    // power is $13 and the time is $14.
    auto st = ts->exec(kUpsert, {db::toValue(d.ID), db::toValue(d.SiteID), db::toValue(d.NodeID),
                                 db::toValue(d.SensorID), db::toValue(*area), db::toValue(d.DeviceType),
                                 db::toValue(d.DeviceChannel), db::toValue(d.DataType), db::toValue(d.ConvertGain),
                                 db::toValue(d.ConvertOffset), db::toValue(d.MinValue), db::toValue(d.MaxValue),
                                 db::toValue(power), db::toValue(d.UpdatedAt)});
    if (!st)
        return std::unexpected("TSDB: UpsertDataSourceRelationship " + id + " upsert failed: "
                               + srv::quoted(st.error().message));
    return {};
}

// Recomputes the power figure of one node and stores it in the copies of that node's data sources.
// The value is selected afresh and not taken from the changed row, so the same code serves
// inserts, updates and deletes. If a node value of 40 is deleted and the product has 35, the
// copies get 35; with no product value they get 0.
std::expected<void, std::string> UpdateDataSourceRelationshipNodePowerValue(db::Executor& ex,
                                                                            const api::ResourceID& nodeID)
{
    auto ts = TsDbMap();
    if (!ts)
        return {};
    auto p = db::selectFloat(ex, kPowerAt100, {db::toValue(nodeID.Int64)});
    if (!p)
        return std::unexpected("TSDB: UpdateDataSourceRelationshipNodePowerValue " + nodeID.String()
                               + " select p100 failed: " + srv::quoted(p.error().message));
    auto st = ts->exec("UPDATE data_source_relationships SET power_at_100 = $1 WHERE node_id = $2 AND device_type = 1",
                       {db::toValue(*p), db::toValue(nodeID.Int64)});
    if (!st)
        return std::unexpected("TSDB: UpdateDataSourceRelationshipNodePowerValue " + nodeID.String()
                               + " update failed: " + srv::quoted(st.error().message));
    return {};
}

// Refreshes every node that has this product code. Each node goes through the node function
// instead of receiving the product's value directly, because a node with a value of its own must
// keep it: when the product changes from 35 to 38, a node set to 40 stays at 40.
std::expected<void, std::string> UpdateDataSourceRelationshipProductPowerValue(db::Executor& ex,
                                                                               const models::ProductPowerValue& p)
{
    // The node function makes the same test, but testing here avoids loading the nodes for
    // nothing.
    if (!TsDbMap())
        return {};
    const std::string id = p.ID.String();
    auto nodes = db::select<models::Node>(ex, "SELECT * FROM nodes WHERE product_code = $1", {db::toValue(p.ProductCode)});
    if (!nodes)
        return std::unexpected("TSDB: UpdateDataSourceRelationshipProductPowerValue " + id + " load nodes failed: "
                               + srv::quoted(nodes.error().message));
    // The first failure ends the loop, and nodes handled before it keep their refreshed value.
    for (const auto& n : *nodes)
        if (auto st = UpdateDataSourceRelationshipNodePowerValue(ex, n.ID); !st)
            return std::unexpected("TSDB: UpdateDataSourceRelationshipProductPowerValue " + id + " update failed: "
                                   + srv::quoted(st.error()));
    return {};
}

// The two lists come from different kinds of table: alarms carry the data source ID in their own
// row, while tags are linked through the join table tags_data_sources.
std::expected<void, std::string> LoadReferences(models::DataSource& d)
{
    return loadIDs(d, {
        {&d.SensorDataAlarmIDs,
         "SELECT sensor_data_alarms.id as Int64, true as Valid FROM sensor_data_alarms WHERE "
         "data_source_id=$1",
         "sensor data alarm ids"},
        {&d.TagIDs,
         "SELECT tags_data_sources.tag_id as Int64, true as Valid  FROM tags_data_sources WHERE "
         "data_source_id=$1",
         "tag ids"},
    });
}

// Selects just the organization column for the data source's site, without loading the whole Site
// row.
Owner AuthOrgID(const models::DataSource& d)
{
    return nullableID(sql::Select("sites.organization_id").From("sites").Where("sites.id = ?", d.SiteID.Int64));
}

Owner AuthSiteID(const models::DataSource& d) { return d.SiteID; }

namespace {

// Turns the ID of a time-series row into the ID of its data source, as text ready for a query
// condition. Row must have a DataSourceID member and match the table. The table name is pasted
// into the SQL and has to come from code, whereas the ID is bound as $1.
template <class Row>
std::expected<std::string, std::string> dataSourceOf(const std::vector<std::string>& ids, const char* what,
                                                     const char* table)
{
    // Both an empty list and one with several IDs are refused, since the result is a single data
    // source.
    if (ids.size() != 1)
        return std::unexpected(std::string("must specify exactly one ") + what);
    auto row = db::selectOne<Row>(TsDb(), std::string("SELECT * from ") + table + " WHERE id = $1", {ids[0]});
    if (!row)
        return std::unexpected(std::string("error selecting from ") + table + ": " + row.error().message);
    return std::to_string(row->DataSourceID.Int64);
}

} // namespace

std::expected<std::string, std::string> dataSourceFromIntervalFact(const std::vector<std::string>& ids)
{
    return dataSourceOf<models::IntervalFact>(ids, "interval fact", "interval_facts");
}

std::expected<std::string, std::string> dataSourceFromSensorData(const std::vector<std::string>& ids)
{
    return dataSourceOf<models::SensorData>(ids, "sensor data", "sensor_data");
}

// Lists data sources after collecting conditions from three places: the table's filters, two
// lookups in the time-series database, and filters on related rows. Errors from all of them gather
// in one list that goes to scopedQuery together with the query.
Listed<models::DataSource> AuthScopedIndex(const models::DataSource&, QueryParams& params, const AuthParams& auth)
{
    services::Log().debug("DataSource AuthScopedIndex: " + describeParams(params) + " " + describeAuth(auth));
    static const IndexTable table{
        "data_sources.*",
        "data_sources",
        {{"sites ON data_sources.site_id = sites.id"},
         {"nodes ON data_sources.node_id = nodes.id"},
         {"networks ON nodes.network_id = networks.id"},
         {"areas ON networks.area_id = areas.id"}},
        {byIDs("node_id", "data_sources.node_id"), byValues("device_type", "data_sources.device_type"),
         byValues("device_channel", "data_sources.device_channel"), byValues("data_type", "data_sources.data_type"),
         byValues("sn", "nodes.sn"), byValues("node_type", "nodes.node_type"),
         byValues("active", "data_sources.active"), byIDs("sensor_id", "data_sources.sensor_id"),
         byIDs("organization_id", "sites.organization_id"), byIDs("site_id", "data_sources.site_id"),
         byIDs("area_id", "areas.id"), byIDs("network_id", "networks.id")},
        IndexScope::Sites};
    api::Errors errors;
    auto q = indexSelect(table);
    applyFilters(q, table.filters, params, errors);
    // Interval facts are read through TsDb(), so the fact is first resolved to its data source ID
    // and enters this query as a plain condition instead of a join. Sensor data below is handled
    // the same way.
    if (auto v = queryValsFromRelations("interval_facts", "data_source", params, errors); !v.empty()) {
        if (auto id = dataSourceFromIntervalFact(v))
            q.Where("data_sources.id = ?", *id);
        else
            errors.push_back(apiError("4006", id.error()));
    }
    if (auto v = queryValsFromRelations("sensor_data", "data_source", params, errors); !v.empty()) {
        if (auto id = dataSourceFromSensorData(v))
            q.Where("data_sources.id = ?", *id);
        else
            errors.push_back(apiError("4006", id.error()));
    }
    // The sensor and tag filters bring their own join text, because the join list of the table
    // above contains neither sensors nor tags_data_sources.
    static const std::vector<IndexFilter> related{
        byChild("sensor_data_alarms", "data_source", "data_sources"),
        byRelation("nodes", "data_sources", "nodes.id"),
        byRelation("sensors", "data_sources", "sensors.id", "sensors ON data_sources.sensor_id = sensors.id"),
        byRelation("tags", "data_sources", "tags_data_sources.tag_id",
                   "tags_data_sources ON data_sources.id = tags_data_sources.data_source_id")};
    applyFilters(q, related, params, errors);
    return scopedQuery<models::DataSource>(q, table.scope, params, auth, errors);
}

// Node and sensor problems return at once with a single error, while tag problems are collected
// over all tags. Node and sensor may both be null; if either is set, it must exist and belong to
// the data source's site.
api::Errors Validate(const models::DataSource& d)
{
    if (!d.SiteID.Valid)
        return {validationError("DataSource site_id must not be null")};
    if (d.NodeID.Valid) {
        if (!db::selectOne<models::Node>(Db(), "SELECT * FROM nodes WHERE id=$1", {db::toValue(d.NodeID)}))
            return {validationError("Data source node " + d.NodeID.String() + " does not exist in database")};
        // A node has no site column, so its site is reached through network and area. These are
        // inner joins, so a gap in the chain gives no row and ends in the error about the missing
        // site.
        auto site = db::selectOneID(Db(),
                                    "SELECT sites.id AS Int64, true as Valid FROM nodes JOIN networks ON "
                                    "nodes.network_id = networks.id JOIN areas ON networks.area_id = areas.id JOIN "
                                    "sites ON areas.site_id = sites.id WHERE nodes.id=$1",
                                    {db::toValue(d.NodeID)});
        if (!site)
            return {validationError("Could not find site for node " + d.NodeID.String())};
        if (*site != d.SiteID)
            return {validationError("Data source site id does not match for node " + d.NodeID.String())};
    }
    if (d.SensorID.Valid) {
        auto sensor = db::selectOne<models::Sensor>(Db(), "SELECT * FROM sensors WHERE id=$1", {db::toValue(d.SensorID)});
        if (!sensor)
            return {validationError("Data source sensor " + d.SensorID.String() + " does not exist in database")};
        if (sensor->SiteID != d.SiteID)
            return {validationError("Data source site id does not match for sensor " + d.SensorID.String())};
    }
    api::Errors errors;
    for (const auto& tag : d.TagIDs) {
        // Declared inside the loop so that a tag whose lookup fails starts out unset and is not
        // compared using the site of the tag before it.
        api::ResourceID tagSite;
        if (auto s = db::selectOneID(Db(), "SELECT tags.site_id AS Int64, true as Valid FROM tags WHERE tags.id=$1",
                                     {db::toValue(tag)}))
            tagSite = *s;
        else
            errors.push_back(validationError("Tag id " + tag.String() + " does not exist in database"));
        if (tagSite != d.SiteID)
            errors.push_back(validationError("Data source and tag site id mismatch: " + d.SiteID.String() + " "
                                             + tagSite.String()));
        // A tag that is already attached to a node cannot be used for a data source. One row in
        // tags_nodes is enough to refuse it, and a failed count is also reported as an error.
        auto n = db::selectInt(Db(), "SELECT COUNT(*) FROM tags_nodes WHERE tag_id=$1", {db::toValue(tag)});
        if (!n)
            errors.push_back(validationError("Node tag query failed (" + n.error().message + ")"));
        else if (*n > 0)
            errors.push_back(validationError("Tag must not have nodes"));
    }
    return errors;
}

// Stores a fact with hand-written SQL, taking its ID from the time-series database's own next_id()
// function. Any ID the caller had put in f is replaced.
std::expected<void, std::string> Insert(models::IntervalFact& f)
{
    auto id = db::selectInt(TsDb(), "SELECT next_id()");
    if (!id)
        return std::unexpected("Could not generate resource ID: " + id.error().message);
    // Set before the row is written, so f carries the new ID even if the INSERT then fails.
    f.ID = api::ResourceID::of(*id);
    // Bound, with the value in fixed point to six decimals as it was always stored.
    char data[64];
    // A value of 12.3456789 is stored as 12.345679, while f.Data keeps its full precision in
    // memory.
    std::snprintf(data, sizeof data, "%f", f.Data);
    auto st = TsDb().exec("INSERT INTO interval_facts (id, site_id, data_source_id, interval_type, interval_start, "
                          "interval_start_day, data, data_count) VALUES ($1, $2, $3, $4, $5, $6, $7, $8)",
                          {db::toValue(*id), db::toValue(f.SiteID.Int64), db::toValue(f.DataSourceID.Int64),
                           db::toValue(f.IntervalType), db::toValue(f.IntervalStart), db::toValue(f.IntervalStartDay),
                           std::string(data), db::toValue(f.DataCount)});
    if (!st)
        return std::unexpected("Insert error: " + st.error().message);
    return {};
}

std::expected<void, std::string> LoadReferences(models::IntervalFact&) { return {}; }

// The fact itself is a time-series row, but its site is loaded through Db().
Owner AuthOrgID(const models::IntervalFact& f)
{
    auto s = db::get<models::Site>(Db(), f.SiteID);
    if (!s)
        return std::unexpected(s.error().message);
    if (!s->has_value())
        return std::unexpected("site with id " + std::to_string(f.SiteID.Int64) + " returned null");
    return (**s).OrganizationID;
}

Owner AuthSiteID(const models::IntervalFact& f) { return f.SiteID; }

// Collects all problems without an early return, so one call can report several. Zero is accepted
// for the start, the data and the count.
api::Errors Validate(const models::IntervalFact& f)
{
    api::Errors errors;
    if (f.IntervalStart < 0)
        errors.push_back(validationError("Fact interval_start must be non-negative"));
    // Finiteness is tested first because a comparison with NaN is false, so NaN would pass the
    // negative test.
    if (!std::isfinite(f.Data))
        errors.push_back(validationError("Fact data must be a finite number"));
    else if (f.Data < 0)
        errors.push_back(validationError("Fact data must be non-negative"));
    if (f.DataCount < 0)
        errors.push_back(validationError("Fact data_count must be non-negative"));
    // Stays default-constructed when the ID is null or the lookup fails, and the site comparison
    // below then runs against that default. After a successful lookup, a fact of site 5 whose data
    // source is in site 6 is refused.
    models::DataSource source;
    if (f.DataSourceID.Valid) {
        if (auto d = db::selectOne<models::DataSource>(Db(), "SELECT * FROM data_sources WHERE id=$1",
                                                       {db::toValue(f.DataSourceID)}))
            source = *d;
        else
            errors.push_back(validationError("DataSourceID must exist"));
    } else {
        errors.push_back(validationError("DataSourceID must not be null"));
    }
    if (!f.SiteID.Valid)
        errors.push_back(validationError("SiteID must not be null"));
    else if (f.SiteID != source.SiteID)
        errors.push_back(validationError("SiteID must match DataSource.SiteID"));
    return errors;
}

// Lists facts for given interval starts or for a time window, one page at a time. Area and node
// are not columns filtered on the fact itself, so the join to data_source_relationships supplies
// them.
Page<models::IntervalFact> PaginatedAuthScopedIndex(const models::IntervalFact&, QueryParams& params,
                                                    const AuthParams& auth)
{
    services::Log().debug("IntervalFact PaginatedAuthScopedIndex: " + describeParams(params) + " " + describeAuth(auth));
    static const IndexTable table{"if.*",
                                  "interval_facts AS if",
                                  {{"data_source_relationships AS ds ON if.data_source_id = ds.data_source_id"}},
                                  {byValues("interval_type", "if.interval_type"), byIDs("site_id", "if.site_id"),
                                   byIDs("area_id", "ds.area_id"), byIDs("node_id", "ds.node_id"),
                                   byIDs("data_source_id", "ds.data_source_id")}};
    api::Errors errors;
    auto q = indexSelect(table);
    auto starts = queryValsRaw("interval_start", params, errors);
    if (!starts.empty())
        q.WhereIn("if.interval_start", starts);
    // The window includes its start and excludes its end: from 100 to 200 it takes a fact at 100
    // but not one at 200, so adjoining windows share no fact. Each bound is required unless
    // interval_start is given, and it is still read and applied when both are present.
    for (auto [param, cond] :
         {std::pair{"start_time", "if.interval_start >= ?"}, std::pair{"end_time", "if.interval_start < ?"}})
        if (!singleValueCondition(q, param, cond, params, errors) && starts.empty())
            errors.push_back(
                paramError(std::string(param) + " is a required parameter if interval_start is not specified"));
    applyFilters(q, table.filters, params, errors);
    // The scope is put on the fact's own site column, since this query does not join sites. A
    // refusal returns at once, before pagination is read.
    if (!scopeSiteColumn(q, "if.site_id", auth, errors))
        return {0, {}, std::move(errors)};
    std::optional<sql::Select> page;
    auto range = queryValsPagination(params, errors);
    if (range.ok) {
        // A limit of 200 is accepted and 201 is refused with an error, not reduced to 200.
        if (range.limit > 200) {
            errors.push_back(paramError("page[limit] must not exceed 200"));
        } else {
            // The page is a copy, so q keeps the same conditions without offset, limit or order,
            // and queryPaginated receives both. Newest intervals come first, and node_id and id
            // settle ties so that rows with equal starts do not move between pages.
            page = q;
            page->Offset(range.offset).Limit(range.limit).OrderBy("interval_start DESC, node_id, id");
        }
    } else {
        errors.push_back(apiError("4006", "unable to parse pagination query vars"));
    }
    reportUnhandled(params, errors);
    // Each path that leaves page unset has added an error, so page can be dereferenced after this
    // test.
    if (!errors.empty())
        return {0, {}, std::move(errors)};
    return queryPaginated<models::IntervalFact>(*page, q);
}

} // namespace srv

namespace db {

using namespace models;

namespace {

// Turns a failed refresh of the copy into a log entry and reports success to the mapper. The write
// to the main table therefore does not fail because of the time-series database, though the copy
// may stay outdated until a later write refreshes it.
template <class R>
HookStatus logged(std::expected<void, std::string> st)
{
    if (!st)
        services::Log().error(st.error());
    return {};
}

} // namespace

template <>
const TableSchema<DataSource>& tableOf<DataSource>()
{
    using D = DataSource;
    // The pre hooks set UpdatedAt on the object itself, so the row and the copy made by the post
    // hooks carry the same time. Insert and update share one upsert, which also creates a copy
    // that was absent when an existing source is updated.
    static const auto t = TableSchema<D>("data_sources", &D::ID)
        .col("id", &D::ID)
        .col("site_id", &D::SiteID)
        .col("node_id", &D::NodeID)
        .col("sensor_id", &D::SensorID)
        .col("device_type", &D::DeviceType)
        .col("device_channel", &D::DeviceChannel)
        .col("data_type", &D::DataType)
        .col("convert_gain", &D::ConvertGain)
        .col("convert_offset", &D::ConvertOffset)
        .col("units", &D::Units)
        .col("name", &D::Name)
        .col("pos_x", &D::PosX)
        .col("pos_y", &D::PosY)
        .col("min_val", &D::MinValue)
        .col("max_val", &D::MaxValue)
        .col("active", &D::Active)
        .col("updated_at", &D::UpdatedAt)
        .preInsert([](Executor& ex, D& d) { return srv::bump(ex, d.UpdatedAt); })
        .preUpdate([](Executor& ex, D& d) { return srv::bump(ex, d.UpdatedAt); })
        .postInsert([](Executor& ex, D& d) { return logged<D>(srv::UpsertDataSourceRelationship(ex, d)); })
        .postUpdate([](Executor& ex, D& d) { return logged<D>(srv::UpsertDataSourceRelationship(ex, d)); })
        .postDelete([](Executor&, D& d) -> HookStatus {
            // Removes the copy once the source is deleted. As with the other hooks, a failure is
            // only logged and the deletion stands.
            if (auto ts = srv::TsDbMap())
                if (auto st = ts->exec("DELETE FROM data_source_relationships WHERE data_source_id = $1",
                                       {toValue(d.ID.Int64)});
                    !st)
                    services::Log().error("TSDB: DataSourceRelationship " + d.ID.String()
                                          + " delete failed: " + srv::quoted(st.error().message));
            return {};
        });
    return t;
}

template <>
const TableSchema<NodePowerValue>& tableOf<NodePowerValue>()
{
    using P = NodePowerValue;
    // One captureless lambda serves all three events. It has to run after a delete as well,
    // because the node then falls back to its product's value or to 0.
    auto refresh = [](Executor& ex, P& p) { return logged<P>(srv::UpdateDataSourceRelationshipNodePowerValue(ex, p.NodeID)); };
    static const auto t = TableSchema<P>("node_power_values", &P::ID)
        .col("id", &P::ID)
        .col("node_id", &P::NodeID)
        .col("mindim", &P::MinDim)
        .col("power_at_0", &P::PowerAt0)
        .col("power_at_1", &P::PowerAt1)
        .col("power_at_100", &P::PowerAt100)
        .postInsert(refresh)
        .postUpdate(refresh)
        .postDelete(refresh);
    return t;
}

template <>
const TableSchema<ProductPowerValue>& tableOf<ProductPowerValue>()
{
    using P = ProductPowerValue;
    // Works as for node values, but passes the whole row, because the affected nodes are found by
    // its ProductCode.
    auto refresh = [](Executor& ex, P& p) { return logged<P>(srv::UpdateDataSourceRelationshipProductPowerValue(ex, p)); };
    static const auto t = TableSchema<P>("product_power_values", &P::ID)
        .col("id", &P::ID)
        .col("product_code", &P::ProductCode)
        .col("product_name", &P::ProductName)
        .col("product_type", &P::ProductType)
        .col("mindim", &P::MinDim)
        .col("power_at_0", &P::PowerAt0)
        .col("power_at_1", &P::PowerAt1)
        .col("power_at_100", &P::PowerAt100)
        .postInsert(refresh)
        .postUpdate(refresh)
        .postDelete(refresh);
    return t;
}

template <>
const TableSchema<SensorData>& tableOf<SensorData>()
{
    using S = SensorData;
    // Registers no hooks, and the table is mapped without an updated_at column.
    static const auto t = TableSchema<S>("sensor_data", &S::ID)
        .col("id", &S::ID)
        .col("site_id", &S::SiteID)
        .col("data_source_id", &S::DataSourceID)
        .col("unixtime", &S::UnixTime)
        .col("value", &S::Value);
    return t;
}

template <>
const TableSchema<IntervalFact>& tableOf<IntervalFact>()
{
    using F = IntervalFact;
    // The Insert function for facts names these columns in its own SQL, so a column added here has
    // to be added there as well.
    static const auto t = TableSchema<F>("interval_facts", &F::ID)
        .col("id", &F::ID)
        .col("site_id", &F::SiteID)
        .col("data_source_id", &F::DataSourceID)
        .col("interval_type", &F::IntervalType)
        .col("interval_start", &F::IntervalStart)
        .col("interval_start_day", &F::IntervalStartDay)
        .col("data", &F::Data)
        .col("data_count", &F::DataCount);
    return t;
}

} // namespace db
