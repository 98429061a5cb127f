#include <CLI/CLI.hpp>

#include "clients.h"
#include "commandtable.h"
#include "families.h"
#include "helpers.h"
#include "hostlookup.h"
#include "log.h"
#include "models/site.h"

namespace vntadmin {

namespace {

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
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
    auto text = runHost(orgBackendHost(c.Arg(0)));
    if (!text) {
        log.error("Error: " + text.error());
        return {};
    }
    print(*text + "\n");
    return {};
}

}  // namespace

CLI::App_p orgCommand()
{
    auto command = CommandTable::newCommand("org", "org commands", {"o"});
    const auto notYet = [](const char* name) { return [name](Context&) { return notBuilt(std::string("org ") + name); }; };

    CLI::App* list = CommandTable::addSubcommand(*command, "list", "print a list of all orgs", {"l"});
    CommandTable::addSwitch(*list, "csv", {}, "output as csv");
    CommandTable::setAction(*list, notYet("list"));

    CLI::App* owners = CommandTable::addSubcommand(*command, "list-owners", "print a list of all org owners", {"lo"});
    CommandTable::addSwitch(*owners, "csv", {}, "output as csv");
    CommandTable::setAction(*owners, notYet("list-owners"));

    auto nameFlags = [](CLI::App& sub) {
        CommandTable::addTextFlag(sub, "name", {"n"}, "name of org (required)");
        CommandTable::addTextFlag(sub, "shortname", {"sn"}, "shortname of org (required)");
        CommandTable::addTextFlag(sub, "locale", {"l"}, "default_locale of org");
    };
    CLI::App* create = CommandTable::addSubcommand(*command, "create", "create an org", {"c"});
    nameFlags(*create);
    CommandTable::setAction(*create, notYet("create"));

    CLI::App* update = CommandTable::addSubcommand(*command, "update", "update an org's parameters", {"u"});
    nameFlags(*update);
    CommandTable::setAction(*update, notYet("update"), "org_id");

    CLI::App* del = CommandTable::addSubcommand(*command, "delete", "delete an org");
    CommandTable::setAction(*del, notYet("delete"), "org_id");

    CLI::App* dump = CommandTable::addSubcommand(*command, "dump", "dump all contents of all sites in this org");
    CommandTable::addSwitch(*dump, "nodes", {"n"}, "include nodes");
    CommandTable::setAction(*dump, notYet("dump"), "org_id");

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
