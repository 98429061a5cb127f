#include "multirefindex.h"

#include <map>

#include "geofencingserver.h"

namespace srv {

ChosenQuery multiRefIndexQuery(const std::string& model, QueryParams& params, const AuthParams& auth,
                               const BuildQueryFunc& sda, const BuildQueryFunc& ga, const BuildQueryFunc& oa,
                               bool paginated)
{
    // GA and OA see the request as it came, whatever SDA consumed.
    QueryParams gaParams = params, oaParams = params;
    const AuthParams gaAuth = auth, oaAuth = auth;
    api::Errors errors;
    auto s = sda(params, auth, paginated, errors);
    BuiltQuery g, o;
    const bool others = s.exclusive.empty() && !params.empty();
    if (others) {
        g = ga(gaParams, gaAuth, paginated, errors);
        o = oa(oaParams, oaAuth, paginated, errors);
    }
    int kinds = 0;
    for (auto [built, left] : {std::pair{&s, &params}, std::pair{&g, &gaParams}, std::pair{&o, &oaParams}}) {
        if (built->exclusive.empty())
            continue;
        ++kinds;
        for (const auto& [name, values] : *left)
            errors.push_back(paramError(model + " Unhandled query param " + name));
    }
    if (kinds > 1)
        errors.push_back(apiError("4006", model + " conflicting query params; exclusive sensor_data_alarms filters "
                                              "(provided: " + describeList(s.exclusive)
                                              + ") and exclusive geofence_alarms filters (provided: "
                                              + describeList(g.exclusive)
                                              + ") and exclusive occupancy_alarms filters (provided: "
                                              + describeList(o.exclusive) + ") may not be combined with each other."));
    if (kinds == 0 && others)
        for (const auto& [name, values] : params)
            if (gaParams.count(name) && oaParams.count(name))
                errors.push_back(paramError(model + " Unhandled query param " + name));
    if (!errors.empty())
        return {std::nullopt, std::nullopt, std::move(errors)};
    const BuiltQuery& chosen = (kinds == 0 || !s.exclusive.empty()) ? s : !g.exclusive.empty() ? g : o;
    return {chosen.selection, chosen.page, {}};
}

bool restrictToIDs(sql::Select& q, const std::string& column, const IDFilter& f, const std::string& what,
                   api::Errors& errors)
{
    auto ids = ResourceIDsToIntStrings(f.ids);
    if (!ids) {
        services::Log().error("Error parsing " + what + " ResourceIDs: " + ids.error());
        errors.push_back(apiError("4006", "Error parsing " + what + " ResourceIDs"));
        return false;
    }
    if (ids->empty())
        ids->push_back("-1");
    q.WhereIn(column, *ids);
    return true;
}

bool kindFlag(const char* name, QueryParams& params, api::Errors& errors)
{
    auto v = queryValsRaw(name, params, errors);
    return !v.empty() && v.front() == "true";
}

} // namespace srv
