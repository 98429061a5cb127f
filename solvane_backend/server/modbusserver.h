/*
 * Declares the same five operations for each of three Modbus device types, with the overload
 * chosen by the model type: finding the owning organization and site, checking a record, loading
 * its sensor and listing the records that fit a query and its auth. LoadReferences() writes into
 * the record passed; the others leave it unchanged.
 */
#pragma once

#include <expected>
#include <string>

#include "apierror.h"
#include "resourceid.h"
#include "srvquery.h"

namespace models {
// Forward declarations suffice for the references here; a caller that uses the members of a record
// needs the model's own header.
struct ModbusGeneric;
struct ModbusPowerMeter;
struct ModbusPulseCounter;
} // namespace models

namespace srv {

// Owners through the device's node; the sensor that stands for the device.
std::expected<api::ResourceID, std::string> AuthOrgID(const models::ModbusGeneric& d);
std::expected<api::ResourceID, std::string> AuthSiteID(const models::ModbusGeneric& d);
api::Errors Validate(const models::ModbusGeneric& d);
std::expected<void, std::string> LoadReferences(models::ModbusGeneric& d);
Listed<models::ModbusGeneric> AuthScopedIndex(const models::ModbusGeneric&, QueryParams& params, const AuthParams& auth);

std::expected<api::ResourceID, std::string> AuthOrgID(const models::ModbusPowerMeter& d);
std::expected<api::ResourceID, std::string> AuthSiteID(const models::ModbusPowerMeter& d);
api::Errors Validate(const models::ModbusPowerMeter& d);
std::expected<void, std::string> LoadReferences(models::ModbusPowerMeter& d);
Listed<models::ModbusPowerMeter> AuthScopedIndex(const models::ModbusPowerMeter&, QueryParams& params, const AuthParams& auth);

std::expected<api::ResourceID, std::string> AuthOrgID(const models::ModbusPulseCounter& d);
std::expected<api::ResourceID, std::string> AuthSiteID(const models::ModbusPulseCounter& d);
api::Errors Validate(const models::ModbusPulseCounter& d);
std::expected<void, std::string> LoadReferences(models::ModbusPulseCounter& d);
Listed<models::ModbusPulseCounter> AuthScopedIndex(const models::ModbusPulseCounter&, QueryParams& params, const AuthParams& auth);

} // namespace srv
