#include <nlohmann/json.hpp>

#include "clients.h"
#include "commandtable.h"
#include "families.h"
#include "helpers.h"
#include "vntadminjson.h"
#include "log.h"
#include "role.h"

namespace vntadmin {

namespace {

const char* const kSiteTemplates[] = {"admin:site:%s", "operator:site:%s", "viewer:site:%s"};
const char* const kGroupTemplate = "operator:group:%s";

std::string fill(const std::string& roleTemplate, const std::string& target)
{
    std::string out = roleTemplate;
    out.replace(out.find("%s"), 2, target);
    return out;
}

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A role record read with its keys matched without regard to letter case.
std::expected<VantoraRole, std::string> roleFromJson(const api::Json& j)
{
    if (!j.is_object())
        return std::unexpected(std::string("role is not a JSON object"));
    static const char* const keys[] = {"OrganizationID", "Name", "IsOrgAdmin", "IsApproved", "BypassSSOLogin"};
    api::Json canonical = api::Json::object();
    for (const auto& [key, value] : j.items())
        for (const char* k : keys)
            if (lower(key) == lower(k))
                canonical[k] = value;
    VantoraRole role;
    if (auto ok = role.fromJson(canonical); !ok)
        return std::unexpected(ok.error());
    return role;
}

// The roles path, or a refusal of a short name that cannot stand in a path.
std::expected<std::string, CommandError> rolesPath(const std::string& orgShortName)
{
    auto path = vntRolesPath(orgShortName);
    if (!path)
        return exitError(path.error());
    return *path;
}

std::string statusText(int status)
{
    return strf("unexpected status code: %d (%s)", status, httpReasonPhrase(status).c_str());
}

ActionResult roleListAction(Context& c)
{
    const int width = TermWidth();
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    const std::string shortName = localOrGlobalOrgName(c, "org-short-name");
    auto roles = getVntRoles(c, shortName);
    if (!roles)
        return std::unexpected(roles.error());
    log.info("\nRoles:");
    print(strf("%-30s %-11s %s\n", "name", "org_id", "attributes"));
    print(strf("%-30s %-11s %s\n", "----", "------", "----------"));
    for (const auto& role : *roles) {
        nlohmann::ordered_json flags;
        flags["IsOrgAdmin"] = role.IsOrgAdmin;
        flags["IsApproved"] = role.IsApproved;
        flags["BypassSSOLogin"] = role.BypassSSOLogin;
        const std::string attributes = dumpJson(flags);
        int n = width - 43;
        std::string suffix;
        if (static_cast<int>(attributes.size()) > n) {
            n = width - 48;
            suffix = "[...]";
        }
        print(fmtText(role.Name, 30) + " " + fmtText(role.OrganizationID.String(), 11) + " "
              + fmtText(attributes, 0, std::max(n, 0)) + suffix + "\n");
    }
    if (shortName.empty())
        log.info("*** Note: Use org param to see org-level roles ***");
    return {};
}

ActionResult createRoleAction(int siteOrGroup, const std::string& siteOrGroupID,
                              const std::vector<std::string>& subtypeRoleTemplates, Context& c)
{
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    const bool all = c.Bool("all");
    const bool force = c.Bool("force");
    std::vector<std::string> candidates;
    models::Organization o;
    const auto orgFromFlags = [&]() -> std::expected<models::Organization, CommandError> {
        const std::string shortName = localOrGlobalOrgName(c, "org-short-name");
        if (shortName.empty())
            return exitError("Error: need to give org, when using --all");
        auto found = orgByShortName(shortName);
        if (!found)
            return exitError("failed to query org by given org name: " + found.error());
        return *found;
    };
    if (all) {
        auto found = orgFromFlags();
        if (!found)
            return std::unexpected(found.error());
        o = *found;
        if (siteOrGroup == 1) {
            std::vector<models::Group> groups;
            if (auto ok = backendClient->get("GetGroups", "groups", {{"organization_id", {o.ID.String()}}}, groups);
                !ok)
                return exitError("failed to query groups: " + ok.error().message());
            for (const auto& g : groups)
                for (const auto& t : subtypeRoleTemplates)
                    candidates.push_back(fill(t, g.ID.String()));
        } else {
            for (const auto& site : o.SiteIDs)
                for (const auto& t : subtypeRoleTemplates)
                    candidates.push_back(fill(t, site.String()));
            for (const auto& t : subtypeRoleTemplates)
                candidates.push_back(fill(t, "all"));
        }
    } else {
        std::string orgID;
        if (siteOrGroup == 1) {
            auto id = idArgument(siteOrGroupID, "group-id");
            if (!id)
                return exitError("failed to query given group: " + id.error());
            auto group = backendClient->GetGroup(*id);
            if (!group)
                return exitError("failed to query given group: " + group.error().message());
            auto parent = group->ParentOrganizationID();
            if (!parent)
                return exitError("failed to get group's ParentOrganizationID: " + parent.error());
            orgID = parent->String();
        } else if (siteOrGroupID == "all") {
            auto found = orgFromFlags();
            if (!found)
                return std::unexpected(found.error());
            orgID = found->ID.String();
        } else {
            auto id = idArgument(siteOrGroupID, "site-id");
            if (!id)
                return exitError("failed to query given site: " + id.error());
            auto site = backendClient->GetSite(*id);
            if (!site)
                return exitError("failed to query given site: " + site.error().message());
            orgID = site->OrganizationID.String();
        }
        auto id = idArgument(orgID, "organisation id");
        if (!id)
            return exitError("failed to query org : " + id.error());
        auto found = backendClient->GetOrganization(*id);
        if (!found)
            return exitError("failed to query org : " + found.error().message());
        o = *found;
        for (const auto& t : subtypeRoleTemplates)
            candidates.push_back(fill(t, siteOrGroupID));
    }

    auto existing = getVntRoles(c, o.ShortName);
    if (!existing)
        return std::unexpected(existing.error());
    std::vector<std::string> present;
    for (const auto& role : *existing) {
        for (size_t i = 0; i < candidates.size(); ++i) {
            if (candidates[i] == role.Name) {
                present.push_back(candidates[i]);
                candidates[i] = candidates.back();
                candidates.pop_back();
                break;
            }
        }
    }
    if (candidates.empty()) {
        print(strf("%zu roles already exist; no action required\n", present.size()));
        return {};
    }
    if (!present.empty()) {
        std::string list;
        for (const auto& name : present)
            list += (list.empty() ? "" : " ") + name;
        print("Roles that already exist: [" + list + "]\n");
    }
    print("Roles to be created:\n");
    for (const auto& name : candidates)
        print("  * " + name + "\n");
    if (!force && !userConfirm(strf("Do you want to create %zu roles? (y/n) ", candidates.size()))) {
        log.info("User canceled");
        return {};
    }
    for (const auto& name : candidates)
        if (auto ok = createRole(o.ShortName, o.ID, name); !ok)
            return exitError("Creating Role " + name + " failed: " + ok.error());
    print("Succeeded.\n");
    return {};
}

ActionResult createSiteRoleAction(Context& c)
{
    const bool all = c.Bool("all");
    const std::string siteID = c.String("site-id");
    const std::string subtype = c.String("subtype");
    if (!all && (subtype.empty() || siteID.empty())) {
        c.showHelp();
        return exitError("Error: need to give --subtype and --site-id");
    }
    if (all && (!subtype.empty() || !siteID.empty())) {
        c.showHelp();
        return exitError("Error: --all can't be combined with --subtype or --site-id");
    }
    std::vector<std::string> templates;
    if (subtype.empty())
        templates.assign(std::begin(kSiteTemplates), std::end(kSiteTemplates));
    else if (subtype == "site-admin")
        templates = {kSiteTemplates[0]};
    else if (subtype == "site-operator")
        templates = {kSiteTemplates[1]};
    else if (subtype == "site-viewer")
        templates = {kSiteTemplates[2]};
    else
        return exitError("Error: unknown --subtype given");
    return createRoleAction(0, siteID, templates, c);
}

ActionResult createGroupRoleAction(Context& c)
{
    const bool all = c.Bool("all");
    const std::string groupID = c.String("group-id");
    const std::string subtype = c.String("subtype");
    if (!all && (subtype.empty() || groupID.empty())) {
        c.showHelp();
        return exitError("Error: need to give --subtype and --group-id");
    }
    if (all && (!subtype.empty() || !groupID.empty())) {
        c.showHelp();
        return exitError("Error: --all can't be combined with --subtype or --group-id");
    }
    if (!subtype.empty() && subtype != "group-operator")
        return exitError("Error: unknown --subtype given");
    return createRoleAction(1, groupID, {kGroupTemplate}, c);
}

ActionResult deleteRole(const std::string& orgShortName, const std::string& name, bool force)
{
    auto base = rolesPath(orgShortName);
    if (!base)
        return std::unexpected(base.error());
    auto segment = pathName(name, "role name");
    if (!segment)
        return exitError(segment.error());
    const std::string path = *base + "/" + *segment;
    if (!force && !userConfirm("Are you sure you want to delete role " + fmtText(quote(name), 20) + " (y/n)? ")) {
        log.info("User canceled");
        return {};
    }
    auto reply = backendClient->AuthenticatedDelete(path);
    if (!reply)
        return exitError("failed to delete roles: " + reply.error().message());
    if (reply->status != 204)
        return exitError(statusText(reply->status));
    log.info("Deleted role " + fmtText(quote(name), 20));
    return {};
}

ActionResult deleteRoleAction(Context& c)
{
    const bool all = c.Bool("all");
    if (c.NArg() != 1 && !all) {
        c.showHelp();
        return {};
    }
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    const bool force = c.Bool("force");
    const std::string shortName = localOrGlobalOrgName(c, "org-short-name");
    if (shortName.empty())
        return exitError("Error: need to give --org-short-name");
    if (all) {
        auto roles = getVntRoles(c, shortName);
        if (!roles)
            return std::unexpected(roles.error());
        for (const auto& role : *roles) {
            if (!role.OrganizationID.Valid || role.OrganizationID.Int64 <= 0)
                continue;
            if (auto ok = deleteRole(shortName, role.Name, force); !ok)
                return ok;
        }
        return {};
    }
    const std::string name = c.Arg(0);
    if (name.empty()) {
        c.showHelp();
        return {};
    }
    auto base = rolesPath(shortName);
    if (!base)
        return std::unexpected(base.error());
    auto segment = pathName(name, "role name");
    if (!segment)
        return exitError(segment.error());
    auto reply = backendClient->AuthenticatedGet(*base + "/" + *segment);
    if (!reply)
        return exitError("failed to fetch roles: " + reply.error().message());
    if (reply->status != 200)
        return exitError(statusText(reply->status));
    auto parsed = parseJson(reply->body);
    if (parsed.is_discarded())
        return exitError("unexpected body: the body is not JSON");
    auto role = roleFromJson(parsed);
    if (!role)
        return exitError("unexpected body: " + role.error());
    return deleteRole(shortName, role->Name, force);
}

}  // namespace

std::expected<std::string, std::string> vntRolesPath(const std::string& orgShortName)
{
    if (orgShortName.empty())
        return std::string("sso/roles");
    auto segment = pathName(orgShortName, "organisation short name");
    if (!segment)
        return std::unexpected(segment.error());
    return "sso/organizations/" + *segment + "/roles";
}

std::string localOrGlobalOrgName(const Context& c, const std::string& flag)
{
    const std::string local = c.String(flag);
    return local.empty() ? org : local;
}

std::string httpReasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "";
    }
}

