/*
 * Carries the node commands, the node steps of the map upload and the node part of site deletion.
 * Actions on one node resolve it from a serial number or id, change a copy and patch it, mostly
 * after a question. For a map, checkMapNodeItems tests the items without requests; the light and
 * sensor steps then pass them through createNodeFromMapItem, which patches an existing node or
 * creates one, and groupNodesFromMapfile needs the nodes to exist. The loaded FixtureCatalogue and
 * ignoreZeroProdCodes are state of the whole process that node creation depends on.
 */
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>


#include "clients.h"
#include "commandtable.h"
#include "families.h"
#include "fixturecatalogue.h"
#include "vntadminjson.h"
#include "log.h"
#include "mapmodel.h"
#include "mapreader.h"
#include "sitestructure.h"

namespace vntadmin {

namespace {

using fixturesfile::FixtureCatalogue;

// Set by the answer "I" to the zero-product-code question; holds for the process.
bool ignoreZeroProdCodes = false;

// Zone ids and network names from a map are compared in this form. Both the table built by
// zoneTableOf and the lookups in it must use it, or names that differ only in case would not meet.
std::string upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// One letter of the given ones; nothing when standard input has ended.
std::optional<char> askLetter(const std::string& lines, const std::string& letters)
{
    // Any other answer repeats the question, so a caller sees only one of its own letters or the
    // end of input.
    for (;;) {
        auto answer = userAnswer(lines);
        if (!answer)
            return std::nullopt;
        // The length test has to come first: find would accept an empty answer at position 0, and
        // "Aa" as a part of "AaCc". The letter is returned in upper case, so callers compare with
        // one case only.
        if (answer->size() == 1 && letters.find(*answer) != std::string::npos)
            return static_cast<char>(std::toupper(static_cast<unsigned char>((*answer)[0])));
    }
}

// What every question says when standard input ends before its answer.
std::string inputEnded()
{
    return red(std::string("Error: ") + InputEnded::kMessage);
}

// A y/n question; the end of standard input is an error rather than an answer.
std::expected<bool, std::string> userConfirmOrEnd(const std::string& prompt)
{
    // Only a single y or n, in either case, ends the loop; an empty line asks again.
    for (;;) {
        auto answer = userAnswer(prompt);
        if (!answer)
            return std::unexpected(inputEnded());
        if (*answer == "y" || *answer == "Y")
            return true;
        if (*answer == "n" || *answer == "N")
            return false;
    }
}

// The pause between node writes of a repair.
void pause(std::chrono::milliseconds duration)
{
    std::this_thread::sleep_for(duration);
}

}  // namespace

std::string nameForNodeType(std::int64_t type)
{
    static const std::map<std::int64_t, const char*> kNames = {
        {0, "light"},    {1, "temp-rh"},  {2, "emu lit"},  {3, "keypad"},   {4, "vtn-wio"},  {5, "vtn-crd"},
        {6, "emu trh"},  {7, "emu wio"},  {8, "vtn-vib"},  {10, "vxn-pwr"}, {11, "bt retr"}, {12, "emu kpd"},
        {13, "emu crd"}, {14, "emu vib"}, {15, "emu bal"}, {16, "emu pwr"}, {17, "emu btr"},
    };
    if (auto it = kNames.find(type); it != kNames.end())
        return it->second;
    return strf("0x%llX ???", static_cast<unsigned long long>(type));
}

// Looks a node up by serial number, which the query takes in decimal: 0x10 is sent as "16". When
// the flag is false the node is an empty placeholder and must not be used; a failed request is an
// error, not "false".
std::expected<std::pair<bool, models::Node>, std::string> nodeExists(std::uint32_t serial)
{
    auto found = resourceExists(models::Node{}, {{"sn", {std::to_string(serial)}}});
    if (!found)
        return std::unexpected(found.error());
    if (!found->first)
        return std::pair<bool, models::Node>{false, {}};
    return std::pair<bool, models::Node>{true, *found->second};
}

// The length alone decides how the text is read: 8 or 10 characters are a hexadecimal serial
// number, 11 are a backend id, and anything else is an error. "0012ABCD" is queried as serial
// 1223629, while "12ABCD" is refused, so a serial number needs its leading zeros. If several nodes
// match a serial number, the first is returned.
std::expected<models::Node, std::string> getNodeBySnOrID(const std::string& text)
{
    if (text.size() == 8 || text.size() == 10) {
        auto sn = hexStringToUint64(text);
        if (!sn)
            return std::unexpected(sn.error());
        std::vector<models::Node> nodes;
        if (auto ok = backendClient->get("GetNodes", "nodes", {{"sn", {std::to_string(*sn)}}}, nodes); !ok)
            return std::unexpected(ok.error().message());
        if (nodes.empty())
            return std::unexpected("error: Node " + quote(text) + " not found");
        return nodes.front();
    }
    if (text.size() == 11) {
        auto n = backendClient->GetNode(text);
        if (!n)
            return std::unexpected(n.error().message());
        return *n;
    }
    return std::unexpected("error: Could not translate " + quote(text) + " into a SN or ID");
}

// Gives the node's leaf group the name of the node. Call it after the node itself has been
// patched, with the new name already in the record. The group is fetched afresh so that the patch
// changes nothing but its name.
Done patchLeafGroupName(bool quiet, const models::Node& node)
{
    auto group = backendClient->GetGroup(node.LeafGroupID.String());
    if (!group)
        return std::unexpected(red(strf("SKIPPED: backendClient.GetGroup %s failed: %s",
                                        node.LeafGroupID.String().c_str(), group.error().message().c_str())));
    // With equal names no patch is sent, so calling this for an unchanged node costs one read.
    if (group->Name == node.Name)
        return {};
    const std::string old = group->Name;
    group->Name = node.Name;
    if (auto ok = patchGroup(*group); !ok)
        return std::unexpected(
            red(strf("Error in patchGroup %s: %s", group->ID.String().c_str(), ok.error().c_str())));
    if (!quiet)
        log.info(strf("Patched leaf group name from %s to %s", quote(old).c_str(), quote(node.Name).c_str()));
    return {};
}

// The zero-product-code question: false for Abort; an ended input aborts too.
std::expected<bool, std::string> continueAfterPromptAboutZeroProdCode(std::uint32_t serial)
{
    auto a = askLetter(strf("Node %08X has a product code of 0x00000000\n", serial) +
                           "[A]bort, [I]gnore All, or [S]kip Just This Node? ",
                       "AaIiSs");
    if (!a)
        return std::unexpected(inputEnded());
    if (*a == 'I')
        ignoreZeroProdCodes = true;
    return *a != 'A';
}

// Asked by createNode when the first catalogue lookup fails. A yes lets the node be created with
// default attributes; on a no, createNode returns the catalogue's error.
std::expected<bool, std::string> continueAfterPromptAboutMissingProdCode(std::uint32_t serial)
{
    auto a = askLetter(strf("Node %08X's product code returned an error from the fixtures file\n", serial) +
                           "[A]bort or [C]ontinue with defaults? ",
                       "AaCc");
    if (!a)
        return std::unexpected(inputEnded());
    return *a == 'C';
}

// Builds a node, derives its attributes from the product code, posts it and returns the backend's
// record. The questions to the user and the catalogue lookups come before the post, so an abort or
// a failed lookup leaves nothing behind in the backend. The command passes the user's fixtures
// file, the map import an empty path.
std::expected<models::Node, std::string> createNode(const std::string& name, const api::ResourceID& networkID,
                                                    std::uint32_t serial, std::int64_t nodeType,
                                                    std::uint32_t prodCode, const std::string& fixturesFile, double x,
                                                    double y)
{
    models::Node n;
    n.Name = name;
    n.NetworkID = networkID;
    n.SerialNumber = serial;
    n.PosX = x;
    n.PosY = y;
    n.NodeType = nodeType;
    n.ProductCode = prodCode;
    // The order is power table, occupancy, daylight harvesting, beacon sniffer. These defaults
    // remain for a product code of 0 and, apart from the first, for a code whose catalogue lookup
    // failed and was waved through.
    n.Attributes = {true, true, true, false};
    if (prodCode != 0) {
        // A catalogue file given here replaces the one in use; without one the
        // catalogue already loaded (the start-up one or the upload's) is kept.
        if (!fixturesFile.empty() || !FixtureCatalogue::initializationComplete())
            if (auto ok = FixtureCatalogue::Initialize(fixturesFile); !ok)
                return std::unexpected(ok.error());
        auto npt = FixtureCatalogue::UsesNodePowerTable(prodCode);
        // Only a failure of this first lookup can be passed over by the user. Once it has
        // succeeded, an error in one of the three that follow ends the creation.
        if (!npt) {
            auto go = continueAfterPromptAboutMissingProdCode(serial);
            if (!go)
                return std::unexpected(go.error());
            if (!*go)
                return std::unexpected(npt.error());
            n.Attributes.UsesNodePowerTable = false;
        } else {
            n.Attributes.UsesNodePowerTable = *npt;
            auto occ = FixtureCatalogue::SupportsOccupancy(prodCode);
            if (!occ)
                return std::unexpected(occ.error());
            auto dh = FixtureCatalogue::SupportsDaylightHarvesting(prodCode);
            if (!dh)
                return std::unexpected(dh.error());
            auto bt = FixtureCatalogue::IsBluetoothSniffer(prodCode);
            if (!bt)
                return std::unexpected(bt.error());
            n.Attributes.SupportsOccupancy = *occ;
            n.Attributes.SupportsDaylightHarvesting = *dh;
            n.Attributes.IsBLEBeaconSniffer = *bt;
        }
    } else if (!ignoreZeroProdCodes) {
        // Without a product code there is nothing to look up, so the user decides, unless an
        // earlier "I" has already answered for the rest of the run.
        auto go = continueAfterPromptAboutZeroProdCode(serial);
        if (!go)
            return std::unexpected(go.error());
        if (!*go)
            return std::unexpected("user canceled");
    }
    auto doc = api::marshalText(n);
    if (!doc)
        return std::unexpected(doc.error());
    auto reply = backendClient->AuthenticatedPost("nodes", *doc);
    if (!reply)
        return std::unexpected(reply.error().message());
    if (reply->status != 201)
        return std::unexpected(strf("backendClient.AuthenticatedPost(\"nodes\") returned status code %d: ",
                                    reply->status) + shownBody(reply->body));
    // The reply overwrites the local record, so the node returned to the caller has the id that
    // the backend assigned. The follow-up steps of the import need it.
    if (auto ok = api::unmarshalText(reply->body, n); !ok)
        return std::unexpected(ok.error());
    log.info(strf("Created node %s %s 0x%08X, type %s, prodcode 0x%08X on network %s, at %f, %f",
                  n.ID.String().c_str(), quote(n.Name).c_str(), n.SerialNumber, nameForNodeType(n.NodeType).c_str(),
                  n.ProductCode, networkID.String().c_str(), n.PosX, n.PosY));
    return n;
}

namespace {

// What a node of a metering or light kind needs when the map import first creates it.
Done firstCreationSteps(const api::ResourceID& siteID, const models::Node& n, const rvmap::MapVars& vars,
                        const MapItemAttrs& item)
{
    // The numbers are the node types named by nameForNodeType: 0 is "light", 8 "vtn-vib" and 10
    // "vxn-pwr". The other kinds need nothing more than the node itself.
    switch (n.NodeType) {
    case 0:
        return validateNodePowerValue(n.ProductCode, vars.p0, vars.p1, vars.p100, n);
    case 8:
        return updateVibeDataSources(n.ID, siteID, item.mode);
    case 10: {
        // The order follows the references: the sensor is created with the meter's id, and the
        // data sources below with the sensor's id.
        auto meter = createWattNodePowerMeter(item.config, n);
        if (!meter)
            return std::unexpected(meter.error());
        auto sensor = createSensor(siteID, meter->ID, n.Name, 7, n.PosX, n.PosY);
        if (!sensor.second.empty())
            return std::unexpected(sensor.second);
        const auto params = parseJson(item.config);
        if (params.is_discarded() || !params.is_object())
            return std::unexpected(red("Error: could not parse Power_Meter_Params from " + quote(item.config)));
        const std::string phasesText = params.value("phases", std::string());
        std::int64_t phases = 0;
        try {
            size_t used = 0;
            phases = std::stoll(phasesText, &used, 10);
            // stoll stops at the first character that is not a digit, so "3x" would pass as 3 with
            // used = 1. Comparing with the length, here 2, catches that. The throw ends in the
            // handler below, together with stoll's own exceptions for empty or too large text.
            if (used != phasesText.size())
                throw std::invalid_argument("trailing text");
        } catch (const std::exception& e) {
            return std::unexpected(red("Error: phases " + quote(phasesText) + " is not a whole number: " + e.what()));
        }
        // Only one or three phases are accepted, as the number is handed on to
        // createPowerDataSources.
        if (phases != 1 && phases != 3)
            return std::unexpected(red(strf("Error createWattNodePowerMeter for %s: phases was %lld",
                                            n.ID.String().c_str(), static_cast<long long>(phases))));
        return createPowerDataSources(siteID, n.ID, sensor.first.ID, 7, phases);
    }
    default:
        return {};
    }
}

}  // namespace

// Maps each zone id to the name of its network, both in upper case. If two zones share an id, the
// later one wins. Lookups must pass their zone id through upper as well.
ZoneTable zoneTableOf(const rvmap::MapModel& map)
{
    ZoneTable zones;
    for (const auto& z : map.ZoneList)
        zones[upper(z.ZoneId)] = upper(z.Networkid);
    return zones;
}

// Brings one map item into the backend. It finds the network through the zone, converts the item's
// texts to numbers and looks for the serial number. An existing node is returned untouched or
// patched to match the map; a new one is created and gets the extra records of its kind. The
// returned node is the one later steps work on, whichever way was taken.
std::expected<models::Node, std::string> createNodeFromMapItem(const api::ResourceID& siteID, const ZoneTable& zones,
                                                               const std::map<std::string, models::Network>& networks,
                                                               const std::string& name, const std::string& zoneID,
                                                               std::int64_t nodeType, const MapItemAttrs& item)
{
        const auto zone = zones.find(upper(zoneID));
    if (zone == zones.end())
        return std::unexpected(red(strf("Error: Network not found for pmu %s with MapZoneId: %s\n", item.sn.c_str(),
                                        zoneID.c_str())));
    // The second hop of the lookup: zone "z1" leads to "A01", and "A01" to the backend's record.
    // The table keeps the backend's spelling while the name sought is upper case; networks made by
    // createNetworksFromMapFile are created in upper case and therefore match.
    const auto network = networks.find(zone->second);
    if (network == networks.end())
        return std::unexpected(
            red(strf("Error: Network not found for pmu [%s]: %s", item.sn.c_str(), zone->second.c_str())));
    std::ostringstream lines;
    auto vars = rvmap::MapReader::ConvertMapVarsToGoVars(item.sn, item.prodCode, item.x, item.y, item.p0, item.p1,
                                                         item.p100, lines);
    // The converter's messages are printed before its result is tested, so they also appear when
    // the conversion fails.
    print(lines.str());
    if (!vars)
        return std::unexpected(red("Error from ConvertMapVarsToGoVars: " + vars.error()));
    const auto serial = static_cast<std::uint32_t>(vars->sn);
    auto existing = nodeExists(serial);
    if (existing && existing->first) {
        models::Node n = existing->second;
        // With this option an existing node is returned exactly as the backend has it, and the
        // map's name, network and position are not applied.
        if (item.ignoreExistingNodes) {
            log.info(strf("Ignored existing node %s %s 0x%08X", n.ID.String().c_str(), quote(n.Name).c_str(),
                          n.SerialNumber));
            return n;
        }
        // Name, network and position follow the map. The product code and the attributes of an
        // existing node are not taken from it.
        n.Name = name;
        n.NetworkID = network->second.ID;
        n.PosX = vars->x;
        n.PosY = vars->y;
        // A node may not change its type through an import. The test comes before the patch, so a
        // refused node keeps its old values in the backend as well.
        if (n.NodeType != nodeType)
            return std::unexpected(strf("error: This node already exists as Type=%lld. You cannot change it to "
                                        "Type=%lld (y/n)?",
                                        static_cast<long long>(n.NodeType), static_cast<long long>(nodeType)));
        if (auto ok = patchNode(n); !ok)
            return std::unexpected(
                red(strf("Error in patchNode %08X/%s: %s", serial, n.ID.String().c_str(), ok.error().c_str())));
        log.info(strf("Patched node %s %s 0x%08X, type %s, on network %s [%s], at %f, %f", n.ID.String().c_str(),
                      quote(n.Name).c_str(), serial, nameForNodeType(n.NodeType).c_str(),
                      network->second.ID.String().c_str(), network->second.KXNetworkID.c_str(), n.PosX, n.PosY));
        // Follows the node patch because the group takes its name from the patched record.
        if (auto ok = patchLeafGroupName(false, n); !ok)
            return std::unexpected(
                red(strf("Error in patchLeafGroupName %s: %s", n.ID.String().c_str(), ok.error().c_str())));
        return n;
    }
    // The empty path tells createNode to keep the catalogue that is already loaded and to
    // initialize one only if there is none.
    auto n = createNode(name, network->second.ID, serial, nodeType, static_cast<std::uint32_t>(vars->prodCode), "",
                        vars->x, vars->y);
    if (!n)
        return n;
    // Records the network in shared state as one that has received a new node. This is done before
    // the extra steps, so the entry exists even if one of them fails.
    nwsWithNewNodes[network->second.ID.String()] = network->second;
    if (auto ok = firstCreationSteps(siteID, *n, *vars, item); !ok)
        return std::unexpected(ok.error());
    return n;
}

namespace {

// Thirteen text columns whose widths match the row that listNodes prints; the serial column has 10
// because a row shows "0x" and eight digits. Change both formats together. listNodeHeader uses it
// once for the titles and once for the rules.
const char* const kNodeHeader =
    "%-11s  %-10s  %-8s  %-11s  %-11s  %-7s  %-20s  %-11s  %-11s  %-3s  %-3s  %-3s  %-3s";

// A text flag read as a truth value.
bool truthValue(const std::string& text)
{
    // Only these six spellings mean true. Any other text is false, including "yes" and "y", so
    // giving npt as "yes" switches that attribute off.
    return text == "1" || text == "t" || text == "T" || text == "TRUE" || text == "true" || text == "True";
}

const char* tf(bool v)
{
    return v ? "T" : "F";
}

// The node named by the first argument, after the connect step.
std::expected<models::Node, CommandError> connectedNode(Context& c)
{
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    // Callers check for exactly one argument before they come here, so Arg(0) is present.
    auto n = getNodeBySnOrID(c.Arg(0));
    if (!n)
        return exitError(n.error());
    return *n;
}

// Collects the given filters in one query, so a site, an organization and a serial number together
// narrow the list. Without filters the query is empty. The result is sorted by serial number
// before printing.
ActionResult nodeListAction(Context& c)
{
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    solvane::client::Query query;
    if (const std::string site = c.String("site-id"); !site.empty())
        query["site_id"] = {site};
    if (const std::string o = c.String("o"); !o.empty()) {
        // The flag holds a short name, but the query needs the organization's id, hence the extra
        // lookup. It fails unless exactly one organization has that name.
        auto organization = orgByShortName(o);
        if (!organization)
            return exitError(red("Error getting org " + o));
        query["organization_id"] = {organization->ID.String()};
    }
    if (const std::string sn = c.String("serial_number"); !sn.empty()) {
        // The flag is hexadecimal and the query decimal: "1F" is sent as "31".
        auto v = hexNoPrefix(sn);
        if (!v)
            return exitError(v.error());
        query["sn"] = {std::to_string(*v)};
    }
    std::vector<models::Node> nodes;
    if (auto ok = backendClient->get("GetNodes", "nodes", query, nodes); !ok)
        return exitError(ok.error().message());
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](const auto& a, const auto& b) { return a.SerialNumber < b.SerialNumber; });
    log.info("\nNodes:");
    const bool tags = truthValue(c.String("tags"));
    listNodeHeader(tags);
    if (auto ok = listNodes(nodes, tags, c.Bool("sensors-only")); !ok)
        return exitError(ok.error());
    return {};
}

