#include <CLI/CLI.hpp>

#include "commandtable.h"
#include "families.h"

namespace vntadmin {

CLI::App_p sensorCommand()
{
    return CommandTable::placeholder("sensor", "sensor commands", {"sensor"});
}

}  // namespace vntadmin
