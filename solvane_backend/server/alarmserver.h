/*
 * Declares what the server does with sensor readings, the alarms on them and the incidents of
 * those alarms: loading references, finding the owner, validating and listing. The functions are
 * overloads told apart by the record type, so generic code can call one name for different
 * records. Readings are listed in pages, alarms and incidents as plain lists.
 */
#pragma once

#include <expected>
#include <string>

#include "apierror.h"
#include "resourceid.h"
#include "srvquery.h"

namespace models {
// Forward declarations are enough, because the functions below take the records by reference; a
// file that calls them includes the record's own header.
struct SensorData;
struct SensorDataAlarm;
struct SensorDataAlarmIncident;
} // namespace models

namespace srv {

using Owner = std::expected<api::ResourceID, std::string>;

// Sensor readings, kept in the time-series database.
std::expected<void, std::string> Insert(models::SensorData& d);
std::expected<void, std::string> LoadReferences(models::SensorData& d);
Owner AuthOrgID(const models::SensorData& d);
Owner AuthSiteID(const models::SensorData& d);
api::Errors Validate(const models::SensorData& d);
// The unnamed first parameter carries no data; its type selects the overload.
Page<models::SensorData> PaginatedAuthScopedIndex(const models::SensorData&, QueryParams& params, const AuthParams& auth);

// Alarms on the values of one data source.
std::expected<void, std::string> LoadReferences(models::SensorDataAlarm& a);
Owner AuthOrgID(const models::SensorDataAlarm& a);
Owner AuthSiteID(const models::SensorDataAlarm& a);
api::Errors Validate(const models::SensorDataAlarm& a);
Listed<models::SensorDataAlarm> AuthScopedIndex(const models::SensorDataAlarm&, QueryParams& params,
                                                const AuthParams& auth);

// Incidents of those alarms.
std::expected<void, std::string> LoadReferences(models::SensorDataAlarmIncident& i);
Owner AuthOrgID(const models::SensorDataAlarmIncident& i);
Owner AuthSiteID(const models::SensorDataAlarmIncident& i);
api::Errors Validate(const models::SensorDataAlarmIncident& i);
Listed<models::SensorDataAlarmIncident> AuthScopedIndex(const models::SensorDataAlarmIncident&, QueryParams& params,
                                                        const AuthParams& auth);

} // namespace srv
