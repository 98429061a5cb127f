/*
 * Holds the dashboard settings of one organisation as plain values: colours, images, language,
 * currency and the figures for energy and lifetime. The base templates add the record operations
 * and the setter for the organisation id, and schema() tells them which name belongs to which
 * field. The template code is linked from zidusettings.cpp.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "record.h"
#include "resourceid.h"
#include "timestamp.h"
#include "toonesetter.h"

namespace models {

// Record of collection "zidu_settings": EM/MA dashboard settings of an organisation.
struct ZIDUSettings : Record<ZIDUSettings>, ToOneSetter<ZIDUSettings>
{
    api::ResourceID ID;
    api::ResourceID OrganizationID;
    std::string PrimaryColour;
    std::string SecondaryColour;
    std::string Theme;
    std::string OriginalImageBase64;
    std::string ResizedImageBase64;
    std::string Language;
    std::string Currency;
    // The numeric fields start at zero, so a value that was not given cannot be told from a given
    // 0.
    double Co2perKwhInKg = 0;
    double CostPerKwh = 0;
    double EnergyOfPreviousInstallation = 0;
    std::int64_t NumberOfDevicesPreviousInstallation = 0;
    double SurfaceArea = 0;
    double LowLifetimeThreshold = 0;
    double CriticalLifetimeThreshold = 0;
    api::TimeStamp UpdatedAt;

    static const RecordSchema<ZIDUSettings>& schema();
    bool operator==(const ZIDUSettings&) const = default;
};

} // namespace models

// Made in zidusettings.cpp.
extern template struct models::Record<models::ZIDUSettings>;
extern template struct models::ToOneSetter<models::ZIDUSettings>;
extern template const api::RecordOps& api::recordOps<models::ZIDUSettings>();
