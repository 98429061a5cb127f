// Geofences and their member nodes, held by the geofencing service; the
// relational database gives their areas, owners and node capabilities.
#include <algorithm>

#include "area.h"
#include "geofence.h"
#include "geofencealarm.h"
#include "geofencenode.h"
#include "geofencingcall.h"
#include "geofencingpb.h"
#include "geofencingserver.h"
#include "node.h"
#include "peripheralserver.h"
#include "site.h"
#include "tables.h"

namespace srv {

namespace v1 = geofencing::v1;

Fetched<models::Geofence> GetGeofenceByID(const api::ResourceID& id)
{
    Fetched<models::Geofence> out;
    auto& client = geocall::client();
    auto ctx = geocall::context();
    v1::GetGeofenceRequest req;
    req.set_id(id.String());
    v1::Geofence reply;
    auto st = client.GeofencingServiceClient().GetGeofence(ctx.get(), req, &reply);
    if (!st.ok()) {
        out.error = geocall::statusText(st);
        return out;
    }
    // A reply that does not convert is a failure, not a partly filled geofence.
    if (auto a = AssignGrpcGeofenceValues(out.record, &reply); !a)
        out.error = "unable to convert geofence " + req.id() + ": " + a.error();
    return out;
}

Fetched<models::GeofenceNode> GetGeofenceNodeByID(const api::ResourceID& id)
{
    Fetched<models::GeofenceNode> out;
    auto& client = geocall::client();
    auto ctx = geocall::context();
    v1::GetGeofenceNodeRequest req;
    req.set_id(id.String());
    v1::GeofenceNode reply;
    auto st = client.GeofencingServiceClient().GetGeofenceNode(ctx.get(), req, &reply);
    if (!st.ok()) {
        out.error = geocall::statusText(st);
        return out;
    }
    if (auto a = AssignGrpcGeofenceNodeValues(out.record, &reply); !a)
        out.error = "unable to convert geofence node " + req.id() + ": " + a.error();
    return out;
}

template <>
std::expected<std::optional<models::Geofence>, std::string> GetByID<models::Geofence>(const api::ResourceID& id)
{
    auto f = GetGeofenceByID(id);
    if (f.error)
        return std::unexpected(*f.error);
    return std::optional<models::Geofence>(std::move(f.record));
}

template <>
std::expected<std::optional<models::GeofenceNode>, std::string> GetByID<models::GeofenceNode>(const api::ResourceID& id)
{
    auto f = GetGeofenceNodeByID(id);
    if (f.error)
        return std::unexpected(*f.error);
    return std::optional<models::GeofenceNode>(std::move(f.record));
}

std::expected<void, std::string> LoadReferences(models::Geofence& g)
{
    std::vector<std::int64_t> nodeIDs;
    for (const auto& n : g.geofenceNodes())
        nodeIDs.push_back(n.NodeID.Int64);
    auto flags = [&](const char* attribute) {
        auto st = sql::Select("DISTINCT(COALESCE(attributes->'" + std::string(attribute) + "', 'false'::jsonb))")
                      .From("nodes")
                      .WhereIn("id", nodeIDs)
                      .ToSql();
        if (!st)
            return db::Result<std::vector<bool>>(std::unexpected(db::Error{st.error()}));
        return db::selectBools(Db(), st->text, st->args);
    };
    auto occupancy = flags("supports_occupancy");
    if (!occupancy) {
        services::Log().error("Unable to load geofence supports_occupancy attributes for " + describe(g) + ": "
                              + occupancy.error().message);
        return std::unexpected(occupancy.error().message);
    }
    auto sniffer = flags("is_ble_sniffer");
    if (!sniffer) {
        services::Log().error("Unable to load geofence is_ble_sniffer attributes for " + describe(g) + ": "
                              + sniffer.error().message);
        return std::unexpected(sniffer.error().message);
    }
    g.AllNodesOccupancyCapable = std::find(occupancy->begin(), occupancy->end(), false) == occupancy->end();
    g.AllNodesBTCapable = std::find(sniffer->begin(), sniffer->end(), false) == sniffer->end();
    return {};
}

namespace {

std::expected<models::Area, std::string> areaOf(const api::ResourceID& areaID)
{
    auto a = db::get<models::Area>(Db(), areaID);
    if (!a)
        return std::unexpected(a.error().message);
    if (!a->has_value())
        return std::unexpected("area with id " + std::to_string(areaID.Int64) + " returned null");
    return **a;
}

std::expected<models::Node, std::string> nodeOf(const api::ResourceID& nodeID)
{
    auto n = db::get<models::Node>(Db(), nodeID);
    if (!n)
        return std::unexpected(n.error().message);
    if (!n->has_value())
        return std::unexpected("node with id " + std::to_string(nodeID.Int64) + " returned null");
    return **n;
}

// The organisation of an area: that of its site.
Owner areaOrg(const models::Area& area)
{
    auto s = db::get<models::Site>(Db(), area.SiteID);
    if (!s)
        return std::unexpected(s.error().message);
    if (!s->has_value())
        return api::ResourceID{};
    return (**s).OrganizationID;
}

bool contains(const std::vector<std::string>& list, const std::string& v)
{
    return std::find(list.begin(), list.end(), v) != list.end();
}

} // namespace

Owner AuthOrgID(const models::Geofence& g)
{
    auto area = areaOf(g.AreaID);
    if (!area)
        return std::unexpected(area.error());
    return areaOrg(*area);
}

Owner AuthSiteID(const models::Geofence& g)
{
    auto area = areaOf(g.AreaID);
    if (!area)
        return std::unexpected(area.error());
    return area->SiteID;
}

IDFilter getQueryParamAreaIDs(QueryParams& params, const AuthParams& auth, api::Errors& errors)
{
    sql::Select q("areas.*");
    q.From("areas").LeftJoin("sites ON areas.site_id = sites.id");
    bool applies = auth.count("organization_id") || auth.count("site_ids");
    if (!checkAuthParams(auth, errors))
        return {true, {}};
    scopeBySites(q, auth);
    for (auto [param, column] : {std::pair{"organization_id", "sites.organization_id"}, std::pair{"site_id", "sites.id"},
                                 std::pair{"area_id", "areas.id"}})
        if (auto v = queryValsFromResourceIDs(param, params, errors); !v.empty()) {
            q.WhereIn(column, v);
            applies = true;
        }
    if (!applies)
        return {false, {}};
    auto areas = query<models::Area>(Db(), q);
    if (!areas.errors.empty()) {
        std::vector<std::string> texts;
        for (const auto& e : areas.errors)
            texts.push_back(e.Code + " " + e.Title + " " + e.Detail);
        errors.push_back(paramError("Query error " + describeList(texts)));
        return {true, {}};
    }
    IDFilter out{true, {}};
    for (const auto& a : areas.records)
        out.ids.push_back(a.ID.String());
    return out;
}

IDFilter QueryIDsByAreaParams(const models::Geofence&, QueryParams& params, const AuthParams& auth, api::Errors& errors)
{
    auto& client = geocall::client();
    auto areas = getQueryParamAreaIDs(params, auth, errors);
    auto geofenceIDs = queryValsRaw("geofence_id", params, errors);
    if (!areas.applies && geofenceIDs.empty())
        return {false, {}};
    if (areas.ids.empty())
        return {true, {}};
    auto ctx = geocall::context();
    v1::ListGeofencesRequest req;
    for (const auto& a : areas.ids)
        req.add_area_id(a);
    for (const auto& g : geofenceIDs)
        req.add_geofence_id(g);
    v1::ListGeofencesResponse reply;
    if (auto st = client.GeofencingServiceClient().ListGeofences(ctx.get(), req, &reply); !st.ok()) {
        errors.push_back(apiError("4006", "Error calling ListGeofences rpc"));
        return {true, {}};
    }
    IDFilter out{true, {}};
    for (const auto& g : reply.geofences())
        out.ids.push_back(g.id());
    return out;
}

Listed<models::Geofence> checkForOccupancyAlarm(const std::vector<std::string>& occupancyAlarmIDs)
{
    if (occupancyAlarmIDs.empty())
        return {};
    auto geofenceIDs = GetGeofenceFromID(occupancyAlarmIDs.front());
    if (!geofenceIDs)
        return {};
    Listed<models::Geofence> out;
    for (const auto& id : *geofenceIDs) {
        auto f = GetGeofenceByID(id);
        if (f.error)
            return {{}, {apiError("4006", "Error calling geofenceIdList")}};
        out.records.push_back(std::move(f.record));
    }
    return out;
}

Listed<models::Geofence> AuthScopedIndex(const models::Geofence&, QueryParams& params, const AuthParams& auth)
{
    auto& client = geocall::client();
    services::Log().debug("Geofence AuthScopedIndex: " + describeParams(params) + " " + describeAuth(auth));
    api::Errors errors;
    auto areas = getQueryParamAreaIDs(params, auth, errors);

    std::optional<std::vector<std::string>> admitted;
    if (auto alarmIDs = queryValsFromRelations("geofence_alarms", "geofence", params, errors); !alarmIDs.empty()) {
        auto ids = GetReferenceIDsFromIntIDs(models::GeofenceAlarm{}, alarmIDs, "geofences");
        if (!ids)
            errors.push_back(paramError(format("GeofenceAlarm geofence_id lookup failed for IDs %q: %s",
                                               {describeList(alarmIDs), ids.error()})));
        else
            admitted = *ids;
    }

    if (auto occIDs = queryValsFromRelations("occupancy_alarms", "geofence", params, errors); !occIDs.empty()) {
        auto found = checkForOccupancyAlarm(occIDs);
        if (!areas.applies || !found.errors.empty())
            return found;
        Listed<models::Geofence> scoped;
        for (auto& g : found.records)
            if (contains(areas.ids, g.AreaID.String()))
                scoped.records.push_back(std::move(g));
        return scoped;
    }

    reportUnhandled(params, errors);
    if (!errors.empty())
        return {{}, std::move(errors)};

    v1::ListGeofencesRequest req;
    if (areas.applies) {
        if (areas.ids.empty())
            return {};
        for (const auto& a : areas.ids)
            req.add_area_id(a);
    }
    auto ctx = geocall::context();
    v1::ListGeofencesResponse reply;
    if (auto st = client.GeofencingServiceClient().ListGeofences(ctx.get(), req, &reply); !st.ok()) {
        services::Log().error("Error calling ListGeofences rpc: " + geocall::statusText(st));
        return {{}, {apiError("4006", "Error calling ListGeofences rpc")}};
    }
    Listed<models::Geofence> out;
    for (const auto& pg : reply.geofences()) {
        if (admitted && !contains(*admitted, pg.id()))
            continue;
        models::Geofence g;
        if (auto a = AssignGrpcGeofenceValues(g, &pg); !a)
            return {{}, {apiError("4006", "unable to convert geofence " + pg.id() + ": " + a.error())}};
        out.records.push_back(std::move(g));
    }
    return out;
}

api::Errors Validate(const models::Geofence& g)
{
    if (!g.AreaID.Valid)
        return {errNullValue("area_id")};
    api::Errors errors;
    validateIDs(errors, {{"areas", g.AreaID}});
    if (g.Name.empty())
        errors.push_back(validationError("empty Name"));
    return errors;
}

std::expected<void, std::string> LoadReferences(models::GeofenceNode&) { return {}; }

Owner AuthOrgID(const models::GeofenceNode& n)
{
    auto node = nodeOf(n.NodeID);
    if (!node)
        return std::unexpected(node.error());
    return AuthOrgID(*node);
}

Owner AuthSiteID(const models::GeofenceNode& n)
{
    auto node = nodeOf(n.NodeID);
    if (!node)
        return std::unexpected(node.error());
    return AuthSiteID(*node);
}

Listed<models::GeofenceNode> AuthScopedIndex(const models::GeofenceNode&, QueryParams&, const AuthParams&)
{
    return {{}, {apiError("4006", "GeofenceNode.AuthScopedIndex() not implemented")}};
}

api::Errors Validate(const models::GeofenceNode& n)
{
    if (!n.NodeID.Valid)
        return {errNullValue("node_id")};
    api::Errors errors;
    validateIDs(errors, {{"nodes", n.NodeID}});
    models::Node node;
    if (auto r = db::selectOne<models::Node>(Db(), "SELECT * FROM nodes WHERE id=$1", {db::toValue(n.NodeID)}))
        node = *r;
    else
        errors.push_back(validationError("Node with id " + n.NodeID.String() + " does not exist"));
    if (node.NodeType != 0 && node.NodeType != 11)
        errors.push_back(validationError("Node with id " + node.ID.String() + " is not Light or BTRetrofit node"));
    models::Geofence geofence;
    auto f = GetGeofenceByID(n.GeofenceID);
    if (f.error)
        errors.push_back(validationError("Geofence with id " + n.GeofenceID.String() + " does not exist"));
    else
        geofence = std::move(f.record);
    api::ResourceID areaID;
    if (auto a = db::selectOneID(Db(),
                                 "SELECT areas.id AS Int64, true as Valid FROM networks JOIN areas ON "
                                 "networks.area_id = areas.id WHERE networks.id=$1",
                                 {db::toValue(node.NetworkID.Int64)}))
        areaID = *a;
    else
        errors.push_back(validationError("Network id " + node.NetworkID.String() + " does not exist in database"));
    if (areaID != geofence.AreaID)
        errors.push_back(validationError("Geofence and GeofenceNode area id mismatch: " + geofence.AreaID.String() + " "
                                         + areaID.String()));
    return errors;
}

} // namespace srv
