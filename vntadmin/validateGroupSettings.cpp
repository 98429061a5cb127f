#include "clients.h"
#include "families.h"
#include "log.h"
#include "sitestructure.h"

namespace vntadmin {

ActionResult validateGroupSettingsAction(Context&)
{
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    std::vector<models::Site> sites;
    if (auto ok = backendClient->get("GetSites", "sites", {}, sites); !ok)
        return exitError(ok.error().message());
    for (const auto& site : sites) {
        print(strf("Validating Group Settings for %s [%s]\n", quote(site.Name).c_str(), site.ID.String().c_str()));
        if (auto ok = groupValidateSettings(site.ID.String()); !ok)
            return exitError(ok.error());
    }
    return {};
}

}  // namespace vntadmin
