#include <CLI/CLI.hpp>

#include "commandtable.h"
#include "families.h"
#include "sitestructure.h"

namespace vntadmin {

std::string siteID;
std::string areaID;
std::map<std::string, models::Network> nwsWithNewNodes;
bool dataSourcesWerePatched = false;

CLI::App_p uploadCommand()
{
    return CommandTable::placeholder("upload", "upload commands", {});
}

}  // namespace vntadmin
