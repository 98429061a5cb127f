/*
 * Lists, creates, updates and deletes networks in the backend, for the network subcommands as well
 * as for map import and site deletion. networkCommand binds the subcommands to the actions; an
 * action calls connect before its first request, since requests go through the shared
 * backendClient. createNetwork and getKXNetworksInArea serve both the create action and
 * createNetworksFromMapFile, so both paths check the network name and read the reply in the same
 * way. The import returns a table from upper-case network name to backend id.
 */
#include <algorithm>

#include "clients.h"
#include "commandtable.h"
#include "families.h"
#include "kxnetwork.h"
#include "log.h"
#include "mapmodel.h"
#include "sitestructure.h"

namespace vntadmin {

namespace {

std::string upper(std::string s)
{
    // toupper is defined only for values that fit unsigned char (and EOF), so a byte above 0x7F
    // must be cast before the call.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Header and rows both go through this format, which keeps them aligned. The widths are minimums:
// a name longer than 40 characters is not cut and pushes the last column to the right.
std::string networkLine(const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                        const std::string& e)
{
    return strf("%-11s  %-11s  %-4s  %-40s  %-11s\n", a.c_str(), b.c_str(), c.c_str(), d.c_str(), e.c_str());
}

// The record with its field names, as "No changes requested" shows it.
std::string describe(const models::Network& n)
{
    std::string nodes;
    for (const auto& id : n.NodeIDs)
        nodes += (nodes.empty() ? "" : " ") + id.String();
    return strf("{ID:%s AreaID:%s Name:%s KXNetworkID:%s GatewayID:%s NodeIDs:[%s] UpdatedAt:%s}", n.ID.String().c_str(),
                n.AreaID.String().c_str(), n.Name.c_str(), n.KXNetworkID.c_str(), n.GatewayID.String().c_str(),
                nodes.c_str(), n.UpdatedAt.toRfc3339().c_str());
}

// Prints the networks, optionally limited to a site or an area. The site flag is tested first, so
// the area flag counts only when no site is given. A site is resolved to its areas, and the
// networks are then fetched with one request per area.
ActionResult networkListAction(Context& c)
{
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    std::vector<std::string> areaIDs;
    // Keeps "no filter" apart from "a filter that matched no area". A site without areas leaves
    // areaIDs empty and must print an empty list; without this flag it would fall through to the
    // request for all networks.
    bool restricted = false;
    if (const std::string site = c.String("site-id"); !site.empty()) {
        auto s = backendClient->GetSite(site);
        if (!s)
            return exitError(s.error().message());
        for (const auto& id : s->AreaIDs)
            areaIDs.push_back(id.String());
        restricted = true;
    } else if (const std::string area = c.String("area-id"); !area.empty()) {
        auto id = api::ResourceIDFromString(area);
        if (!id)
            return exitError(red(strf("Error: Failed to convert %s to api.ResourceID: %s", area.c_str(),
                                      id.error().c_str())));
        areaIDs.push_back(id->String());
        restricted = true;
    }
    std::vector<models::Network> networks;
    if (restricted) {
        for (const auto& id : areaIDs) {
            std::vector<models::Network> some;
            if (auto ok = backendClient->get("GetNetworks", "networks", {{"area_id", {id}}}, some); !ok)
                return exitError(ok.error().message());
            networks.insert(networks.end(), some.begin(), some.end());
        }
    } else if (auto ok = backendClient->get("GetNetworks", "networks", {}, networks); !ok) {
        return exitError(ok.error().message());
    }
    // Orders by the text of the area id, then by network name, so the networks of one area stand
    // together. Equal pairs keep the order in which the backend sent them.
    std::stable_sort(networks.begin(), networks.end(), [](const models::Network& a, const models::Network& b) {
        const std::string aa = a.AreaID.String(), ba = b.AreaID.String();
        return aa != ba ? aa < ba : a.KXNetworkID < b.KXNetworkID;
    });
    log.info("\nNetworks:");
    listNetworkHeader();
    listNetworks(networks);
    return {};
}

// Checks the required flags before connecting, so an incomplete command fails without a
// connection. A name already used in the area is refused here outright, whereas the update action
// asks the user instead.
ActionResult createNetworkAction(Context& c)
{
    const std::string name = c.String("name");
    const std::string kx = c.String("kx-network-id");
    const std::string areaText = c.String("area-id");
    if (name.empty())
        return exitError(red("Error: You must specify a name for the network"));
    if (kx.empty())
        return exitError(red("Error: You must specify a kx-network-id (E.g. \"A01\")"));
    if (areaText.empty())
        return exitError(red("Error: You must specify an area_id"));
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto area = backendClient->GetArea(areaText);
    if (!area) {
        log.error("Failed to find area " + areaText);
        return exitError(area.error().message());
    }
    // A bad network name stays a plain error; a listing that cannot be read ends the command.
    if (auto ok = kxlibgo::NewKXNetwork(kx); !ok)
        return plainError(ok.error());
    auto existing = getKXNetworksInArea(kx, *area);
    if (!existing)
        return exitError(existing.error());
    if (!existing->empty())
        return plainError(red(strf("Area %s already contains a network on %s.", areaText.c_str(), kx.c_str())));
    if (auto n = createNetwork(name, kx, c.String("gateway-id"), *area); !n)
        return exitError(n.error());
    return {};
}

// Changes a copy of the fetched network, shows old and new side by side and patches after a yes.
// An empty flag means "leave as it is", so this command cannot clear a field.
ActionResult updateNetworkAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto fetched = backendClient->GetNetwork(c.Arg(0));
    if (!fetched)
        return exitError(fetched.error().message());
    const models::Network old = *fetched;
    models::Network n = *fetched;
    if (const std::string name = c.String("name"); !name.empty())
        n.Name = name;

    const std::string areaText = c.String("area-id");
    // The area is needed even when it does not change, because the duplicate check below looks for
    // the name in the area where the network will end up: the new one if given, otherwise the
    // current one.
    const std::string areaLookup = areaText.empty() ? n.AreaID.String() : areaText;
    auto area = backendClient->GetArea(areaLookup);
    if (!area) {
        log.error("Failed to find area " + areaLookup);
        return exitError(area.error().message());
    }
    if (!areaText.empty())
        n.AreaID = area->ID;

    if (const std::string kx = c.String("kx-network-id"); !kx.empty()) {
        // This call also validates the spelling of the name; a malformed one ends the command
        // before the network is touched.
        auto existing = getKXNetworksInArea(kx, *area);
        if (!existing)
            return exitError(existing.error());
        if (!existing->empty() &&
            !userConfirm(strf("Area %s already contains a network on %s. Are you sure you want to continue (y/n) ? ",
                              area->ID.String().c_str(), kx.c_str()))) {
            log.info("User canceled");
            return {};
        }
        n.KXNetworkID = kx;
    }
    if (const std::string gw = c.String("gateway-id"); !gw.empty()) {
        auto gateway = backendClient->GetGateway(gw);
        if (!gateway) {
            log.error("Failed to find gateway " + gw);
            return exitError(gateway.error().message());
        }
        if (gateway->NetworkID.Valid)
            return exitError(strf("Error: Gateway %s is already assigned to a network (%s)", gw.c_str(),
                                  gateway->NetworkID.String().c_str()));
        n.GatewayID = gateway->ID;
    }
    // Flags that only repeat the current values lead here, and neither a question nor a patch
    // follows.
    if (n == old) {
        log.info("No changes requested: " + describe(n));
        return {};
    }
    // Used as both width and precision of the name column, so both rows line up. Names "Lab" and
    // "Office" give 6, and "Lab" is padded to six characters. The heading is cut the same way:
    // with names of two characters it reads "na".
    const int w = static_cast<int>(std::max(old.Name.size(), n.Name.size()));
    std::string question = strf("Are you sure you want to update network %s?\n", n.ID.String().c_str());
    question += strf("      %-*.*s  %-4s  %-11s  %-11s\n", w, w, "name", "nw", "area id", "gw id");
    question += strf("From: %-*.*s  %-4s  %-11s  %-11s\n", w, w, old.Name.c_str(), old.KXNetworkID.c_str(),
                     old.AreaID.String().c_str(), old.GatewayID.String().c_str());
    question += strf("To:   %-*.*s  %-4s  %-11s  %-11s\n", w, w, n.Name.c_str(), n.KXNetworkID.c_str(),
                     n.AreaID.String().c_str(), n.GatewayID.String().c_str());
    question += "Confirm (y/n)? ";
    if (!userConfirm(question)) {
        log.info("User canceled");
        return {};
    }
    if (auto ok = patchNetwork(n); !ok)
        return exitError(ok.error());
    log.info("Updated " + n.ID.String());
    return {};
}

// Fetches the network for its node ids and then each node by its own request. A node that cannot
// be read ends the command after the rows before it have been printed.
ActionResult networkNodesAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto n = backendClient->GetNetwork(c.Arg(0));
    if (!n)
        return exitError(n.error().message());
    log.info(strf("\nNodes for network %s %s [on %s]", n->ID.String().c_str(), quote(n->Name).c_str(),
                  n->KXNetworkID.c_str()));
    log.info(strf("%-11s  %-10s  %-40s\n", "id", "sn", "name"));
    for (const auto& id : n->NodeIDs) {
        auto node = backendClient->GetNode(id.String());
        if (!node)
            return exitError(node.error().message());
        // Width and precision are both 40: a shorter name is padded and a longer one is cut.
        print(strf("%-11s  0x%08X  %-*.*s\n", node->ID.String().c_str(), node->SerialNumber, 40, 40,
                   node->Name.c_str()));
    }
    return {};
}

ActionResult deleteNetworkAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    // The network is fetched first so that the question can show its name, and so that the delete
    // path uses the id from the backend's record rather than the text typed by the user.
    auto n = backendClient->GetNetwork(c.Arg(0));
    if (!n)
        return exitError(n.error().message());
    if (!userConfirm(strf("Are you sure you want to delete network %s [%s] (y/n)? ", quote(n->Name).c_str(),
                          n->ID.String().c_str()))) {
        log.info("User canceled");
        return {};
    }
    if (auto ok = deleteItemByID("networks/" + n->ID.String()); !ok)
        return exitError(ok.error());
    log.info(strf("Deleted Network %s [%s]", quote(n->Name).c_str(), n->ID.String().c_str()));
    return {};
}

}  // namespace

