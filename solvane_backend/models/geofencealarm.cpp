#include "geofencealarm.h"

#include "recordschema.h"

namespace models {

const RecordSchema<GeofenceAlarm>& GeofenceAlarm::schema()
{
    static const auto s_schema = RecordSchema<GeofenceAlarm>("geofence_alarms", &GeofenceAlarm::ID)
        .attr("enabled", &GeofenceAlarm::Enabled)
        .attr("threshold_count", &GeofenceAlarm::ThresholdCount)
        .attr("invert_geofence", &GeofenceAlarm::InvertGeofence)
        .attr("active_schedule", &GeofenceAlarm::ActiveSchedule)
        .attr("updated_at", &GeofenceAlarm::UpdatedAt)
        .rel("geofence", "geofences", &GeofenceAlarm::GeofenceID)
        .rel("beacon_group", "beacon_groups", &GeofenceAlarm::BeaconGroupID)
        .rel("beacon_tag", "beacon_tags", &GeofenceAlarm::BeaconTagID)
        .texts(SetterTexts::lowerCase());
    return s_schema;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::GeofenceAlarm>;
template struct models::ToOneSetter<models::GeofenceAlarm>;
template const api::RecordOps& api::recordOps<models::GeofenceAlarm>();
