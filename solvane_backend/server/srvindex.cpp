/*
 * Turns table descriptions into SELECT statements and narrows them by request parameters and by
 * the caller's authorised sites. Filters are plain data: small builders fill them, and
 * applyFilters later reads their parameters in list order, adding a join and an IN condition for
 * those that yield values. Reading a parameter normally removes it from the shared map, so what
 * remains at the end can be reported as unhandled. Problems collect in the shared error list,
 * which has to be checked before the statement runs.
 */
#include "srvindex.h"

namespace srv {

IndexFilter byIDs(std::string param, std::string column, bool exclusive)
{
    IndexFilter f{IndexFilter::Read::Ids, std::move(param), {}, std::move(column), {}, {}};
    // The name is taken from f.param because the argument `param` has already been moved from.
    if (exclusive)
        f.exclusive = f.param;
    return f;
}

IndexFilter byValues(std::string param, std::string column, bool exclusive)
{
    auto f = byIDs(std::move(param), std::move(column), exclusive);
    f.read = IndexFilter::Read::Raw;
    return f;
}

// The collection goes into the `param` field, from which queryValsFromRelations derives both
// parameter names. The initialiser follows the field order of IndexFilter, so reordering those
// fields would silently mix up the strings.
IndexFilter byRelation(std::string collection, std::string relationship, std::string column, std::string join,
                       std::string exclusive)
{
    return {IndexFilter::Read::Relation, std::move(collection), std::move(relationship), std::move(column),
            std::move(join), std::move(exclusive)};
}

// Child "nodes", relationship "network" and table "networks" give the column "nodes.id" and the
// join "nodes ON networks.id = nodes.network_id". A record with several matching children comes
// back once for each, unless the table's options make rows distinct.
IndexFilter byChild(const std::string& child, const std::string& relationship, const std::string& table)
{
    return byRelation(child, relationship, child + ".id",
                      child + " ON " + table + ".id = " + child + "." + relationship + "_id");
}

// The columns need data_sources, nodes, networks, areas and sites in the statement; joinsToSites
// supplies the last four.
std::vector<IndexFilter> deviceFilters(bool exclusive)
{
    return {byValues("device_type", "data_sources.device_type", exclusive),
            byValues("device_channel", "data_sources.device_channel", exclusive),
            byValues("sn", "nodes.sn", exclusive),
            byValues("node_type", "nodes.node_type", exclusive),
            byIDs("organization_id", "sites.organization_id"),
            byIDs("site_id", "sites.id"),
            byIDs("area_id", "areas.id"),
            byIDs("network_id", "networks.id", exclusive)};
}

std::vector<IndexFilter> concat(std::vector<IndexFilter> a, const std::vector<IndexFilter>& b,
                                const std::vector<IndexFilter>& c)
{
    a.insert(a.end(), b.begin(), b.end());
    a.insert(a.end(), c.begin(), c.end());
    return a;
}

// The site is read straight from areas.site_id, so only the organisation needs the sites table.
// `condition` must hold exactly one "?", since one argument is bound.
std::expected<api::ResourceID, std::string> ownerBelowDataSources(bool org, std::initializer_list<const char*> below,
                                                                  const char* condition, std::int64_t id)
{
    sql::Select q(org ? "sites.organization_id" : "areas.site_id");
    if (org)
        q.From("sites").Join("areas ON sites.id = areas.site_id");
    else
        q.From("areas");
    q.Join("networks ON areas.id = networks.area_id")
        .Join("nodes ON networks.id = nodes.network_id")
        .Join("data_sources ON nodes.id = data_sources.node_id");
    for (const char* j : below)
        q.Join(j);
    q.Where(condition, id);
    return nullableID(q);
}

// `before` comes first because the first join here refers to data_sources, which must already be
// in FROM or in `before`. These are inner joins, so rows without a complete chain up to a site
// drop out.
std::vector<IndexJoin> joinsToSites(std::vector<IndexJoin> before)
{
    for (const char* on : {"nodes ON data_sources.node_id = nodes.id", "networks ON nodes.network_id = networks.id",
                           "areas ON networks.area_id = areas.id", "sites ON areas.site_id = sites.id"})
        before.push_back({on});
    return before;
}

sql::Select indexSelect(const IndexTable& table)
{
    sql::Select q(table.columns);
    if (!table.options.empty())
        q.Options(table.options);
    q.From(table.from);
    // The order is kept because an ON clause can only refer to tables named before it.
    for (const auto& j : table.joins)
        j.left ? q.LeftJoin(j.on) : q.Join(j.on);
    return q;
}

void applyFilters(sql::Select& q, const std::vector<IndexFilter>& filters, QueryParams& params, api::Errors& errors,
                  std::vector<std::string>* exclusive)
{
    for (const auto& f : filters) {
        std::vector<std::string> v;
        switch (f.read) {
        case IndexFilter::Read::Ids: v = queryValsFromResourceIDs(f.param, params, errors); break;
        case IndexFilter::Read::Raw: v = queryValsRaw(f.param, params, errors); break;
        case IndexFilter::Read::Relation: v = queryValsFromRelations(f.param, f.relationship, params, errors); break;
        }
        // No values means the parameter was absent, did not apply or failed to convert. The
        // statement then stays unfiltered, so callers must look at `errors` before running it.
        if (v.empty())
            continue;
        if (!f.join.empty())
            q.LeftJoin(f.join);
        q.WhereIn(f.column, v);
        if (exclusive && !f.exclusive.empty())
            exclusive->push_back(f.exclusive);
    }
}

// With both keys present the two conditions are joined by AND, leaving the sites common to both;
// with neither, nothing is added and the result is true. After false the statement may already
// hold the organisation's condition and must not be run.
bool scopeSiteColumn(sql::Select& q, const std::string& column, const AuthParams& auth, api::Errors& errors)
{
    if (auto org = auth.find("organization_id"); org != auth.end()) {
        std::int64_t n = 0;
        if (!parseInt64(org->second, n)) {
            errors.push_back(apiError("4006", "could not convert auth org"));
            return false;
        }
        auto sites = sitesForOrg(n);
        if (!sites) {
            errors.push_back(apiError("4006", sites.error()));
            return false;
        }
        if (sites->empty()) {
            errors.push_back(apiError("4006", "org " + org->second + " has no sites"));
            return false;
        }
        q.WhereIn(column, *sites);
    }
    if (auto s = auth.find("site_ids"); s != auth.end()) {
        if (!isDecimalIDList(s->second)) {
            errors.push_back(apiError("4006", "could not convert auth site_ids"));
            return false;
        }
        q.WhereIn(column, splitComma(s->second));
    }
    return true;
}

// True tells that the parameter was present, not that a condition was added: an empty or multiple
// value also returns true, with an error. The parameter is erased either way, so reportUnhandled
// does not name it again.
bool singleValueCondition(sql::Select& q, const char* param, const char* condition, QueryParams& params,
                          api::Errors& errors)
{
    auto it = params.find(param);
    if (it == params.end())
        return false;
    if (it->second.size() == 1)
        q.Where(condition, it->second[0]);
    else
        errors.push_back(paramError(std::string("query param ") + param + " may only specify single value"));
    params.erase(it);
    return true;
}

} // namespace srv