void listNetworkHeader()
{
    print(networkLine("id", "area id", "nw", "name", "gateway id"));
    print(networkLine("--", "-------", "--", "----", "----------"));
}

void listNetworks(const std::vector<models::Network>& networks)
{
    for (const auto& n : networks)
        print(networkLine(n.ID.String(), n.AreaID.String(), n.KXNetworkID, n.Name, n.GatewayID.String()));
}

// Posts a new network and returns the record as the backend stored it. The optional gateway is
// looked up first and refused if it already belongs to a network, so nothing is posted for it. Any
// status other than 201 is an error that carries the reply body.
std::expected<models::Network, std::string> createNetwork(const std::string& name, const std::string& kxNetworkID,
                                                          const std::string& gatewayID, const models::Area& area)
{
    models::Network n;
    n.Name = name;
    n.KXNetworkID = kxNetworkID;
    n.AreaID = area.ID;
    if (!gatewayID.empty()) {
        auto gateway = backendClient->GetGateway(gatewayID);
        if (!gateway) {
            log.error("Failed to find gateway " + gatewayID);
            return std::unexpected(gateway.error().message());
        }
        if (gateway->NetworkID.Valid)
            return std::unexpected(red(strf("Error: Gateway %s is already assigned to a network (%s)",
                                            gatewayID.c_str(), gateway->NetworkID.String().c_str())));
        n.GatewayID = gateway->ID;
    }
    auto doc = api::marshalText(n);
    if (!doc)
        return std::unexpected(doc.error());
    auto reply = backendClient->AuthenticatedPost("networks", *doc);
    if (!reply)
        return std::unexpected(reply.error().message());
    if (reply->status != 201)
        return std::unexpected(strf("backendClient.AuthenticatedPost(\"networks\") returned status code %d: ",
                                    reply->status) + shownBody(reply->body));
    // Reads the reply over the record that was sent, which gives it the id assigned by the
    // backend. Callers rely on that id.
    if (auto ok = api::unmarshalText(reply->body, n); !ok)
        return std::unexpected(ok.error());
    log.info(strf("Created network [%s] %s for area %s [%s] ", n.ID.String().c_str(), quote(n.Name).c_str(),
                  quote(area.Name).c_str(), area.ID.String().c_str()));
    return n;
}

