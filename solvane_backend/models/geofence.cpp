#include "geofence.h"

#include "recordschema.h"

namespace models {

const RecordSchema<Geofence>& Geofence::schema()
{
    static const auto s_schema = RecordSchema<Geofence>("geofences", &Geofence::ID)
        .attr("area_id", &Geofence::AreaID)
        .attr("name", &Geofence::Name)
        .attr("all_nodes_bt_capable", &Geofence::AllNodesBTCapable)
        .attr("all_nodes_occupancy_capable", &Geofence::AllNodesOccupancyCapable)
        .attr("updated_at", &Geofence::UpdatedAt)
        .rel("area", "areas", &Geofence::AreaID)
        .rel("geofence_nodes", "geofence_nodes", &Geofence::GeofenceNodeIDs)
        .appendToMany()
        .texts([] {
            SetterTexts t;
            t.toOneUnknownName = "unknown reference name %s";
            t.badId = "could not convert id %s to ResourceID";
            t.toManyBadId = "Could not convert id %s to ResourceID";
            return t;
        }());
    return s_schema;
}

std::vector<api::ReferencedID> Geofence::GetReferencedIDs() const
{
    std::vector<api::ReferencedID> out;
    if (AreaID.Valid)
        out.push_back({AreaID.String(), "areas", "area", api::RelationshipKind::ByName});
    for (const auto& n : m_geofenceNodes)
        if (n.ID.Valid)
            out.push_back({n.ID.String(), "geofence_nodes", "geofence_nodes", api::RelationshipKind::ByName});
    return out;
}

std::expected<std::vector<api::ResourceData>, std::string> Geofence::GetReferencedStructs() const
{
    std::vector<api::ResourceData> out;
    for (const auto& n : m_geofenceNodes) {
        auto data = api::JsonApi::resource(n);
        if (!data)
            return std::unexpected(data.error());
        out.push_back(std::move(*data));
    }
    return out;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::Geofence>;
template struct models::ToOneSetter<models::Geofence>;
template struct models::ToManySetter<models::Geofence>;
template const api::RecordOps& api::recordOps<models::Geofence>();
