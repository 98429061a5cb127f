#include <CLI/CLI.hpp>

#include "commandtable.h"
#include "families.h"

namespace vntadmin {

CLI::App_p gatewayCommand()
{
    return CommandTable::placeholder("gateway", "gateway commands", {"g"});
}

}  // namespace vntadmin
