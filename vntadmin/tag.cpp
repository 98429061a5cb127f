#include <CLI/CLI.hpp>

#include "commandtable.h"
#include "families.h"

namespace vntadmin {

CLI::App_p tagCommand()
{
    return CommandTable::placeholder("tag", "tag commands", {"t"});
}

}  // namespace vntadmin
