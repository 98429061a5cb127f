#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <set>

#include "commandtable.h"
#include "families.h"
#include "fixturecatalogue.h"
#include "log.h"
#include "mapmodel.h"
#include "mapreader.h"
#include "sitestructure.h"

namespace vntadmin {

std::string siteID;
std::string areaID;
std::map<std::string, models::Network> nwsWithNewNodes;
bool dataSourcesWerePatched = false;

namespace {

// Flag values of one upload run.
std::string mapPath;
std::string siteName;
std::string areaName;
std::string siteAddr;
double siteLat = 0;
double siteLong = 0;
std::string currency;
std::string zone;

struct WorldScale
{
    double xScale = 0, yScale = 0, xOffset = 0, yOffset = 0;
};

std::expected<double, std::string> parseFloat64(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(begin, &end);
    if (text.empty() || end != begin + text.size() || std::isspace(static_cast<unsigned char>(text[0])))
        return std::unexpected("strconv.ParseFloat: parsing " + quote(text) + ": invalid syntax");
    if (errno == ERANGE)
        return std::unexpected("strconv.ParseFloat: parsing " + quote(text) + ": value out of range");
    return v;
}

ActionResult flagError(Context& c, const std::string& message)
{
    c.showHelp();
    return exitError(red(message));
}

std::expected<void, CommandError> loadCatalogue(Context& c)
{
    if (auto ok = fixturesfile::FixtureCatalogue::Initialize(c.String("fixtures-file")); !ok)
        return exitError(ok.error());
    return {};
}

// Every item of the map converted and checked as the steps will, before the
// first request: a bad map changes nothing.
Done checkMapItems(const rvmap::MapModel& map)
{
    for (auto check : {checkMapImage, checkMapGateways, checkMapGroups, checkMapNodeItems})
        if (auto ok = check(map); !ok)
            return ok;
    if (!map.Path.Points.empty())
        if (auto ok = convertMapPointsToPathPoints(map.Path.Points); !ok)
            return std::unexpected(ok.error());
    return {};
}

std::expected<rvmap::MapModel, CommandError> loadMapChecked()
{
    auto map = rvmap::MapReader::LoadMap(mapPath);
    if (!map)
        return exitError(map.error());
    if (!checkForDuplicateNames(*map))
        return exitError(red("Error: You must eliminate duplicate names uploading"));
    if (auto ok = checkMapItems(*map); !ok)
        return exitError(ok.error());
    return std::move(*map);
}

}  // namespace

bool checkForDuplicateNames(const rvmap::MapModel& map)
{
    std::set<std::string> names;
    bool ok = true;
    for (const auto& p : map.PmuList) {
        if (!names.insert(p.MapName).second) {
            print(red(strf("Found multiple PMUs with the name %s\n", quote(p.MapName).c_str())));
            ok = false;
        }
    }
    for (const auto& g : map.GroupList) {
        if (!names.insert(g.Name).second) {
            print(red(strf("Found Group/PMU overlap with the name %s\n", quote(g.Name).c_str())));
            ok = false;
        }
    }
    return ok;
}

namespace {

std::expected<WorldScale, std::string> getWorldScaleFromMap(const rvmap::MapModel& map)
{
    const auto& ws = map.WorldScale;
    if (ws.XPPM.empty() && ws.YPPM.empty() && ws.XOff.empty() && ws.YOff.empty())
        return std::unexpected("note: No WorldScale found");
    WorldScale out;
    const std::pair<const std::string*, double*> fields[] = {
        {&ws.XPPM, &out.xScale}, {&ws.YPPM, &out.yScale}, {&ws.XOff, &out.xOffset}, {&ws.YOff, &out.yOffset}};
    for (const auto& [text, value] : fields) {
        auto v = parseFloat64(*text);
        if (!v) {
            print(strf("Could not parse WorldScale value %s: %s\n", quote(*text).c_str(), v.error().c_str()));
            return std::unexpected(v.error());
        }
        *value = *v;
    }
    return out;
}

WorldScale worldScaleOrZero(const rvmap::MapModel& map)
{
    auto ws = getWorldScaleFromMap(map);
    if (!ws) {
        print("Missing or invalid WorldScale for map; will not be set with Area\n");
        return {};
    }
    return *ws;
}

// The time-zone database name of the map's display name, or nothing.
std::optional<std::string> mapZone(const rvmap::MapModel& map)
{
    const auto table = getTimeZoneMap();
    const auto it = table.find(map.SiteConfiguration.TimeZone);
    if (it == table.end())
        return std::nullopt;
    return it->second;
}

std::expected<models::Site, CommandError> prepareNewSite(bool autoYes)
{
    print("Site\n");
    if (!autoYes && !userConfirm(strf("==> Are you sure you want to create site %s (y/n)? ", quote(siteName).c_str())))
        return plainError("user canceled, Site was not created");
    auto site = createSite(org, siteName, siteAddr, zone, siteLat, siteLong, currency);
    if (!site)
        return exitError(site.error());
    siteID = site->ID.String();
    return *site;
}

std::expected<models::Site, CommandError> prepareExistingSite()
{
    print("Site\n");
    auto site = backendClient->GetSite(siteID);
    if (!site)
        return plainError(red("Failed to find site " + siteID));
    print(strf("Found site %s: %s\n", siteID.c_str(), quote(site->Name).c_str()));
    return *site;
}

std::expected<models::Area, CommandError> prepareNewArea(const rvmap::MapModel& map, bool autoYes)
{
    print("Area\n");
    if (!autoYes && !userConfirm(strf("==> Are you sure you want to create area %s (y/n)? ", quote(areaName).c_str())))
        return plainError("user canceled, Area was not created");
    const WorldScale ws = worldScaleOrZero(map);
    auto area = createArea(siteID, areaName, ws.xScale, ws.yScale, ws.xOffset, ws.yOffset);
    if (!area)
        return plainError(area.error());
    areaID = area->ID.String();
    return *area;
}

// The area of `areaID`; with a site given, an area of another site is refused.
std::expected<models::Area, CommandError> prepareExistingArea(const rvmap::MapModel& map, const models::Site* site)
{
    print("Area\n");
    auto area = backendClient->GetArea(areaID);
    if (!area) {
        log.error(red("Failed to find area " + quote(areaID)));
        return plainError(area.error().message());
    }
    if (site && !(area->SiteID == site->ID))
        return plainError(red(strf("Error: area %s belongs to site %s, not to site %s", areaID.c_str(),
                                   area->SiteID.String().c_str(), site->ID.String().c_str())));
    print(strf("Found area %s: %s\n", areaID.c_str(), quote(area->Name).c_str()));
    const WorldScale ws = worldScaleOrZero(map);
    if (ws.xScale == area->XWorldUnitsPerMeter && ws.yScale == area->YWorldUnitsPerMeter &&
        ws.xOffset == area->XWorldOffset && ws.yOffset == area->YWorldOffset)
        return *area;
    print(strf("Existing Area Scale, Offset: %6f, %6f   %6f, %6f\n", area->XWorldUnitsPerMeter,
               area->YWorldUnitsPerMeter, area->XWorldOffset, area->YWorldOffset));
    print(strf("Map File Area Scale, Offset: %6f, %6f   %6f, %6f\n", ws.xScale, ws.yScale, ws.xOffset, ws.yOffset));
    if (userConfirm("Do you want to patch the Area's Scale & Offset (y/n)? ")) {
        area->XWorldUnitsPerMeter = ws.xScale;
        area->YWorldUnitsPerMeter = ws.yScale;
        area->XWorldOffset = ws.xOffset;
        area->YWorldOffset = ws.yOffset;
        if (auto ok = patchArea(*area); !ok)
            return plainError(ok.error());
    }
    return *area;
}

std::expected<void, CommandError> validateMapTimeZone(const rvmap::MapModel& map, const models::Site& site)
{
    auto z = mapZone(map);
    if (!z)
        return plainError(red("No Time Zone found for " + quote(map.SiteConfiguration.TimeZone) + " in map"));
    zone = *z;
    if (zone == site.TimeZoneLocation)
        return {};
    print(red(strf("Map time zone (%s) does not match the Site time zone (%s). It will NOT be patched.\n",
                   zone.c_str(), site.TimeZoneLocation.c_str())));
    if (!userConfirm("==> Do you want to continue anyway (y/n)? "))
        return plainError("user canceled");
    return {};
}

// A failure of a later step ends the upload with status 1 whatever its kind.
ActionResult asExit(const CommandError& e)
{
    return exitError(e.message);
}

ActionResult uploadNewSiteAction(Context& c)
{
    mapPath = c.String("file");
    siteName = c.String("site-name");
    areaName = c.String("area-name");
    siteAddr = c.String("addr");
    siteLat = c.Float64("lat");
    siteLong = c.Float64("long");
    currency = c.String("currency");
    if (org.empty())
        return flagError(c, "Error: Upload commands require the -o setting for the org");
    if (mapPath.empty())
        return flagError(c, "Error: You must specify a -file pointing to the Fieldwright map");
    if (siteName.empty())
        return flagError(c, "Error: You must specify a -site_name for the new site");
    if (areaName.empty())
        return flagError(c, "Error: You must specify an -area_name for the new site");
    if (siteAddr.empty())
        return flagError(c, "Error: you must specify a site_addr for the new site");
    if (siteLat == 0 || siteLong == 0)
        return flagError(c, "Error: You must specify -lat and -long for a new site (and they cannot be 0, 0)");
    if (auto ok = loadCatalogue(c); !ok)
        return ok;
    const bool autoYes = c.Bool("auto");
    if (currency.empty()) {
        if (!userConfirm("No Currency specified, default to USD (y/n)? "))
            return exitError(red("Error: You must specify a currency for the site"));
        currency = "USD";
    }
    if (!validCurrency(currency))
        return exitError(red("Error: " + quote(currency) + " is not a valid currency"));
    auto map = loadMapChecked();
    if (!map)
        return std::unexpected(map.error());
    auto z = mapZone(*map);
    if (!z)
        return exitError(red("No Time Zone found for " + quote(map->SiteConfiguration.TimeZone) + " in map"));
    zone = *z;
    if (!userConfirm(strf("==> Is %s the correct Time Zone for this map (y/n)? ", quote(zone).c_str())))
        return plainError("user canceled, Time Zone was not confirmed");
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto site = prepareNewSite(autoYes);
    if (!site)
        return asExit(site.error());
    auto area = prepareNewArea(*map, autoYes);
    if (!area)
        return asExit(area.error());
    if (auto ok = uploadMap(*map, *area, false, autoYes, false); !ok)
        return exitError(ok.error());
    return {};
}

ActionResult uploadNewAreaAction(Context& c)
{
    mapPath = c.String("file");
    siteID = c.String("site-id");
    areaName = c.String("area_name");
    if (org.empty())
        return flagError(c, "Error: Upload commands require the -o setting for the org");
    if (mapPath.empty())
        return flagError(c, "Error: You must specify a -file pointing to the Fieldwright map");
    if (siteID.empty())
        return flagError(c, "Error: You must specify a -site_id for the existing site");
    if (areaName.empty())
        return flagError(c, "Error: You must specify an -area_name for the new area");
    auto sid = idArgument(siteID, "site id");
    if (!sid)
        return exitError(sid.error());
    siteID = *sid;
    if (auto ok = loadCatalogue(c); !ok)
        return ok;
    const bool autoYes = c.Bool("auto");
    auto map = loadMapChecked();
    if (!map)
        return std::unexpected(map.error());
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto site = prepareExistingSite();
    if (!site)
        return asExit(site.error());
    if (auto ok = validateMapTimeZone(*map, *site); !ok)
        return asExit(ok.error());
    auto area = prepareNewArea(*map, autoYes);
    if (!area)
        return asExit(area.error());
    if (auto ok = uploadMap(*map, *area, false, autoYes, false); !ok)
        return exitError(ok.error());
    return {};
}

ActionResult uploadExistingAction(Context& c)
{
    mapPath = c.String("file");
    siteID = c.String("site-id");
    areaID = c.String("area-id");
    if (org.empty())
        return flagError(c, "Error: Upload commands require the -o setting for the org");
    if (mapPath.empty())
        return flagError(c, "Error: You must specify a -file pointing to the Fieldwright map");
    if (siteID.empty())
        return flagError(c, "Error: You must specify a -site_id for the existing site");
    if (areaID.empty())
        return flagError(c, "Error: You must specify an area_id for the existing area");
    // Typed identifiers go into request paths only in their checked form.
    auto sid = idArgument(siteID, "site id");
    if (!sid)
        return exitError(sid.error());
    auto aid = idArgument(areaID, "area id");
    if (!aid)
        return exitError(aid.error());
    siteID = *sid;
    areaID = *aid;
    if (auto ok = loadCatalogue(c); !ok)
        return ok;
    auto map = loadMapChecked();
    if (!map)
        return std::unexpected(map.error());
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto site = prepareExistingSite();
    if (!site)
        return asExit(site.error());
    auto area = prepareExistingArea(*map, &*site);
    if (!area)
        return asExit(area.error());
    if (auto ok = uploadMap(*map, *area, true, false, c.Bool("ignoreExistingNodes")); !ok)
        return exitError(ok.error());
    return {};
}

ActionResult uploadPathAction(Context& c)
{
    mapPath = c.String("file");
    areaID = c.String("area_id");
    if (mapPath.empty())
        return flagError(c, "Error: You must specify a -file pointing to the Fieldwright map");
    if (areaID.empty())
        return flagError(c, "Error: You must specify an area_id so the path can be assigned as its BoundaryPath");
    auto aid = idArgument(areaID, "area id");
    if (!aid)
        return exitError(aid.error());
    areaID = *aid;
    auto map = rvmap::MapReader::LoadMap(mapPath);
    if (!map)
        return exitError(map.error());
    if (!map->Path.Points.empty())
        if (auto ok = convertMapPointsToPathPoints(map->Path.Points); !ok)
            return exitError(ok.error());
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto area = prepareExistingArea(*map, nullptr);
    if (!area)
        return asExit(area.error());
    if (map->Path.Points.empty()) {
        log.info("==> Note: this map has no <Path> element");
        return {};
    }
    if (auto ok = createPathFromMapPathPoints(map->Path.Points, org, area->ID.String()); !ok)
        return exitError(ok.error());
    return {};
}

void showPostUploadActions()
{
    const bool N = !nwsWithNewNodes.empty();
    const bool G = !newGateways.empty();
    const bool C = groupsWereChanged;
    const bool D = dataSourcesWerePatched;
    if (G) {
        print("*** To activate new gateways:\n");
        for (const auto& [sn, gw] : newGateways)
            print(strf("cli -s %s gateway activate -org %s %08x\n", server.c_str(), org.c_str(), sn));
        print("*** Reminder: update the -app and -os on all of these gateways\n");
    }
    bool restartHeading = false;
    for (const auto& [id, nw] : nwsWithNewNodes) {
        std::vector<models::Gateway> gateways;
        if (auto ok = backendClient->get("GetGateways", "gateways", {{"network_id", {id}}}, gateways); !ok) {
            print(red("Error: getGateways returned " + ok.error().message() + "\n"));
            gateways.clear();
        }
        if (gateways.empty()) {
            print(red(strf("! A new network was created (%s  %s) but there was no gateway found for it. This is "
                           "unusual.\n",
                           id.c_str(), nw.KXNetworkID.c_str())));
            continue;
        }
        for (const auto& g : gateways) {
            if (newGateways.contains(g.SerialNumber))
                continue;
            if (!restartHeading) {
                print("*** Restart existing gateways with new nodes\n");
                restartHeading = true;
            }
            print(strf("cli -s %s gateway exit %08x\n", server.c_str(), g.SerialNumber));
        }
    }
    if (N)
        print("*** New nodes were added\n");
    if (G)
        print("*** New gateways were added\n");
    if (C)
        print("*** Groups were added or patched\n");
    if (D)
        print("*** Data Sources were patched\n");
    if (C || N || G || D)
        print(strf("cli -s %s service refresh client-service -site-id %s\n", server.c_str(), siteID.c_str()));
    if (G || D)
        print(strf("cli -s %s service refresh data-processor -site-id %s\n", server.c_str(), siteID.c_str()));
    if (N || G || D)
        print(strf("cli -s %s service refresh monitor-service\n", server.c_str()));
    if (C || G || D) {
        print(strf("cli -s %s service refresh alarm-service\n", server.c_str()));
        print(strf("cli -s %s service refresh occupancy-alarm-service\n", server.c_str()));
    }
}

}  // namespace

Done uploadMap(const rvmap::MapModel& map, const models::Area& area, bool existing, bool autoYes,
               bool ignoreExistingNodes)
{
    newGateways.clear();
    nwsWithNewNodes.clear();
    groupsWereChanged = false;
    dataSourcesWerePatched = false;

    auto site = backendClient->GetSite(siteID);
    if (!site)
        return std::unexpected(site.error().message());
    if (auto ok = createImageFromMapImage(map, area.ID.String(), existing); !ok)
        return ok;
    auto networks = createNetworksFromMapFile(map, area);
    if (!networks)
        return std::unexpected(networks.error());
    if (auto ok = createGatewaysFromMapFile(map, *networks, area); !ok)
        return ok;
    if (!map.LevitonKeypadList.empty()) {
        if (userConfirm("==> This map has Leviton Keypads. Add each one as a Keypad/Node(Keypad) pair (y/n)? ")) {
            log.info("Will create Keypads and Keypad Nodes from map <LevKeypads> elements.");
            const bool four = userConfirm("==> Do ALL of the Keypads have 4 buttons? (y/n)? ");
            if (auto ok = createKeypadsFromMapfile(map, site->RootGroupID.String(), four); !ok)
                return ok;
        } else {
            log.info("Will NOT create Keypad/Node(Keypad) pairs from map <LevKeypad> elements.");
        }
    }
    auto n = countNonLeafGroups(siteID);
    if (!n)
        return std::unexpected(n.error());
    if (map.GroupList.size() >= 2) {
        bool create = autoYes;
        if (!autoYes && userConfirm("==> This map has <Group> elements. Add them (y/n)? "))
            create = *n < 2 ||
                     userConfirm(strf("This site already has %d groups. Are you sure you want to create more (y/n)? ",
                                      *n - 1));
        if (create) {
            log.info("Will create Groups from map <Group> elements.");
            if (auto ok = createGroupsFromMapfile(map); !ok)
                return ok;
        } else {
            log.info("Will NOT create Groups from map <Group> elements.");
        }
    }
    if (!map.Path.Points.empty()) {
        if (autoYes || userConfirm("==> This map has a <Path> element. Add it as a clip rect for this Area (y/n)? "))
            if (auto ok = createPathFromMapPathPoints(map.Path.Points, org, area.ID.String()); !ok)
                return ok;
    } else {
        log.info("==> Note: this map has no <Path> element");
    }
    if (auto ok = createLightNodesFromMapfile(map, areaID, ignoreExistingNodes); !ok)
        return ok;
    if (auto ok = createSensorNodesFromMapfile(map, areaID, ignoreExistingNodes); !ok)
        return ok;
    if (auto ok = createOldSchoolPowerMetersFromMapfile(map, site->ID.String()); !ok)
        return ok;
    if (auto ok = createBBConfigsFromMapfile(map); !ok)
        return ok;
    if (autoYes || userConfirm("\n==> Do you want to put Nodes into Groups (y/n)? "))
        if (auto ok = groupNodesFromMapfile(map, siteID); !ok)
            return ok;
    print("*** Upload complete\n\n");
    showPostUploadActions();
    return {};
}

CLI::App_p uploadCommand()
{
    using CT = CommandTable;
    auto command = CT::newCommand("upload", "upload commands");

    auto* ns = CT::addSubcommand(*command, "newsite", "upload a map to a new site", {"ns"});
    CT::addTextFlag(*ns, "file", {"f"}, "File containing Fieldwright map");
    CT::addTextFlag(*ns, "site-name", {"sn"}, "site_name: required when creating a new site");
    CT::addTextFlag(*ns, "area-name", {"an"}, "area_name: required");
    CT::addTextFlag(*ns, "addr", {"sa"}, "addr: required when creating a new site");
    CT::addFloatFlag(*ns, "lat", {}, "latitude: required when creating a new site");
    CT::addFloatFlag(*ns, "long", {}, "longitude: required when creating a new site");
    CT::addTextFlag(*ns, "currency", {"c"}, "currency (required)");
    CT::addTextFlag(*ns, "fixtures-file", {"ff"}, "(optional) path to fixtures.xml file");
    CT::addSwitch(*ns, "auto", {}, "Do not prompt about creating new elements (site, area, groups, path)");
    CT::setAction(*ns, uploadNewSiteAction);

    auto* na = CT::addSubcommand(*command, "newarea", "upload a map to a new area in an existing site", {"na"});
    CT::addTextFlag(*na, "file", {"f"}, "File containing Fieldwright map");
    CT::addTextFlag(*na, "site-id", {"sid"}, "site_id: required when patching a site that already exists");
    CT::addTextFlag(*na, "area_name", {"an"}, "area_name: required");
    CT::addTextFlag(*na, "fixtures-file", {"ff"}, "(optional) path to fixtures.xml file");
    CT::addSwitch(*na, "auto", {}, "Do not prompt about creating new elements (area, groups, path)");
    CT::setAction(*na, uploadNewAreaAction);

    auto* es =
        CT::addSubcommand(*command, "existing", "upload a map to an existing site (to add or patch items)", {"es"});
    CT::addTextFlag(*es, "file", {"f"}, "File containing Fieldwright map");
    CT::addTextFlag(*es, "site-id", {"sid"}, "site-id: required when patching a site that already exists");
    CT::addTextFlag(*es, "area-id", {"aid"}, "area-id: required");
    CT::addTextFlag(*es, "fixtures-file", {"ff"}, "(optional) path to fixtures.xml file");
    CT::addSwitch(*es, "ignoreExistingNodes", {}, "If a node exists, don't update it at all");
    CT::setAction(*es, uploadExistingAction);

    auto* p = CT::addSubcommand(
        *command, "path", "upload a the <Path> element from a Fieldwright map to an existing Area as its BoundaryPath",
        {"p"});
    CT::addTextFlag(*p, "file", {"f"}, "File containing Fieldwright map");
    CT::addTextFlag(*p, "area_id", {"aid"}, "area_id: required");
    CT::setAction(*p, uploadPathAction);
    return command;
}

}  // namespace vntadmin
