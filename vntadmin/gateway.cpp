#include <algorithm>
#include <cmath>

#include "clients.h"
#include "commandtable.h"
#include "families.h"
#include "log.h"
#include "mapmodel.h"
#include "sitestructure.h"

namespace vntadmin {

std::map<std::uint32_t, models::Gateway> newGateways;

namespace {

std::string upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::expected<double, std::string> parseFloat(const std::string& text)
{
    size_t used = 0;
    double v = 0;
    try {
        v = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (text.empty() || used != text.size())
        return std::unexpected("strconv.ParseFloat: parsing " + quote(text) + ": invalid syntax");
    return v;
}

void sortBySerial(std::vector<models::Gateway>& gateways)
{
    std::stable_sort(gateways.begin(), gateways.end(),
                     [](const models::Gateway& a, const models::Gateway& b) { return a.SerialNumber < b.SerialNumber; });
}

ActionResult gatewayListAction(Context& c)
{
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    solvane::client::Query query;
    if (const std::string site = c.String("site-id"); !site.empty())
        query["site_id"] = {site};
    if (const std::string area = c.String("area-id"); !area.empty())
        query["area_id"] = {area};
    if (const std::string serial = c.String("serial"); !serial.empty()) {
        auto sn = hexNoPrefix(serial);
        if (!sn)
            return exitError(sn.error());
        query["sn"] = {std::to_string(*sn)};
    }
    std::vector<models::Gateway> gateways;
    if (auto ok = backendClient->get("GetGateways", "gateways", query, gateways); !ok) {
        log.error("getGateways returned error: " + ok.error().message());
        return exitError(ok.error().message());
    }
    sortBySerial(gateways);
    log.info("\nGateways:");
    listGatewayHeader();
    if (auto ok = listGateways(gateways); !ok)
        return exitError(ok.error());
    return {};
}

void printRefreshHints(const char* heading)
{
    print(heading);
    const char* s = server.c_str();
    print(strf("cli -s %s service refresh client-service -site-id <your site-id here>\n", s));
    print(strf("cli -s %s service refresh data-processor -site-id <your site-id here\n", s));
    print(strf("cli -s %s service refresh monitor-service\n", s));
    print(strf("cli -s %s service refresh alarm-service\n", s));
    print(strf("cli -s %s service refresh occupancy-alarm-service\n", s));
}

ActionResult createGatewayAction(Context& c)
{
    const std::string serial = c.String("serial");
    const std::string name = c.String("name");
    const std::string network = c.String("network-id");
    const double x = c.Float64("x");
    const double y = c.Float64("y");
    auto missing = [&c](const char* message) {
        c.showHelp();
        return exitError(red(message));
    };
    if (serial.empty())
        return missing("Error: You must specify a serial number for the gateway [-sn]");
    if (name.empty())
        return missing("Error: You must specify a name for the gateway");
    if (network.empty())
        return missing("Error: You must specify a network_id for the gateway");
    if (x == 0 && y == 0 &&
        !userConfirm(strf("Are you sure you want to create this gateway (0x%s) with no X, Y coordinates (y/n)? ",
                          serial.c_str()))) {
        log.info("User canceled");
        return {};
    }
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    if (auto gw = createGateway(serial, name, network, x, y, false); !gw)
        return exitError(gw.error());
    printRefreshHints("*** New gateways were added\n");
    return {};
}

ActionResult updateGatewayAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto found = getGatewayFromIDorSN(c.Arg(0));
    if (!found)
        return exitError(found.error());
    const models::Gateway old = *found;
    models::Gateway g = *found;

    if (const std::string serial = c.String("serial"); !serial.empty()) {
        auto sn = hexNoPrefix(serial);
        if (!sn)
            return exitError(sn.error());
        if (*sn != g.SerialNumber) {
            if (!userConfirm(red(strf("DANGER: Are you sure you want to change the serial number for gateway %s "
                                      "[%s]\nFrom: 0x%08X\nTo:   0x%08X (y/n)? ",
                                      quote(g.Name).c_str(), g.ID.String().c_str(), g.SerialNumber, *sn)))) {
                log.info("User canceled");
                return {};
            }
            g.SerialNumber = *sn;
            auto taken = resourceExists(models::Gateway{}, {{"sn", {std::to_string(*sn)}}});
            if (!taken)
                return exitError(taken.error());
            if (taken->first)
                return exitError(strf("Error: a gateway with SN 0x%08X already exists", *sn));
        }
    }
    if (const std::string name = c.String("name"); !name.empty())
        g.Name = name;
    if (const std::string network = c.String("network-id"); !network.empty() && network != g.NetworkID.String()) {
        auto n = backendClient->GetNetwork(network);
        if (!n) {
            log.error("Failed to find network " + network);
            return exitError(n.error().message());
        }
        if (n->GatewayID.Valid)
            return exitError(strf("Error: can't move gateway %08X onto network %s, which already has a specified "
                                  "gateway: %s",
                                  g.SerialNumber, network.c_str(), n->GatewayID.String().c_str()));
        g.NetworkID = n->ID;
    }
    if (const double x = c.Float64("x"); x != 0)
        g.PosX = x;
    if (const double y = c.Float64("y"); y != 0)
        g.PosY = y;
    if (g == old) {
        log.info("No changes requested");
        return {};
    }
    const int w = static_cast<int>(std::max(old.Name.size(), g.Name.size()));
    const std::string question =
        strf("Are you sure you want to update gateway %s\n", g.ID.String().c_str()) +
        strf("      %-*.*s  %-10s  %-11s  %-11s  %-11s\n", w, w, "name", "sn", "nw id", "x", "y") +
        strf("From: %-*.*s  0x%08x  %-11s  %-11f  %-11f\n", w, w, old.Name.c_str(), old.SerialNumber,
             old.NetworkID.String().c_str(), old.PosX, old.PosY) +
        strf("To:   %-*.*s  0x%08x  %-11s  %-11f  %-11f\n", w, w, g.Name.c_str(), g.SerialNumber,
             g.NetworkID.String().c_str(), g.PosX, g.PosY) +
        "Confirm (y/n)? ";
    if (!userConfirm(question)) {
        log.info("User canceled");
        return {};
    }
    if (auto ok = patchGateway(g); !ok)
        return exitError(ok.error());
    log.info("Updated " + g.ID.String());
    return {};
}

ActionResult deleteGatewayAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto g = getGatewayFromIDorSN(c.Arg(0));
    if (!g)
        return exitError(g.error());
    if (!userConfirm(strf("Are you sure you want to delete gateway %s [%s] [0x%08x] (y/n)? ", quote(g->Name).c_str(),
                          g->ID.String().c_str(), g->SerialNumber))) {
        log.info("User canceled");
        return {};
    }
    if (auto ok = deleteItemByID("gateways/" + g->ID.String()); !ok)
        return exitError(ok.error());
    log.info(strf("Deleted Gateway %s [%s]", quote(g->Name).c_str(), g->ID.String().c_str()));
    return {};
}

}  // namespace

