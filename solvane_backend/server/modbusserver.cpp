// Modbus devices on a node: power meters, pulse counters and generic devices.
// The three share every operation; a Traits row gives their names and texts.
#include "modbusserver.h"

#include "modbusgeneric.h"
#include "modbuspowermeter.h"
#include "modbuspulsecounter.h"
#include "node.h"
#include "tables.h"

namespace srv {
namespace {

// Left undefined, so the templates that use it compile only for a type with its own
// specialisation.
template <class R>
struct Traits;

template <>
struct Traits<models::ModbusGeneric>
{
    static constexpr const char* name = "ModbusGeneric";
    static constexpr const char* table = "modbus_generics";
    static constexpr const char* relation = "modbus_generics";
};

template <>
struct Traits<models::ModbusPowerMeter>
{
    static constexpr const char* name = "ModbusPowerMeter";
    static constexpr const char* table = "modbus_power_meters";
    // Differs from the table name. index() passes it on as it stands, so changing it changes which
    // relation filter is asked for.
    static constexpr const char* relation = "modbus_power_meter";
};

template <>
struct Traits<models::ModbusPulseCounter>
{
    static constexpr const char* name = "ModbusPulseCounter";
    static constexpr const char* table = "modbus_pulse_counters";
    static constexpr const char* relation = "modbus_pulse_counters";
};

// Hook for the mapper's inserts, updates and deletes of a device: it hands stampParent() the
// node's key and the statement that stamps the node, with $1 for the time and $2 for the node id.
// It runs before the write, so an error from it stops the write.
template <class R>
db::HookStatus bump(db::Executor& ex, R& d)
{
    return stampParent(ex, d.UpdatedAt, d.NodeID, "BumpTimestamp: " + std::string(Traits<R>::name) + ".NodeID not valid",
                       "Bumping node " + d.NodeID.String(), "update nodes set updated_at=$1 where id=$2");
}

// Climbs from the node through network and area to the site. The joins are inner, so a break
// anywhere in that chain gives no row.
template <class R>
std::expected<api::ResourceID, std::string> orgOf(const R& d)
{
    return nullableID(sql::Select("sites.organization_id")
                          .From("sites")
                          .Join("areas ON sites.id = areas.site_id")
                          .Join("networks ON areas.id = networks.area_id")
                          .Join("nodes ON networks.id = nodes.network_id")
                          .Where("nodes.id = ?", d.NodeID.Int64));
}

// One join shorter than orgOf(), since the areas row already carries site_id.
template <class R>
std::expected<api::ResourceID, std::string> siteOf(const R& d)
{
    return nullableID(sql::Select("areas.site_id")
                          .From("areas")
                          .Join("networks ON areas.id = networks.area_id")
                          .Join("nodes ON networks.id = nodes.network_id")
                          .Where("nodes.id = ?", d.NodeID.Int64));
}

// Stops at the first problem, because the lookup needs a key that is set.
template <class R>
api::Errors validate(const R& d)
{
    const std::string name = Traits<R>::name;
    if (!d.NodeID.Valid)
        return {errNullValue(name + " node_id")};
    if (!db::selectOne<models::Node>(Db(), "SELECT * FROM nodes WHERE id=$1", {db::toValue(d.NodeID)}))
        return {errMustExist(name + " node_id")};
    return {};
}

// Finds the sensor whose device_id is this device's ID. Having no sensor is a normal state and
// clears SensorID; several sensors are a failure, as selectOneID() accepts one row only.
template <class R>
std::expected<void, std::string> loadSensor(R& d)
{
    // The aliases Int64 and Valid are the column names by which selectIDs() reads ids.
    auto id = db::selectOneID(Db(), "SELECT sensors.id as Int64, true as Valid FROM sensors WHERE device_id=$1",
                              {std::to_string(d.ID.Int64)});
    // Must precede the general failure test, which would otherwise log and report a device without
    // a sensor.
    if (!id && id.error().noRows) {
        d.SensorID = {};
        return {};
    }
    if (!id) {
        services::Log().error("Unable to load sensor id for " + describe(d) + ": " + id.error().message);
        return std::unexpected(id.error().message);
    }
    d.SensorID = *id;
    return {};
}

// Collects the errors of all parameters before giving up, and runs the listing only when there are
// none. R cannot be deduced from the arguments, so callers name it.
template <class R>
Listed<R> index(QueryParams& params, const AuthParams& auth)
{
    const std::string table = Traits<R>::table;
    services::Log().debug(std::string(Traits<R>::name) + " AuthScopedIndex: " + describeParams(params) + " "
                          + describeAuth(auth));
    api::Errors errors;
    sql::Select q(table + ".*");
    // Left joins keep a device whose node chain is incomplete; a filter on a joined column then
    // drops it, since NULL matches no list.
    q.From(table)
        .LeftJoin("nodes ON " + table + ".node_id = nodes.id")
        .LeftJoin("networks ON nodes.network_id = networks.id")
        .LeftJoin("areas ON networks.area_id = areas.id")
        .LeftJoin("sites ON areas.site_id = sites.id");
    // With site_id given as 4 and 9, sites.id must be one of the two; a parameter that yields no
    // values adds no condition.
    for (auto [param, column] : {std::pair{"organization_id", "sites.organization_id"}, std::pair{"site_id", "sites.id"},
                                 std::pair{"area_id", "areas.id"}, std::pair{"network_id", "networks.id"},
                                 std::pair{"node_id", "nodes.id"}})
        if (auto v = queryValsFromResourceIDs(param, params, errors); !v.empty())
            q.WhereIn(column, v);
    // sensors is joined only for this filter, so other listings do not get a row per sensor.
    if (auto v = queryValsFromRelations("sensors", Traits<R>::relation, params, errors); !v.empty()) {
        q.LeftJoin("sensors ON " + table + ".id = sensors.device_id");
        q.WhereIn("sensors.id", v);
    }
    if (auto v = queryValsRaw("serial_string", params, errors); !v.empty())
        q.WhereIn(table + ".serial_string", v);
    // Comes after the last filter, so that only parameters none of them handled are left to
    // report.
    reportUnhandled(params, errors);
    checkAuthParams(auth, errors);
    if (!errors.empty())
        return {{}, std::move(errors)};
    // Applied on top of the client's own filters, and only once auth has passed its check.
    scopeBySites(q, auth);
    return query<R>(Db(), q);
}

} // namespace

std::expected<api::ResourceID, std::string> AuthOrgID(const models::ModbusGeneric& d) { return orgOf(d); }
std::expected<api::ResourceID, std::string> AuthSiteID(const models::ModbusGeneric& d) { return siteOf(d); }
api::Errors Validate(const models::ModbusGeneric& d) { return validate(d); }
std::expected<void, std::string> LoadReferences(models::ModbusGeneric& d) { return loadSensor(d); }
// The unnamed record only selects the overload; none of its fields is read.
Listed<models::ModbusGeneric> AuthScopedIndex(const models::ModbusGeneric&, QueryParams& params, const AuthParams& auth)
{
    return index<models::ModbusGeneric>(params, auth);
}

std::expected<api::ResourceID, std::string> AuthOrgID(const models::ModbusPowerMeter& d) { return orgOf(d); }
std::expected<api::ResourceID, std::string> AuthSiteID(const models::ModbusPowerMeter& d) { return siteOf(d); }
api::Errors Validate(const models::ModbusPowerMeter& d) { return validate(d); }
std::expected<void, std::string> LoadReferences(models::ModbusPowerMeter& d) { return loadSensor(d); }
Listed<models::ModbusPowerMeter> AuthScopedIndex(const models::ModbusPowerMeter&, QueryParams& params,
                                                 const AuthParams& auth)
{
    return index<models::ModbusPowerMeter>(params, auth);
}

std::expected<api::ResourceID, std::string> AuthOrgID(const models::ModbusPulseCounter& d) { return orgOf(d); }
std::expected<api::ResourceID, std::string> AuthSiteID(const models::ModbusPulseCounter& d) { return siteOf(d); }
api::Errors Validate(const models::ModbusPulseCounter& d) { return validate(d); }
std::expected<void, std::string> LoadReferences(models::ModbusPulseCounter& d) { return loadSensor(d); }
Listed<models::ModbusPulseCounter> AuthScopedIndex(const models::ModbusPulseCounter&, QueryParams& params,
                                                   const AuthParams& auth)
{
    return index<models::ModbusPulseCounter>(params, auth);
}

} // namespace srv

