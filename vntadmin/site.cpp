#include <algorithm>
#include <ctime>

#include "clients.h"
#include "commandtable.h"
#include "families.h"
#include "log.h"
#include "sitestructure.h"

namespace vntadmin {

namespace {

std::string localTime(std::int64_t seconds, const char* format)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, format, &tm);
    return buf;
}

std::string startTimeText(const models::Site& s)
{
    return localTime(s.StartTime, "%Y/%m/%d %H:%M:%S");
}

ActionResult siteListAction(Context& c)
{
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    std::vector<models::Site> sites;
    if (auto ok = backendClient->get("GetSites", "sites", {}, sites); !ok)
        return exitError(ok.error().message());
    if (c.IsSet("csv")) {
        listSiteHeaderCsv();
        for (const auto& s : sites)
            listSiteCsv(s);
        return {};
    }
    log.info("\nSites:");
    listSiteHeader();
    for (const auto& s : sites)
        listSite(s);
    return {};
}

ActionResult createSiteAction(Context& c)
{
    const std::string name = c.String("name");
    const std::string addr = c.String("addr");
    std::string zone = c.String("zone");
    double lat = c.Float64("lat");
    double lon = c.Float64("long");
    std::string currency = c.String("currency");
    auto withHelp = [&c](const char* message) {
        c.showHelp();
        return exitError(red(message));
    };
    if (name.empty())
        return withHelp("Error: You must specify a name for the site");
    if (addr.empty())
        return withHelp("Error: You must specify an address [-addr] for the site");
    if (server != "production") {
        if (zone.empty() && userConfirm("No Time Zone specified, default to America/New_York (y/n)? "))
            zone = "America/New_York";
        if ((lat == 0 || lon == 0) && userConfirm("Invalid Lat/Long specified, default to Boston (y/n)? ")) {
            lat = 42.361145;
            lon = -71.057083;
        }
    }
    if (zone.empty())
        return withHelp("Error: You must specify a timezone [-zone] for the site");
    if (lat == 0 || lon == 0)
        return withHelp("Error: You must specify -lat and -long for the site");
    if (currency.empty()) {
        if (!userConfirm("No Currency specified, default to USD (y/n)? "))
            return exitError(red("Error: You must specify a currency for the site"));
        currency = "USD";
    }
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    if (auto s = createSite(org, name, addr, zone, lat, lon, currency); !s)
        return exitError(s.error());
    return {};
}

ActionResult updateSiteAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto fetched = backendClient->GetSite(c.Arg(0));
    if (!fetched)
        return exitError(fetched.error().message());
    const models::Site old = *fetched;
    models::Site s = *fetched;
    if (const std::string v = c.String("name"); !v.empty())
        s.Name = v;
    if (const std::string v = c.String("addr"); !v.empty())
        s.Address = v;
    if (const std::string v = c.String("zone"); !v.empty())
        s.TimeZoneLocation = v;
    if (const double v = c.Float64("lat"); v != 0)
        s.Lat = v;
    if (const double v = c.Float64("long"); v != 0)
        s.Long = v;
    if (const std::string v = c.String("currency"); !v.empty()) {
        if (!validCurrency(v))
            return exitError(red("Error: " + quote(v) + " is not a valid currency"));
        s.Currency = v;
    }
    if (const std::string v = c.String("start_time"); !v.empty()) {
        auto t = validStartTime(v);
        if (!t) {
            log.info("Error: " + t.error());
            return exitError(red("Error: " + quote(v) +
                                 " is not a valid start time: expected format is YYYYMMDD or YYYYMMDD-HHMM (e.g. "
                                 "20180523 or 20180523-1430)"));
        }
        s.StartTime = *t;
    }
    if (s == old) {
        log.info("No changes requested");
        return {};
    }
    auto row = [](const models::Site& x) {
        return strf("[%s, %s, %s, %f, %f, %s, %s]", x.Name.c_str(), x.Address.c_str(), x.TimeZoneLocation.c_str(),
                    x.Lat, x.Long, x.Currency.c_str(), localTime(x.StartTime, "%Y%m%d-%H:%M:%S").c_str());
    };
    if (!userConfirm("Are you sure you want to update site " + s.ID.String() + "\nFrom: " + row(old) +
                     "\nTo:   " + row(s) + " (y/n)? ")) {
        log.info("User canceled");
        return {};
    }
    if (auto ok = patchSite(s); !ok)
        return exitError(ok.error());
    log.info("Updated " + s.ID.String());
    return {};
}

