#include <CLI/CLI.hpp>

#include "commandtable.h"
#include "families.h"

namespace vntadmin {

CLI::App_p powerMeterCommand()
{
    return CommandTable::placeholder("powermeter", "power meter commands", {});
}

}  // namespace vntadmin
