/*
 * Lists, creates and deletes the battery backup configs that tie a battery type to a node, and
 * creates them in bulk from a map. The create command and the map import both end in
 * createBBConfig, which needs a connected backendClient and checks that the node exists before
 * posting. The actions connect for themselves, while the map import leaves that to its caller.
 */
#include "clients.h"
#include "commandtable.h"
#include "families.h"
#include "log.h"
#include "mapmodel.h"
#include "sitestructure.h"

namespace vntadmin {

namespace {

std::string batteryTypeText(api::BatteryType type)
{
    switch (static_cast<int>(type)) {
    case 1: return "CE";
    case 2: return "UL";
    default: return "??";
    }
}

// Prints each config with its node's serial number. The filters are optional, and without them the
// query is empty.
ActionResult bbConfigListAction(Context& c)
{
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    solvane::client::Query query;
    using Flag = std::pair<const char*, const char*>;
    // Maps each flag to its query key. Flags add up: node-id together with site-id puts both keys
    // in the query.
    for (const auto& [flag, key] : {Flag{"node-id", "node_id"}, Flag{"area-id", "area_id"}, Flag{"site-id", "site_id"}})
        if (c.IsSet(flag))
            query[key] = {c.String(flag)};
    std::vector<models::BatteryBackupConfig> configs;
    if (auto ok = backendClient->get("GetBatteryBackupConfigs", "battery_backup_configs", query, configs); !ok)
        return exitError(red("backendClient.GetBatteryBackupConfigs Failed: " + ok.error().message()));
    log.info("\nBatteryBackupConfigs:");
    for (const auto& b : configs) {
        // A config holds just the node's ID, so one more request per config fetches the serial
        // number. The first node that cannot be fetched ends the listing with an error.
        auto node = backendClient->GetNode(b.NodeID.String());
        if (!node)
            return exitError(red(strf("backendClient.GetNode %s Failed: %s", b.NodeID.String().c_str(),
                                       node.error().message().c_str())));
        log.info(strf("BBConfig ID: %s  Node ID: %08X (%s)  BatteryType: %s\n", b.ID.String().c_str(),
                      node->SerialNumber, node->ID.String().c_str(), batteryTypeText(b.BatteryType).c_str()));
    }
    return {};
}

ActionResult bbConfigCreateAction(Context& c)
{
    const std::string node = c.String("node-id");
    const std::string type = c.String("battery-type");
    if (node.empty()) {
        c.showHelp();
        return exitError(red("Error: You must specify a node_id"));
    }
    if (type.empty()) {
        c.showHelp();
        return exitError(red("Error: You must specify a type"));
    }
    // The text is compared as typed, so "01" or "CE" is refused, and this happens before
    // connecting.
    if (type != "1" && type != "2")
        return exitError(red("Error: Invalid Battery Type"));
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    if (auto b = createBBConfig(node, type == "1" ? api::BatteryType::BatteryTypeCE : api::BatteryType::BatteryTypeUL);
        !b)
        return exitError(b.error());
    return {};
}

ActionResult bbConfigDeleteAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    // Fetching the config first makes an unknown ID fail before the question is asked.
    auto b = backendClient->GetBatteryBackupConfig(c.Arg(0));
    if (!b)
        return exitError(b.error().message());
    const std::string id = b->ID.String();
    if (!userConfirm("Are you sure you want to delete battery backup config " + id + " (y/n)? ")) {
        log.info("User canceled");
        return {};
    }
    if (auto ok = deleteItemByID("battery_backup_configs/" + id); !ok)
        return exitError(ok.error());
    log.info("Deleted battery backup config " + id);
    return {};
}

}  // namespace