ActionResult deleteSiteAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto s = backendClient->GetSite(c.Arg(0));
    if (!s)
        return exitError(s.error().message());
    if (!userConfirm(strf("Are you sure you want to delete site %s [%s] (y/n)? ", quote(s->Name).c_str(),
                          s->ID.String().c_str()))) {
        log.info("User canceled");
        return {};
    }
    if (auto ok = deleteItemByID("sites/" + s->ID.String()); !ok)
        return exitError(ok.error());
    log.info(strf("Deleted Site %s [%s]", quote(s->Name).c_str(), s->ID.String().c_str()));
    return {};
}

ActionResult listSiteNodesAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto s = backendClient->GetSite(c.Arg(0));
    if (!s)
        return exitError(s.error().message());
    log.info(strf("\nNodes for site %s [%s]", quote(s->Name).c_str(), s->ID.String().c_str()));
    return listGroupNodes(s->RootGroupID.String(), c.Bool("csv"));
}

ActionResult findEmptyGroupsAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto s = backendClient->GetSite(c.Arg(0));
    if (!s)
        return exitError(s.error().message());
    std::vector<models::Group> groups;
    if (auto ok = backendClient->get("GetGroups", "groups", {{"site_id", {s->ID.String()}}}, groups); !ok)
        return exitError(ok.error().message());
    for (const auto& g : groups)
        if (g.ChildIDs.empty() && !g.NodeID.Valid)
            print(strf("Group %s %s is empty\n", g.ID.String().c_str(), quote(g.Name).c_str()));
    return {};
}

ActionResult dumpSiteAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    auto id = idArgument(c.Arg(0), "site id");
    if (!id)
        return exitError(id.error());
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto s = backendClient->GetSite(*id);
    if (!s)
        return exitError(s.error().message());
    if (auto ok = dumpSite(c.Bool("nodes"), *s); !ok)
        return exitError(ok.error());
    return {};
}

ActionResult wipeSiteAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    const bool force = c.Bool("force");
    if (force)
        log.info("FORCE WIPE");
    auto id = idArgument(c.Arg(0), "site id");
    if (!id)
        return exitError(id.error());
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    if (auto ok = wipeSite(*id, !force); !ok)
        return exitError(ok.error());
    return {};
}

const char* const kSiteTableFormat = "%-11s  %-*.*s  %-*.*s  %-11s  %-11s  %-*.*s  %-11s  %-11s  %3s  %-19s  %-5s  %s\n";

}  // namespace

bool validCurrency(const std::string& code)
{
    static const char* const kCodes[] = {"ARS", "AUD", "BRL", "CAD", "CLP", "COP", "CZK", "DKK", "EUR", "GBP", "GTQ",
                                         "HNL", "HUF", "IDR", "ILS", "INR", "KRW", "MXN", "MYR", "NIO", "NOK", "NZD",
                                         "PEN", "PLN", "SAR", "SEK", "SGD", "SVC", "THB", "TRY", "USD", "VND", "ZAR"};
    return code.size() == 3 && std::any_of(std::begin(kCodes), std::end(kCodes), [&](const char* c) { return code == c; });
}