namespace db {

using namespace models;

// The schema is built on the first call and lives until the program ends, which the mapper needs
// because a HookRef holds the address of a hook inside it. SensorID has no column here;
// LoadReferences() fills it.
template <>
const TableSchema<ModbusGeneric>& tableOf<ModbusGeneric>()
{
    using D = ModbusGeneric;
    // col() returns a reference, so auto copies the finished chain into t. A member without a
    // col() line is neither read nor written by the mapper.
    static const auto t = TableSchema<D>("modbus_generics", &D::ID)
        .col("id", &D::ID)
        .col("node_id", &D::NodeID)
        .col("serial_string", &D::SerialString)
        .col("modbus_address", &D::ModbusAddress)
        .col("num_channels", &D::NumChannels)
        .col("channel_enabled", &D::ChannelEnabled)
        .col("channel_register", &D::ChannelRegister)
        .col("channel_width_words", &D::ChannelWidthWords)
        .col("channel_data_type", &D::ChannelDataType)
        .col("channel_data_order", &D::ChannelDataOrder)
        .col("updated_at", &D::UpdatedAt)
        .preWrite(srv::bump<D>);
    return t;
}

// Column names go into the SQL text unchanged and are looked up in results, so they must match the
// database.
template <>
const TableSchema<ModbusPowerMeter>& tableOf<ModbusPowerMeter>()
{
    using D = ModbusPowerMeter;
    static const auto t = TableSchema<D>("modbus_power_meters", &D::ID)
        .col("id", &D::ID)
        .col("node_id", &D::NodeID)
        .col("serial_string", &D::SerialString)
        .col("device_type", &D::DeviceType)
        .col("modbus_address", &D::ModbusAddress)
        .col("ct_size", &D::CTSize)
        .col("num_phases", &D::NumPhases)
        .col("updated_at", &D::UpdatedAt)
        .preWrite(srv::bump<D>);
    return t;
}

// The key appears both as constructor argument and as the id column: the first serves keyOf(), the
// second lets selects fill the ID.
template <>
const TableSchema<ModbusPulseCounter>& tableOf<ModbusPulseCounter>()
{
    using D = ModbusPulseCounter;
    static const auto t = TableSchema<D>("modbus_pulse_counters", &D::ID)
        .col("id", &D::ID)
        .col("node_id", &D::NodeID)
        .col("serial_string", &D::SerialString)
        .col("device_type", &D::DeviceType)
        .col("modbus_address", &D::ModbusAddress)
        .col("num_channels", &D::NumChannels)
        .col("channel_width_bits", &D::ChannelWidthBits)
        .col("updated_at", &D::UpdatedAt)
        .preWrite(srv::bump<D>);
    return t;
}

} // namespace db
