#include <CLI/CLI.hpp>

#include "commandtable.h"
#include "families.h"

namespace vntadmin {

CLI::App_p geofenceAlarmCommand()
{
    return CommandTable::placeholder("geofence_alarm", "geofence_alarm commands", {"ga"});
}

}  // namespace vntadmin
