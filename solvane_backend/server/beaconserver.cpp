// Beacons (asset tags) of a site, their groups and their labels.
#include "beacon.h"
#include "beacongroup.h"
#include "beacontag.h"
#include "mapper.h"
#include "sensorserver.h"
#include "site.h"
#include "srvindex.h"
#include "tables.h"

namespace srv {

namespace {

// Finds the organization that owns a row by loading the site named in its SiteID, the one member
// the row type must have. There are three outcomes: a lookup error is passed on, an absent site
// becomes an error of its own, and a site that was found yields its OrganizationID as stored.
template <class R>
Owner orgOf(const R& r)
{
    auto s = db::get<models::Site>(Db(), r.SiteID);
    if (!s)
        return std::unexpected(s.error().message);
    if (!s->has_value())
        return std::unexpected("site with id " + std::to_string(r.SiteID.Int64) + " returned null");
    return (**s).OrganizationID;
}

// The site of a row, unset when the lookup fails.
api::ResourceID siteOfRow(const std::string& sql, const api::ResourceID& id, bool& found)
{
    // The flag found is overwritten on each call and is false for any failure, so a caller cannot
    // tell a failed query from an absent row. The SQL must select one ID under the names Int64 and
    // Valid and take the row's ID as $1.
    auto s = db::selectOneID(Db(), sql, {db::toValue(id)});
    found = static_cast<bool>(s);
    return s ? *s : api::ResourceID{};
}

// Builds the beacon query shared by the plain and the paginated index, reading its filters from
// params and appending problems to errors. It returns a query even when there are errors, and one
// without site scope when checkAuthParams returns false, so callers must test errors before they
// run it.
sql::Select beaconQuery(QueryParams& params, const AuthParams& auth, api::Errors& errors)
{
    // Built on the first call and shared by later ones, so nothing that belongs to a single
    // request may go into it.
    static const IndexTable table{
        "beacons.*",
        "beacons",
        {{"sites ON beacons.site_id = sites.id", true},
         {"beacon_groups ON beacons.beacon_group_id = beacon_groups.id", true},
         {"beacon_tags_beacons ON beacon_tags_beacons.beacon_id = beacons.id", true}},
        {byIDs("organization_id", "sites.organization_id"), byIDs("site_id", "sites.id"),
         byIDs("beacon_group_id", "beacon_groups.id"),
         byRelation("beacon_tags", "beacons", "beacon_tags_beacons.beacon_tag_id")}};
    auto q = indexSelect(table);
    applyFilters(q, table.filters, params, errors);
    // The alarm event join is added only when this filter is given. An unconditional inner join
    // would drop beacons that have no events and repeat a beacon once for each of its events.
    if (auto v = queryValsFromRelations("sensor_data_alarm_events", "beacon", params, errors); !v.empty()) {
        q.Join("sensor_data_alarm_events ON beacons.id = sensor_data_alarm_events.beacon_id");
        q.WhereIn("sensor_data_alarm_events.id", v);
    }
    static const std::vector<IndexFilter> named{byValues("name", "beacons.name"),
                                                byValues("eddystone_instance_id", "beacons.eddystone_instance_id")};
    applyFilters(q, named, params, errors);
    if (checkAuthParams(auth, errors))
        scopeBySites(q, auth);
    return q;
}

void siteCheck(api::Errors& errors, const api::ResourceID& site) { validateIDs(errors, {{"sites", site}}); }

} // namespace

// Fills BeaconTagIDs from the join table. The aliases Int64 and Valid match the members of
// ResourceID, and Valid is a constant because each join row supplies a tag ID.
std::expected<void, std::string> LoadReferences(models::Beacon& b)
{
    return loadIDs(b, {
        {&b.BeaconTagIDs,
         "SELECT beacon_tags_beacons.beacon_tag_id as Int64, true as Valid  FROM beacon_tags_beacons "
         "WHERE beacon_id=$1",
         "beacon tag ids"},
    });
}

// A group has no ID lists to fill, so this overload succeeds without touching its argument.
std::expected<void, std::string> LoadReferences(models::BeaconGroup&) { return {}; }

std::expected<void, std::string> LoadReferences(models::BeaconTag& t)
{
    auto st = loadIDs(t, {
        {&t.BeaconIDs,
         "SELECT beacon_tags_beacons.beacon_id as Int64, true as Valid  FROM beacon_tags_beacons "
         "WHERE beacon_tag_id=$1",
         "beacon ids"},
    });
    if (!st)
        return st;
    services::Log().debug("Loaded beacon ids for bt " + describe(t));
    return {};
}

// Finding the organization costs a site lookup in the database, while the AuthSiteID overloads
// return the row's own SiteID, null included, without a query.
Owner AuthOrgID(const models::Beacon& b) { return orgOf(b); }
Owner AuthOrgID(const models::BeaconGroup& g) { return orgOf(g); }
Owner AuthOrgID(const models::BeaconTag& t) { return orgOf(t); }
Owner AuthSiteID(const models::Beacon& b) { return b.SiteID; }
Owner AuthSiteID(const models::BeaconGroup& g) { return g.SiteID; }
Owner AuthSiteID(const models::BeaconTag& t) { return t.SiteID; }

// A null site ends the check at once, because the group and tag checks compare against SiteID.
// Other problems are collected: a beacon of existing site 3 with an empty name, instance ID 9, no
// group and one tag of site 4 gets two errors, one for the name and one for the tag.
api::Errors Validate(const models::Beacon& b)
{
    if (!b.SiteID.Valid)
        return {errNullValue("site_id")};
    api::Errors errors;
    siteCheck(errors, b.SiteID);
    if (b.Name.empty())
        errors.push_back(validationError("empty Name"));
    if (b.EddystoneInstanceID == 0)
        errors.push_back(validationError("empty EddystoneInstanceID"));
    if (b.BeaconGroupID.Valid) {
        auto g = db::selectOne<models::BeaconGroup>(Db(), "SELECT * FROM beacon_groups WHERE id=$1",
                                                    {db::toValue(b.BeaconGroupID.Int64)});
        // No row means that the group ID in the input is wrong and gives a validation error. Any
        // other failure says nothing about the input and is reported as a select error.
        if (!g && g.error().noRows)
            errors.push_back(validationError("Beacon.BeaconGroupID must exist if not null"));
        else if (!g)
            errors.push_back(errSelect(g.error().message));
        else if (g->SiteID != b.SiteID)
            errors.push_back(validationError("Beacon and BeaconGroup site_id mismatch"));
    }
    for (const auto& tag : b.BeaconTagIDs) {
        bool found = false;
        auto site = siteOfRow("SELECT beacon_tags.site_id AS Int64, true as Valid FROM beacon_tags WHERE beacon_tags.id=$1",
                              tag, found);
        if (!found)
            errors.push_back(validationError("BeaconTag id " + tag.String() + " does not exist in database"));
        // This comparison also runs after a failed lookup, with site still unset, while b.SiteID
        // is known to be valid here.
        if (site != b.SiteID)
            errors.push_back(validationError("Beacon and BeaconTag site id mismatch: " + b.SiteID.String() + " "
                                             + site.String()));
    }
    return errors;
}

api::Errors Validate(const models::BeaconGroup& g)
{
    if (!g.SiteID.Valid)
        return {errNullValue("site_id")};
    api::Errors errors;
    if (g.Name.empty())
        errors.push_back(validationError("BeaconGroup name must not be empty"));
    siteCheck(errors, g.SiteID);
    return errors;
}

// Checks the link between tags and beacons from the tag's side, with one query per beacon.
// Together with the beacon's own check, it keeps both ends of a beacon_tags_beacons row in the
// same site, whichever end is being validated.
api::Errors Validate(const models::BeaconTag& t)
{
    if (!t.SiteID.Valid)
        return {errNullValue("site_id")};
    api::Errors errors;
    siteCheck(errors, t.SiteID);
    if (t.Name.empty())
        errors.push_back(validationError("empty Name"));
    for (const auto& beacon : t.BeaconIDs) {
        bool found = false;
        auto site = siteOfRow("SELECT beacons.site_id AS Int64, true as Valid FROM beacons WHERE beacons.id=$1", beacon,
                              found);
        if (!found)
            errors.push_back(validationError("Beacon id " + beacon.String() + " does not exist in database"));
        if (site != t.SiteID)
            errors.push_back(validationError("BeaconTag and Beacon site id mismatch: " + t.SiteID.String() + " "
                                             + site.String()));
    }
    return errors;
}

// The unnamed first parameter only selects the overload by model type. An error gives an empty
// list, and the query is not run.
Listed<models::Beacon> AuthScopedIndex(const models::Beacon&, QueryParams& params, const AuthParams& auth)
{
    services::Log().debug("Beacon AuthScopedIndex: " + describeParams(params) + " " + describeAuth(auth));
    api::Errors errors;
    auto q = beaconQuery(params, auth, errors);
    reportUnhandled(params, errors);
    if (!errors.empty())
        return {{}, std::move(errors)};
    return query<models::Beacon>(Db(), q);
}

Page<models::Beacon> PaginatedAuthScopedIndex(const models::Beacon&, QueryParams& params, const AuthParams& auth)
{
    api::Errors errors;
    auto q = beaconQuery(params, auth, errors);
    // Pagination has to read its parameters before reportUnhandled looks for leftovers. An unset
    // page is treated like an error, which also guards the dereference of page below.
    auto page = evalPaginationQueryParams(errors, q, params, 1000);
    reportUnhandled(params, errors);
    if (!errors.empty() || !page)
        return {0, {}, std::move(errors)};
    return queryPaginated<models::Beacon>(*page, q);
}

Listed<models::BeaconGroup> AuthScopedIndex(const models::BeaconGroup&, QueryParams& params, const AuthParams& auth)
{
    services::Log().debug("BeaconGroup AuthScopedIndex: " + describeParams(params) + " " + describeAuth(auth));
    // Groups need no filters beyond this table, so tableIndex can do the whole job, with the site
    // scope requested through IndexScope::Sites.
    static const IndexTable table{"beacon_groups.*",
                                  "beacon_groups",
                                  {{"sites ON beacon_groups.site_id = sites.id", true}},
                                  {byIDs("organization_id", "sites.organization_id"), byIDs("site_id", "sites.id"),
                                   byValues("name", "beacon_groups.name"),
                                   byChild("beacons", "beacon_group", "beacon_groups")},
                                  IndexScope::Sites};
    return tableIndex<models::BeaconGroup>(table, params, auth);
}

Listed<models::BeaconTag> AuthScopedIndex(const models::BeaconTag&, QueryParams& params, const AuthParams& auth)
{
    services::Log().debug("BeaconTag AuthScopedIndex: " + describeParams(params) + " " + describeAuth(auth));
    static const IndexTable table{
        "beacon_tags.*",
        "beacon_tags",
        {{"sites ON beacon_tags.site_id = sites.id", true},
         {"beacon_tags_beacons ON beacon_tags_beacons.beacon_tag_id = beacon_tags.id", true}},
        {byIDs("organization_id", "sites.organization_id"), byIDs("site_id", "sites.id"),
         byRelation("beacons", "beacon_tags", "beacon_tags_beacons.beacon_id"), byValues("name", "beacon_tags.name")}};
    // The steps follow the order of the beacon index: filters, site scope, leftover parameters,
    // then the error test that decides whether the query runs.
    api::Errors errors;
    auto q = indexSelect(table);
    applyFilters(q, table.filters, params, errors);
    if (checkAuthParams(auth, errors))
        scopeBySites(q, auth);
    reportUnhandled(params, errors);
    if (!errors.empty())
        return {{}, std::move(errors)};
    return query<models::BeaconTag>(Db(), q);
}

} // namespace srv