// Prints the commands for the user to issue; nothing is refreshed from here. The shared server
// name is filled in, while the site id is left as a placeholder to replace.
void printNewNodeHints()
{
    print("*** New nodes were added\n");
    const char* s = server.c_str();
    print(strf("cli -s %s service refresh client-service -site-id <your site-id here>\n", s));
    print(strf("cli -s %s service refresh monitor-service\n", s));
    print(strf("cli -s %s service refresh alarm-service\n", s));
    print(strf("cli -s %s service refresh occupancy-alarm-service\n", s));
}

// Checks the flags first, then connects and checks the backend: the network must exist, the serial
// number must be unused and the position must be free in the area. Only then is createNode called,
// so each refusal up to that point leaves the backend unchanged.
ActionResult createNodeAction(Context& c)
{
    const std::string name = c.String("name");
    const std::string network = c.String("network-id");
    const std::string serial = c.String("serial");
    const std::string type = c.String("type");
    const double x = c.Float64("x");
    const double y = c.Float64("y");
    if (name.empty())
        return exitError(red("Error: You must specify a name"));
    if (network.empty())
        return exitError(red("Error: You must specify a network_id for the node"));
    if (serial.empty())
        return exitError(red("Error: You must specify a serial number [-sn] for the node"));
    if (type.empty())
        return exitError(red("Error: You must specify a node type [-type] for the node"));
    // A position of exactly 0, 0 is treated as one that was left out and needs a yes; a single
    // zero coordinate passes without a question.
    if (x == 0 && y == 0 &&
        !userConfirm(strf("Are you sure you want to create this node (0x%s) with no X, Y coordinates (y/n)? ",
                          serial.c_str()))) {
        log.info("User canceled");
        return {};
    }
    std::string prodText = c.String("prodcode");
    if (prodText.empty())
        return exitError(red("Error: You must specify a prodcode for the node (it can be 0)"));
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto nw = backendClient->GetNetwork(network);
    if (!nw) {
        log.error("Failed to find network " + network);
        return exitError(nw.error().message());
    }
    // Removes the prefix before the parse, so "0x1F" and "1F" both reach hexNoPrefix as "1F".
    if (prodText.starts_with("0X"))
        prodText.erase(0, 2);
    if (prodText.starts_with("0x"))
        prodText.erase(0, 2);
    auto prod = hexNoPrefix(prodText);
    if (!prod)
        return exitError(prod.error());
    auto sn = hexNoPrefix(serial);
    if (!sn)
        return exitError(sn.error());
    std::int64_t nodeType = -1;
    // At most three digits are converted, so stoll can neither overflow nor meet a sign. The empty
    // text, which would also pass all_of, has been refused above. "300" is converted and then
    // fails the range test, while "-1" or "light" is not converted, leaves the value at -1 and
    // fails the same test.
    if (type.size() <= 3 && std::all_of(type.begin(), type.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        nodeType = std::stoll(type);
    if (nodeType < 0 || nodeType > 255)
        return exitError("strconv.ParseUint: parsing " + quote(type) + ": invalid node type (0 to 255)");
    auto exists = nodeExists(*sn);
    if (!exists)
        return exitError(exists.error());
    if (exists->first)
        return exitError(strf("Error: a node with SN 0x%08X already exists", *sn));
    // Two nodes of one area may not share a position. The nodes are fetched for the whole area,
    // not just for this network, and the coordinates are compared exactly, so the smallest
    // difference is enough to pass.
    std::vector<models::Node> inArea;
    if (auto ok = backendClient->get("GetNodes", "nodes", {{"area_id", {nw->AreaID.String()}}}, inArea); !ok)
        return exitError(ok.error().message());
    for (const auto& other : inArea)
        if (other.PosX == x && other.PosY == y)
            return exitError(strf("Error - Duplicate X, Y: Node %s (%s, 0x%08X) already exists in this Area at %f, %f",
                                  other.ID.String().c_str(), quote(other.Name).c_str(), other.SerialNumber, x, y));
    auto node = createNode(name, nw->ID, *sn, nodeType, *prod, c.String("fixtures-file"), x, y);
    if (!node)
        return exitError(node.error());
    if (nodeType == 1)
        if (auto ok = validateNodePowerValue(node->ProductCode, 0, 0, 0, *node); !ok)
            return exitError(ok.error());
    printNewNodeHints();
    return {};
}

// The serial number of the network's gateway (0 when unknown) and the site of its area ("XXX" when unknown).
std::pair<std::uint32_t, std::string> hintValues(const api::ResourceID& networkID, bool withSite)
{
    // These defaults are what the caller gets when a lookup fails. Failures are only logged,
    // because the values serve for hints and must not make the command itself fail.
    std::uint32_t gatewaySerial = 0;
    std::string site = "XXX";
    auto nw = backendClient->GetNetwork(networkID.String());
    if (!nw) {
        log.error("Failed to find network " + networkID.String());
        return {gatewaySerial, site};
    }
    if (auto gw = backendClient->GetGateway(nw->GatewayID.String()); gw)
        gatewaySerial = gw->SerialNumber;
    else
        log.error("Failed to find gateway " + nw->GatewayID.String());
    // A caller that prints no site saves the request for the area.
    if (!withSite)
        return {gatewaySerial, site};
    if (auto area = backendClient->GetArea(nw->AreaID.String()); area)
        site = area->SiteID.String();
    else
        log.error("Failed to find area " + nw->AreaID.String());
    return {gatewaySerial, site};
}

void printGatewayHint(std::uint32_t gatewaySerial)
{
    print("You should issue this command in cli:\n");
    print(strf("cli -s %s gateway exit %08x\n", server.c_str(), gatewaySerial));
}

// Applies the given flags to a copy of the node, shows both versions and patches after a yes. The
// "sp" switch skips both questions and the hints after a serial number change, and prints a
// one-line summary instead. A new network is looked up and a new serial number tested for
// duplicates before the patch.
ActionResult updateNodeAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    auto found = connectedNode(c);
    if (!found)
        return std::unexpected(found.error());
    // The untouched copy serves three purposes: detecting that nothing changed, filling the "From"
    // row and noticing a new name.
    const models::Node old = *found;
    models::Node n = *found;
    const bool quiet = c.Bool("sp");
    bool serialChanged = false;
    // IsSet is needed because 0 is a valid type, "light"; testing the value could not tell it from
    // a missing flag.
    if (c.IsSet("type"))
        n.NodeType = c.Int64("type");
    if (const std::string name = c.String("name"); !name.empty())
        n.Name = name;
    if (const std::string network = c.String("network-id"); !network.empty()) {
        auto nw = backendClient->GetNetwork(network);
        if (!nw)
            return exitError(nw.error().message());
        n.NetworkID = nw->ID;
    }
    if (const std::string serial = c.String("serial"); !serial.empty()) {
        auto sn = hexNoPrefix(serial);
        if (!sn)
            return exitError(sn.error());
        // Repeating the current serial number is no change. Without this test the duplicate check
        // below would find this very node and refuse the update.
        if (*sn != n.SerialNumber) {
            if (!quiet && !userConfirm(red(strf("DANGER: Are you sure you want to change the serial number for node %s "
                                                "[%s]\nFrom: 0x%08X\nTo:   0x%08X (y/n)? ",
                                                quote(n.Name).c_str(), n.ID.String().c_str(), n.SerialNumber, *sn)))) {
                log.info("User canceled");
                return {};
            }
            n.SerialNumber = *sn;
            auto exists = nodeExists(*sn);
            if (!exists)
                return exitError(exists.error());
            if (exists->first)
                return exitError(strf("Error: a node with SN 0x%08X already exists", *sn));
            serialChanged = true;
        }
    }
    if (const std::string prod = c.String("prodcode"); !prod.empty()) {
        auto v = hexNoPrefix(prod);
        if (!v)
            return exitError(v.error());
        n.ProductCode = *v;
    }
    // Zero stands for "not given", so this command cannot move a node to the coordinate 0; the
    // same goes for y.
    if (const double x = c.Float64("x"); x != 0)
        n.PosX = x;
    if (const double y = c.Float64("y"); y != 0)
        n.PosY = y;
    // For the four attributes it matters whether the flag was given at all, since false is a value
    // the user may want to set.
    if (c.IsSet("npt"))
        n.Attributes.UsesNodePowerTable = truthValue(c.String("npt"));
    if (c.IsSet("occ"))
        n.Attributes.SupportsOccupancy = truthValue(c.String("occ"));
    if (c.IsSet("dh"))
        n.Attributes.SupportsDaylightHarvesting = truthValue(c.String("dh"));
    if (c.IsSet("bt"))
        n.Attributes.IsBLEBeaconSniffer = truthValue(c.String("bt"));
    if (n == old) {
        log.info("No changes requested");
        return {};
    }
    if (!quiet) {
        // The longer of the two names sets both width and precision, so neither is cut. Names of 5
        // and 12 characters give a column of 12 in both rows.
        const int w = static_cast<int>(std::max(old.Name.size(), n.Name.size()));
        auto row = [w](const char* label, const models::Node& x) {
            return strf("%s%-*.*s  0x%08x  0x%08x  %-3lld  %-11s  %-11f  %-11f  %-3s  %-3s  %-3s  %-3s\n", label, w, w,
                        x.Name.c_str(), x.SerialNumber, x.ProductCode, static_cast<long long>(x.NodeType),
                        x.NetworkID.String().c_str(), x.PosX, x.PosY, tf(x.Attributes.UsesNodePowerTable),
                        tf(x.Attributes.SupportsOccupancy), tf(x.Attributes.SupportsDaylightHarvesting),
                        tf(x.Attributes.IsBLEBeaconSniffer));
        };
        const std::string question =
            strf("Are you sure you want to update node %s (type: %s)\n", n.ID.String().c_str(),
                 nameForNodeType(old.NodeType).c_str()) +
            strf("      %-*.*s  %-10s  %-10s  %-3s  %-11s  %-11s  %-11s  %-3s  %-3s  %-3s  %-3s\n", w, w, "name", "sn",
                 "prodcode", "typ", "nw id", "x", "y", "npt", "occ", "dh ", "bt ") +
            row("From: ", old) + row("To:   ", n) + "Confirm (y/n)? ";
        if (!userConfirm(question)) {
            log.info("User canceled");
            return {};
        }
    }
    if (auto ok = patchNode(n); !ok)
        return exitError(ok.error());
    // The leaf group follows the node's new name. The result is dropped on purpose: the node has
    // already been patched, and a failure to rename its group does not turn the command into an
    // error.
    if (n.Name != old.Name)
        (void)patchLeafGroupName(quiet, n);
    if (quiet)
        print(strf("ID: %s (%s) %s  SN:%08x  PC:%08x  NW:%-11s  X:%-11f  Y:%-11f  PT:%-3s  OCC:%-3s  DH:%-3s\n",
                   n.ID.String().c_str(), nameForNodeType(n.NodeType).c_str(), n.Name.c_str(), n.SerialNumber,
                   n.ProductCode, n.NetworkID.String().c_str(), n.PosX, n.PosY, tf(n.Attributes.UsesNodePowerTable),
                   tf(n.Attributes.SupportsOccupancy), tf(n.Attributes.SupportsDaylightHarvesting)));
    else
        log.info("Updated " + n.ID.String());
    // Uses the network of the changed record, so a node that was moved gets the hint for the
    // gateway of its new network.
    const auto [gatewaySerial, site] = hintValues(n.NetworkID, true);
    if (serialChanged && !quiet) {
        print("*** Node SN changed:\n");
        printGatewayHint(gatewaySerial);
        print(strf("cli -s %s service refresh client-service -site-id %s\n", server.c_str(), site.c_str()));
    }
    return {};
}

ActionResult deleteNodeAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    auto n = connectedNode(c);
    if (!n)
        return std::unexpected(n.error());
    // Only the gateway is wanted here, so the area lookup is left out.
    const auto gatewaySerial = hintValues(n->NetworkID, false).first;
    // With the force switch the right side of the || is not evaluated and no question appears.
    if (c.Bool("force") || userConfirm(strf("Are you sure you want to delete node %s 0x%08X [%s] (y/n)? ",
                                            quote(n->Name).c_str(), n->SerialNumber, n->ID.String().c_str()))) {
        if (auto ok = deleteItemByID("nodes/" + n->ID.String()); !ok)
            return exitError(ok.error());
        log.info(strf("Deleted Node %s 0x%08X [%s]", quote(n->Name).c_str(), n->SerialNumber, n->ID.String().c_str()));
    } else {
        log.info("User canceled");
    }
    if (gatewaySerial != 0)
        printGatewayHint(gatewaySerial);
    return {};
}

