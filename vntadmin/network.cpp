#include <CLI/CLI.hpp>

#include "commandtable.h"
#include "families.h"

namespace vntadmin {

CLI::App_p networkCommand()
{
    return CommandTable::placeholder("network", "network commands", {});
}

}  // namespace vntadmin