std::expected<std::int64_t, std::string> validStartTime(const std::string& text)
{
    if (text.size() != 8 && text.size() != 13)
        return std::unexpected("error: StartTime must be in the from YYYYMMDD or YYYYMMDD-HHMM");
    auto digits = [&](size_t from, size_t n) -> std::optional<int> {
        int v = 0;
        for (size_t i = from; i < from + n; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return std::nullopt;
            v = v * 10 + (text[i] - '0');
        }
        return v;
    };
    const auto year = digits(0, 4), month = digits(4, 2), day = digits(6, 2);
    if (!year || !month || !day)
        return std::unexpected("parsing time " + quote(text) + ": cannot parse the date as YYYYMMDD");
    int hour = 0, minute = 0;
    if (text.size() == 13) {
        const auto h = digits(9, 2), m = digits(11, 2);
        if (text[8] != '-' || !h || !m)
            return std::unexpected("parsing time " + quote(text) + ": cannot parse the time as -HHMM");
        hour = *h;
        minute = *m;
    }
    if (*month < 1 || *month > 12)
        return std::unexpected("parsing time " + quote(text) + ": month out of range");
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (*year % 4 == 0 && *year % 100 != 0) || *year % 400 == 0;
    const int maxDay = *month == 2 ? (leap ? 29 : 28) : kDays[*month - 1];
    if (*day < 1 || *day > maxDay)
        return std::unexpected("parsing time " + quote(text) + ": day out of range");
    if (hour > 23)
        return std::unexpected("parsing time " + quote(text) + ": hour out of range");
    if (minute > 59)
        return std::unexpected("parsing time " + quote(text) + ": minute out of range");
    std::tm tm{};
    tm.tm_year = *year - 1900;
    tm.tm_mon = *month - 1;
    tm.tm_mday = *day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    return static_cast<std::int64_t>(::timegm(&tm));
}

void listSiteHeader()
{
    print(strf(kSiteTableFormat, "id", 20, 20, "name", 20, 20, "address", "org id", "root gr id", 18, 18, "timezone",
               "lat", "long", "cur", "start time", "areas", "server"));
    print(strf(kSiteTableFormat, "--", 20, 20, "----", 20, 20, "-------", "------", "----------", 18, 18, "--------",
               "---", "----", "---", "----------", "-----", "------"));
}

void listSite(const models::Site& s)
{
    print(strf("%-11s  %-*.*s  %-*.*s  %-11s  %-11s  %-*.*s  %-11f  %-11f  %3s  %-19s  %-5zu  %s\n",
               s.ID.String().c_str(), 20, 20, s.Name.c_str(), 20, 20, s.Address.c_str(),
               s.OrganizationID.String().c_str(), s.RootGroupID.String().c_str(), 18, 18, s.TimeZoneLocation.c_str(),
               s.Lat, s.Long, s.Currency.c_str(), startTimeText(s).c_str(), s.AreaIDs.size(), server.c_str()));
}

void listSiteHeaderCsv()
{
    print("id,name,address,org id,root gr id,timezone,lat,long,cur,start time,areas,server\n");
}

void listSiteCsv(const models::Site& s)
{
    print(strf("%s,%s,%s,%s,%s,%s,%f,%f,%s,%s,%zu,%s\n", quote(s.ID.String()).c_str(), quote(s.Name).c_str(),
               quote(s.Address).c_str(), quote(s.OrganizationID.String()).c_str(),
               quote(s.RootGroupID.String()).c_str(), quote(s.TimeZoneLocation).c_str(), s.Lat, s.Long,
               quote(s.Currency).c_str(), quote(startTimeText(s)).c_str(), s.AreaIDs.size(), quote(server).c_str()));
}

std::expected<models::Site, std::string> createSite(const std::string& orgName, const std::string& name,
                                                    const std::string& address, const std::string& zone, double lat,
                                                    double lon, const std::string& currency)
{
    std::vector<models::Site> same;
    if (auto ok = backendClient->get("GetSites", "sites", {{"name", {name}}}, same); !ok)
        return std::unexpected(ok.error().message());
    if (!same.empty())
        return std::unexpected(red(strf("Error: a site named %s [%s] already exists for org %s", quote(name).c_str(),
                                        same.front().ID.String().c_str(), orgName.c_str())));
    std::vector<models::Organization> orgs;
    (void)backendClient->get("GetOrganizations", "organizations", {{"short_name", {orgName}}}, orgs);
    if (orgs.size() != 1)
        return std::unexpected(red("Error: org " + quote(orgName) + " does not exist"));
    if (!validCurrency(currency))
        return std::unexpected(red("Error: " + quote(currency) + " is not a valid currency"));
    models::Site s;
    s.Name = name;
    s.Address = address;
    s.OrganizationID = orgs.front().ID;
    s.TimeZoneLocation = zone;
    s.Lat = lat;
    s.Long = lon;
    s.Currency = currency;
    s.StartTime = static_cast<std::int64_t>(std::time(nullptr));
    auto doc = api::marshalText(s);
    if (!doc)
        return std::unexpected(doc.error());
    auto reply = backendClient->AuthenticatedPost("sites", *doc);
    if (!reply)
        return std::unexpected(reply.error().message());
    if (reply->status != 201)
        return std::unexpected(strf("backendClient.AuthenticatedPost(\"sites\") returned status code %d: ",
                                    reply->status) + shownBody(reply->body));
    if (auto ok = api::unmarshalText(reply->body, s); !ok)
        return std::unexpected(ok.error());
    log.info(strf("Created site %s [%s]", quote(name).c_str(), s.ID.String().c_str()));
    return s;
}