// An empty vector is a success and means that the name is free in the area; a malformed name fails
// before a request is made. Callers decide what one or several matches mean.
std::expected<std::vector<models::Network>, std::string> getKXNetworksInArea(const std::string& kxNetworkID,
                                                                             const models::Area& area)
{
    if (auto ok = kxlibgo::NewKXNetwork(kxNetworkID); !ok)
        return std::unexpected(ok.error());
    std::vector<models::Network> networks;
    if (auto ok = backendClient->get("GetNetworks", "networks",
                                     {{"area_id", {area.ID.String()}}, {"kx_network_id", {kxNetworkID}}}, networks);
        !ok)
        return std::unexpected(ok.error().message());
    return networks;
}

// Keys are the names exactly as the backend spells them, without a change of case. The node import
// looks up upper-case names in this map.
std::expected<std::map<std::string, models::Network>, std::string> getNetworkStringMap(const std::string& areaID)
{
    std::vector<models::Network> networks;
    if (auto ok = backendClient->get("GetNetworks", "networks", {{"area_id", {areaID}}}, networks); !ok) {
        log.error("getNetworks returned error: " + ok.error().message());
        return std::unexpected(ok.error().message());
    }
    std::map<std::string, models::Network> out;
    // std::move is only a cast, so the key is copied before the assignment moves the record away.
    // If two networks share a name, the later one replaces the earlier.
    for (auto& n : networks)
        out[n.KXNetworkID] = std::move(n);
    return out;
}

