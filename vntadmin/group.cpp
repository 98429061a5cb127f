#include <CLI/CLI.hpp>

#include "commandtable.h"
#include "families.h"

namespace vntadmin {

CLI::App_p groupCommand()
{
    return CommandTable::placeholder("group", "group commands", {});
}

}  // namespace vntadmin
