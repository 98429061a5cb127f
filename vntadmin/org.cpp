#include "clients.h"
#include "commandtable.h"
#include "families.h"
#include "helpers.h"
#include "hostlookup.h"
#include "log.h"
#include "models/site.h"
#include "sitestructure.h"
#include "jsonapi.h"

namespace vntadmin {

namespace {

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

const char* const kLocales[] = {"en", "es", "de", "fr"};

ActionResult orgListAction(Context& c)
{
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    std::vector<models::Organization> orgs;
    if (auto ok = backendClient->get("GetOrganizations", "organizations", {}, orgs); !ok)
        return exitError(ok.error().message());
    if (c.IsSet("csv")) {
        log.info(strf("%s,%s,%s,%s,%s\n", "id", "short name", "name", "def_loc", "server"));
        for (const auto& o : orgs)
            print(quote(o.ID.String()) + "," + quote(o.ShortName) + "," + quote(o.Name) + "," + quote(o.DefaultLocale)
                  + "," + quote(server) + "\n");
        return {};
    }
    log.info("\nOrgs:");
    log.info(strf("%-11s  %-30s  %-30s  %-7s\n", "id", "short name", "name", "def_loc"));
    log.info(strf("%-11s  %-30s  %-30s  %-7s\n", "--", "----------", "----", "-------"));
    for (const auto& o : orgs)
        print(fmtText(o.ID.String(), 11) + "  " + fmtText(o.ShortName, 30, 30) + "  " + fmtText(o.Name, 30) + "  "
              + fmtText(o.DefaultLocale, 7) + "\n");
    return {};
}

ActionResult orgListOwnersAction(Context& c)
{
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    std::vector<models::Organization> orgs;
    if (auto ok = backendClient->get("GetOrganizations", "organizations", {}, orgs); !ok)
        return exitError(ok.error().message());
    std::vector<models::User> users;
    if (auto ok = backendClient->get("GetUsers", "users", {}, users); !ok)
        return exitError(ok.error().message());
    const bool csv = c.IsSet("csv");
    const auto row = [&](const models::Organization& o, const std::string& owner, const std::string& email) {
        if (csv)
            print(o.ID.String() + "," + quote(o.ShortName) + "," + quote(o.Name) + "," + quote(owner) + ","
                  + quote(email) + "," + quote(server) + "\n");
        else
            print(fmtText(o.ID.String(), 11) + "  " + fmtText(o.ShortName, 30) + "  " + fmtText(o.Name, 35) + "  "
                  + fmtText(owner, 30) + "  " + fmtText(email, 35) + "  " + fmtText(server, 10) + "\n");
    };
    if (csv) {
        log.info(strf("%s,%s,%s,%s,%s,%s\n", "id", "short name", "name", "owner", "owner email", "server"));
    } else {
        const char* format = "%-11s  %-30s  %-35s  %-30s  %-35s  %-10s\n";
        log.info("\nOrg Owner Users:");
        log.info(strf(format, "id", "short name", "name", "owner", "owner email", "server"));
        log.info(strf(format, "--", "----------", "----", "-----", "-----------", "------"));
    }
    for (const auto& o : orgs) {
        bool found = false;
        for (const auto& u : users) {
            if (u.OrganizationID == o.ID && u.IsAccountOwner) {
                row(o, u.Name, u.Email);
                found = true;
            }
        }
        if (!found)
            row(o, "Not Found", "not@found");
    }
    return {};
}

ActionResult createOrgAction(Context& c)
{
    const std::string name = c.String("name");
    const std::string shortName = c.String("shortname");
    if (name.empty() || shortName.empty())
        return exitError(red("Error: You must -name and -shortname for the org"));
    auto locale = validateLocale(c.String("locale"), true);
    if (!locale)
        return std::unexpected(locale.error());
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    std::vector<models::Organization> same;
    if (auto ok = backendClient->get("GetOrganizations", "organizations", {{"short_name", {shortName}}}, same); !ok)
        return exitError(ok.error().message());
    if (!same.empty())
        return exitError("Error: an org with the shortname " + quote(shortName) + " already exists");

    models::Organization record;
    record.Name = name;
    record.ShortName = shortName;
    record.DefaultLocale = *locale;
    auto document = api::JsonApi::marshal(record);
    if (!document)
        return exitError(document.error());
    auto reply = backendClient->AuthenticatedPost("organizations", api::JsonApi::dump(*document));
    if (!reply)
        return exitError(reply.error().message());
    if (reply->status != 201)
        return exitError(strf("backendClient.AuthenticatedPost(\"organizations\") returned status code %d: ",
                              reply->status) + shownBody(reply->body));
    if (auto ok = api::unmarshalText(reply->body, record); !ok)
        return exitError(ok.error());
    log.info("Created org " + quote(record.ShortName) + ", " + quote(record.Name));
    return {};
}

ActionResult updateOrgAction(Context& c)
{
    using solvane::client::Client;
    return withRecordArgument(c, "org_id", &Client::GetOrganization, [&](models::Organization& record) -> ActionResult {
        const models::Organization before = record;
        const std::string name = c.String("name");
        const std::string shortName = c.String("shortname");
        auto locale = validateLocale(c.String("locale"), true);
        if (!locale)
            return std::unexpected(locale.error());
        if (!name.empty())
            record.Name = name;
        if (!shortName.empty())
            record.ShortName = shortName;
        record.DefaultLocale = *locale;
        if (record.Name == before.Name && record.ShortName == before.ShortName
            && record.DefaultLocale == before.DefaultLocale) {
            log.info("No changes requested");
            return {};
        }
        const std::string id = record.ID.String();
        if (!userConfirm(strf("Are you sure you want to update org %s\nFrom: [%s, %s, %s]\nTo:   [%s, %s, %s] (y/n)? ",
                              id.c_str(), before.Name.c_str(), before.ShortName.c_str(), before.DefaultLocale.c_str(),
                              record.Name.c_str(), record.ShortName.c_str(), record.DefaultLocale.c_str()))) {
            log.info("User canceled");
            return {};
        }
        if (auto ok = patchOrg(record); !ok)
            return exitError(ok.error());
        log.info("Updated " + id);
        return {};
    });
}

ActionResult deleteOrgAction(Context& c)
{
    using solvane::client::Client;
    return withRecordArgument(c, "org_id", &Client::GetOrganization, [&](models::Organization& record) -> ActionResult {
        const std::string id = record.ID.String();
        if (!userConfirm("Are you sure you want to delete org " + quote(record.ShortName) + ", " + quote(record.Name)
                         + " [" + id + "] (y/n)? ")) {
            log.info("User canceled");
            return {};
        }
        if (auto ok = deleteItemByID("organizations/" + id); !ok)
            return exitError(ok.error());
        log.info("Deleted Org " + quote(record.Name) + " [" + id + "]");
        return {};
    });
}

ActionResult dumpOrgAction(Context& c)
{
    using solvane::client::Client;
    return withRecordArgument(c, "org_id", &Client::GetOrganization, [&](models::Organization& record) -> ActionResult {
        std::vector<models::Site> sites;
        if (auto ok = backendClient->get("GetSites", "sites", {{"organization_id", {record.ID.String()}}}, sites); !ok)
            return exitError(ok.error().message());
        // A site whose dump fails is reported and the others are still dumped.
        std::vector<std::string> failed;
        for (const auto& site : sites) {
            if (auto ok = dumpSite(c.Bool("nodes"), site); !ok) {
                log.error(red(strf("Error: dump of site %s failed: %s", site.ID.String().c_str(), ok.error().c_str())));
                failed.push_back(site.ID.String());
            }
        }
        if (!failed.empty()) {
            std::string list;
            for (const auto& id : failed)
                list += (list.empty() ? "" : ", ") + id;
            return exitError(red(strf("Error: the dump of %zu of %zu sites failed: %s", failed.size(), sites.size(),
                                      list.c_str())));
        }
        return {};
    });
}

ActionResult orgCountNodesAction(Context& c)
{
    if (c.NArg() == 0) {
        c.showHelp();
        return {};
    }
    const std::string typed = c.Arg(0);
    const std::string shortName = lower(typed);
    if (auto ok = setServerForOrg(shortName); !ok)
        return exitError(ok.error());
    const bool quiet = c.Bool("quiet");
    if (!quiet)
        print(strf("%s is on %s\n", typed.c_str(), server.c_str()));
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto organization = orgByShortName(shortName);
    if (!organization)
        return exitError(organization.error());

    std::vector<models::Site> sites;
    if (auto ok = backendClient->get("orgCountNodes", "sites", {{"organization_id", {organization->ID.String()}}},
                                     sites);
        !ok)
        return exitError(ok.error().message());
    if (sites.empty())
        return exitError(red("Error: no nodes found for org " + organization->ShortName));

    const std::string siteFilter = c.String("site-id");
    const std::string areaFilter = c.String("area-id");
    long long tune = 0;
    long long sense = 0;
    for (const auto& site : sites) {
        if (!siteFilter.empty() && siteFilter != site.ID.String())
            continue;
        solvane::client::Query query{{"site_id", {site.ID.String()}}};
        if (!areaFilter.empty())
            query["area_id"] = {areaFilter};
        std::vector<models::Node> nodes;
        if (auto ok = backendClient->get("orgCountNodes", "nodes", query, nodes); !ok)
            return exitError(ok.error().message());
        for (const auto& node : nodes) {
            if (node.NodeType == 0)
                ++tune;
            else if (node.NodeType == 1)
                ++sense;
        }
    }
    if (!quiet)
        print(strf("%s, %s, %s, %s, %s\n", "tune nodes", "sense nodes", "org", "server", "org id"));
    print(strf("%lld, %lld, %s, %s, %s\n", tune, sense, organization->ShortName.c_str(), server.c_str(),
               organization->ID.String().c_str()));
    return {};
}

ActionResult orgWhatServerAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    auto host = orgBackendHost(c.Arg(0));
    std::expected<std::string, std::string> text = std::unexpected(host ? std::string() : host.error());
    if (host)
        text = runHost(*host);
    if (!text) {
        log.error("Error: " + text.error());
        return {};
    }
    print(*text + "\n");
    return {};
}

}  // namespace