// Works in two passes: it collects the network names the map needs, then finds or creates each in
// the area and fills in its id. Because the names are map keys, zones on "a01" and "A01" lead to
// the single entry "A01". An error stops the pass, and networks created before it remain.
std::expected<NetworkTable, std::string> createNetworksFromMapFile(const rvmap::MapModel& map,
                                                                   const models::Area& area)
{
    print("Networks:\n");
    // Names are taken in upper case, the form the node and gateway steps look them up by.
    NetworkTable table;
    for (const auto& zone : map.ZoneList) {
        // A zone asks for a network only if a fixture or a sensor refers to it.
        const bool occupied =
            std::any_of(map.PmuList.begin(), map.PmuList.end(),
                        [&](const rvmap::MapPMU& p) { return p.MapZoneId == zone.ZoneId; }) ||
            std::any_of(map.SensorList.begin(), map.SensorList.end(),
                        [&](const rvmap::MapSensor& s) { return s.MapZoneId == zone.ZoneId; });
        if (occupied)
            table[upper(zone.Networkid)] = {};
    }
    // A gateway's network is needed even when no occupied zone uses it. Naming it twice does no
    // harm, as the entry is still empty at this point.
    for (const auto& gw : map.GatewayList)
        table[upper(gw.Networkid)] = {};

    for (auto& [name, id] : table) {
        auto existing = getKXNetworksInArea(name, area);
        if (!existing)
            return std::unexpected(existing.error());
        // With several matches there is no rule for choosing the one the nodes should join, so the
        // import stops.
        if (existing->size() > 1)
            return std::unexpected(red(strf("Error: there are %zu networks on %s in area %s", existing->size(),
                                            name.c_str(), area.ID.String().c_str())));
        if (existing->size() == 1) {
            print(strf("Network %s: already exists (%s) for area %s [%s], skipping\n", name.c_str(),
                       existing->front().ID.String().c_str(), quote(area.Name).c_str(), area.ID.String().c_str()));
            id = existing->front().ID;
            continue;
        }
        // The new network is called after its area: area "Floor 2" and network "A01" give "Floor 2
        // A01". The empty gateway id leaves it without a gateway.
        auto created = createNetwork(area.Name + " " + name, name, "", area);
        if (!created)
            return std::unexpected(created.error());
        id = created->ID;
    }
    return table;
}

