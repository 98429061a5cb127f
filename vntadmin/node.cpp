#include <CLI/CLI.hpp>

#include "commandtable.h"
#include "families.h"
#include "helpers.h"

namespace vntadmin {

CLI::App_p nodeCommand()
{
    return CommandTable::placeholder("node", "node commands", {"n"});
}

std::expected<models::Organization, std::string> orgByShortName(const std::string& shortName)
{
    std::vector<models::Organization> orgs;
    if (auto ok = backendClient->get("orgByShortName", "organizations", {{"short_name", {shortName}}}, orgs); !ok)
        return std::unexpected(ok.error().message());
    if (orgs.empty())
        return std::unexpected("No organizations for short name " + shortName);
    if (orgs.size() > 1)
        return std::unexpected("Multiple organizations for short name " + shortName);
    return orgs.front();
}

ActionResult getNodeOrgsAction(Context&)
{
    return notBuilt("getNodeOrgs");
}

}  // namespace vntadmin
