// Keypads, keypad buttons and DALI ballasts: devices on a node, optionally
// placed in a group. Their hooks stamp the parent row; their owners come
// through the node's network and area.
#include "peripheralserver.h"

#include "daliballast.h"
#include "group.h"
#include "keypad.h"
#include "keypadbutton.h"
#include "node.h"
#include "scene.h"
#include "settingsserver.h"
#include "tables.h"

namespace db {

using namespace models;

// Built once on first use and kept for the whole run, since the mapper holds addresses of the
// hooks inside it. KeypadButtonIDs has no column; LoadReferences() fills it from keypad_buttons.
template <>
const TableSchema<Keypad>& tableOf<Keypad>()
{
    static const auto t = TableSchema<Keypad>("keypads", &Keypad::ID)
        .col("id", &Keypad::ID)
        .col("group_id", &Keypad::GroupID)
        .col("node_id", &Keypad::NodeID)
        .col("name", &Keypad::Name)
        .col("button_count", &Keypad::ButtonCount)
        .col("updated_at", &Keypad::UpdatedAt)
        .preWrite([](Executor& ex, Keypad& k) {
            // Runs ahead of insert, update and delete alike. An error from it stops the write
            // before its SQL is sent.
            return srv::stampParent(ex, k.UpdatedAt, k.NodeID, "BumpTimestamp: Keypad.NodeID not valid", "Bumping node " + k.NodeID.String(),
                               "update nodes set updated_at=$1 where id=$2");
        });
    return t;
}

template <>
const TableSchema<KeypadButton>& tableOf<KeypadButton>()
{
    static const auto t = TableSchema<KeypadButton>("keypad_buttons", &KeypadButton::ID)
        .col("id", &KeypadButton::ID)
        .col("keypad_id", &KeypadButton::KeypadID)
        .col("scene_id", &KeypadButton::SceneID)
        .col("button_number", &KeypadButton::ButtonNumber)
        .col("updated_at", &KeypadButton::UpdatedAt)
        .preWrite([](Executor& ex, KeypadButton& b) {
            // The parent here is the keypad, not the node. The statement is plain SQL and does not
            // go through db::update(), so Keypad's own hook does not run for it.
            return srv::stampParent(ex, b.UpdatedAt, b.KeypadID, "BumpTimestamp: Keypad.KeypadID not valid", "Bumping keypad " + b.KeypadID.String(),
                               "update keypads set updated_at=$1 where id=$2");
        });
    return t;
}

// The column list serves reads, inserts and updates alike; a new field of DaliBallast reaches the
// table only after its col() line is added.
template <>
const TableSchema<DaliBallast>& tableOf<DaliBallast>()
{
    using B = DaliBallast;
    static const auto t = TableSchema<B>("dali_ballasts", &B::ID)
        .col("id", &B::ID)
        .col("group_id", &B::GroupID)
        .col("node_id", &B::NodeID)
        .col("device_uuid", &B::DeviceUUID)
        .col("driver_input_power", &B::DriverInputPower)
        .col("driver_operation_time", &B::DriverOperationTime)
        .col("driver_energy_consumption", &B::DriverEnergyConsumption)
        .col("maximum_input_power", &B::MaximumInputPower)
        .col("lamp_operation_time", &B::LampOperationTime)
        .col("expected_lifetime_ballast", &B::ExpectedLifetimeBallast)
        .col("error_lamp", &B::ErrorLamp)
        .col("error_overall", &B::ErrorOverall)
        .col("driver_temperature", &B::DriverTemperature)
        .col("zone_title", &B::ZoneTitle)
        .col("group_title", &B::GroupTitle)
        .col("light_level", &B::LightLevel)
        .col("device_address", &B::DeviceAddress)
        .col("gtin", &B::Gtin)
        .col("colour_temperature", &B::ColourTemperature)
        .col("cri", &B::CRI)
        .col("dali_serial", &B::DaliSerial)
        .col("title", &B::Title)
        .col("updated_at", &B::UpdatedAt)
        .preWrite([](Executor& ex, B& b) {
            return srv::stampParent(ex, b.UpdatedAt, b.NodeID, "BumpTimestamp: DaliBallast.NodeID not valid", "Bumping node " + b.NodeID.String(),
                               "update nodes set updated_at=$1 where id=$2");
        });
    return t;
}

} // namespace db