// connectedNode comes first because it also makes the connection. Both callers check the argument
// count before they call this.
std::expected<std::pair<models::Node, models::Tag>, CommandError> nodeAndTag(Context& c)
{
    auto n = connectedNode(c);
    if (!n)
        return std::unexpected(n.error());
    auto t = getTagFromFlag(c);
    if (!t)
        return exitError(t.error());
    return std::pair{*n, *t};
}

// Makes the link from the node's side: the tag's id is added to the node's TagIDs and the node is
// patched. Removal works on the other side, on the NodeIDs of the tag.
ActionResult nodeAddTagAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    auto both = nodeAndTag(c);
    if (!both)
        return std::unexpected(both.error());
    auto& [n, t] = *both;
    n.TagIDs.push_back(t.ID);
    if (auto ok = patchNode(n); !ok)
        return exitError(ok.error());
    print(strf("Tagged node %-11s  %08X  with %-7s %s\n", n.ID.String().c_str(), n.SerialNumber, t.ID.String().c_str(),
               quote(t.Name).c_str()));
    return {};
}

ActionResult nodeRemoveTagAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    auto both = nodeAndTag(c);
    if (!both)
        return std::unexpected(both.error());
    auto& [n, t] = *both;
    // The node must be in the tag's own list. The test for end() is required before erase, which
    // is undefined for that iterator, and it gives the user a clear answer when the node does not
    // carry the tag.
    const auto it = std::find(t.NodeIDs.begin(), t.NodeIDs.end(), n.ID);
    if (it == t.NodeIDs.end())
        return exitError(red(strf("Error: Node %s not found with Tag %s", n.ID.String().c_str(), t.ID.String().c_str())));
    t.NodeIDs.erase(it);
    if (auto ok = patchTag(t); !ok)
        return exitError(ok.error());
    print(strf("Removed node %-11s  %08X from tag %-7s %s\n", n.ID.String().c_str(), n.SerialNumber,
               t.ID.String().c_str(), quote(t.Name).c_str()));
    return {};
}

// A node is placed in a group through its leaf group: the leaf's ParentID is set to the target and
// the leaf is patched, while the node record stays as it is. The former parent is replaced, so the
// node moves rather than being in two groups. If both an id and a name are given, the id is used.
ActionResult nodeAddToGroupAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    const std::string groupID = c.String("group_id");
    const std::string groupName = c.String("group_name");
    if (groupID.empty() && groupName.empty())
        return exitError(red("Error: You must specify either a group_id or group_name"));
    auto n = connectedNode(c);
    if (!n)
        return std::unexpected(n.error());
    auto leaf = backendClient->GetGroup(n->LeafGroupID.String());
    if (!leaf)
        return exitError(red(strf("Error: backendClient.GetGroup (leaf %s for node %s) Failed: %s\n",
                                  n->LeafGroupID.String().c_str(), n->ID.String().c_str(),
                                  leaf.error().message().c_str())));
    models::Group target;
    if (!groupID.empty()) {
        auto g = backendClient->GetGroup(groupID);
        if (!g)
            return exitError(g.error().message());
        target = *g;
    } else {
        std::vector<models::Group> groups;
        if (auto ok = backendClient->get("GetGroups", "groups", {{"name", {groupName}}}, groups); !ok)
            return exitError(ok.error().message());
        // A name has to match exactly one group. With none there is no target, and with several
        // there would be no telling which one is meant.
        if (groups.size() != 1)
            return exitError(red(strf("Error: there are %zu groups named %s", groups.size(), groupName.c_str())));
        target = groups.front();
    }
    leaf->ParentID = target.ID;
    if (auto ok = patchGroup(*leaf); !ok)
        return exitError(red("Error: patchGroup Failed: " + ok.error() + "\n"));
    log.info(strf("Added Node [%s] %08X %s to Group %s [%s]", n->ID.String().c_str(), n->SerialNumber,
                  quote(n->Name).c_str(), quote(target.Name).c_str(), target.ID.String().c_str()));
    return {};
}

// A node is at the root level when the parent of its leaf group is the site's root group. This
// takes one group request per node, and the first failed one ends the search. Nothing is changed.
ActionResult findRootNodesAction(Context& c)
{
    const std::string site = c.String("site-id");
    if (site.empty())
        return exitError(red("Error: You must specify a site-id"));
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto s = backendClient->GetSite(site);
    if (!s) {
        log.error("Failed to find site " + site);
        return exitError(s.error().message());
    }
    std::vector<models::Node> nodes;
    if (auto ok = backendClient->get("GetNodes", "nodes", {{"site_id", {site}}}, nodes); !ok)
        return exitError(ok.error().message());
    print("Searching for nodes at the root level...\n");
    for (const auto& n : nodes) {
        auto leaf = backendClient->GetGroup(n.LeafGroupID.String());
        if (!leaf)
            return exitError(leaf.error().message());
        if (leaf->ParentID == s->RootGroupID)
            print(strf("Node %08X [%s] %s (leaf group: %s) is at the root level\n", n.SerialNumber,
                       n.ID.String().c_str(), quote(n.Name).c_str(), n.LeafGroupID.String().c_str()));
    }
    print("Done\n");
    return {};
}

