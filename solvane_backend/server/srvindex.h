#pragma once

// An index's statement built from its table's description: the columns, the
// joins, the query parameters that filter it, in the order they are read, and
// its authorisation scope.

#include <initializer_list>
#include <string>
#include <vector>

#include "srvquery.h"

namespace srv {

struct IndexJoin
{
    std::string on;
    bool left = false;
};

// One query parameter of an index and the "column IN (…)" it adds.
struct IndexFilter
{
    enum class Read { Ids, Raw, Relation };
    Read read = Read::Ids;
    // The parameter, or the collection of a relation ("<collection>Name", "<collection>ID").
    std::string param;
    std::string relationship;
    std::string column;
    // A LEFT JOIN added with the condition.
    std::string join;
    // Named in the built query's exclusive list when the filter applies.
    std::string exclusive;
};

// Resource ids of `param`; `exclusive` names the parameter.
IndexFilter byIDs(std::string param, std::string column, bool exclusive = false);
// Raw values of `param`.
IndexFilter byValues(std::string param, std::string column, bool exclusive = false);
// The ids of a relation named for this record's `relationship`.
IndexFilter byRelation(std::string collection, std::string relationship, std::string column, std::string join = {},
                       std::string exclusive = {});

// The ids of child rows named for this record's `relationship`, whose
// "<relationship>_id" holds the record's id: "<child>.id" after a LEFT JOIN.
IndexFilter byChild(const std::string& child, const std::string& relationship, const std::string& table);

// The device and place filters of the records on data sources: "device_type",
// "device_channel", "sn", "node_type", "organization_id", "site_id",
// "area_id", "network_id"; `exclusive` marks all but the organisation, site and area.
std::vector<IndexFilter> deviceFilters(bool exclusive);
std::vector<IndexFilter> concat(std::vector<IndexFilter> a, const std::vector<IndexFilter>& b,
                                const std::vector<IndexFilter>& c = {});

enum class IndexScope { None, Sites };

struct IndexTable
{
    std::string columns;
    std::string from;
    std::vector<IndexJoin> joins;
    std::vector<IndexFilter> filters;
    IndexScope scope = IndexScope::None;
    std::string options = {};
};

// The joins from data sources up to their sites ("nodes", "networks", "areas", "sites").
std::vector<IndexJoin> joinsToSites(std::vector<IndexJoin> before = {});

// The table's SELECT with its joins, before any filter.
sql::Select indexSelect(const IndexTable& table);
// Reads the filters in order and adds the conditions of those given.
void applyFilters(sql::Select& q, const std::vector<IndexFilter>& filters, QueryParams& params, api::Errors& errors,
                  std::vector<std::string>* exclusive = nullptr);

// The end of an index: parameters left over and malformed authorisation texts
// fail it, else the statement runs within the table's scope.
template <class R>
Listed<R> scopedQuery(sql::Select& q, IndexScope scope, QueryParams& params, const AuthParams& auth,
                      api::Errors& errors)
{
    reportUnhandled(params, errors);
    if (scope == IndexScope::Sites)
        checkAuthParams(auth, errors);
    if (!errors.empty())
        return {{}, std::move(errors)};
    if (scope == IndexScope::Sites)
        scopeBySites(q, auth);
    return query<R>(Db(), q);
}

// The whole index of a table its description says all of.
template <class R>
Listed<R> tableIndex(const IndexTable& table, QueryParams& params, const AuthParams& auth)
{
    api::Errors errors;
    auto q = indexSelect(table);
    applyFilters(q, table.filters, params, errors);
    return scopedQuery<R>(q, table.scope, params, auth, errors);
}

inline constexpr const char* kAlarmsOfDataSources =
    "sensor_data_alarms ON data_sources.id = sensor_data_alarms.data_source_id";

// The owning organisation (org) or site of a row below data sources: the
// joins from the sites down to the data sources and then `below`, where
// `condition` ("… = ?") holds of `id`.
std::expected<api::ResourceID, std::string> ownerBelowDataSources(bool org, std::initializer_list<const char*> below,
                                                                  const char* condition, std::int64_t id);

// One list of a record's references: where it goes, the statement that
// selects it ($1 the record's id) and its name in a failure's log line
// ("Unable to load <what> for <record>").
struct IDList
{
    std::vector<api::ResourceID>* ids;
    std::string sql;
    const char* what;
};

template <class R>
std::expected<void, std::string> loadIDs(const R& r, std::initializer_list<IDList> lists)
{
    for (const auto& l : lists) {
        auto found = db::selectIDs(Db(), l.sql, {db::toValue(r.ID.Int64)});
        if (!found) {
            services::Log().error(std::string("Unable to load ") + l.what + " for " + describe(r) + ": "
                                  + found.error().message);
            return std::unexpected(found.error().message);
        }
        *l.ids = std::move(*found);
    }
    return {};
}

// The one id `sql` selects into `id`, unset when there is no row.
template <class R>
std::expected<void, std::string> loadID(api::ResourceID& id, const std::string& sql, const R& r, const char* what)
{
    auto found = db::selectOneID(Db(), sql, {db::toValue(r.ID.Int64)});
    if (!found && !found.error().noRows) {
        services::Log().error(std::string("Unable to load ") + what + " for " + describe(r) + ": "
                              + found.error().message);
        return std::unexpected(found.error().message);
    }
    id = found ? *found : api::ResourceID{};
    return {};
}

// The annotation, events and notifications of an alarm incident of any kind,
// by their reference column ("sensor_data_alarm_incident_id", …).
template <class I>
std::expected<void, std::string> loadIncidentReferences(I& i, const std::string& column, const char* eventsWhat)
{
    if (auto st = loadID(i.SensorDataAlarmAnnotationID,
                         "SELECT sensor_data_alarm_annotations.id as Int64, true as Valid FROM "
                         "sensor_data_alarm_annotations WHERE sensor_data_alarm_annotations." + column + "=$1",
                         i, "sensor_data_alarm_annotations id");
        !st)
        return st;
    return loadIDs(i, {{&i.SensorDataAlarmEventIDs,
                        "SELECT sensor_data_alarm_events.id as Int64, true as Valid FROM sensor_data_alarm_events "
                        "WHERE " + column + "=$1",
                        eventsWhat},
                       {&i.SensorDataAlarmNotificationIDs,
                        "SELECT sensor_data_alarm_notifications.id as Int64, true as Valid FROM "
                        "sensor_data_alarm_notifications WHERE " + column + "=$1",
                        "sensor data alarm notification ids"}});
}

// The time-series rows' scope by their site column: the sites of the
// authorised organisation, or the authorised sites. False with the error
// added when a text is malformed or the organisation has no sites.
bool scopeSiteColumn(sql::Select& q, const std::string& column, const AuthParams& auth, api::Errors& errors);

// A single-valued condition ("start_time" → "unixtime >= ?"): true when the
// parameter was given; more than one value is an error.
bool singleValueCondition(sql::Select& q, const char* param, const char* condition, QueryParams& params,
                          api::Errors& errors);

} // namespace srv
