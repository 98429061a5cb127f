/*
 * Declares the functions that sensors, tags and beacon records offer to the server: loading the
 * ids of related records, naming the owning organization and site, validating, and listing the
 * records within a caller's scope. They share names and are told apart by record type, so a call
 * picks its overload from the argument; the index functions take an unnamed record just for that
 * choice. An Owner is either an id or an error text, and Validate returns a list of errors, empty
 * when the record passes.
 */
#pragma once

#include <expected>
#include <string>

#include "apierror.h"
#include "resourceid.h"
#include "srvquery.h"

namespace models {
// Forward declarations are enough because the records appear here only by reference or as template
// arguments.
struct Sensor;
struct Tag;
struct Beacon;
struct BeaconGroup;
struct BeaconTag;
} // namespace models

namespace srv {

using Owner = std::expected<api::ResourceID, std::string>;

std::expected<void, std::string> LoadReferences(models::Sensor& s);
Owner AuthOrgID(const models::Sensor& s);
Owner AuthSiteID(const models::Sensor& s);
api::Errors Validate(const models::Sensor& s);
Listed<models::Sensor> AuthScopedIndex(const models::Sensor&, QueryParams& params, const AuthParams& auth);

std::expected<void, std::string> LoadReferences(models::Tag& t);
Owner AuthOrgID(const models::Tag& t);
Owner AuthSiteID(const models::Tag& t);
api::Errors Validate(const models::Tag& t);
Listed<models::Tag> AuthScopedIndex(const models::Tag&, QueryParams& params, const AuthParams& auth);

// Beacons (asset tags), their groups and their labels.
std::expected<void, std::string> LoadReferences(models::Beacon& b);
std::expected<void, std::string> LoadReferences(models::BeaconGroup& g);
std::expected<void, std::string> LoadReferences(models::BeaconTag& t);
Owner AuthOrgID(const models::Beacon& b);
Owner AuthOrgID(const models::BeaconGroup& g);
Owner AuthOrgID(const models::BeaconTag& t);
Owner AuthSiteID(const models::Beacon& b);
Owner AuthSiteID(const models::BeaconGroup& g);
Owner AuthSiteID(const models::BeaconTag& t);
api::Errors Validate(const models::Beacon& b);
api::Errors Validate(const models::BeaconGroup& g);
api::Errors Validate(const models::BeaconTag& t);
Listed<models::Beacon> AuthScopedIndex(const models::Beacon&, QueryParams& params, const AuthParams& auth);
Page<models::Beacon> PaginatedAuthScopedIndex(const models::Beacon&, QueryParams& params, const AuthParams& auth);
Listed<models::BeaconGroup> AuthScopedIndex(const models::BeaconGroup&, QueryParams& params, const AuthParams& auth);
Listed<models::BeaconTag> AuthScopedIndex(const models::BeaconTag&, QueryParams& params, const AuthParams& auth);

} // namespace srv
