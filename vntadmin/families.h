#pragma once
#include <expected>
#include <memory>
#include <string>

#include "commanderror.h"
#include "context.h"
#include "models/organization.h"

namespace models {
struct Site;
}
namespace CLI {
class App;
using App_p = std::shared_ptr<App>;
}

// Builders of the top-level command records and the actions of the hidden commands.
namespace vntadmin {

CLI::App_p areaCommand();
CLI::App_p bbConfigCommand();
CLI::App_p assetTagCommand();
CLI::App_p assetTagGroupCommand();
CLI::App_p assetTagLabelCommand();
CLI::App_p dataSourceCommand();
CLI::App_p gatewayCommand();
CLI::App_p geofenceCommand();
CLI::App_p geofenceAlarmCommand();
CLI::App_p ziduSettingsCommand();
CLI::App_p groupCommand();
CLI::App_p imageCommand();
CLI::App_p keypadCommand();
CLI::App_p networkCommand();
CLI::App_p nodeCommand();
CLI::App_p nodePowerValueCommand();
CLI::App_p pathCommand();
CLI::App_p policyCommand();
CLI::App_p powerMeterCommand();
CLI::App_p roleCommand();
CLI::App_p sensorCommand();
CLI::App_p siteCommand();
CLI::App_p tagCommand();
CLI::App_p uploadCommand();
CLI::App_p userCommand();
CLI::App_p orgCommand();

ActionResult productPowerValueListAction(Context& c);
ActionResult validateGroupSettingsAction(Context& c);
ActionResult addNodePowerValuesAction(Context& c);
ActionResult getNodeOrgsAction(Context& c);

// A default locale: "en", "es", "de" or "fr"; with useDefault an empty one
// becomes "en" after a notice.
std::expected<std::string, CommandError> validateLocale(const std::string& locale, bool useDefault);

// The one organisation with this short name.
std::expected<models::Organization, std::string> orgByShortName(const std::string& shortName);

}  // namespace vntadmin
