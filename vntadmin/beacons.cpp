#include <CLI/CLI.hpp>

#include "commandtable.h"
#include "families.h"

namespace vntadmin {

CLI::App_p assetTagCommand()
{
    return CommandTable::placeholder("assettag", "asset tag commands", {"at"});
}

}  // namespace vntadmin