// In preview mode the networks are only listed and marked [X]. Otherwise they are deleted one by
// one, and the first failure is returned at once; those deleted before it stay deleted.
Done deleteNetworksForSite(const std::string& siteID, bool preview)
{
    std::vector<models::Network> networks;
    if (auto ok = backendClient->get("GetNetworks", "networks", {{"site_id", {siteID}}}, networks); !ok)
        return std::unexpected("error in getNetworks: " + ok.error().message());
    log.info("Networks:");
    if (networks.empty())
        log.info("  No networks found");
    for (const auto& n : networks) {
        const std::string id = n.ID.String();
        if (preview) {
            log.info(strf("  [X] Network: [%s]  %s  %s", n.Name.c_str(), n.KXNetworkID.c_str(), quote(id).c_str()));
            continue;
        }
        if (auto ok = deleteItemByID("networks/" + id); !ok)
            return ok;
        log.info(strf("  Deleted Network: [%s]  %s  %s", n.Name.c_str(), n.KXNetworkID.c_str(), quote(id).c_str()));
    }
    return {};
}

// The flag names given here are the keys that the actions read through c.String, so a rename must
// be made in both places. Actions with an argument label read c.Arg(0) and check the argument
// count themselves.
CLI::App_p networkCommand()
{
    auto command = CommandTable::newCommand("network", "network commands");
    auto* list = CommandTable::addSubcommand(*command, "list", "print a list of all networks", {"l"});
    CommandTable::addTextFlag(*list, "site-id", {"sid"}, "restrict list by site");
    CommandTable::addTextFlag(*list, "area-id", {"aid"}, "restrict list by area");
    CommandTable::setAction(*list, networkListAction);

    auto* create = CommandTable::addSubcommand(*command, "create", "create a network", {"c"});
    CommandTable::addTextFlag(*create, "name", {"n"}, "name of network (required)");
    CommandTable::addTextFlag(*create, "kx-network-id", {"kxnw"}, "KX network name (E.g. \"A01\"; required)");
    CommandTable::addTextFlag(*create, "area-id", {"aid"}, "Area ID (required)");
    CommandTable::addTextFlag(*create, "gateway-id", {"gwid"}, "Gateway ID");
    CommandTable::setAction(*create, createNetworkAction);

    auto* update = CommandTable::addSubcommand(*command, "update", "update a network's parameters", {"u"});
    CommandTable::addTextFlag(*update, "name", {"n"}, "new name of network");
    CommandTable::addTextFlag(*update, "kx-network-id", {"kxnw"}, "new KX network name (E.g. \"A01\")");
    CommandTable::addTextFlag(*update, "area-id", {"aid"}, "new Area ID");
    CommandTable::addTextFlag(*update, "gateway-id", {"gwid"}, "Gateway ID");
    CommandTable::setAction(*update, updateNetworkAction, "network_id");

    auto* del = CommandTable::addSubcommand(*command, "delete", "delete a network");
    CommandTable::setAction(*del, deleteNetworkAction, "network_id");

    auto* nodes = CommandTable::addSubcommand(*command, "nodes", "list child nodes on a given network", {"n"});
    CommandTable::addTextFlag(*nodes, "site-id", {"sid"}, "Site ID");
    CommandTable::addTextFlag(*nodes, "area-id", {"aid"}, "Area ID");
    CommandTable::setAction(*nodes, networkNodesAction, "network_id");
    return command;
}

}  // namespace vntadmin