void listGatewayHeader()
{
    const char* f = "%-11s  %-50s  %-10s  %-11s  %-3s  %-11s  %-11s\n";
    print(strf(f, "id", "name", "sn", "nw id", "nw", "x", "y"));
    print(strf(f, "--", "----", "--", "-----", "--", "-", "-"));
}

Done listGateways(std::vector<models::Gateway> gateways)
{
    std::vector<models::Network> networks;
    if (auto ok = backendClient->get("GetNetworks", "networks", {}, networks); !ok)
        return std::unexpected(red("Error: backendClient.GetNetworks returned: " + ok.error().message()));
    std::map<std::string, std::string> names;
    for (const auto& n : networks)
        names[n.ID.String()] = n.KXNetworkID;
    sortBySerial(gateways);
    for (const auto& g : gateways) {
        const std::string nw = g.NetworkID.String();
        const auto it = names.find(nw);
        print(strf("%-11s  %-50s  0x%08x  %-11s  %-3s  %-11f  %-11f\n", g.ID.String().c_str(), g.Name.c_str(),
                   g.SerialNumber, nw.c_str(), it == names.end() ? "" : it->second.c_str(), g.PosX, g.PosY));
    }
    return {};
}

std::expected<models::Gateway, std::string> createGateway(const std::string& serial, const std::string& name,
                                                          const std::string& networkID, double x, double y,
                                                          bool autoPatchExisting)
{
    auto network = backendClient->GetNetwork(networkID);
    if (!network) {
        log.error("Failed to find network: " + networkID);
        return std::unexpected(network.error().message());
    }
    auto sn = hexNoPrefix(serial);
    if (!sn)
        return std::unexpected(sn.error());
    auto existing = resourceExists(models::Gateway{}, {{"sn", {std::to_string(*sn)}}});
    if (!existing)
        return std::unexpected(existing.error());
    const bool exists = existing->first;
    models::Gateway g = exists ? *existing->second : models::Gateway{};
    if (network->GatewayID.Valid) {
        if (!exists)
            return std::unexpected(strf("error: can't create gw %08X, network %s already has a specified gateway: %s",
                                        *sn, networkID.c_str(), network->GatewayID.String().c_str()));
        if (g.ID != network->GatewayID)
            return std::unexpected(
                strf("error: : can't create gw %08X, network %s already has a *different* specified gateway: %s", *sn,
                     networkID.c_str(), network->GatewayID.String().c_str()));
    }
    if (exists && autoPatchExisting && g.NetworkID != network->ID)
        return std::unexpected(strf("error: gateway SN 0x%08X is already assigned to a DIFFERENT network [%s]", *sn,
                                    g.NetworkID.String().c_str()));
    g.Name = name;
    g.NetworkID = network->ID;
    g.SerialNumber = *sn;
    g.PosX = x;
    g.PosY = y;
    if (exists) {
        if (!autoPatchExisting)
            return std::unexpected(strf("error: a gateway with SN 0x%08X already exists", *sn));
        if (auto ok = patchGateway(g); !ok) {
            print(red(strf("Error trying to patch gateway %08X [%s]\n", *sn, g.ID.String().c_str())));
            return std::unexpected(ok.error());
        }
        log.info(strf("Patched gateway %s %s 0x%08X for network %s [%s]", g.ID.String().c_str(), quote(name).c_str(),
                      *sn, network->ID.String().c_str(), network->KXNetworkID.c_str()));
        return g;
    }
    auto doc = api::marshalText(g);
    if (!doc)
        return std::unexpected(doc.error());
    auto reply = backendClient->AuthenticatedPost("gateways", *doc);
    if (!reply)
        return std::unexpected(reply.error().message());
    if (reply->status != 201)
        return std::unexpected(strf("backendClient.AuthenticatedPost(\"gateways\") returned status code %d: ",
                                    reply->status) + shownBody(reply->body));
    if (auto ok = api::unmarshalText(reply->body, g); !ok)
        return std::unexpected(ok.error());
    log.info(strf("Created gateway %s %s 0x%08X for network %s [%s]", g.ID.String().c_str(), quote(name).c_str(), *sn,
                  network->ID.String().c_str(), network->KXNetworkID.c_str()));
    newGateways[g.SerialNumber] = g;
    return g;
}

