#include <CLI/CLI.hpp>

#include "commandtable.h"
#include "families.h"

namespace vntadmin {

CLI::App_p geofenceCommand()
{
    return CommandTable::placeholder("geofence", "geofence commands", {"gf"});
}

}  // namespace vntadmin