ActionResult showHierarchyAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    auto n = connectedNode(c);
    if (!n)
        return std::unexpected(n.error());
    auto leaf = backendClient->GetGroup(n->LeafGroupID.String());
    if (!leaf)
        return exitError(leaf.error().message());
    auto ids = leaf->ParentPathIDs();
    if (!ids)
        return exitError(ids.error());
    // After each name the indent of the next line is printed, one step deeper each time. For
    // groups A and B above node N, A starts at the margin, B follows after two blanks and N after
    // four. The node's name is printed last and uses the indent left by the final round.
    for (size_t i = 0; i < ids->size(); ++i) {
        auto g = backendClient->GetGroup((*ids)[i].String());
        if (!g)
            return exitError(g.error().message());
        print(g->Name + "\n");
        for (size_t k = 0; k <= i; ++k)
            print("  ");
    }
    print(n->Name + "\n");
    return {};
}

// The node knows only its network, so the area is reached in two steps, from node to network and
// from network to area.
ActionResult showAreaAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    auto n = connectedNode(c);
    if (!n)
        return std::unexpected(n.error());
    auto nw = backendClient->GetNetwork(n->NetworkID.String());
    if (!nw) {
        log.error("Failed to find network " + n->NetworkID.String());
        return exitError(nw.error().message());
    }
    auto area = backendClient->GetArea(nw->AreaID.String());
    if (!area) {
        log.error("Failed to find area " + nw->AreaID.String());
        return exitError(area.error().message());
    }
    print(strf("Node %s [%08X] [%s] is in Area %s [%s]\n", quote(n->Name).c_str(), n->SerialNumber,
               n->ID.String().c_str(), quote(area->Name).c_str(), area->ID.String().c_str()));
    return {};
}

// Fetches the node's data sources in channel order, the order in which the dialogue below asks
// about them. The request's failure is already turned into a command error, so the caller can
// return it unchanged.
std::expected<std::vector<models::DataSource>, CommandError> sortedDataSources(const models::Node& n)
{
    std::vector<models::DataSource> list;
    if (auto ok = backendClient->get("GetDataSources", "data_sources", {{"node_id", {n.ID.String()}}}, list); !ok)
        return exitError(red("getDataSources failed: " + ok.error().message()));
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a.DeviceChannel < b.DeviceChannel; });
    return list;
}

// Walks the user through the data sources of a type 4 node. The answers are collected in the local
// list, the proposed state is shown, and only a second yes sends the patches. Until then a cancel
// or an invalid number leaves the backend unchanged. At the end the data sources are read again
// and printed for comparison.
ActionResult specifyVTNWIOparamsAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    auto n = connectedNode(c);
    if (!n)
        return std::unexpected(n.error());
    if (n->NodeType != 4)
        return exitError(strf("error: Node %08X [%s] is not a VTN-WIO (type != KxaIoNodeType)", n->SerialNumber,
                              n->ID.String().c_str()));
    auto list = sortedDataSources(*n);
    if (!list)
        return std::unexpected(list.error());
    const char* name = n->Name.c_str();
    print(strf("CURRENT STATE of DataSources for Node %s: [0x%08x]\n", quote(name).c_str(), n->SerialNumber));
    listDataSources(*list);
    if (!userConfirm("Do you want to Patch these DataSources (y/n)? ")) {
        log.info("User canceled");
        return {};
    }
    for (auto& d : *list) {
        print(strf("DataSource %lld:\n", static_cast<long long>(d.DeviceChannel)));
        // A no skips the questions for this channel and leaves its values alone, including Active;
        // it does not deactivate the channel.
        if (!userConfirm(strf("  Do you want to DeviceChannel %lld to be Active (y/n)? ",
                              static_cast<long long>(d.DeviceChannel))))
            continue;
        d.Active = true;
        // Pairs a label with the address of the field it sets, so one loop can ask for all four
        // numbers. The addresses point into the list element and stay valid, as the list is not
        // resized here.
        struct Ask
        {
            const char* what;
            double* value;
        };
        for (const Ask& a : {Ask{"Gain", &d.ConvertGain}, Ask{"Offset", &d.ConvertOffset}, Ask{"Min", &d.MinValue},
                             Ask{"Max", &d.MaxValue}}) {
            auto answer = userAnswer(strf("  Enter the desired %s or press <return> to keep %f: ", a.what, *a.value));
            if (!answer)
                return exitError(inputEnded());
            if (answer->empty())
                continue;
            size_t used = 0;
            double v = 0;
            try {
                v = std::stod(*answer, &used);
            } catch (const std::exception&) {
                // stod throws when there is no number or it is out of range. Resetting the count
                // sends both cases to the common error below.
                used = 0;
            }
            // The whole answer has to be a number. "1.5x" is read up to 3 of its 4 characters and
            // is refused. " 1.5" needs the extra isspace test, because stod skips leading blanks
            // and counts them as used.
            if (used == 0 || used != answer->size() || std::isspace(static_cast<unsigned char>((*answer)[0])))
                return exitError(red("Error: strconv.ParseFloat: parsing " + quote(*answer) + ": invalid syntax"));
            *a.value = v;
        }
        auto units = userAnswer(strf("  Enter the desired Units or press <return> to keep %s: ", quote(d.Units).c_str()));
        if (!units)
            return exitError(inputEnded());
        if (!units->empty())
            d.Units = *units;
    }
    print(strf("New PROPOSED DataSource values for Node %s: [0x%08x]\n", quote(name).c_str(), n->SerialNumber));
    listDataSources(*list);
    if (!userConfirm("Are you sure you want to Patch these DataSources (y/n)? ")) {
        log.info("User canceled");
        return {};
    }
    // Patches the whole list, including the channels whose questions were skipped. The first
    // failure ends the command, and channels patched before it keep their new values.
    for (const auto& d : *list) {
        if (auto ok = patchDataSource(d); !ok)
            return exitError(red(strf("Error in patchDataSource for Node %08X [%s]: %s", n->SerialNumber,
                                      n->ID.String().c_str(), ok.error().c_str())));
        log.info(strf("Channel %lld DataSource Patched for Node %s: [0x%08x]", static_cast<long long>(d.DeviceChannel),
                      quote(name).c_str(), n->SerialNumber));
    }
    auto again = sortedDataSources(*n);
    if (!again)
        return std::unexpected(again.error());
    print(strf("Confirming state of DataSources for Node %s: [0x%08x]\n", quote(name).c_str(), n->SerialNumber));
    listDataSources(*again);
    return {};
}

// The catalogue's four attributes of a product code, or the first lookup that failed (0 to 3) with its error.
struct CatalogueFlags
{
    bool npt = false, occ = false, dh = false, bt = false;
};
std::expected<CatalogueFlags, std::pair<int, std::string>> catalogueFlags(std::uint32_t prodCode)
{
    CatalogueFlags f;
    // Pairs each catalogue lookup with the flag it fills. The position in this table is the number
    // reported for a failure, and printCatalogueFailure gives 0 a special meaning, so the power
    // table lookup has to stay first.
    const std::pair<std::expected<bool, std::string> (*)(std::uint32_t), bool*> tests[] = {
        {FixtureCatalogue::UsesNodePowerTable, &f.npt},
        {FixtureCatalogue::SupportsOccupancy, &f.occ},
        {FixtureCatalogue::SupportsDaylightHarvesting, &f.dh},
        {FixtureCatalogue::IsBluetoothSniffer, &f.bt},
    };
    for (int i = 0; i < 4; ++i) {
        auto v = tests[i].first(prodCode);
        if (!v)
            return std::unexpected(std::pair{i, v.error()});
        *tests[i].second = *v;
    }
    return f;
}

void printCatalogueFailure(const models::Node& n, const std::pair<int, std::string>& failure, const char* suffix)
{
    // A failure of the first lookup is shown as a red row naming the node. For the later ones only
    // the catalogue's message is printed, without the node.
    if (failure.first == 0)
        print(red(strf("%-11s  %08X  %08X  %s: %s%s\n", n.ID.String().c_str(), n.SerialNumber, n.ProductCode,
                       n.Name.c_str(), failure.second.c_str(), suffix)));
    else
        print("Error: " + failure.second + "\n");
}

// Turns the selection flags into a list of nodes. A node id overrides all the others and gives a
// list of one. Otherwise the organization comes from its short name or, failing that, from its id,
// and site and area narrow the query further. With no flag at all the query is empty and carries
// no restriction.
std::expected<std::vector<models::Node>, std::string> getNodesFromParams(Context& c)
{
    if (const std::string id = c.String("node-id"); !id.empty()) {
        auto n = backendClient->GetNode(id);
        if (!n) {
            print("Error getting node-id " + id + "\n");
            return std::unexpected(n.error().message());
        }
        return std::vector<models::Node>{*n};
    }
    solvane::client::Query query;
    if (const std::string shortName = c.String("org-short-name"); !shortName.empty()) {
        auto orgID = getOrgIdFromName(shortName);
        if (!orgID) {
            print("Error in getOrgIdFromName " + shortName + "\n");
            return std::unexpected(orgID.error());
        }
        query["organization_id"] = {*orgID};
    } else if (const std::string orgID = c.String("org-id"); !orgID.empty()) {
        query["organization_id"] = {orgID};
    }
    // The site and area flags narrow the selection as their usage says.
    if (const std::string site = c.String("site-id"); !site.empty())
        query["site_id"] = {site};
    if (const std::string area = c.String("area-id"); !area.empty())
        query["area_id"] = {area};
    std::vector<models::Node> nodes;
    if (auto ok = backendClient->get("GetNodes", "nodes", query, nodes); !ok)
        return std::unexpected(ok.error().message());
    return nodes;
}

// Sets the attributes of light nodes to what the catalogue says and patches those that differ.
// Other types, nodes without a product code and codes whose lookup fails are passed over. The
// records in the caller's list are changed in place, even for a node whose patch the user then
// declines.
Done repairAttributesOfNode(std::vector<models::Node>& nodes, bool prompt)
{
    print(strf("         %-11s  %-8s  %-8s  %-3s  %-3s  %-3s  %-3s  %-30s\n", "node id", "node sn", "prodcode", "npt",
               "occ", "dh", "bt", "name"));
    for (auto& n : nodes) {
        if (n.NodeType != 0)
            continue;
        if (n.ProductCode == 0) {
            print(red(strf("%-11s  %08X  %08X  %s: has ProdCode 0x00000000, skipped\n", n.ID.String().c_str(),
                           n.SerialNumber, n.ProductCode, n.Name.c_str())));
            continue;
        }
        auto f = catalogueFlags(n.ProductCode);
        if (!f) {
            printCatalogueFailure(n, f.error(), "");
            continue;
        }
        auto& a = n.Attributes;
        if (a.UsesNodePowerTable == f->npt && a.SupportsOccupancy == f->occ && a.SupportsDaylightHarvesting == f->dh &&
            a.IsBLEBeaconSniffer == f->bt)
            continue;
        // The braces fill the attributes by position, so the order must stay power table,
        // occupancy, daylight harvesting, beacon sniffer.
        a = {f->npt, f->occ, f->dh, f->bt};
        const std::string line =
            strf("%-11s  %08X  %08X  %-3s  %-3s  %-3s  %-3s  %-30s", n.ID.String().c_str(), n.SerialNumber,
                 n.ProductCode, tf(f->npt), tf(f->occ), tf(f->dh), tf(f->bt), n.Name.c_str());
        if (prompt) {
            auto answer = userConfirmOrEnd("Patch??? " + line + " (y/n)? ");
            if (!answer)
                return std::unexpected(answer.error());
            if (!*answer)
                continue;
        }
        // After a failed patch the user chooses: yes goes on with the next node, no returns the
        // patch error to the caller. If the input ends at this question, that is returned as the
        // error instead.
        if (auto ok = patchNode(n); !ok) {
            print(red(strf("Error patching node %08X (%s): %s\n", n.SerialNumber, n.ID.String().c_str(),
                           ok.error().c_str())));
            auto go = userConfirmOrEnd(red("Do you want to ignore the error and continue (y/n)? "));
            if (!go)
                return std::unexpected(go.error());
            if (!*go)
                return ok;
        } else {
            print("Patched: " + line + "\n");
        }
        // Reached after a patch was sent, successful or not; nodes passed over above do not wait.
        pause(std::chrono::milliseconds(100));
    }
    return {};
}

