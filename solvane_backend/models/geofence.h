#pragma once

#include <string>
#include <vector>

#include "geofencenode.h"
#include "record.h"
#include "resourceid.h"
#include "timestamp.h"
#include "tomanysetter.h"
#include "toonesetter.h"

namespace api {
struct ResourceData;
}

namespace models {

// Record of collection "geofences": an area region watched by its member nodes.
struct Geofence : Record<Geofence>, ToOneSetter<Geofence>, ToManySetter<Geofence>
{
    api::ResourceID ID;
    api::ResourceID AreaID;
    std::vector<api::ResourceID> GeofenceNodeIDs;
    std::string Name;
    bool AllNodesBTCapable = false;
    bool AllNodesOccupancyCapable = false;
    api::TimeStamp UpdatedAt;

private:
    std::vector<GeofenceNode> m_geofenceNodes;

public:

    static const RecordSchema<Geofence>& schema();
    bool IsGrpc() const { return true; }

    // The area, then one entry per member with a set id (members, not GeofenceNodeIDs).
    std::vector<api::ReferencedID> GetReferencedIDs() const;
    // The members to include in a document, in list order.
    std::expected<std::vector<api::ResourceData>, std::string> GetReferencedStructs() const;

    // Members as the geofencing service gave them.
    const std::vector<GeofenceNode>& geofenceNodes() const { return m_geofenceNodes; }
    void setGeofenceNodes(std::vector<GeofenceNode> nodes) { m_geofenceNodes = std::move(nodes); }
    bool operator==(const Geofence&) const = default;
};

} // namespace models

// Made in geofence.cpp.
extern template struct models::Record<models::Geofence>;
extern template struct models::ToOneSetter<models::Geofence>;
extern template struct models::ToManySetter<models::Geofence>;
extern template const api::RecordOps& api::recordOps<models::Geofence>();
