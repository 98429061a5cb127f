#include <CLI/CLI.hpp>

#include "commandtable.h"
#include "families.h"

namespace vntadmin {

CLI::App_p userCommand()
{
    return CommandTable::placeholder("user", "user commands", {});
}

}  // namespace vntadmin