// Runs in two stages. The first compares all selected light nodes with the catalogue, prints them
// and counts the differences per attribute without changing anything. After a yes,
// repairAttributesOfNode goes over the same sorted list and sends the patches. The catalogue has
// to be initialized before the first stage.
ActionResult fixAttributesAction(Context& c)
{
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    if (auto ok = FixtureCatalogue::Initialize(c.String("fixtures-file")); !ok)
        return exitError(ok.error());
    const bool prompt = truthValue(c.String("prompt"));
    auto nodes = getNodesFromParams(c);
    if (!nodes)
        return exitError(nodes.error());
    print(strf("%-11s  %-8s  %-8s  %-3s  %-3s  %-3s  %-3s  %-30s\n", "node id", "node sn", "prodcode", "npt", "occ", "dh",
               "bt", "name"));
    std::stable_sort(nodes->begin(), nodes->end(),
                     [](const auto& a, const auto& b) { return a.SerialNumber < b.SerialNumber; });
    int wrong[4] = {0, 0, 0, 0};
    int zero = 0;
    for (const auto& n : *nodes) {
        if (n.NodeType != 0)
            continue;
        if (n.ProductCode == 0) {
            print(red(strf("%-11s  %08X  %08X  %s: has ProdCode 0x00000000\n", n.ID.String().c_str(), n.SerialNumber,
                           n.ProductCode, n.Name.c_str())));
            ++zero;
            continue;
        }
        auto f = catalogueFlags(n.ProductCode);
        if (!f) {
            printCatalogueFailure(n, f.error(), "");
            continue;
        }
        // Both arrays use the order of the title line and of the counters in wrong, so index 1
        // means occupancy in all of them.
        const bool want[4] = {f->npt, f->occ, f->dh, f->bt};
        const bool have[4] = {n.Attributes.UsesNodePowerTable, n.Attributes.SupportsOccupancy,
                              n.Attributes.SupportsDaylightHarvesting, n.Attributes.IsBLEBeaconSniffer};
        std::string cells;
        for (int i = 0; i < 4; ++i) {
            // A cell shows the wanted value, a slash and the present one. If the catalogue says T
            // and the node has F, the cell is "T/F" with the F in red, and that attribute's
            // counter goes up by one.
            const std::string mine = want[i] == have[i] ? tf(have[i]) : red(tf(have[i]));
            cells += strf("%-1s/", tf(want[i])) + mine + "  ";
            if (want[i] != have[i])
                ++wrong[i];
        }
        print(strf("%-11s  %08X  %08X  ", n.ID.String().c_str(), n.SerialNumber, n.ProductCode) + cells +
              strf("%-30s\n", n.Name.c_str()));
    }
    print(strf("\n%4d fixtures had incorrect attributes for UsesNodePowerTable\n", wrong[0]));
    print(strf("%4d fixtures had incorrect attributes for SupportsOccupancy\n", wrong[1]));
    print(strf("%4d fixtures had incorrect attributes for SupportsDaylightHarvesting\n", wrong[2]));
    print(strf("%4d fixtures had incorrect attributes for IsBluetoothSniffer\n", wrong[3]));
    if (zero > 0)
        print(red(strf("%4d fixtures had product code 0x00000000 (won't fix that)\n", zero)));
    // With no differences there is nothing to ask. Nodes with a zero product code do not count
    // here, as the repair skips them too.
    if (wrong[0] + wrong[1] + wrong[2] + wrong[3] == 0)
        return {};
    if (!userConfirm("\nDo you want to fix the attributes (y/n)? "))
        return {};
    if (auto ok = repairAttributesOfNode(*nodes, prompt); !ok)
        return exitError(ok.error());
    return {};
}

// Gives the fixtures of a map the names they have there. Their serial texts go through
// getNodeBySnOrID and so must have 8 or 10 characters. The first node that is missing or cannot be
// patched stops the work; nodes renamed before it keep their new names.
Done renameNodesAndLeafGroupsFromMapfile(const rvmap::MapModel& map)
{
    for (const auto& p : map.PmuList) {
        auto n = getNodeBySnOrID(p.Sn);
        if (!n)
            return std::unexpected(n.error());
        // A node that already has the map's name is left alone together with its leaf group.
        if (n->Name == p.MapName)
            continue;
        const std::string old = n->Name;
        n->Name = p.MapName;
        if (auto ok = patchNode(*n); !ok)
            return std::unexpected(red(strf("Error in patchNode %08X [%s]: %s", n->SerialNumber,
                                            n->ID.String().c_str(), ok.error().c_str())));
        log.info(strf("%08X: Renamed %-40s  ===>  %-40s", n->SerialNumber, quote(old).c_str(),
                      quote(n->Name).c_str()));
        (void)patchLeafGroupName(true, *n);
    }
    return {};
}

ActionResult renameNodesFromMapAction(Context& c)
{
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto files = filePathWalkDir(c.Arg(0));
    if (!files)
        return exitError(files.error());
    print(strf("Found %zu files\n", files->size()));
    for (const auto& f : *files) {
        print("Processing " + f + "...\n");
        // A directory yields all the files found in it, so one that does not load as a map is
        // skipped and the rest are still processed. A failed rename, in contrast, ends the
        // command.
        auto map = rvmap::MapReader::LoadMap(f);
        if (!map)
            continue;
        if (auto ok = renameNodesAndLeafGroupsFromMapfile(*map); !ok)
            return exitError(ok.error());
    }
    return {};
}

// Only reports: it goes through all nodes returned for an unfiltered query and prints those whose
// product passes IsWQL2 and has "-CE-" or "-ST-" in its name. A code that the catalogue cannot
// resolve is reported and skipped rather than ending the search.
ActionResult findWQLsToUpdateAction(Context&)
{
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    if (auto ok = FixtureCatalogue::Initialize(""); !ok)
        return exitError(ok.error());
    print("==> Getting nodes\n");
    std::vector<models::Node> nodes;
    if (auto ok = backendClient->get("GetNodes", "nodes", {}, nodes); !ok)
        return exitError(ok.error().message());
    print(strf("==> Parsing %zu nodes\n", nodes.size()));
    for (const auto& n : nodes) {
        if (n.ProductCode == 0)
            continue;
        auto wql = FixtureCatalogue::IsWQL2(n.ProductCode);
        if (!wql) {
            print(strf("Skipping %08X: err in fixturesfile.IsWQL2: %s\n", n.SerialNumber, wql.error().c_str()));
            continue;
        }
        auto name = FixtureCatalogue::ProdName(n.ProductCode);
        if (!name) {
            print(strf("Skipping %08X: err in fixturesfile.ProdName: %s\n", n.SerialNumber, name.error().c_str()));
            continue;
        }
        if (*wql && (name->find("-CE-") != std::string::npos || name->find("-ST-") != std::string::npos))
            print(strf("%08X: %08X is %s\n", n.SerialNumber, n.ProductCode, name->c_str()));
    }
    return {};
}

}  // namespace

// Prints titles and rules for the rows of listNodes. Pass the same showTags value to both, or the
// tag names will stand without a title.
void listNodeHeader(bool showTags)
{
    std::string titles = strf(kNodeHeader, "id", "sn", "prodcode", "x", "y", "type", "name", "network id", "sensor id",
                              "npt", "occ", "dh ", "bt ");
    std::string rules = strf(kNodeHeader, "--", "--", "--------", "-", "-", "----", "----", "----------", "----------",
                             "---", "---", "---", "---");
    if (showTags) {
        titles += "  tags";
        rules += "  ----";
    }
    print(titles + "\n" + rules + "\n");
}

// Prints one row per node, in the order given. The name is cut at 20 characters so that the
// columns after it stay in place. With tags, each tag costs a lookup, and a failed one ends the
// listing in the middle of its row.
Done listNodes(const std::vector<models::Node>& nodes, bool showTags, bool onlySensors)
{
    for (const auto& n : nodes) {
        // Type 0 is a light, so this leaves every other kind in the list.
        if (onlySensors && n.NodeType == 0)
            continue;
        print(strf("%-11s  0x%08X  %08X  %-11f  %-11f  %-7s  %-*.*s  %-11s  %-11s  ", n.ID.String().c_str(),
                   n.SerialNumber, n.ProductCode, n.PosX, n.PosY, nameForNodeType(n.NodeType).c_str(), 20, 20,
                   n.Name.c_str(), n.NetworkID.String().c_str(), n.SensorID.String().c_str()) +
              strf("%-3s  %-3s  %-3s  %-3s    ", tf(n.Attributes.UsesNodePowerTable), tf(n.Attributes.SupportsOccupancy),
                   tf(n.Attributes.SupportsDaylightHarvesting), tf(n.Attributes.IsBLEBeaconSniffer)));
        if (showTags) {
            for (size_t i = 0; i < n.TagIDs.size(); ++i) {
                auto t = getTag(n.TagIDs[i].String());
                if (!t)
                    return std::unexpected(t.error());
                print((i ? ", " : "") + t->Name);
            }
        }
        print("\n");
    }
    return {};
}

// With preview the site's nodes are only listed and marked [X]. Otherwise each is deleted by its
// own request. The first failure is returned at once, so a repeated call meets only the nodes that
// are still there.
Done deleteNodesForSite(const std::string& siteID, bool preview)
{
    std::vector<models::Node> nodes;
    if (auto ok = backendClient->get("GetNodes", "nodes", {{"site_id", {siteID}}}, nodes); !ok)
        return std::unexpected("error in getNodes: " + ok.error().message());
    log.info("Nodes:");
    if (nodes.empty()) {
        log.info("  No nodes found");
        return {};
    }
    for (const auto& n : nodes) {
        if (preview) {
            log.info(strf("  [X] Node: %s, %08x  ID: %s", n.Name.c_str(), n.SerialNumber, n.ID.String().c_str()));
            continue;
        }
        if (auto ok = deleteItemByID("nodes/" + n.ID.String()); !ok)
            return ok;
        log.info(strf("  Deleted %s 0x%08X [%s]", quote(n.Name).c_str(), n.SerialNumber, n.ID.String().c_str()));
    }
    return {};
}

// Translates the two-digit type text of a map element. The first value marks elements handled by
// the power meter step, the second is the node type: "06" gives 8, which nameForNodeType calls
// "vtn-vib". "08" and "09" both become type 0 and are treated as lights. Text that is not listed,
// such as "02" or "4", gives no value, and the import steps report it as an unknown type.
std::optional<MapSensorKind> nodeTypeForMapSensorType(const std::string& type)
{
    static const std::map<std::string, MapSensorKind> kTable = {
        {"01", {true, 0}}, {"03", {false, 1}}, {"04", {false, 4}}, {"05", {false, 5}},
        {"06", {false, 8}}, {"07", {false, 10}}, {"08", {false, 0}}, {"09", {false, 0}},
    };
    if (auto it = kTable.find(type); it != kTable.end())
        return it->second;
    return std::nullopt;
}

namespace {

std::string unknownTypeError(const std::string& type)
{
    return red("Error: unknown type (" + quote(type) + ") in mapfile");
}

// The area of the upload with its network table, as both node steps fetch them.
std::expected<std::pair<models::Area, std::map<std::string, models::Network>>, std::string> importArea(
    const std::string& areaIDText)
{
    auto area = backendClient->GetArea(areaIDText);
    if (!area) {
        log.error("Failed to find area " + areaIDText);
        return std::unexpected(area.error().message());
    }
    // Queries with the id from the fetched area, and returns the table together with the area
    // because the node steps need the area's SiteID as well.
    auto networks = getNetworkStringMap(area->ID.String());
    if (!networks)
        return std::unexpected(networks.error());
    return std::pair{*area, std::move(*networks)};
}

// A decimal real as the map's JSON settings write it.
std::expected<double, std::string> realText(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // be taken for a failure of this call.
    errno = 0;
    const double v = std::strtod(begin, &end);
    // strtod stops quietly where the number ends and skips blanks in front of it. "2.5m" leaves
    // the end pointer before the m and is refused, and " 2.5" is caught by the isspace test. "inf"
    // and "nan" are accepted here, so callers that need a finite value must test for it.
    if (text.empty() || end != begin + text.size() || std::isspace(static_cast<unsigned char>(text[0])))
        return std::unexpected("strconv.ParseFloat: parsing " + quote(text) + ": invalid syntax");
    if (errno == ERANGE)
        return std::unexpected("strconv.ParseFloat: parsing " + quote(text) + ": value out of range");
    return v;
}

// Unsigned number of at most 32 bits in the base.
std::expected<std::uint32_t, std::string> uintText(const std::string& text, int base)
{
    const std::string err = "strconv.ParseUint: parsing " + quote(text);
    // Checks every character before the conversion, because strtoull would also accept leading
    // blanks and a sign, turning "-1" into a huge number. The "0x" prefix is refused as well,
    // since x is not a digit.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [&](char ch) {
            return base == 16 ? std::isxdigit(static_cast<unsigned char>(ch)) != 0
                              : std::isdigit(static_cast<unsigned char>(ch)) != 0;
        }))
        return std::unexpected(err + ": invalid syntax");
    errno = 0;
    const unsigned long long v = std::strtoull(text.c_str(), nullptr, base);
    // strtoull works with at least 64 bits and reports only an overflow of its own type, so the
    // 32-bit limit needs a separate test: hexadecimal "100000000" is read without an error but is
    // one too large.
    if (errno == ERANGE || v > 0xFFFFFFFFull)
        return std::unexpected(err + ": value out of range");
    return static_cast<std::uint32_t>(v);
}