std::expected<std::vector<VantoraRole>, CommandError> getVntRoles(const Context&, const std::string& orgShortName)
{
    auto path = rolesPath(orgShortName);
    if (!path)
        return std::unexpected(path.error());
    auto reply = backendClient->AuthenticatedGet(*path);
    if (!reply)
        return exitError("failed to fetch roles: " + reply.error().message());
    if (reply->status != 200)
        return exitError(statusText(reply->status));
    auto parsed = parseJson(reply->body);
    if (parsed.is_discarded() || !parsed.is_array())
        return exitError(std::string("failed to decode roles: ") +
                         (parsed.is_discarded() ? "the body is not JSON" : "the body is not a JSON array"));
    std::vector<VantoraRole> out;
    for (const auto& item : parsed) {
        auto role = roleFromJson(item);
        if (!role)
            return exitError("failed to decode roles: " + role.error());
        out.push_back(*role);
    }
    return out;
}

std::expected<void, std::string> createRole(const std::string& orgShortName, const api::ResourceID& orgID,
                                            const std::string& name)
{
    auto path = vntRolesPath(orgShortName);
    if (!path)
        return std::unexpected(path.error());
    VantoraRole role;
    role.OrganizationID = orgID;
    role.Name = name;
    auto reply = backendClient->AuthenticatedPost(*path, dumpJson(role.toJson()));
    if (!reply)
        return std::unexpected(reply.error().message());
    if (reply->status != 201)
        return std::unexpected(strf("backendClient.AuthenticatedPost(%s) returned status code %d: ",
                                    quote(*path).c_str(), reply->status) + shownBody(reply->body));
    log.info("Created role " + name + " ");
    return {};
}