std::expected<models::Gateway, std::string> getGatewayFromIDorSN(const std::string& text)
{
    if (text.size() == 8 || text.size() == 10) {
        auto sn = hexStringToUint64(text);
        if (!sn)
            return std::unexpected(sn.error());
        std::vector<models::Gateway> gateways;
        if (auto ok = backendClient->get("GetGateways", "gateways", {{"sn", {std::to_string(*sn)}}}, gateways); !ok)
            return std::unexpected(ok.error().message());
        if (gateways.empty())
            return std::unexpected("error: Gateway " + quote(text) + " not found");
        return gateways.front();
    }
    if (text.size() == 11) {
        auto g = backendClient->GetGateway(text);
        if (!g)
            return std::unexpected(g.error().message());
        return *g;
    }
    return std::unexpected("error: Could not translate " + quote(text) + " into a SN or ID");
}

Done checkMapGateways(const rvmap::MapModel& map)
{
    for (const auto& mg : map.GatewayList) {
        std::string why;
        if (auto sn = hexNoPrefix(mg.Sn); !sn)
            why = sn.error();
        for (const std::string* text : {&mg.X, &mg.Y}) {
            if (!why.empty())
                break;
            auto v = parseFloat(*text);
            if (!v)
                why = v.error();
            else if (!std::isfinite(*v))
                why = "its position " + quote(*text) + " is not a finite number";
        }
        if (!why.empty())
            return std::unexpected(red(strf("Error in the map, nothing was uploaded: gateway (sn %s): %s",
                                            quote(mg.Sn).c_str(), why.c_str())));
    }
    return {};
}

