/*
 * Binds the dashboard settings of an organisation to the names of collection "zidu_settings" and
 * compiles the record's template code for the rest of the program. The attribute names are
 * camelCase although the collection name is not, so a new field has to follow the spelling of its
 * neighbours.
 */
#include "zidusettings.h"

#include "recordschema.h"

namespace models {

const RecordSchema<ZIDUSettings>& ZIDUSettings::schema()
{
    // Built once, on the first call; later calls return the same object. The texts() step picks
    // the lower-case set of setter texts for this type, a choice that the table of User does not
    // make.
    static const auto s_schema = RecordSchema<ZIDUSettings>("zidu_settings", &ZIDUSettings::ID)
        .attr("primaryColour", &ZIDUSettings::PrimaryColour)
        .attr("secondaryColour", &ZIDUSettings::SecondaryColour)
        .attr("theme", &ZIDUSettings::Theme)
        .attr("originalImageBase64", &ZIDUSettings::OriginalImageBase64)
        .attr("resizedImageBase64", &ZIDUSettings::ResizedImageBase64)
        .attr("language", &ZIDUSettings::Language)
        .attr("currency", &ZIDUSettings::Currency)
        .attr("co2perKwhInKg", &ZIDUSettings::Co2perKwhInKg)
        .attr("costPerKwh", &ZIDUSettings::CostPerKwh)
        .attr("energyOfPreviousInstallation", &ZIDUSettings::EnergyOfPreviousInstallation)
        .attr("numberOfDevicesPreviousInstallation", &ZIDUSettings::NumberOfDevicesPreviousInstallation)
        .attr("surfaceArea", &ZIDUSettings::SurfaceArea)
        .attr("lowLifetimeThreshold", &ZIDUSettings::LowLifetimeThreshold)
        .attr("criticalLifetimeThreshold", &ZIDUSettings::CriticalLifetimeThreshold)
        .attr("updatedAt", &ZIDUSettings::UpdatedAt)
        .rel("organization", "organizations", &ZIDUSettings::OrganizationID)
        .texts(SetterTexts::lowerCase());
    return s_schema;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::ZIDUSettings>;
// ToOneSetter accepts the declared single-id relationships, which for this type means
// "organization" alone.
template struct models::ToOneSetter<models::ZIDUSettings>;
template const api::RecordOps& api::recordOps<models::ZIDUSettings>();