// Signed 64-bit hexadecimal with an optional sign.
std::expected<std::int64_t, std::string> int64Hex(const std::string& text)
{
    const std::string err = "strconv.ParseInt: parsing " + quote(text);
    // Skips one leading sign for the digit check, while the conversion below still sees it: "-1F"
    // gives -31. When i equals the length there is no digit at all, which covers the empty text
    // and a sign standing alone.
    size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    if (i == text.size() || !std::all_of(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(),
                                         [](char ch) { return std::isxdigit(static_cast<unsigned char>(ch)) != 0; }))
        return std::unexpected(err + ": invalid syntax");
    errno = 0;
    const long long v = std::strtoll(text.c_str(), nullptr, 16);
    if (errno == ERANGE)
        return std::unexpected(err + ": value out of range");
    return static_cast<std::int64_t>(v);
}

// A string member of a JSON settings object; absent gives "", another kind fails.
bool stringMembers(const api::Json& j, std::initializer_list<const char*> keys)
{
    // Call this before member for the same keys: get<std::string>() throws on another kind of
    // value. contains is tested before the access because operator[] on a const object requires
    // the key to exist.
    if (!j.is_object())
        return false;
    for (const char* k : keys)
        if (j.contains(k) && !j[k].is_string())
            return false;
    return true;
}

// A missing key gives the empty text, which the number parsers then refuse, so a missing number
// ends up as an error and not as zero.
std::string member(const api::Json& j, const char* key)
{
    return j.contains(key) ? j[key].get<std::string>() : std::string();
}

}  // namespace

// Sorts by device type first and by channel within a type, unlike sortedDataSources, which looks
// at the channel alone. handleDataSources asks its questions in this order.
std::expected<std::vector<models::DataSource>, std::string> getSortedDataSourcesForNode(const std::string& nodeID)
{
    std::vector<models::DataSource> list;
    if (auto ok = backendClient->get("GetDataSources", "data_sources", {{"node_id", {nodeID}}}, list); !ok)
        return std::unexpected(red("backendClient.GetDataSources failed: " + ok.error().message()));
    std::stable_sort(list.begin(), list.end(), [](const models::DataSource& a, const models::DataSource& b) {
        if (a.DeviceType != b.DeviceType)
            return a.DeviceType < b.DeviceType;
        return a.DeviceChannel < b.DeviceChannel;
    });
    return list;
}

// Fills a data source from the channel settings of a map sensor: channel 0 takes the "ch1" values
// and channel 1 the "ch2" values. The settings are checked as a whole before the first field is
// written, so on an error d is unchanged. Sending the patch is left to the caller.
Done populateDataSourceForVTNWIO(models::DataSource& d, const rvmap::MapSensor& element)
{
    const auto j = parseJson(element.Config);
    static const std::initializer_list<const char*> kKeys = {
        "ch1name", "ch1gain", "ch1offset", "ch1units", "ch1rangemin", "ch1rangemax",
        "ch2name", "ch2gain", "ch2offset", "ch2units", "ch2rangemin", "ch2rangemax"};
    bool readable = !j.is_discarded() && stringMembers(j, kKeys);
    // This entry may be absent, null or an array of objects; in each object a channel must be an
    // integer and a name a text.
    if (readable && j.contains("modbusChannels")) {
        const auto& mc = j["modbusChannels"];
        readable = mc.is_null() || (mc.is_array() && std::all_of(mc.begin(), mc.end(), [](const api::Json& c) {
                                        return c.is_object() &&
                                               (!c.contains("channel") || c["channel"].is_number_integer()) &&
                                               (!c.contains("name") || c["name"].is_string());
                                    }));
    }
    if (!readable)
        return std::unexpected(red("Error: could not parse VTNWIO_Params from " + quote(element.Config) +
                                   ": json: values of the channel settings must be strings"));
    // All eight numbers are converted whichever channel is being filled. A missing or bad value
    // for one channel therefore also fails the other.
    double v[8];
    const char* numbers[] = {"ch1gain", "ch1offset", "ch1rangemin", "ch1rangemax",
                             "ch2gain", "ch2offset", "ch2rangemin", "ch2rangemax"};
    for (int i = 0; i < 8; ++i) {
        const std::string text = member(j, numbers[i]);
        auto r = realText(text);
        if (!r)
            return std::unexpected(red("Error: " + quote(text) + " is not a real number: " + r.error()));
        v[i] = *r;
    }
    if (d.DeviceChannel == 0 || d.DeviceChannel == 1) {
        // Each channel owns four consecutive places in v: gain, offset, minimum, maximum. Channel
        // 1 gives k = 4, so its gain is v[4], from "ch2gain", and its maximum is v[7], from
        // "ch2rangemax". The order of the name table above must stay as it is for this to hold.
        const int k = static_cast<int>(d.DeviceChannel) * 4;
        const std::string ch = d.DeviceChannel == 0 ? "ch1" : "ch2";
        d.Name = member(j, (ch + "name").c_str());
        d.ConvertGain = v[k];
        d.ConvertOffset = v[k + 1];
        d.Units = member(j, (ch + "units").c_str());
        d.MinValue = v[k + 2];
        d.MaxValue = v[k + 3];
    }
    return {};
}

// Shows the data sources of an imported sensor node and lets the user correct them one at a time.
// What is offered depends on the type: type 1 gets fixed recommendations, type 4 the values from
// the map, and all but type 1 a question about Active. Each changed data source is patched after
// its own yes. Type 5 also gets a tag at the end, whatever was answered before.
Done handleDataSources(const models::Node& node, const rvmap::MapSensor& element)
{
    const auto kind = nodeTypeForMapSensorType(element.SensorType);
    // -1 matches none of the types tested below, so an unknown sensor type gets only the general
    // question about Active.
    const std::int64_t nodeType = kind ? kind->nodeType : -1;
    print(strf("\nDataSources in backend for %s SN:%08x [%s]:\n", quote(node.Name).c_str(), node.SerialNumber,
               node.ID.String().c_str()));
    auto listed = getSortedDataSourcesForNode(node.ID.String());
    // A listing that could not be read is treated like an empty one: nothing is offered for
    // change.
    const std::vector<models::DataSource> list = listed ? *listed : std::vector<models::DataSource>{};
    listDataSources(list);
    bool patchedAny = false;
    if (userConfirm("Do you want to change any of these (y/n)? ")) {
        if (nodeType == 4 && list.empty())
            return std::unexpected(red("Error: No DataSource found for VTNWIO node"));
        for (const auto& original : list) {
            // Changes go to a copy, so declining the patch loses them and the list keeps the
            // values that were read from the backend.
            models::DataSource d = original;
            const long long ch = static_cast<long long>(d.DeviceChannel);
            print(strf("%-11s  %-11s  %-11s  %-8s  %-11s  %-11s  %-11s  %-11s  %s\n", "ID", "DataSource", "Active",
                       "DevTyp", "Gain", "Offset", "Min", "Max", "Units"));
            print(strf("%-11s  Channel %-3lld  %-11s  %-8s  %-11f  %-11f  %-11f  %-11f  %s\n", d.ID.String().c_str(),
                       ch, d.Active ? "true" : "false", sensorDeviceTypeToStr(d.DeviceType).c_str(), d.ConvertGain,
                       d.ConvertOffset, d.MinValue, d.MaxValue, d.Units.c_str()));
            bool changed = false;
            if (nodeType == 1) {
                if (d.ConvertGain != 1.0 && userConfirm("==> The Gain for Temp/RH DataSources should be 1.0. Fix it "
                                                        "(y/n)? ")) {
                    d.ConvertGain = 1.0;
                    changed = true;
                }
                if (!d.Active &&
                    userConfirm("==> DataSources for Temp/RH sensors should be Active. Activate (y/n)? ")) {
                    d.Active = true;
                    changed = true;
                }
                // If neither recommendation applied or was accepted, the loop moves on without a
                // patch question or a closing message.
                if (!changed)
                    continue;
            } else {
                // For type 4 the map's values can be taken over first. The question about Active
                // follows in either case, so even after a no the data source can still be switched
                // on or off.
                if (nodeType == 4) {
                    if (userConfirm("==> Do you want to update this DataSource's parameters with the map's KXA-IO "
                                    "parameter info (y/n)? ")) {
                        if (auto ok = populateDataSourceForVTNWIO(d, element); !ok)
                            return ok;
                        print("Updated:\n");
                        print(strf("Channel %-3lld  %-11s  %-8s  %-11f  %-11f  %-11f  %-11f  %s\n", ch,
                                   d.Active ? "true" : "false", sensorDeviceTypeToStr(d.DeviceType).c_str(),
                                   d.ConvertGain, d.ConvertOffset, d.MinValue, d.MaxValue, d.Units.c_str()));
                        changed = true;
                    } else {
                        log.info(strf("DataSource for Channel %lld will NOT be updated with map's KXA-IO info", ch));
                    }
                }
                // The answer is the wanted state, not a wish to change it: a no for an active data
                // source switches it off. Only a difference from the present state counts as a
                // change.
                const bool active = userConfirm(strf("==> Should DataSource %lld be Active  (y/n)? ", ch));
                if (active != d.Active) {
                    d.Active = active;
                    changed = true;
                }
            }
            bool patched = false;
            if (changed &&
                userConfirm(strf("==> Data has changed. Confirm you want to Patch DataSource %lld (y/n)? ", ch))) {
                if (auto ok = patchDataSource(d); !ok)
                    return std::unexpected(red(strf("Error in patchDataSource for Node %08X [%s]: %s",
                                                    node.SerialNumber, node.ID.String().c_str(), ok.error().c_str())));
                // Shared state that tells the rest of the program that at least one data source
                // was changed in this run.
                dataSourcesWerePatched = true;
                log.info(strf("Channel %lld DataSource Patched for Node %s: [0x%08x]", ch, quote(node.Name).c_str(),
                              node.SerialNumber));
                patched = patchedAny = true;
            }
            if (!patched)
                log.info(strf("Channel %lld DataSource did NOT need to be Patched for Node %s: [0x%08x]", ch,
                              quote(node.Name).c_str(), node.SerialNumber));
        }
    }
    if (patchedAny) {
        auto again = getSortedDataSourcesForNode(node.ID.String());
        if (!again)
            return std::unexpected(red("getDataSources failed: " + again.error()));
        // The list arrives sorted by type and channel. This stable sort by channel puts the
        // channels first and keeps the order by type among equal ones.
        std::stable_sort(again->begin(), again->end(), [](const models::DataSource& a, const models::DataSource& b) {
            return a.DeviceChannel < b.DeviceChannel;
        });
        print(strf("\nDataSource Results for Node %s: [0x%08x]\n", quote(node.Name).c_str(), node.SerialNumber));
        listDataSources(*again);
        print("\n");
    }
    if (nodeType == 5) {
        // A tag is made only when the node has exactly one data source, since otherwise it would
        // be unclear which one the tag stands for. The site comes from the shared siteID, which
        // must hold a valid id by now.
        if (list.size() == 1) {
            auto site = api::ResourceIDFromString(siteID);
            if (!site)
                return std::unexpected(red(strf("ResourceIDFromString (%s): %s", siteID.c_str(), site.error().c_str())));
            createTagForDataSource(*site, node.Name, list.front());
        } else {
            print(red("Did not find just one DataSource for this Cord. Skipping Tag creation.\n"));
        }
    }
    return {};
}

// Creates or updates a type 0 node for each fixture of the map. A map without fixtures returns
// before any request. The area's networks must already exist in the backend, because their table
// is read once, before the loop. The first item that fails ends the step, and nodes handled before
// it remain.
Done createLightNodesFromMapfile(const rvmap::MapModel& map, const std::string& areaIDText, bool ignoreExisting)
{
    if (map.PmuList.empty())
        return {};
    print("Nodes:\n");
    const ZoneTable zones = zoneTableOf(map);
    auto area = importArea(areaIDText);
    if (!area)
        return std::unexpected(area.error());
    for (const auto& p : map.PmuList) {
        MapItemAttrs item;
        item.sn = p.Sn;
        item.x = p.X;
        item.y = p.Y;
        item.prodCode = p.Prodcode;
        item.p0 = p.PowerAt0;
        item.p1 = p.PowerAt1;
        item.p100 = p.PowerAt100;
        item.ignoreExistingNodes = ignoreExisting;
        auto node = createNodeFromMapItem(area->first.SiteID, zones, area->second, p.MapName, p.MapZoneId, 0, item);
        if (!node)
            return std::unexpected(node.error());
    }
    return {};
}

