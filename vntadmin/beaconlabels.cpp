#include <CLI/CLI.hpp>

#include "commandtable.h"
#include "families.h"

namespace vntadmin {

CLI::App_p assetTagLabelCommand()
{
    return CommandTable::placeholder("assettaglabel", "asset tag label commands", {"atl"});
}

}  // namespace vntadmin