Done createGatewaysFromMapFile(const rvmap::MapModel& map, const NetworkTable& networks, const models::Area& area)
{
    print("Gateways:\n");
    for (const auto& mg : map.GatewayList) {
        // The network step keyed its table by the upper-case name.
        const auto it = networks.find(upper(mg.Networkid));
        if (it == networks.end())
            return std::unexpected(
                strf("eRROR: Network not found for mapGateway [%s]: %s", mg.Sn.c_str(), mg.Networkid.c_str()));
        const std::string name = area.Name + " GW " + mg.Sn;
        auto x = parseFloat(mg.X);
        if (!x)
            return std::unexpected(x.error());
        auto y = parseFloat(mg.Y);
        if (!y)
            return std::unexpected(y.error());
        if (auto g = createGateway(mg.Sn, name, it->second.String(), *x, *y, true); !g)
            return std::unexpected(g.error());
    }
    return {};
}

Done deleteGatewaysForSite(const std::string& siteID, bool preview)
{
    std::vector<models::Gateway> gateways;
    if (auto ok = backendClient->get("GetGateways", "gateways", {{"site_id", {siteID}}}, gateways); !ok)
        return std::unexpected("error in getGateways: " + ok.error().message());
    log.info("Gateways:");
    if (gateways.empty())
        log.info("  No gateways found");
    for (const auto& g : gateways) {
        const std::string id = g.ID.String();
        if (preview) {
            log.info(strf("  [X] Gateway: %08x  [%s]  %s", g.SerialNumber, id.c_str(), g.Name.c_str()));
            continue;
        }
        if (auto ok = deleteItemByID("gateways/" + id); !ok)
            return ok;
        log.info(strf("  Deleted %08x  [%s]  %s", g.SerialNumber, id.c_str(), g.Name.c_str()));
    }
    return {};
}

CLI::App_p gatewayCommand()
{
    auto command = CommandTable::newCommand("gateway", "gateway commands", {"g"});
    auto* list = CommandTable::addSubcommand(*command, "list", "print a list of all gateways", {"l"});
    CommandTable::addTextFlag(*list, "site-id", {"sid"}, "restrict list by site id");
    CommandTable::addTextFlag(*list, "area-id", {"aid"}, "restrict list by area id");
    CommandTable::addTextFlag(*list, "serial", {"sn"}, "serial number of gw to list");
    CommandTable::setAction(*list, gatewayListAction);

    auto* create = CommandTable::addSubcommand(*command, "create", "create a gateway", {"c"});
    CommandTable::addTextFlag(*create, "serial", {"sn"}, "serial number of gateway (required)");
    CommandTable::addTextFlag(*create, "network-id", {"nwid"}, "network id (required)");
    CommandTable::addTextFlag(*create, "name", {"n"}, "name of gateway (required)");
    CommandTable::addFloatFlag(*create, "x", {}, "x coordinate on map (required)");
    CommandTable::addFloatFlag(*create, "y", {}, "y coordinate on map (required)");
    CommandTable::setAction(*create, createGatewayAction);

    auto* update = CommandTable::addSubcommand(*command, "update", "update a gateway's parameters", {"u"});
    CommandTable::addTextFlag(*update, "serial", {"sn"}, "serial number of gateway");
    CommandTable::addTextFlag(*update, "network-id", {"nwid"}, "network id");
    CommandTable::addTextFlag(*update, "name", {"n"}, "name of gateway");
    CommandTable::addFloatFlag(*update, "x", {}, "x coordinate on map");
    CommandTable::addFloatFlag(*update, "y", {}, "y coordinate on map");
    CommandTable::setAction(*update, updateGatewayAction, "gateway id or sn");

    auto* del = CommandTable::addSubcommand(*command, "delete", "delete a gateway");
    CommandTable::setAction(*del, deleteGatewayAction, "gateway_id or gateway sn");
    return command;
}

}  // namespace vntadmin
