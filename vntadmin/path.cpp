#include <CLI/CLI.hpp>

#include "commandtable.h"
#include "families.h"

namespace vntadmin {

CLI::App_p pathCommand()
{
    return CommandTable::placeholder("path", "path commands", {});
}

}  // namespace vntadmin
