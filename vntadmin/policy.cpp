/*
 * Lists, creates and deletes access policies, and holds the four generic policy documents that can
 * be created for an organisation. The documents are JSON text constants, reached through
 * genericPolicyTemplates by the create action as well as by the comparison that lets the list show
 * a short name instead of a whole document. The actions connect first and then use the shared
 * backendClient; createPolicy relies on that having happened. policyCommand ties the actions to
 * their flags and registers the policy conditions before any action can run.
 */
#include <algorithm>

#include <nlohmann/json.hpp>

#include "clients.h"
#include "commandtable.h"
#include "families.h"
#include "helpers.h"
#include "jsonapi.h"
#include "kxpolicy.h"
#include "log.h"
#include "policy.h"
#include "role.h"

namespace vntadmin {

namespace {

// These pieces are joined to their neighbours by literal concatenation, so their ends matter: the
// resources piece brings its own trailing comma, the meta piece also closes the whole document,
// and the limited piece brings neither comma nor closing brace of its surroundings.
#define VNT_GROUP_RESOURCES \
    "\"resources\":[\"<^(groups|group_overrides|group_settings|group_setback_settings|group_scene_settings)(:.*|$)>\"],"
#define VNT_SITE_META "\"meta\":\"eyJ2ZXJzaW9uIjoxLCJhdXRvX2dlbiI6dHJ1ZX0=\"}"
#define VNT_LIMITED "\"limited\":{\"type\":\"BooleanCondition\",\"options\":{\"value\":true}}"

// The empty id is needed for recognition later: checkPolicyEqualsGenericPol blanks the id of a
// stored document before comparing. Of the four templates this one alone allows "control".
const char* const kSiteAdmin =
    "{\"id\":\"\",\"description\":\"Generic site admin policy\",\"subjects\":[\"<.*>\"],\"effect\":\"allow\","
    "\"resources\":[\"<.*>\"],\"actions\":[\"get\",\"post\",\"delete\",\"patch\",\"control\"],"
    "\"conditions\":{\"site\":{\"type\":\"SiteRoleCondition\",\"options\":{\"role\":\"admin\"}}}," VNT_SITE_META;
const char* const kSiteOperator =
    "{\"id\":\"\",\"description\":\"Generic site operator policy\",\"subjects\":[\"<.*>\"],\"effect\":\"allow\","
    VNT_GROUP_RESOURCES "\"actions\":[\"get\",\"post\",\"delete\",\"patch\"],\"conditions\":{" VNT_LIMITED ","
    "\"site\":{\"type\":\"SiteRoleCondition\",\"options\":{\"role\":\"operator\"}}}," VNT_SITE_META;
const char* const kSiteViewer =
    "{\"id\":\"\",\"description\":\"Generic site viewer policy\",\"subjects\":[\"<.*>\"],\"effect\":\"allow\","
    "\"resources\":[\"<.*>\"],\"actions\":[\"get\"],"
    "\"conditions\":{\"site\":{\"type\":\"SiteRoleCondition\",\"options\":{\"role\":\"viewer\"}}}," VNT_SITE_META;
// Tied to a group role instead of a site role. Its meta is null, so it closes the document itself
// and does not use the shared meta piece.
const char* const kGroupOperator =
    "{\"id\":\"\",\"description\":\"Generic group operator policy\",\"subjects\":[\"<.*>\"],\"effect\":\"allow\","
    VNT_GROUP_RESOURCES "\"actions\":[\"get\",\"post\",\"delete\",\"patch\"],"
    "\"conditions\":{\"group\":{\"type\":\"GroupRoleCondition\",\"options\":{\"role\":\"operator\"}}," VNT_LIMITED "},"
    "\"meta\":null}";

#undef VNT_GROUP_RESOURCES
#undef VNT_SITE_META
#undef VNT_LIMITED

// The widths 11, 11 and 30 must match the fmtText calls in listPolicies. The parameter is not
// used.
void listPolicyHeader(int)
{
    print(strf("%-11s %-11s %-30s %s\n", "id", "org_id", "description", "policies"));
    print(strf("%-11s %-11s %-30s %s\n", "--", "------", "-----------", "--------"));
}

std::expected<void, CommandError> listPolicies(const std::vector<models::Policy>& policies, int width, bool verbose)
{
    // Rows are printed as they are checked, so a document that cannot be read ends the listing
    // after the rows before it.
    for (const auto& p : policies) {
        auto document = kxpolicy::UnmarshalPolicy(p.Policies);
        if (!document)
            return exitError("Can't unmarshal Policies [" + p.ID.String() + "]");
        std::string shown = p.Policies;
        if (!verbose)
            if (const std::string name = checkPolicyEqualsGenericPol(p.Policies); !name.empty())
                shown = "\x1b[34m" + name + "\x1b[39m";
        // The three columns and their blanks take 11+1+11+1+30+1 = 55 characters. A longer text
        // gives up five more for the suffix "[...]": at width 120, a document of 100 bytes is cut
        // to 60, and the suffix fills the remaining 5 of 65.
        int n = width - 55;
        std::string suffix;
        if (static_cast<int>(shown.size()) > n) {
            n = width - 60;
            suffix = "[...]";
        }
        // fmtText reads a negative precision as no cut at all, so on a terminal narrower than 60
        // the limit is held at 0.
        print(fmtText(p.ID.String(), 11) + " " + fmtText(p.OrganizationID.String(), 11) + " "
              + fmtText(document->description, 30, 30) + " " + fmtText(shown, 0, std::max(n, 0)) + suffix + "\n");
    }
    return {};
}

ActionResult policyListAction(Context& c)
{
    const int width = TermWidth();
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    const bool verbose = c.Bool("verbose");
    solvane::client::Query query;
    if (const std::string shortName = localOrGlobalOrgName(c, "org-short-name"); !shortName.empty()) {
        auto o = orgByShortName(shortName);
        if (!o)
            return exitError("failed to query org by given org name: " + o.error());
        query["organization_id"] = {o->ID.String()};
    }
    auto policies = backendClient->GetPolicies(query);
    if (!policies)
        return exitError(policies.error().message());
    // Compares the numbers and not their texts, so 9 comes before 10.
    std::stable_sort(policies->begin(), policies->end(),
                     [](const models::Policy& a, const models::Policy& b) { return a.ID.Int64 < b.ID.Int64; });
    log.info("\nPolicies:");
    listPolicyHeader(width);
    return listPolicies(*policies, width, verbose);
}

ActionResult createPolicyAction(Context& c)
{
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    const bool all = c.Bool("all");
    const bool force = c.Bool("force");
    const std::string subtype = c.String("subtype");
    std::string chosen;
    // Exactly one of --all and --subtype has to be given; neither or both shows the help. An
    // unknown subtype is refused before the organisation is looked up.
    if (!all) {
        if (subtype.empty()) {
            c.showHelp();
            return {};
        }
        bool known = false;
        for (const auto& [name, text] : genericPolicyTemplates())
            if (subtype == name) {
                chosen = text;
                known = true;
            }
        if (!known)
            return exitError("Error: unknown --subtype given");
    } else if (!subtype.empty()) {
        c.showHelp();
        return {};
    }
    const std::string shortName = localOrGlobalOrgName(c, "org-short-name");
    if (shortName.empty())
        return exitError("Error: need to give org");
    auto o = orgByShortName(shortName);
    if (!o)
        return exitError("failed to query org by given org name: " + o.error());
    // This check belongs to --all alone. A single subtype is posted without asking whether
    // policies exist.
    if (all && !force) {
        auto exists = resourceExists(models::Policy{}, {{"organization_id", {o->ID.String()}}});
        if (!exists)
            return exitError(exists.error());
        if (exists->first)
            return exitError("Error: an policy for org " + quote(o->ID.String())
                             + " already exists; use --force to create anyway");
    }
    if (all) {
        for (const auto& [name, text] : genericPolicyTemplates()) {
            print("Creating " + name + " policy\n");
            if (auto ok = createPolicy(o->ID, text); !ok)
                return exitError(ok.error());
        }
        return {};
    }
    if (auto ok = createPolicy(o->ID, chosen); !ok) {
        print("Creating " + subtype + " policy\n");
        return exitError(ok.error());
    }
    return {};
}

ActionResult deletePolicyAction(Context& c)
{
    using solvane::client::Client;
    return withRecordArgument(c, "policy_id", &Client::GetPolicy, [&](models::Policy& p) -> ActionResult {
        const std::string idText = p.ID.String();
        // With --force the || operator ends before userConfirm, so no question appears. The width
        // 20 pads a short document but does not cut a long one.
        if (!c.Bool("force")
            && !userConfirm("Are you sure you want to delete policy " + fmtText(quote(p.Policies), 20) + " [" + idText
                            + "] (y/n)? ")) {
            log.info("User canceled");
            return {};
        }
        if (auto ok = deleteItemByID("policies/" + idText); !ok)
            return exitError(ok.error());
        log.info("Deleted policy [" + idText + "]");
        return {};
    });
}

}  // namespace

// Built on the first call and kept for the life of the program, so the reference stays valid. The
// order is also the order in which --all creates the policies.
const std::vector<std::pair<std::string, std::string>>& genericPolicyTemplates()
{
    static const std::vector<std::pair<std::string, std::string>> s_templates = {
        {"site-admin", kSiteAdmin},
        {"site-operator", kSiteOperator},
        {"site-viewer", kSiteViewer},
        {"group-operator", kGroupOperator},
    };
    return s_templates;
}

std::string checkPolicyEqualsGenericPol(const std::string& pol)
{
    // The false argument makes a bad text come back as discarded instead of throwing.
    auto stored = nlohmann::json::parse(pol, nullptr, false);
    if (stored.is_discarded()) {
        print("policy text is not valid JSON: " + quote(pol.substr(0, 60)) + "\n");
        return {};
    }
    if (!stored.is_object())
        return {};
    // Brings the stored document back to template form. A site-viewer policy with id "42" and an
    // added organization condition becomes equal to its template once the id is blanked and the
    // condition erased. Each template has a conditions object, so a document without one cannot
    // match.
    stored["id"] = "";
    auto conditions = stored.find("conditions");
    if (conditions == stored.end() || !conditions->is_object())
        return {};
    conditions->erase("organization");
    // Values are compared, not texts, so spacing and key order do not matter, while the order
    // within arrays does. Parsing a template throws on bad JSON, so the constants must stay valid.
    for (const auto& [name, text] : genericPolicyTemplates())
        if (stored == nlohmann::json::parse(text))
            return name;
    return {};
}

std::expected<void, std::string> createPolicy(const api::ResourceID& orgID, const std::string& policyTemplate)
{
    models::Policy record;
    record.OrganizationID = orgID;
    record.Policies = policyTemplate;
    auto document = api::JsonApi::marshal(record);
    if (!document)
        return std::unexpected(document.error());
    auto reply = backendClient->AuthenticatedPost("policies", api::JsonApi::dump(*document));
    if (!reply)
        return std::unexpected(reply.error().message());
    if (reply->status != 201)
        return std::unexpected(strf("backendClient.AuthenticatedPost(\"policies\") returned status code %d: ",
                                    reply->status) + shownBody(reply->body));
    // The reply replaces the fields of the sent record, so the ID in the log line is the one from
    // the backend.
    if (auto ok = api::unmarshalText(reply->body, record); !ok)
        return std::unexpected(ok.error());
    log.info("Created policy " + record.ID.String() + " " + fmtText(record.Policies, 20) + " ");
    return {};
}

CLI::App_p policyCommand()
{
    // Comes first so that the conditions are registered before listPolicies can call
    // kxpolicy::UnmarshalPolicy.
    kxpolicy::registerConditions();
    auto command = CommandTable::newCommand("policy", "policy commands", {"p"});

    CLI::App* list = CommandTable::addSubcommand(*command, "list", "print list of policies", {"l"});
    CommandTable::addSwitch(*list, "verbose", {"v"}, "verbose output");
    CommandTable::addTextFlag(*list, "org-short-name", {"o"}, "limit results to organization short name");
    CommandTable::setAction(*list, policyListAction);

    CLI::App* create = CommandTable::addSubcommand(
        *command, "create", "create one policy given by subtype, or all subtype policies", {"c"});
    CommandTable::addSwitch(*create, "all", {"a"},
                            "create all policies (site-viewer, site-operator, site-admin and group-operator)");
    CommandTable::addSwitch(*create, "force", {"f"},
                            "used together with --all flag; forces creating all policies even if policies exist in org");
    CommandTable::addTextFlag(*create, "subtype", {"s"},
                              "create policy template given by subtype site-viewer, site-operator, site-admin or "
                              "group-operator");
    CommandTable::addTextFlag(*create, "org-short-name", {"o"}, "create in org given by short name (required)");
    CommandTable::setAction(*create, createPolicyAction);

    CLI::App* del = CommandTable::addSubcommand(*command, "delete", "delete a policy");
    CommandTable::addSwitch(*del, "force", {}, "delete without prompt");
    CommandTable::setAction(*del, deletePolicyAction, "policy_id");
    return command;
}

}  // namespace vntadmin
