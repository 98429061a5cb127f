#include <CLI/CLI.hpp>

#include "commandtable.h"
#include "families.h"

namespace vntadmin {

CLI::App_p assetTagGroupCommand()
{
    return CommandTable::placeholder("assettaggroup", "asset tag group commands", {"atg"});
}

}  // namespace vntadmin