// The counterpart for the map's sensors, with the node type taken from the sensor type. Settings
// and mode are passed along because the first creation of some types needs them. An unknown type
// stops the step when its element is reached.
Done createSensorNodesFromMapfile(const rvmap::MapModel& map, const std::string& areaIDText, bool ignoreExisting)
{
    if (map.SensorList.empty())
        return {};
    const ZoneTable zones = zoneTableOf(map);
    auto area = importArea(areaIDText);
    if (!area)
        return std::unexpected(area.error());
    bool header = false;
    for (const auto& s : map.SensorList) {
        const auto kind = nodeTypeForMapSensorType(s.SensorType);
        if (!kind)
            return std::unexpected(unknownTypeError(s.SensorType));
        // Power meters are not nodes of their own here; createOldSchoolPowerMetersFromMapfile
        // attaches them to an I/O node.
        if (kind->powerMeter)
            continue;
        // The heading waits for the first element that is really handled, so a map with nothing
        // but power meters prints none.
        if (!header) {
            print("\nSensor Nodes:\n");
            header = true;
        }
        MapItemAttrs item;
        item.sn = s.Sn;
        item.x = s.X;
        item.y = s.Y;
        item.prodCode = s.Prodcode;
        item.mode = s.MapMode;
        item.config = s.Config;
        item.ignoreExistingNodes = ignoreExisting;
        auto node =
            createNodeFromMapItem(area->first.SiteID, zones, area->second, s.MapName, s.MapZoneId, kind->nodeType, item);
        if (!node)
            return std::unexpected(node.error());
        // Sensor types that map to a light skip the data source dialogue. For the others it also
        // runs when the node already existed, so an import can be repeated to correct data
        // sources.
        if (kind->nodeType != 0)
            if (auto ok = handleDataSources(*node, s); !ok)
                return ok;
    }
    return {};
}

// Hangs the leaf group of each fixture's node under the backend group that the map names. The ids
// in the map are its own, so the way goes from the fixture's group id to the map's group, and from
// its name to the backend's group. Nodes and groups must have been created before; a missing node
// is an error, a missing group only a message.
Done groupNodesFromMapfile(const rvmap::MapModel& map, const std::string& siteIDText)
{
    print("Grouping Nodes:\n");
    auto groups = getGroupStringMap(siteIDText);
    if (!groups)
        return std::unexpected(groups.error());
    for (const auto& p : map.PmuList) {
        auto sn = uintText(p.Sn, 16);
        if (!sn)
            return std::unexpected(red("Error: could not convert pmu.Sn to a serial number: " + sn.error()));
        auto found = nodeExists(*sn);
        if (!found || !found->first)
            return std::unexpected(red(strf("Error: Unable to find node %08X for grouping", *sn)));
        const models::Node& node = found->second;
        // Group ids are compared as numbers read in base 16, so "0A" and "a" both mean 10 and
        // match. The messages below show the number in decimal. A fixture whose group id cannot be
        // read is reported and skipped, while a bad id in the map's group list ends the step.
        auto groupNumber = int64Hex(p.GroupId);
        if (!groupNumber) {
            print(red("Could not ParseInt pmu.GroupId: " + quote(p.GroupId) + "\n"));
            continue;
        }
        bool placed = false;
        for (const auto& mg : map.GroupList) {
            auto id = int64Hex(mg.ID);
            if (!id)
                return std::unexpected(red("Error: could not convert group id " + quote(mg.ID) + " to a number"));
            // 0 stands for "no group": it is never matched here, and the message about a missing
            // group leaves it out too.
            if (*id != *groupNumber || *id == 0)
                continue;
            const auto g = groups->find(mg.Name);
            if (g == groups->end()) {
                print(red(strf("SKIPPED GROUPING: group %s not found for %s [%s]\n", mg.Name.c_str(),
                               p.MapName.c_str(), p.Sn.c_str())));
                continue;
            }
            // Fetched for each match, so the patch starts from the group's current record. If
            // several map groups share the id, the loop goes on and the last one found becomes the
            // parent.
            auto leaf = backendClient->GetGroup(node.LeafGroupID.String());
            if (!leaf)
                return std::unexpected(red(strf("Error: backendClient.GetGroup (leaf %s for node %s) Failed: %s\n",
                                                node.LeafGroupID.String().c_str(), node.ID.String().c_str(),
                                                leaf.error().message().c_str())));
            leaf->ParentID = g->second.ID;
            if (auto ok = patchGroup(*leaf); !ok)
                return std::unexpected(red("Error: patchGroup Failed: " + ok.error() + "\n"));
            log.info(strf("Added Node [%s] %08X %s to Group %s [%s]", node.ID.String().c_str(), node.SerialNumber,
                          quote(node.Name).c_str(), quote(g->second.Name).c_str(), g->second.ID.String().c_str()));
            placed = true;
        }
        if (!placed && *groupNumber != 0)
            print(red(strf("SKIPPED GROUPING: could not find group id %lld for %s [%s]\n",
                           static_cast<long long>(*groupNumber), p.MapName.c_str(), p.Sn.c_str())));
    }
    return {};
}

// Follows a meter's gateway reference: the uuid selects an element of the map, which must be of
// type "04", and its serial number selects the node in the backend. The sensor step has to run
// first, as it creates that node.
std::expected<models::Node, std::string> findWioNodeFromUuid(const rvmap::MapModel& map, const std::string& uuid)
{
    const auto it = std::find_if(map.SensorList.begin(), map.SensorList.end(),
                                 [&](const rvmap::MapSensor& s) { return s.Uuid == uuid; });
    if (it == map.SensorList.end())
        return std::unexpected(red("Error in findWioNodeFromUuid: couldn't find node for uuid " + uuid));
    if (it->SensorType != "04")
        return std::unexpected(
            red("Error in findWioNodeFromUuid: found node for uuid " + uuid + ", but type was not KxaIoNodeType"));
    auto sn = uintText(it->Sn, 16);
    if (!sn)
        return std::unexpected(sn.error());
    std::vector<models::Node> nodes;
    if (auto ok = backendClient->get("GetNodes", "nodes", {{"sn", {std::to_string(*sn)}}}, nodes); !ok)
        return std::unexpected(ok.error().message());
    if (nodes.empty())
        return std::unexpected(
            red(strf("Error in findWioNodeFromUuid: no node with SN %08X for uuid %s", *sn, uuid.c_str())));
    return nodes.front();
}

// Creates the map's power meters, each attached to the I/O node its settings refer to. The
// settings are checked and the node is found first; then come the meter, a sensor made with the
// meter's id and the data sources made with the sensor's id. This order is fixed by those ids.
// Elements of other types are passed over, and the first error ends the step with earlier records
// left in place.
Done createOldSchoolPowerMetersFromMapfile(const rvmap::MapModel& map, const std::string& siteIDText)
{
    bool header = false;
    for (const auto& s : map.SensorList) {
        const auto kind = nodeTypeForMapSensorType(s.SensorType);
        if (!kind)
            return std::unexpected(unknownTypeError(s.SensorType));
        if (!kind->powerMeter)
            continue;
        if (!header) {
            print("Modbus Power Meters:\n");
            header = true;
        }
        const auto j = parseJson(s.Config);
        // Requires the five settings to be texts where present. Their contents are converted one
        // by one below, each with an error that names the setting.
        if (j.is_discarded() || !stringMembers(j, {"ct_size", "mb_address", "mb_gateway", "meter_type", "phases"}))
            return std::unexpected(red("Error decoding Power_Meter_Params from config " + quote(s.Config) +
                                       ": json: the meter parameters must be strings in an object"));
        auto wio = findWioNodeFromUuid(map, member(j, "mb_gateway"));
        if (!wio)
            return std::unexpected(wio.error());
        const std::string addrText = member(j, "mb_address");
        const std::string ctText = member(j, "ct_size");
        const std::string phasesText = member(j, "phases");
        auto address = uintText(addrText, 10);
        if (!address)
            return std::unexpected(red("Error converting MbAddress of the meter parameters: " + quote(addrText)));
        auto ct = realText(ctText);
        if (!ct)
            return std::unexpected(red("Error converting CtSize of the meter parameters: " + quote(ctText)));
        auto phases = uintText(phasesText, 16);
        if (!phases)
            return std::unexpected(red("Error converting Phases of the meter parameters: " + quote(phasesText)));
        auto exists = powerMeterExists(s.Sn);
        if (!exists)
            return std::unexpected(red("powerMeterExists() returned " + exists.error()));
        // A meter with this serial number is never changed. The user only chooses between going on
        // with the next element and ending the import.
        if (exists->first) {
            if (!userConfirm(red("Power Meter " + s.Sn + " already exists; skipping. Do you want to continue (y/n)? ")))
                return std::unexpected("user canceled");
            continue;
        }
        print(strf("\nCreating Power Meter %s [%s] on channel %u for WIO %08X\n", quote(s.MapName).c_str(),
                   s.Sn.c_str(), *address, wio->SerialNumber));
        // The names accepted here must stay the same as in checkMeterItem. A name missing there
        // would be refused before the upload; one missing here would pass the check and fail
        // halfway.
        static const std::map<std::string, std::int64_t> kMeterTypes = {
            {"WattNode", 1}, {"Eaton Power Xpert", 2}, {"E-Mon D-Mon", 3}};
        const std::string meterType = member(j, "meter_type");
        const auto type = kMeterTypes.find(meterType);
        if (type == kMeterTypes.end())
            return std::unexpected(red("Error: Unknown MeterType from map (" + quote(meterType) + ")"));
        auto meter = createPowerMeter(s.Sn, *wio, type->second, *address, *phases, *ct);
        if (!meter)
            return std::unexpected(red("Error " + meter.error() + " creating power meter for sensor " + s.Sn + ")"));
        // Converted only now, after the meter has been created. checkMeterItem puts the same texts
        // through realText, so a map that passed that check does not fail at this point.
        auto x = realText(s.X);
        if (!x)
            return std::unexpected("Error converting x " + quote(s.X) + ": " + x.error());
        auto y = realText(s.Y);
        if (!y)
            return std::unexpected("Error converting y " + quote(s.Y) + ": " + y.error());
        auto site = api::ResourceIDFromString(siteIDText);
        if (!site)
            return std::unexpected(site.error());
        auto sensor = createSensor(*site, meter->ID, s.MapName, 4, *x, *y);
        if (!sensor.second.empty())
            return std::unexpected(red(strf("Error %s creating sensor for WIO %08X/%s)", sensor.second.c_str(),
                                            wio->SerialNumber, wio->ID.String().c_str())));
        if (auto ok = createPowerDataSources(*site, wio->ID, sensor.first.ID, 4, *phases); !ok)
            return ok;
    }
    return {};
}

namespace {

// A map item's numbers as the node steps convert them, without printing:
// what would stop the import halfway.
Done checkNodeItem(const ZoneTable& zones, const std::string& zoneID, const MapItemAttrs& item)
{
    // The same upper-case lookup as in createNodeFromMapItem. Whether the zone's network exists
    // cannot be tested here, as that would take a request.
    if (!zones.contains(upper(zoneID)))
        return std::unexpected(strf("no zone of the map has its map_zone_id %s", quote(zoneID).c_str()));
    // Takes the converter's messages and is then dropped. They would otherwise appear twice, once
    // for the check and once for the import.
    std::ostringstream quiet;
    auto vars = rvmap::MapReader::ConvertMapVarsToGoVars(item.sn, item.prodCode, item.x, item.y, item.p0, item.p1,
                                                         item.p100, quiet);
    if (!vars)
        return std::unexpected(vars.error());
    // Catches not-a-number and infinite coordinates, which a conversion from text can produce.
    if (!std::isfinite(vars->x) || !std::isfinite(vars->y))
        return std::unexpected(strf("its position %s, %s is not a finite number", quote(item.x).c_str(),
                                    quote(item.y).c_str()));
    return {};
}

// What the Modbus power-meter step reads of the map for one meter element.
Done checkMeterItem(const rvmap::MapModel& map, const rvmap::MapSensor& s)
{
    // Goes through the conversions of the meter step without a request. The gateway is searched
    // for only among the map's own elements, and the first fault found is returned as a phrase
    // that itemFault puts into a full message.
    const auto j = parseJson(s.Config);
    if (j.is_discarded() || !stringMembers(j, {"ct_size", "mb_address", "mb_gateway", "meter_type", "phases"}))
        return std::unexpected("its config " + quote(s.Config) + " is no object of meter parameters in texts");
    const std::string gateway = member(j, "mb_gateway");
    const auto wio = std::find_if(map.SensorList.begin(), map.SensorList.end(),
                                  [&](const rvmap::MapSensor& o) { return o.Uuid == gateway; });
    if (wio == map.SensorList.end())
        return std::unexpected("no element of the map has its mb_gateway uuid " + quote(gateway));
    if (wio->SensorType != "04")
        return std::unexpected("its mb_gateway " + quote(gateway) + " is not an I/O node (type \"04\")");
    if (auto sn = uintText(wio->Sn, 16); !sn)
        return std::unexpected("its I/O node's serial number: " + sn.error());
    if (auto v = uintText(member(j, "mb_address"), 10); !v)
        return std::unexpected("MbAddress: " + v.error());
    if (auto v = realText(member(j, "ct_size")); !v)
        return std::unexpected("CtSize: " + v.error());
    if (auto v = uintText(member(j, "phases"), 16); !v)
        return std::unexpected("Phases: " + v.error());
    static const std::set<std::string> kMeterTypes = {"WattNode", "Eaton Power Xpert", "E-Mon D-Mon"};
    if (!kMeterTypes.contains(member(j, "meter_type")))
        return std::unexpected("unknown MeterType " + quote(member(j, "meter_type")));
    // Both coordinates get the same two tests; the pointers avoid copying the texts.
    for (const std::string* text : {&s.X, &s.Y}) {
        auto v = realText(*text);
        if (!v)
            return std::unexpected(v.error());
        // realText accepts "inf" and "nan", so the finite test is needed in addition.
        if (!std::isfinite(*v))
            return std::unexpected("its position " + quote(*text) + " is not a finite number");
    }
    return {};
}

// The message states that nothing was uploaded, so it may be used only for checks that run before
// the first write to the backend.
std::string itemFault(const char* kind, const std::string& name, const std::string& sn, const std::string& why)
{
    return red(strf("Error in the map, nothing was uploaded: %s %s (sn %s): %s", kind, quote(name).c_str(),
                    quote(sn).c_str(), why.c_str()));
}

}  // namespace

