#include <CLI/CLI.hpp>

#include "commandtable.h"
#include "families.h"

namespace vntadmin {

CLI::App_p roleCommand()
{
    return CommandTable::placeholder("role", "role commands", {"r"});
}

}  // namespace vntadmin