// Creates one config and returns it as the server reports it. It does not look for an existing
// config of the node; the map import does that before calling.
std::expected<models::BatteryBackupConfig, std::string> createBBConfig(const std::string& nodeID,
                                                                       api::BatteryType type)
{
    auto node = backendClient->GetNode(nodeID);
    if (!node) {
        log.error("Failed to find node " + nodeID);
        return std::unexpected(node.error().message());
    }
    models::BatteryBackupConfig b;
    // Takes the ID from the fetched node rather than from the caller's text.
    b.NodeID = node->ID;
    b.BatteryType = type;
    auto doc = api::marshalText(b);
    if (!doc)
        return std::unexpected(doc.error());
    auto reply = backendClient->AuthenticatedPost("battery_backup_configs", *doc);
    if (!reply)
        return std::unexpected(reply.error().message());
    if (reply->status != 201)
        return std::unexpected(
            strf("backendClient.AuthenticatedPost(\"battery_backup_configs\") returned status code %d: ",
                 reply->status) + shownBody(reply->body));
    // The reply is read over b, which supplies the new config's ID for the log line and the return
    // value.
    if (auto ok = api::unmarshalText(reply->body, b); !ok)
        return std::unexpected(ok.error());
    log.info(strf("Created battery backup config %s for node %s with type=%s", b.ID.String().c_str(),
                  node->ID.String().c_str(), batteryTypeText(type).c_str()));
    return b;
}

// Creates a config for each PMU in the map that has a backup light level. It stops at the first
// failure and keeps what was created so far; a repeated run passes over those, since nodes with a
// config are skipped.
Done createBBConfigsFromMapfile(const rvmap::MapModel& map)
{
    // Lets the title appear once, ahead of the first PMU with a level, and not at all if there is
    // none.
    bool headed = false;
    for (const auto& p : map.PmuList) {
        if (p.BatteryBackupLightLevel.empty())
            continue;
        if (!headed) {
            print("Battery Backup Configs:\n");
            headed = true;
        }
        auto node = getNodeBySnOrID(p.Sn);
        if (!node) {
            log.error("Failed to find node " + p.Sn);
            return std::unexpected(node.error());
        }
        api::BatteryType type;
        // The level text decides the type: "5A00" gives UL and "6CCC" gives CE. The match is
        // exact, so "5a00" in lower case ends the import with an error.
        if (p.BatteryBackupLightLevel == "5A00")
            type = api::BatteryType::BatteryTypeUL;
        else if (p.BatteryBackupLightLevel == "6CCC")
            type = api::BatteryType::BatteryTypeCE;
        else
            return std::unexpected("illegal BatteryBackupLightLevel in map: " + quote(p.BatteryBackupLightLevel));
        auto existing = resourceExists(models::BatteryBackupConfig{}, {{"node_id", {node->ID.String()}}});
        if (!existing)
            return std::unexpected(existing.error());
        // The first member tells whether a config was found, and the second may be read only if
        // so. A found config is left as it is, even when its type differs from the map's.
        if (existing->first) {
            const auto& b = *existing->second;
            log.info(strf("Battery backup config exists [%s] for node %s with type=%s", b.ID.String().c_str(),
                          node->ID.String().c_str(), batteryTypeText(b.BatteryType).c_str()));
            continue;
        }
        if (auto b = createBBConfig(node->ID.String(), type); !b)
            return std::unexpected(b.error());
    }
    return {};
}

// Builds the bbconfig command tree. The flag names must match the strings the actions read, and
// battery-type takes the digit 1 or 2, not the CE or UL shown in listings.
CLI::App_p bbConfigCommand()
{
    auto command = CommandTable::newCommand("bbconfig", "bbconfig commands");
    auto* list = CommandTable::addSubcommand(*command, "list", "print a list of all bb-configs", {"l"});
    CommandTable::addTextFlag(*list, "node-id", {"nid"}, "node id (optional)");
    CommandTable::addTextFlag(*list, "area-id", {"aid"}, "area id (optional)");
    CommandTable::addTextFlag(*list, "site-id", {"sid"}, "site id (optional)");
    CommandTable::setAction(*list, bbConfigListAction);

    auto* create = CommandTable::addSubcommand(*command, "create", "create a bb-config", {"c"});
    CommandTable::addTextFlag(*create, "node-id", {"n"}, "node id (required)");
    CommandTable::addTextFlag(*create, "battery-type", {"bt"}, "type (required, CE:1 UL:2)");
    CommandTable::setAction(*create, bbConfigCreateAction);

    auto* del = CommandTable::addSubcommand(*command, "delete", "delete a bb-config");
    CommandTable::setAction(*del, bbConfigDeleteAction, "bb-config_id");
    return command;
}

}  // namespace vntadmin