namespace srv {

using namespace models;

namespace {

// Gives the bare number for a query argument and does not look at Valid, so that test belongs to
// the caller.
std::string num(const api::ResourceID& id) { return std::to_string(id.Int64); }

// Shared start of the organization lookups; callers add the condition that picks the row.
// extraJoin comes after nodes and may refer to it, as the keypads join for buttons does.
sql::Select orgOfNode(const std::string& extraJoin = {})
{
    sql::Select q("sites.organization_id");
    q.From("sites")
        .Join("areas ON sites.id = areas.site_id")
        .Join("networks ON areas.id = networks.area_id")
        .Join("nodes ON networks.id = nodes.network_id");
    if (!extraJoin.empty())
        q.Join(extraJoin);
    return q;
}

// Same idea as orgOfNode(), but it ends at areas, whose site_id makes the sites table unnecessary.
sql::Select siteOfNode(const std::string& extraJoin = {})
{
    sql::Select q("areas.site_id");
    q.From("areas").Join("networks ON areas.id = networks.area_id").Join("nodes ON networks.id = nodes.network_id");
    if (!extraJoin.empty())
        q.Join(extraJoin);
    return q;
}

// Id-list filters on joined columns, in order.
void idFilters(sql::Select& q, QueryParams& params, api::Errors& errors,
               std::initializer_list<std::pair<const char*, const char*>> filters)
{
    // Later filters are read even after an error, so errors gathers the bad parameters in one
    // pass. An empty list adds no condition.
    for (const auto& [param, column] : filters)
        if (auto v = queryValsFromResourceIDs(param, params, errors); !v.empty())
            q.WhereIn(column, v);
}

// Common end of the unpaged listings. It must be called after the last filter, because
// reportUnhandled() is there for what no filter took. With any error the query is not run.
template <class R>
Listed<R> finish(sql::Select& q, QueryParams& params, const AuthParams& auth, api::Errors& errors)
{
    reportUnhandled(params, errors);
    checkAuthParams(auth, errors);
    if (!errors.empty())
        return {{}, std::move(errors)};
    scopeBySites(q, auth);
    return query<R>(Db(), q);
}

std::expected<Group, db::Error> loadGroup(const api::ResourceID& id)
{
    return db::selectOne<Group>(Db(), "SELECT * FROM groups WHERE id=$1", {num(id)});
}

} // namespace

Owner AuthOrgID(const Node& n) { return nullableID(orgOfNode().Where("networks.id = ?", n.NetworkID.Int64)); }

// Starts from the node's NetworkID and does not read the nodes table, so it also works for a node
// that has not been stored yet.
Owner AuthSiteID(const Node& n)
{
    if (!n.NetworkID.Valid)
        return std::unexpected(std::string("Node does not have a valid NetworkID"));
    sql::Select q("areas.site_id");
    q.From("areas").Join("networks ON areas.id = networks.area_id").Where("networks.id = ?", n.NetworkID.Int64);
    return nullableID(q);
}

// ---- Keypads -------------------------------------------------------------

Owner AuthOrgID(const Keypad& k) { return nullableID(orgOfNode().Where("nodes.id = ?", k.NodeID.Int64)); }

Owner AuthSiteID(const Keypad& k) { return nullableID(siteOfNode().Where("nodes.id = ?", k.NodeID.Int64)); }

// A button reaches its node through its keypad, so keypads is joined onto nodes and the condition
// falls on the keypad's id.
Owner AuthOrgID(const KeypadButton& b)
{
    return nullableID(orgOfNode("keypads ON nodes.id = keypads.node_id").Where("keypads.id = ?", b.KeypadID.Int64));
}

Owner AuthSiteID(const KeypadButton& b)
{
    return nullableID(siteOfNode("keypads ON nodes.id = keypads.node_id").Where("keypads.id = ?", b.KeypadID.Int64));
}

// Replaces the whole id list; a keypad without buttons gets an empty one. On failure the old list
// stays as it was.
std::expected<void, std::string> LoadReferences(Keypad& k)
{
    // selectIDs() finds its columns by these aliases, and the constant true marks each id as set.
    auto ids = db::selectIDs(Db(), "SELECT keypad_buttons.id as Int64, true as Valid FROM keypad_buttons WHERE keypad_id=$1",
                             {num(k.ID)});
    if (!ids) {
        services::Log().error("Unable to load keypad button ids for " + describe(k) + ": " + ids.error().message);
        return std::unexpected(ids.error().message);
    }
    k.KeypadButtonIDs = std::move(*ids);
    return {};
}

// Gathers as many errors as it can in one call. nodeSite and groupSite stay unset when their
// lookup fails, which keeps the comparison at the end from adding a mismatch on top.
api::Errors Validate(const Keypad& k)
{
    api::Errors errors;
    api::ResourceID nodeSite, groupSite;
    if (!k.NodeID.Valid) {
        errors.push_back(errNullValue("Keypad node_id"));
    } else {
        Node node;
        if (auto n = db::selectOne<Node>(Db(), "SELECT * FROM nodes WHERE id=$1", {num(k.NodeID)}))
            node = std::move(*n);
        else
            errors.push_back(errMustExist("Keypad node_id"));
        // Asked even when the node was not found; node is then still in its default state, so one
        // missing node can give two errors.
        if (auto s = AuthSiteID(node))
            nodeSite = *s;
        else
            errors.push_back(validationError("Keypad Node AuthSiteID returned an error: " + s.error()));
    }
    // A keypad may have no group; only a group that is named has to exist and have a site.
    if (k.GroupID.Valid) {
        Group group;
        if (auto g = loadGroup(k.GroupID))
            group = std::move(*g);
        else
            errors.push_back(validationError("Keypad group_id must exist if not null"));
        if (auto s = group.AuthSiteID())
            groupSite = *s;
        else
            errors.push_back(validationError("Keypad AuthSiteID returned an error: " + s.error()));
    }
    // A node in site 4 and a group in site 9 give the mismatch error. Without a group there is
    // nothing to compare.
    if (nodeSite.Valid && groupSite.Valid && nodeSite != groupSite)
        errors.push_back(validationError("Keypad Group and Node site_id mismatch"));
    return errors;
}

// Checks the keypad, then the scene, then how they fit together: same site, same group, and the
// same group as the scenes already on the keypad's buttons. Errors are collected, not returned at
// the first.
api::Errors Validate(const KeypadButton& b)
{
    api::Errors errors;
    Keypad keypad;
    api::ResourceID keypadSite;
    std::vector<Scene> buttonScenes;
    if (!b.KeypadID.Valid) {
        errors.push_back(errNullValue("KeypadButton keypad_id"));
    } else if (auto k = db::selectOne<Keypad>(Db(), "SELECT * FROM keypads WHERE id=$1", {num(b.KeypadID)})) {
        keypad = std::move(*k);
        if (auto s = AuthSiteID(keypad))
            keypadSite = *s;
        else
            errors.push_back(validationError("Keypad AuthSiteID returned an error: " + s.error()));
        // Reads the stored buttons, so when an existing button is edited its present scene is in
        // the list as well.
        auto scenes = db::select<Scene>(
            Db(), "SELECT scenes.* FROM scenes JOIN keypad_buttons ON keypad_buttons.scene_id = scenes.id WHERE keypad_id=$1",
            {num(keypad.ID)});
        if (scenes)
            buttonScenes = std::move(*scenes);
        else
            errors.push_back(validationError("Keypad select scenes returned an error: " + scenes.error().message));
    } else {
        errors.push_back(errMustExist("KeypadButton keypad_id"));
    }
    Scene scene;
    if (!b.SceneID.Valid) {
        errors.push_back(errNullValue("KeypadButton scene_id"));
    } else if (auto s = db::selectOne<Scene>(Db(), "SELECT * FROM scenes WHERE id=$1", {num(b.SceneID)})) {
        scene = std::move(*s);
        // The sites are compared only when the keypad's site is known, so a keypad that failed to
        // load adds no site error.
        auto site = AuthSiteID(scene);
        if (!site)
            errors.push_back(errMustExist("KeypadButton scene_id"));
        else if (keypadSite.Valid && *site != keypadSite)
            errors.push_back(validationError("KeypadButton keypad and scene must belong to same site"));
    } else {
        errors.push_back(errMustExist("KeypadButton scene_id"));
    }
    // A button may only use a scene of its keypad's group: keypad group 3 with scene group 5 is an
    // error.
    if (keypad.GroupID != scene.GroupID)
        errors.push_back(validationError("Keypad group_id " + keypad.GroupID.String() + " does not match scene group_id "
                                         + scene.GroupID.String()));
    // One error for each stored scene that differs: groups 3, 3, 5 against a new scene of group 3
    // give one.
    for (const auto& other : buttonScenes)
        if (other.GroupID != scene.GroupID)
            errors.push_back(validationError("Scene group_id " + other.GroupID.String()
                                             + " does not match other button scene group_id " + scene.GroupID.String()));
    return errors;
}

Listed<Keypad> AuthScopedIndex(const Keypad&, QueryParams& params, const AuthParams& auth)
{
    services::Log().debug("Keypad AuthScopedIndex: " + describeParams(params) + " " + describeAuth(auth));
    api::Errors errors;
    // The join to keypad_buttons below can repeat a keypad, once for each matching button, and
    // DISTINCT ON keeps a single row. Filtering by two buttons of the same keypad therefore lists
    // it once.
    sql::Select q("DISTINCT ON (keypads.id) keypads.*");
    q.From("keypads")
        .LeftJoin("nodes ON keypads.node_id = nodes.id")
        .LeftJoin("networks ON nodes.network_id = networks.id")
        .LeftJoin("areas ON networks.area_id = areas.id")
        .LeftJoin("sites ON areas.site_id = sites.id")
        .LeftJoin("groups ON keypads.group_id = groups.id");
    idFilters(q, params, errors,
              {{"organization_id", "sites.organization_id"}, {"site_id", "sites.id"}, {"area_id", "areas.id"},
               {"network_id", "networks.id"}, {"node_id", "nodes.id"}});
    if (auto v = queryValsFromRelations("keypad_buttons", "keypad", params, errors); !v.empty()) {
        q.LeftJoin("keypad_buttons ON keypads.id = keypad_buttons.keypad_id");
        q.WhereIn("keypad_buttons.id", v);
    }
    idFilters(q, params, errors, {{"group_id", "groups.id"}});
    return finish<Keypad>(q, params, auth, errors);
}

Listed<KeypadButton> AuthScopedIndex(const KeypadButton&, QueryParams& params, const AuthParams& auth)
{
    services::Log().debug("KeypadButton AuthScopedIndex: " + describeParams(params) + " " + describeAuth(auth));
    api::Errors errors;
    sql::Select q("DISTINCT ON (keypad_buttons.id) keypad_buttons.*");
    q.From("keypad_buttons")
        .LeftJoin("keypads ON keypad_buttons.keypad_id = keypads.id")
        .LeftJoin("nodes ON keypads.node_id = nodes.id")
        .LeftJoin("networks ON nodes.network_id = networks.id")
        .LeftJoin("areas ON networks.area_id = areas.id")
        .LeftJoin("sites ON areas.site_id = sites.id");
    // scene_id is tested on the button's own column, so the scenes table is joined only for the
    // relation filter below.
    idFilters(q, params, errors,
              {{"organization_id", "sites.organization_id"}, {"site_id", "sites.id"}, {"area_id", "areas.id"},
               {"network_id", "networks.id"}, {"node_id", "nodes.id"}, {"keypad_id", "keypads.id"},
               {"scene_id", "keypad_buttons.scene_id"}});
    if (auto v = queryValsFromRelations("scenes", "keypad_buttons", params, errors); !v.empty()) {
        q.LeftJoin("scenes ON scenes.id = keypad_buttons.scene_id");
        q.WhereIn("scenes.id", v);
    }
    // Needs no join of its own, since keypads is already part of the query.
    if (auto v = queryValsFromRelations("keypads", "keypad_buttons", params, errors); !v.empty())
        q.WhereIn("keypads.id", v);
    return finish<KeypadButton>(q, params, auth, errors);
}

// ---- DALI ballasts -------------------------------------------------------

Owner AuthOrgID(const DaliBallast& b) { return nullableID(orgOfNode().Where("nodes.id = ?", b.NodeID.Int64)); }

// Puts the lookup error into the wording of errSelect(), which Validate() then quotes for a node's
// ballast only through its own AuthSiteID(node) text.
Owner AuthSiteID(const DaliBallast& b)
{
    auto site = nullableID(siteOfNode().Where("nodes.id = ?", b.NodeID.Int64));
    if (!site)
        return std::unexpected(errSelect(site.error()).text());
    return site;
}

// Returns at once for a null node_id, since the node lookup needs it; later problems are collected
// together.
api::Errors Validate(const DaliBallast& b)
{
    if (!b.NodeID.Valid)
        return {errNullValue("node_id")};
    api::Errors errors;
    Node node;
    auto n = db::selectOne<Node>(Db(), "SELECT * FROM nodes WHERE id=$1", {num(b.NodeID)});
    // noRows tells a node that does not exist from a query that failed, and the two give different
    // errors.
    if (n)
        node = std::move(*n);
    else if (n.error().noRows)
        errors.push_back(errMustExist("DaliBallast node_id"));
    else
        errors.push_back(errSelect(n.error().message));
    api::ResourceID nodeSite, groupSite;
    if (auto s = AuthSiteID(node))
        nodeSite = *s;
    else
        errors.push_back(validationError("DaliBallast Node AuthSiteID returned an error: " + s.error()));
    if (b.GroupID.Valid) {
        Group group;
        if (auto g = loadGroup(b.GroupID))
            group = std::move(*g);
        else
            errors.push_back(validationError("DaliBallast group_id must exist if not null"));
        if (auto s = group.AuthSiteID())
            groupSite = *s;
        else
            errors.push_back(validationError("DaliBallast Group AuthSiteID returned an error: " + s.error()));
    }
    // Runs only when both sites are known, so a ballast without a group passes.
    if (nodeSite.Valid && groupSite.Valid && nodeSite != groupSite)
        errors.push_back(validationError("DaliBallast Group and Node site_id mismatch"));
    if (b.DeviceUUID.empty())
        errors.push_back(validationError("DaliBallast DeviceUUID is empty"));
    return errors;
}

Listed<DaliBallast> AuthScopedIndex(const DaliBallast&, QueryParams& params, const AuthParams& auth)
{
    services::Log().debug("DaliBallast AuthScopedIndex: " + describeParams(params) + " " + describeAuth(auth));
    api::Errors errors;
    sql::Select q("DISTINCT ON (dali_ballasts.id) dali_ballasts.*");
    q.From("dali_ballasts")
        .LeftJoin("nodes ON dali_ballasts.node_id = nodes.id")
        .LeftJoin("networks ON nodes.network_id = networks.id")
        .LeftJoin("areas ON networks.area_id = areas.id")
        .LeftJoin("sites ON areas.site_id = sites.id")
        .LeftJoin("groups ON dali_ballasts.group_id = groups.id");
    idFilters(q, params, errors,
              {{"organization_id", "sites.organization_id"}, {"site_id", "sites.id"}, {"area_id", "areas.id"},
               {"network_id", "networks.id"}, {"node_id", "nodes.id"}, {"group_id", "groups.id"}});
    // Each name serves both as parameter and as column, so a new entry must be a real column of
    // dali_ballasts.
    for (const char* raw : {"device_uuid", "dali_serial", "gtin"})
        if (auto v = queryValsRaw(raw, params, errors); !v.empty())
            q.WhereIn(std::string("dali_ballasts.") + raw, v);
    if (auto v = queryValsFromResourceIDs("leaf_child_of", params, errors); !v.empty())
        q.Where("groups.parent_path ~ ?", "*{2,}." + v[0] + ".*");
    return finish<DaliBallast>(q, params, auth, errors);
}

namespace {

// Builds the query without running it and leaves errors to the caller. Site and organization are
// matched on the group's path here, not through nodes, so a ballast without a group has a NULL
// path and fails either filter.
sql::Select ballastPageBase(QueryParams& params, const AuthParams& auth, api::Errors& errors)
{
    sql::Select q("BALLASTS.*");
    q.From("dali_ballasts BALLASTS").LeftJoin("groups ON BALLASTS.group_id = groups.id").OrderBy("updated_at ASC");
    if (auto v = queryValsFromResourceIDs("group_id", params, errors); !v.empty())
        q.WhereIn("groups.id", v);
    // The site is the second label: 7 gives *{1}.7.*, which matches 3.7 and 3.7.12.
    if (auto v = queryValFromResourceIDs("site_id", params, errors); !v.empty())
        q.Where("groups.parent_path ~ ?", "*{1}." + v[0] + ".*");
    // The organization is the first label: 3 gives 3.*, which matches 3.7.12 but not 5.3.
    if (auto v = queryValFromResourceIDs("organization_id", params, errors); !v.empty())
        q.Where("groups.parent_path ~ ?", v[0] + ".*");
    // Without accepted auth the query stays unscoped, so the caller must test errors before
    // running it.
    if (checkAuthParams(auth, errors))
        scopeByGroupPath(q, auth, true);
    return q;
}

} // namespace

Page<DaliBallast> PaginatedAuthScopedIndex(const DaliBallast&, QueryParams& params, const AuthParams& auth)
{
    api::Errors errors;
    const sql::Select base = ballastPageBase(params, auth, errors);
    // Takes the paging parameters from params, so like the filters in ballastPageBase() it has to
    // come before reportUnhandled().
    auto page = evalPaginationQueryParams(errors, base, params, 1000);
    reportUnhandled(params, errors);
    // A missing page ends the call even if no error was recorded, since page is dereferenced
    // below.
    if (!errors.empty() || !page)
        return {0, {}, std::move(errors)};
    return queryPaginated<DaliBallast>(*page, base);
}

} // namespace srv