std::expected<std::string, CommandError> validateLocale(const std::string& locale, bool useDefault)
{
    std::string value = locale;
    if (value.empty() && useDefault) {
        print("No locale specified, defaulting to \"en\"\n");
        value = "en";
    }
    for (const char* l : kLocales)
        if (value == l)
            return value;
    return exitError("Error: " + quote(value) + " is not a recognized default_locale [en, es, de, fr]");
}

CLI::App_p orgCommand()
{
    auto command = CommandTable::newCommand("org", "org commands", {"o"});
    CLI::App* list = CommandTable::addSubcommand(*command, "list", "print a list of all orgs", {"l"});
    CommandTable::addSwitch(*list, "csv", {}, "output as csv");
    CommandTable::setAction(*list, orgListAction);

    CLI::App* owners = CommandTable::addSubcommand(*command, "list-owners", "print a list of all org owners", {"lo"});
    CommandTable::addSwitch(*owners, "csv", {}, "output as csv");
    CommandTable::setAction(*owners, orgListOwnersAction);

    auto nameFlags = [](CLI::App& sub) {
        CommandTable::addTextFlag(sub, "name", {"n"}, "name of org (required)");
        CommandTable::addTextFlag(sub, "shortname", {"sn"}, "shortname of org (required)");
        CommandTable::addTextFlag(sub, "locale", {"l"}, "default_locale of org");
    };
    CLI::App* create = CommandTable::addSubcommand(*command, "create", "create an org", {"c"});
    nameFlags(*create);
    CommandTable::setAction(*create, createOrgAction);

    CLI::App* update = CommandTable::addSubcommand(*command, "update", "update an org's parameters", {"u"});
    nameFlags(*update);
    CommandTable::setAction(*update, updateOrgAction, "org_id");

    CLI::App* del = CommandTable::addSubcommand(*command, "delete", "delete an org");
    CommandTable::setAction(*del, deleteOrgAction, "org_id");

    CLI::App* dump = CommandTable::addSubcommand(*command, "dump", "dump all contents of all sites in this org");
    CommandTable::addSwitch(*dump, "nodes", {"n"}, "include nodes");
    CommandTable::setAction(*dump, dumpOrgAction, "org_id");

    CLI::App* count = CommandTable::addSubcommand(*command, "node-count", "count nodes for the org", {"nc"});
    CommandTable::addTextFlag(*count, "site-id", {"sid"}, "site id (optional)");
    CommandTable::addTextFlag(*count, "area-id", {"aid"}, "area id (optional)");
    CommandTable::addSwitch(*count, "quiet", {}, "only output data, no header, etc");
    CommandTable::setAction(*count, orgCountNodesAction, "org-short-name ***");

    CLI::App* what = CommandTable::addSubcommand(*command, "what-server",
                                                 "try all the known servers to see where org is", {"ws"});
    CommandTable::setAction(*what, orgWhatServerAction, "org-short-name");
    return command;
}

}  // namespace vntadmin
