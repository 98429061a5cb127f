#include <algorithm>

#include "clients.h"
#include "commandtable.h"
#include "families.h"
#include "log.h"
#include "sitestructure.h"

namespace vntadmin {

namespace {

const char* const kSensorHeader = "%-11s  %-40s  %-11s  %-8s  %-11s  %s\n";

ActionResult sensorListAction(Context& c)
{
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    const std::string site = c.String("site-id");
    if (site.empty()) {
        c.showHelp();
        return exitError(red("Error: You must specify a site-id"));
    }
    std::vector<models::Sensor> sensors;
    if (auto ok = backendClient->get("GetSensors", "sensors", {{"site_id", {site}}}, sensors); !ok)
        return exitError(ok.error().message());
    log.info("\nsensors:");
    listsensorHeader();
    listsensors(sensors);
    return {};
}

ActionResult createSensorAction(Context& c)
{
    struct Required
    {
        const char* flag;
        const char* message;
    };
    for (const Required& r : {Required{"name", "Error: Missing name"}, Required{"site-id", "Error: Missing site-id"},
                              Required{"device-type", "Error: Missing device-type"},
                              Required{"device-id", "Error: Missing device-id"}})
        if (c.String(r.flag).empty()) {
            c.showHelp();
            return exitError(red(r.message));
        }
    const std::string typeText = c.String("device-type");
    if (!std::all_of(typeText.begin(), typeText.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        return exitError("device-type " + quote(typeText) + " is not an unsigned decimal number");
    const unsigned long type = typeText.size() > 5 ? 256 : std::stoul(typeText);
    if (type > 255)
        return exitError("device-type " + quote(typeText) + " is out of range (0 to 255)");
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto site = backendClient->GetSite(c.String("site-id"));
    if (!site)
        return exitError(red("Failed to find site " + c.String("site-id")));
    auto node = backendClient->GetNode(c.String("device-id"));
    if (!node)
        return exitError(red("Failed to find device " + c.String("device-id")));
    auto s = createSensor(site->ID, node->ID, c.String("name"), static_cast<std::int64_t>(type), c.Float64("x"),
                          c.Float64("y"));
    if (!s.second.empty())
        return exitError(s.second);
    return {};
}

ActionResult updatesensorAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto fetched = backendClient->GetSensor(c.Arg(0));
    if (!fetched)
        return exitError(fetched.error().message());
    const models::Sensor old = *fetched;
    models::Sensor s = *fetched;
    if (const std::string name = c.String("name"); !name.empty())
        s.Name = name;
    if (s == old) {
        log.info("No changes requested");
        return {};
    }
    if (!userConfirm(strf("Are you sure you want to update sensor %s\nFrom: [%s]\nTo:   [%s] (y/n)? ",
                          s.ID.String().c_str(), old.Name.c_str(), s.Name.c_str()))) {
        log.info("User canceled");
        return {};
    }
    if (auto ok = patchSensor(s); !ok)
        return exitError(ok.error());
    log.info("Updated " + s.ID.String());
    return {};
}

ActionResult deletesensorAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto s = backendClient->GetSensor(c.Arg(0));
    if (!s)
        return exitError(s.error().message());
    auto site = backendClient->GetSite(s->SiteID.String());
    if (!site)
        return exitError(site.error().message());
    if (!userConfirm(strf("Are you sure you want to delete sensor %s [%s] from site %s [%s] (y/n)? ",
                          quote(s->Name).c_str(), s->ID.String().c_str(), quote(site->Name).c_str(),
                          site->ID.String().c_str()))) {
        log.info("User canceled");
        return {};
    }
    if (auto ok = deleteItemByID("sensors/" + s->ID.String()); !ok)
        return exitError(ok.error());
    log.info(strf("Deleted sensor %s [%s]", quote(s->Name).c_str(), s->ID.String().c_str()));
    return {};
}

}  // namespace

void listsensorHeader()
{
    log.info(strf(kSensorHeader, "id", "name", "site id", "devc typ", "device id", "data src ct"));
    log.info(strf(kSensorHeader, "--", "----", "-------", "--------", "---------", "-----------"));
}

void listsensors(const std::vector<models::Sensor>& sensors)
{
    for (const auto& s : sensors)
        log.info(strf("%-11s  %-40s  %-11s  %-8s  %-11s  %zu\n", s.ID.String().c_str(), s.Name.c_str(),
                      s.SiteID.String().c_str(), sensorDeviceTypeToStr(s.DeviceType).c_str(),
                      s.DeviceID.String().c_str(), s.DataSourceIDs.size()));
}

std::pair<models::Sensor, std::string> createSensor(const api::ResourceID& siteID, const api::ResourceID& deviceID,
                                                    const std::string& name, std::int64_t deviceType, double x,
                                                    double y)
{
    models::Sensor s;
    s.Name = name;
    s.SiteID = siteID;
    s.DeviceType = static_cast<api::SensorDeviceType>(deviceType);
    s.DeviceID = deviceID;
    s.PosX = x;
    s.PosY = y;
    auto site = backendClient->GetSite(siteID.String());
    if (!site) {
        log.error("Failed to find site " + siteID.String());
        return {s, site.error().message()};
    }
    auto doc = api::marshalText(s);
    if (!doc)
        return {s, doc.error()};
    auto reply = backendClient->AuthenticatedPost("sensors", *doc);
    if (!reply)
        return {s, reply.error().message()};
    if (reply->status != 201)
        return {s, strf("backendClient.AuthenticatedPost(\"sensors\") returned status code %d: ", reply->status)
                       + shownBody(reply->body)};
    if (auto ok = api::unmarshalText(reply->body, s); !ok)
        return {s, ok.error()};
    log.info(strf("Created sensor %s [%s] for site %s [%s]", quote(s.Name).c_str(), s.ID.String().c_str(),
                  quote(site->Name).c_str(), siteID.String().c_str()));
    return {s, {}};
}

CLI::App_p sensorCommand()
{
    using CT = CommandTable;
    auto command = CT::newCommand("sensor", "sensor commands", {"sensor"});
    auto* list = CT::addSubcommand(*command, "list", "print a list of all sensors", {"l"});
    CT::addTextFlag(*list, "site-id", {"sid"}, "restrict list by site id (required)");
    CT::setAction(*list, sensorListAction);
    auto* create = CT::addSubcommand(*command, "create", "create a sensor", {"c"});
    CT::addTextFlag(*create, "name", {"n"}, "name of sensor (required)");
    CT::addTextFlag(*create, "site-id", {"sid"}, "site id (required)");
    CT::addTextFlag(*create, "device-type", {}, "type of device attached (see api.SensorDeviceType) (required)");
    CT::addTextFlag(*create, "device-id", {}, "ID of device attached (required)");
    CT::addFloatFlag(*create, "x", {}, "x coordinate on map (required)");
    CT::addFloatFlag(*create, "y", {}, "y coordinate on map (required)");
    CT::setAction(*create, createSensorAction);
    auto* update = CT::addSubcommand(*command, "update", "update a sensor's parameters", {"u"});
    CT::addTextFlag(*update, "name", {"n"}, "name of sensor");
    CT::setAction(*update, updatesensorAction, "sensor_id");
    auto* del = CT::addSubcommand(*command, "delete", "delete a sensor");
    CT::setAction(*del, deletesensorAction, "sensor_id");
    return command;
}

}  // namespace vntadmin
