#include <CLI/CLI.hpp>

#include "commandtable.h"
#include "families.h"

namespace vntadmin {

CLI::App_p nodePowerValueCommand()
{
    return CommandTable::placeholder("nodepowervalue", "nodePowerValue commands", {"npv"});
}

}  // namespace vntadmin