CLI::App_p roleCommand()
{
    auto command = CommandTable::newCommand("role", "role commands", {"r"});

    CLI::App* list = CommandTable::addSubcommand(
        *command, "list", "print list of roles; shows only non-org roles, if org param is not given", {"l"});
    CommandTable::addSwitch(*list, "verbose", {"v"}, "verbose output");
    CommandTable::addTextFlag(*list, "org-short-name", {"o"}, "limit results to organization short name");
    CommandTable::setAction(*list, roleListAction);

    CLI::App* site = CommandTable::addSubcommand(*command, "site-create",
                                                 "create a generic role for given site and subtype; needs --all and "
                                                 "--org-short-name param, or --subtype and --site-id param",
                                                 {"sc"});
    CommandTable::addSwitch(*site, "all", {"a"}, "create all roles (site-viewer, site-operator and site-admin) on all sites");
    CommandTable::addTextFlag(*site, "org-short-name", {"o"}, "create in org given by short name");
    CommandTable::addSwitch(*site, "force", {"f"}, "create without prompt");
    CommandTable::addTextFlag(*site, "subtype", {"s"},
                              "create role template given by subtype site-viewer, site-operator or site-admin");
    CommandTable::addTextFlag(*site, "site-id", {"sid"}, "site-id for single site, or string 'all' for all-sites role");
    CommandTable::setAction(*site, createSiteRoleAction);

    CLI::App* group = CommandTable::addSubcommand(*command, "group-create",
                                                  "create a generic role for given group and subtype; needs --all and "
                                                  "--org-short-name param, or --subtype and --group-id param",
                                                  {"gc"});
    CommandTable::addSwitch(*group, "all", {"a"}, "create all roles (currently only group-operator) on all groups");
    CommandTable::addTextFlag(*group, "org-short-name", {"o"}, "create in org given by short name");
    CommandTable::addSwitch(*group, "force", {"f"}, "create without prompt");
    CommandTable::addTextFlag(*group, "subtype", {"s"}, "create role template given by subtype (currently only group-operator)");
    CommandTable::addTextFlag(*group, "group-id", {"gid"}, "group-id");
    CommandTable::setAction(*group, createGroupRoleAction);

    CLI::App* del = CommandTable::addSubcommand(*command, "delete", "delete a role");
    CommandTable::addSwitch(*del, "all", {"a"}, "delete all roles (site-viewer, site-operator and site-admin) on all sites");
    CommandTable::addTextFlag(*del, "org-short-name", {"o"}, "delete in org given by short name");
    CommandTable::addSwitch(*del, "force", {"f"}, "delete without prompt");
    CommandTable::setAction(*del, deleteRoleAction, "role_name");
    return command;
}

}  // namespace vntadmin
