#pragma once

#include <expected>
#include <string>
#include <vector>

#include "apierror.h"
#include "resourceid.h"
#include "srvquery.h"

namespace db {
class Executor;
}

namespace models {
struct DataSource;
struct IntervalFact;
struct ProductPowerValue;
} // namespace models

namespace srv {

using Owner = std::expected<api::ResourceID, std::string>;

// Data sources and their time-series copy ("data_source_relationships").
std::expected<void, std::string> LoadReferences(models::DataSource& d);
Owner AuthOrgID(const models::DataSource& d);
Owner AuthSiteID(const models::DataSource& d);
Listed<models::DataSource> AuthScopedIndex(const models::DataSource&, QueryParams& params, const AuthParams& auth);
api::Errors Validate(const models::DataSource& d);
std::expected<std::string, std::string> dataSourceFromIntervalFact(const std::vector<std::string>& ids);
std::expected<std::string, std::string> dataSourceFromSensorData(const std::vector<std::string>& ids);

// Writes of the time-series copy; without the time-series handle they do nothing.
std::expected<void, std::string> UpsertDataSourceRelationship(db::Executor& ex, const models::DataSource& d);
std::expected<void, std::string> UpdateDataSourceRelationshipNodePowerValue(db::Executor& ex,
                                                                            const api::ResourceID& nodeID);
std::expected<void, std::string> UpdateDataSourceRelationshipProductPowerValue(db::Executor& ex,
                                                                               const models::ProductPowerValue& p);

// Interval facts, kept in the time-series database.
std::expected<void, std::string> Insert(models::IntervalFact& f);
std::expected<void, std::string> LoadReferences(models::IntervalFact& f);
Owner AuthOrgID(const models::IntervalFact& f);
Owner AuthSiteID(const models::IntervalFact& f);
Page<models::IntervalFact> PaginatedAuthScopedIndex(const models::IntervalFact&, QueryParams& params,
                                                    const AuthParams& auth);
api::Errors Validate(const models::IntervalFact& f);

} // namespace srv
