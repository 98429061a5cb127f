#include <CLI/CLI.hpp>

#include "commandtable.h"
#include "families.h"

namespace vntadmin {

CLI::App_p siteCommand()
{
    return CommandTable::placeholder("site", "site commands", {"s"});
}

}  // namespace vntadmin
