#pragma once

#include <string>

#include "record.h"
#include "resourceid.h"
#include "toonesetter.h"

namespace models {

// Record of collection "geofence_nodes": a node's membership in a geofence.
struct GeofenceNode : Record<GeofenceNode>, ToOneSetter<GeofenceNode>
{
    api::ResourceID ID;
    api::ResourceID NodeID;
    api::ResourceID GeofenceID;
    double DetectionRadius = 0;
    double Hysteresis = 0;

    static const RecordSchema<GeofenceNode>& schema();
    bool IsGrpc() const { return true; }
    bool operator==(const GeofenceNode&) const = default;
};

} // namespace models

// Made in geofencenode.cpp.
extern template struct models::Record<models::GeofenceNode>;
extern template struct models::ToOneSetter<models::GeofenceNode>;
extern template const api::RecordOps& api::recordOps<models::GeofenceNode>();