namespace db {

using namespace models;

template <>
const TableSchema<Beacon>& tableOf<Beacon>()
{
    using B = Beacon;
    // The tag IDs of a beacon have no column here, because they live in beacon_tags_beacons and
    // are read by LoadReferences. The preWrite hook is given the row before it is written.
    static const auto t = TableSchema<B>("beacons", &B::ID)
        .col("id", &B::ID)
        .col("site_id", &B::SiteID)
        .col("beacon_group_id", &B::BeaconGroupID)
        .col("name", &B::Name)
        .col("description", &B::Description)
        .col("eddystone_instance_id", &B::EddystoneInstanceID)
        .col("beacon_type", &B::BeaconType)
        .col("enabled", &B::Enabled)
        .col("vendor_id", &B::VendorID)
        .col("updated_at", &B::UpdatedAt)
        .preWrite(srv::stampUpdatedAt<B>);
    return t;
}

template <>
const TableSchema<BeaconGroup>& tableOf<BeaconGroup>()
{
    using G = BeaconGroup;
    static const auto t = TableSchema<G>("beacon_groups", &G::ID)
        .col("id", &G::ID)
        .col("site_id", &G::SiteID)
        .col("name", &G::Name)
        .col("updated_at", &G::UpdatedAt)
        .preWrite(srv::stampUpdatedAt<G>);
    return t;
}

template <>
const TableSchema<BeaconTag>& tableOf<BeaconTag>()
{
    using T = BeaconTag;
    // BeaconIDs is left out for the same reason as the tag IDs of a beacon: it comes from the join
    // table.
    static const auto t = TableSchema<T>("beacon_tags", &T::ID)
        .col("id", &T::ID)
        .col("site_id", &T::SiteID)
        .col("name", &T::Name)
        .col("updated_at", &T::UpdatedAt)
        .preWrite(srv::stampUpdatedAt<T>);
    return t;
}

} // namespace db
