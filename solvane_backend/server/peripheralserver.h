#pragma once

#include <expected>
#include <string>

#include "apierror.h"
#include "resourceid.h"
#include "srvquery.h"

namespace models {
struct Node;
struct Keypad;
struct KeypadButton;
struct DaliBallast;
struct BatteryBackupConfig;
struct BatteryBackupTest;
struct BatteryBackupNodeTest;
} // namespace models

namespace srv {

using Owner = std::expected<api::ResourceID, std::string>;

// The node's site and organisation through its network and area; no row
// gives an unset id.
Owner AuthOrgID(const models::Node& n);
Owner AuthSiteID(const models::Node& n);

Owner AuthOrgID(const models::Keypad& k);
Owner AuthSiteID(const models::Keypad& k);
Owner AuthOrgID(const models::KeypadButton& b);
Owner AuthSiteID(const models::KeypadButton& b);
api::Errors Validate(const models::Keypad& k);
api::Errors Validate(const models::KeypadButton& b);
std::expected<void, std::string> LoadReferences(models::Keypad& k);
Listed<models::Keypad> AuthScopedIndex(const models::Keypad&, QueryParams& params, const AuthParams& auth);
Listed<models::KeypadButton> AuthScopedIndex(const models::KeypadButton&, QueryParams& params, const AuthParams& auth);

Owner AuthOrgID(const models::DaliBallast& b);
Owner AuthSiteID(const models::DaliBallast& b);
api::Errors Validate(const models::DaliBallast& b);
Listed<models::DaliBallast> AuthScopedIndex(const models::DaliBallast&, QueryParams& params, const AuthParams& auth);
Page<models::DaliBallast> PaginatedAuthScopedIndex(const models::DaliBallast&, QueryParams& params,
                                                   const AuthParams& auth);

} // namespace srv

namespace srv {

Owner AuthOrgID(const models::BatteryBackupConfig& c);
Owner AuthSiteID(const models::BatteryBackupConfig& c);
Owner AuthOrgID(const models::BatteryBackupTest& t);
Owner AuthSiteID(const models::BatteryBackupTest& t);
Owner AuthOrgID(const models::BatteryBackupNodeTest& t);
Owner AuthSiteID(const models::BatteryBackupNodeTest& t);
api::Errors Validate(const models::BatteryBackupConfig& c);
api::Errors Validate(const models::BatteryBackupTest& t);
api::Errors Validate(const models::BatteryBackupNodeTest& t);
Listed<models::BatteryBackupConfig> AuthScopedIndex(const models::BatteryBackupConfig&, QueryParams& params,
                                                    const AuthParams& auth);
Listed<models::BatteryBackupTest> AuthScopedIndex(const models::BatteryBackupTest&, QueryParams& params,
                                                  const AuthParams& auth);
Page<models::BatteryBackupTest> PaginatedAuthScopedIndex(const models::BatteryBackupTest&, QueryParams& params,
                                                         const AuthParams& auth);
Listed<models::BatteryBackupNodeTest> AuthScopedIndex(const models::BatteryBackupNodeTest&, QueryParams& params,
                                                      const AuthParams& auth);
Page<models::BatteryBackupNodeTest> PaginatedAuthScopedIndex(const models::BatteryBackupNodeTest&, QueryParams& params,
                                                             const AuthParams& auth);

} // namespace srv