Done dumpSite(bool includeNodes, const models::Site& site)
{
    const std::string id = site.ID.String();
    print("\n*** Site ***\n");
    listSiteHeader();
    listSite(site);
    auto areas = backendClient->GetAreas({{"site_id", {id}}});
    if (!areas)
        return std::unexpected(areas.error().message());
    for (const auto& a : *areas) {
        print("\n*** Areas ***\n");
        listAreaHeader("");
        listArea(a);
        if (a.BackgroundImageID.Valid) {
            auto img = getImage(a.BackgroundImageID.String());
            if (!img)
                return std::unexpected(img.error());
            print("\n");
            listImageHeader();
            listImage(*img);
        } else {
            print("             No Image\n");
        }
        const solvane::client::Query inArea{{"area_id", {a.ID.String()}}};
        print("\n*** Networks ***\n");
        std::vector<models::Network> networks;
        if (auto ok = backendClient->get("GetNetworks", "networks", inArea, networks); !ok)
            return std::unexpected(ok.error().message());
        listNetworkHeader();
        listNetworks(networks);
        print("\n*** Gateways ***\n");
        std::vector<models::Gateway> gateways;
        if (auto ok = backendClient->get("GetGateways", "gateways", inArea, gateways); !ok)
            return std::unexpected(ok.error().message());
        if (gateways.empty()) {
            log.info("None");
        } else {
            listGatewayHeader();
            if (auto ok = listGateways(gateways); !ok)
                return ok;
        }
    }
    print("\n*** Groups ***\n");
    auto groups = getGroupIDMap(id);
    if (!groups)
        return std::unexpected(red("getGroupIDMap Failed: " + groups.error()));
    groupListIterate(*groups, {}, 0, false, false);
    print("\n*** Tags ***\n");
    auto tags = getTags({{"site_id", {id}}});
    if (!tags)
        return std::unexpected(tags.error());
    if (tags->empty()) {
        log.info("None");
    } else {
        listTagHeader();
        listTags(*tags);
    }
    if (!includeNodes)
        return {};
    const solvane::client::Query inSite{{"site_id", {id}}};
    print("\n*** Nodes ***\n");
    std::vector<models::Node> nodes;
    if (auto ok = backendClient->get("GetNodes", "nodes", inSite, nodes); !ok)
        return std::unexpected(ok.error().message());
    if (nodes.empty()) {
        log.info("None");
    } else {
        listNodeHeader(false);
        if (auto ok = listNodes(nodes, false, false); !ok)
            return ok;
    }
    std::vector<models::ModbusPowerMeter> meters;
    if (auto ok = backendClient->get("GetModbusPowerMeters", "modbus_power_meters", inSite, meters); !ok)
        return std::unexpected(ok.error().message());
    if (!meters.empty()) {
        print("\n*** Power Meters*** \n");
        listPowerMeterHeader();
        listPowerMeters(meters);
    }
    return {};
}

