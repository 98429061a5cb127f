#include <CLI/CLI.hpp>

#include "commandtable.h"
#include "families.h"

namespace vntadmin {

CLI::App_p ziduSettingsCommand()
{
    return CommandTable::placeholder("zidu-settings", "zidu-settings commands", {});
}

}  // namespace vntadmin
