#include <CLI/CLI.hpp>

#include "commandtable.h"
#include "families.h"

namespace vntadmin {

CLI::App_p areaCommand()
{
    return CommandTable::placeholder("area", "area commands", {"a"});
}

}  // namespace vntadmin