Done wipeSite(const std::string& siteID, bool preview)
{
    auto site = backendClient->GetSite(siteID);
    if (!site)
        return std::unexpected(site.error().message());
    if (preview) {
        log.info("WIPE PREVIEW");
        log.info("Found site: " + quote(site->Name));
    }
    const std::string id = site->ID.String();
    using Step = Done (*)(const std::string&, bool);
    const std::pair<const char*, Step> steps[] = {
        {"deleteTagsForSite", deleteTagsForSite},
        {"deletePowerMetersForSite", deletePowerMetersForSite},
        {"deleteScenesForSite", deleteScenesForSite},
        {"deleteNodesForSite", deleteNodesForSite},
        {"deleteGatewaysForSite", deleteGatewaysForSite},
        {"deleteNetworksForSite", deleteNetworksForSite},
        {"deleteAreasAndTheirImagesForSite", deleteAreasAndTheirImagesForSite},
        {"deleteGroupsForSite", deleteGroupsForSite},
    };
    for (const auto& [name, step] : steps)
        if (auto ok = step(id, preview); !ok)
            return std::unexpected(std::string("error in ") + name + ": " + ok.error());
    log.info("Site:");
    if (preview) {
        log.info(strf("  [X] Site: [%s]  %s", id.c_str(), quote(site->Name).c_str()));
        if (userConfirm("\nPlease review the items to be wiped above. Are you sure you want to WIPE (y/n)? "))
            return wipeSite(id, false);
        log.info("Wipe cancelled");
        return {};
    }
    if (auto ok = deleteItemByID("sites/" + id); !ok) {
        log.error(red("deleteSite Failed: " + ok.error()));
        return ok;
    }
    log.info(strf("  Deleted Site: [%s]  %s", id.c_str(), quote(site->Name).c_str()));
    log.info("Wipe complete");
    return {};
}

CLI::App_p siteCommand()
{
    auto command = CommandTable::newCommand("site", "site commands", {"s"});
    auto* list = CommandTable::addSubcommand(*command, "list", "print a list of all sites", {"l"});
    CommandTable::addSwitch(*list, "csv", {}, "output as csv");
    CommandTable::setAction(*list, siteListAction);

    auto* create = CommandTable::addSubcommand(*command, "create", "create a site", {"c"});
    auto* update = CommandTable::addSubcommand(*command, "update", "update a site's parameters", {"u"});
    for (auto* sub : {create, update}) {
        const std::string req = sub == create ? " (required)" : "";
        CommandTable::addTextFlag(*sub, "name", {"n"}, "name of site" + req);
        CommandTable::addTextFlag(*sub, "addr", {"a"}, "address of site" + req);
        CommandTable::addTextFlag(*sub, "zone", {}, "time zone" + req);
        CommandTable::addFloatFlag(*sub, "lat", {}, "latitude" + req);
        CommandTable::addFloatFlag(*sub, "long", {}, "longitude" + req);
        CommandTable::addTextFlag(*sub, "currency", {"c"}, "currency" + req);
    }
    CommandTable::addTextFlag(*update, "start_time", {"st"}, "start_time");
    CommandTable::setAction(*create, createSiteAction);
    CommandTable::setAction(*update, updateSiteAction, "site id");

    auto* del = CommandTable::addSubcommand(*command, "delete", "delete a site");
    CommandTable::setAction(*del, deleteSiteAction, "site id");

    auto* nodes = CommandTable::addSubcommand(*command, "nodes", "list child nodes", {"n"});
    CommandTable::addSwitch(*nodes, "csv", {}, "output as csv");
    CommandTable::setAction(*nodes, listSiteNodesAction, "site id");

    auto* dump =
        CommandTable::addSubcommand(*command, "dump", "dump hierarchy of areas, images, networks, gateways, groups, tags");
    CommandTable::addSwitch(*dump, "nodes", {"n"}, "include nodes");
    CommandTable::setAction(*dump, dumpSiteAction, "site id");

    auto* wipe = CommandTable::addSubcommand(*command, "wipe", "wipe (delete) a site and all of its contents");
    CommandTable::addSwitch(*wipe, "force", {"f"}, "skip preview pass");
    CommandTable::setAction(*wipe, wipeSiteAction, "site id");

    auto* feg = CommandTable::addSubcommand(*command, "findemptygroups", "find any empty groups in a site", {"feg"});
    CommandTable::setAction(*feg, findEmptyGroupsAction, "site id");
    return command;
}

}  // namespace vntadmin