// Tests the fixtures, sensors, power meters and keypads of a map for faults that would otherwise
// stop the import after part of it was written. It uses the conversions of the import steps, so a
// rule changed there has to be changed here as well. It sends no request and returns the first
// fault with the kind, name and serial number of the item.
Done checkMapNodeItems(const rvmap::MapModel& map)
{
    const ZoneTable zones = zoneTableOf(map);
    for (const auto& p : map.PmuList) {
        MapItemAttrs item;
        item.sn = p.Sn;
        item.x = p.X;
        item.y = p.Y;
        item.prodCode = p.Prodcode;
        item.p0 = p.PowerAt0;
        item.p1 = p.PowerAt1;
        item.p100 = p.PowerAt100;
        if (auto ok = checkNodeItem(zones, p.MapZoneId, item); !ok)
            return std::unexpected(itemFault("fixture", p.MapName, p.Sn, ok.error()));
    }
    for (const auto& s : map.SensorList) {
        const auto kind = nodeTypeForMapSensorType(s.SensorType);
        if (!kind)
            return std::unexpected(unknownTypeError(s.SensorType));
        // Meters are checked by their own rules, because they have settings and a gateway
        // reference and their step does not look up a zone.
        if (kind->powerMeter) {
            if (auto ok = checkMeterItem(map, s); !ok)
                return std::unexpected(itemFault("power meter", s.MapName, s.Sn, ok.error()));
            continue;
        }
        MapItemAttrs item;
        item.sn = s.Sn;
        item.x = s.X;
        item.y = s.Y;
        item.prodCode = s.Prodcode;
        if (auto ok = checkNodeItem(zones, s.MapZoneId, item); !ok)
            return std::unexpected(itemFault("sensor", s.MapName, s.Sn, ok.error()));
    }
    for (const auto& k : map.LevitonKeypadList) {
        MapItemAttrs item;
        item.sn = k.Sn;
        item.x = k.X;
        item.y = k.Y;
        item.prodCode = k.Prodcode;
        if (auto ok = checkNodeItem(zones, k.MapZoneId, item); !ok)
            return std::unexpected(itemFault("keypad", k.MapName, k.Sn, ok.error()));
    }
    return {};
}

// Returns the files below a directory, or the path itself if it is not a directory, so a caller
// can treat one map and a folder of maps alike. A folder with "b.map" and "a/x.map" gives
// "a/x.map" first, since the entries are visited in order of their names.
std::expected<std::vector<std::string>, std::string> filePathWalkDir(const std::string& root)
{
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    std::error_code ec;
    // symlink_status looks at the path itself, so a root that is a link to a directory is returned
    // as one entry and not walked.
    const auto status = fs::symlink_status(root, ec);
    if (ec)
        return std::unexpected("lstat " + root + ": " + ec.message());
    if (!fs::is_directory(status)) {
        out.push_back(root);
        return out;
    }
    // Depth first, each directory's entries in lexical order; links are listed, not followed.
    std::function<void(const fs::path&)> walk = [&](const fs::path& dir) {
        // All entries are gathered before the first is used, because the iteration order of a
        // directory is unspecified and has to be sorted. A read error ends the loop, and the
        // entries found up to then are kept.
        std::vector<fs::directory_entry> entries;
        std::error_code e;
        for (fs::directory_iterator it(dir, e), end; !e && it != end; it.increment(e))
            entries.push_back(*it);
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
        for (const auto& entry : entries) {
            std::error_code se;
            // is_directory follows links, so the second test is what keeps a linked directory from
            // being walked; a link back to a parent would otherwise recurse without end.
            if (entry.is_directory(se) && !entry.is_symlink(se))
                walk(entry.path());
            else
                out.push_back(entry.path().string());
        }
    };
    walk(root);
    return out;
}

// Declares the node command with its subcommands and binds them to their actions. The flag names
// are the keys that the actions read, so both sides have to change together, and an action that
// tests IsSet needs its flag declared here. Text flags carry serial numbers and product codes
// because those are hexadecimal and parsed by the actions.
CLI::App_p nodeCommand()
{
    auto command = CommandTable::newCommand("node", "node commands", {"n"});
    using CT = CommandTable;
    auto* list = CT::addSubcommand(*command, "list", "print a list of all nodes for a site", {"l"});
    CT::addTextFlag(*list, "site-id", {"sid"}, "site-id");
    CT::addTextFlag(*list, "o", {}, "organization-id");
    CT::addTextFlag(*list, "serial_number", {"sn"}, "serial number of node to list");
    CT::addTextFlag(*list, "tags", {"t"}, "show tags");
    CT::addSwitch(*list, "sensors-only", {"so"}, "show sensor nodes only");
    CT::setAction(*list, nodeListAction);

    auto* create = CT::addSubcommand(*command, "create", "create a node", {"c"});
    CT::addTextFlag(*create, "name", {"n"}, "name of node (required)");
    CT::addTextFlag(*create, "network-id", {"nwid"}, "network id (required)");
    CT::addTextFlag(*create, "serial", {"sn"}, "serial number of node (required)");
    CT::addTextFlag(*create, "type", {"t"}, "type of node (0=Light, 1=TRH, 3=KPD, 4=WIO, 5=Load,8=VBR,9=Watt,11=BTR)");
    CT::addTextFlag(*create, "prodcode", {}, "product code (required)");
    CT::addFloatFlag(*create, "x", {}, "x coordinate on map");
    CT::addFloatFlag(*create, "y", {}, "y coordinate on map");
    CT::addTextFlag(*create, "fixtures-file", {"ff"}, "(optional) path to fixtures.xml file");
    CT::setAction(*create, createNodeAction);

    auto* update = CT::addSubcommand(*command, "update", "update a node's parameters", {"u"});
    CT::addTextFlag(*update, "name", {"n"}, "name of node");
    CT::addTextFlag(*update, "network-id", {"nwid"}, "network id");
    CT::addTextFlag(*update, "serial", {"sn"}, "serial number of node");
    CT::addIntFlag(*update, "type", {"t"}, "type of node (E.g. 0=Light, TempRh, Emulated, Keypad, KxaIo, KxLoadNode; req.)");
    CT::addTextFlag(*update, "prodcode", {}, "product code");
    CT::addFloatFlag(*update, "x", {}, "x coordinate on map");
    CT::addFloatFlag(*update, "y", {}, "y coordinate on map");
    // The four attributes are text flags and not switches because they have to carry "t" as well
    // as "f". A switch could only turn an attribute on.
    CT::addTextFlag(*update, "npt", {}, "node uses node power table (t or f)");
    CT::addTextFlag(*update, "occ", {}, "node supports occupancy sensing (t or f)");
    CT::addTextFlag(*update, "dh", {}, "node supports DH calibration (t or f)");
    CT::addTextFlag(*update, "bt", {}, "node is a BlueTooth sniffer (t or f)");
    CT::addSwitch(*update, "sp", {}, "skip prompt for update");
    CT::setAction(*update, updateNodeAction, "node_id or node sn");

    auto* del = CT::addSubcommand(*command, "delete", "delete a node");
    CT::addSwitch(*del, "force", {}, "delete without prompt");
    CT::setAction(*del, deleteNodeAction, "node_id or node sn");

    auto* addtag = CT::addSubcommand(*command, "addtag", "add a tag to a node", {"at"});
    CT::addTextFlag(*addtag, "tag_id", {"tid"}, "tag_id (required)");
    CT::setAction(*addtag, nodeAddTagAction, "node_id or node sn");
    auto* removetag = CT::addSubcommand(*command, "removetag", "remove a tag from a node", {"rt"});
    CT::addTextFlag(*removetag, "tag_id", {"tid"}, "tag_id (required)");
    CT::setAction(*removetag, nodeRemoveTagAction, "node_id or node sn");

    auto* addtogroup =
        CT::addSubcommand(*command, "addtogroup", "add a node to a group (by group_id *or* group_name)", {"ag"});
    CT::addTextFlag(*addtogroup, "group_id", {"gid"}, "group_id");
    CT::addTextFlag(*addtogroup, "group_name", {"gn"}, "group_name");
    CT::setAction(*addtogroup, nodeAddToGroupAction, "node_id or node sn");

    auto* roots = CT::addSubcommand(*command, "findrootnodes", "see if any nodes are at the root level", {"frn"});
    CT::addTextFlag(*roots, "site-id", {"sid"}, "site id (required)");
    CT::setAction(*roots, findRootNodesAction);

    auto* hierarchy = CT::addSubcommand(*command, "showhierarchy", "show a node's group hierarchy", {"sh"});
    CT::setAction(*hierarchy, showHierarchyAction, "node_id or node sn");
    auto* area = CT::addSubcommand(*command, "area", "show a node's area", {"a"});
    CT::setAction(*area, showAreaAction, "node_id or node sn");
    auto* wio = CT::addSubcommand(*command, "specifyVTNWIOparams",
                                  "*interactively* specify parameters for a VTN-WIO's DataSources", {"ssp"});
    CT::setAction(*wio, specifyVTNWIOparamsAction, "node_id or node sn");

    auto* fix = CT::addSubcommand(*command, "fixattributes", "fix the attributes for nodes", {"na"});
    // These five flags are read by getNodesFromParams, which also decides which of them wins.
    CT::addTextFlag(*fix, "node-id", {}, "id of node to fix");
    CT::addTextFlag(*fix, "org-id", {}, "limit results to organization `ID`");
    CT::addTextFlag(*fix, "org-short-name", {"o"}, "limit results to organization short name `NAME`");
    CT::addTextFlag(*fix, "site-id", {}, "limit results to site `ID`");
    CT::addTextFlag(*fix, "area-id", {}, "limit results to area `ID`");
    CT::addTextFlag(*fix, "prompt", {}, "prompt user for each item individually");
    CT::addTextFlag(*fix, "fixtures-file", {"ff"}, "(optional) path to fixtures.xml file");
    CT::setAction(*fix, fixAttributesAction);

    auto* rename = CT::addSubcommand(
        *command, "renamenodesfrommap",
        "for all nodes in a map or in all maps in a directory, rename the node AND leaf group as the map specifies",
        {"rnn"});
    CT::setAction(*rename, renameNodesFromMapAction, "map file path *or* directory of maps to use");
    auto* wql = CT::addSubcommand(*command, "findwqlstoupdate",
                                  "show all nodes on the server for WQL2s with ST or CE prod names", {"fwql"});
    CT::setAction(*wql, findWQLsToUpdateAction);
    return command;
}

// A short name has to belong to exactly one organization. None and several are separate errors, so
// a caller can use the result without another check.
std::expected<models::Organization, std::string> orgByShortName(const std::string& shortName)
{
    std::vector<models::Organization> orgs;
    if (auto ok = backendClient->get("orgByShortName", "organizations", {{"short_name", {shortName}}}, orgs); !ok)
        return std::unexpected(ok.error().message());
    if (orgs.empty())
        return std::unexpected("No organizations for short name " + shortName);
    if (orgs.size() > 1)
        return std::unexpected("Multiple organizations for short name " + shortName);
    return orgs.front();
}

}  // namespace vntadmin
