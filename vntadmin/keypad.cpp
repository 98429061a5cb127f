#include <algorithm>

#include "clients.h"
#include "commandtable.h"
#include "families.h"
#include "log.h"
#include "mapmodel.h"
#include "sitestructure.h"

namespace vntadmin {

namespace {

std::string idList(const std::vector<api::ResourceID>& ids)
{
    std::string out;
    for (const auto& id : ids)
        out += (out.empty() ? "" : " ") + id.String();
    return "[" + out + "]";
}

// The records with their field names, as the duplicate-keypad report shows them.
std::string describe(const std::vector<models::Keypad>& keypads)
{
    std::string out;
    for (const auto& k : keypads)
        out += (out.empty() ? "" : " ") +
               strf("{ID:%s GroupID:%s NodeID:%s Name:%s ButtonCount:%lld KeypadButtonIDs:%s UpdatedAt:%s}",
                    k.ID.String().c_str(), k.GroupID.String().c_str(), k.NodeID.String().c_str(), k.Name.c_str(),
                    static_cast<long long>(k.ButtonCount), idList(k.KeypadButtonIDs).c_str(),
                    k.UpdatedAt.toRfc3339().c_str());
    return "[" + out + "]";
}

// An unsigned decimal number of at most 32 bits.
std::expected<std::uint32_t, std::string> parseCount(const std::string& text)
{
    std::uint64_t v = 0;
    if (text.empty())
        return std::unexpected("strconv.ParseUint: parsing " + quote(text) + ": invalid syntax");
    for (char ch : text) {
        if (ch < '0' || ch > '9')
            return std::unexpected("strconv.ParseUint: parsing " + quote(text) + ": invalid syntax");
        v = v * 10 + static_cast<std::uint64_t>(ch - '0');
        if (v > 0xFFFFFFFFull)
            return std::unexpected("strconv.ParseUint: parsing " + quote(text) + ": value out of range");
    }
    return static_cast<std::uint32_t>(v);
}

ActionResult keypadListAction(Context&)
{
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    std::vector<models::Keypad> keypads;
    if (auto ok = backendClient->get("GetKeypads", "keypads", {}, keypads); !ok)
        return exitError(red("backendClient.GetKeypads Failed: " + ok.error().message()));
    log.info("\nKeypads:");
    for (const auto& k : keypads)
        log.info(strf("%s  Name: %s  (Node: %s)  Group: %s  Buttons: %lld  KeypadButtonIDs: %s\n", k.ID.String().c_str(),
                      k.Name.c_str(), k.NodeID.String().c_str(), k.GroupID.String().c_str(),
                      static_cast<long long>(k.ButtonCount), idList(k.KeypadButtonIDs).c_str()));
    return {};
}

ActionResult keypadCreateAction(Context& c)
{
    const std::string node = c.String("node_id");
    const std::string group = c.String("group_id");
    if (node.empty()) {
        c.showHelp();
        return exitError(red("Error: You must specify a node_id"));
    }
    if (group.empty()) {
        c.showHelp();
        return exitError(red("Error: You must specify a group_id"));
    }
    std::uint32_t count = 0;
    if (const std::string text = c.String("button_count"); !text.empty()) {
        auto n = parseCount(text);
        if (!n)
            return exitError(n.error());
        count = *n;
    }
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    if (auto k = createKeypad(node, group, count); !k)
        return exitError(k.error());
    return {};
}

ActionResult keypadUpdateAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto fetched = backendClient->GetKeypad(c.Arg(0));
    if (!fetched)
        return exitError(fetched.error().message());
    const models::Keypad old = *fetched;
    models::Keypad k = *fetched;
    if (const std::string text = c.String("button_count"); !text.empty()) {
        auto n = parseCount(text);
        if (!n)
            return exitError(n.error());
        k.ButtonCount = *n;
    }
    if (const std::string text = c.String("group_id"); !text.empty()) {
        auto id = api::ResourceIDFromString(text);
        if (!id)
            return exitError(id.error());
        k.GroupID = *id;
    }
    if (const std::string name = c.String("name"); !name.empty())
        k.Name = name;
    if (k == old) {
        log.info("No changes requested");
        return {};
    }
    if (!userConfirm(strf("Are you sure you want to update keypad %s\nFrom:  Name: %s  GroupID: %s  ButtonCt:%lld\nTo:  "
                          "  Name: %s  GroupID: %s  ButtonCt:%lld  (y/n)? ",
                          k.ID.String().c_str(), old.Name.c_str(), old.GroupID.String().c_str(),
                          static_cast<long long>(old.ButtonCount), k.Name.c_str(), k.GroupID.String().c_str(),
                          static_cast<long long>(k.ButtonCount)))) {
        log.info("User canceled");
        return {};
    }
    if (auto ok = patchKeypad(k); !ok)
        return exitError(ok.error());
    log.info("Updated " + k.ID.String());
    return {};
}

ActionResult keypadDeleteAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto k = backendClient->GetKeypad(c.Arg(0));
    if (!k)
        return exitError(k.error().message());
    if (!userConfirm(strf("Are you sure you want to delete keypad %s (y/n)? ", k->ID.String().c_str()))) {
        log.info("User canceled");
        return {};
    }
    if (auto ok = deleteItemByID("keypads/" + k->ID.String()); !ok)
        return exitError(ok.error());
    log.info("Deleted Keypad " + k->ID.String());
    return {};
}

ActionResult keypadTreeAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto k = backendClient->GetKeypad(c.Arg(0));
    if (!k) {
        print("backendClient.GetKeypad returned: " + k.error().message() + "\n");
        return exitError(k.error().message());
    }
    std::vector<models::KeypadButton> buttons;
    if (auto ok = backendClient->get("GetKeypadButtons", "keypad_buttons", {{"keypad_id", {k->ID.String()}}}, buttons);
        !ok) {
        print("backendClient.GetKeypadButtons returned: " + ok.error().message() + "\n");
        return exitError(ok.error().message());
    }
    log.info(strf("\nKeypad %s [Node: %s]  Group %s  [%lld buttons]", k->ID.String().c_str(),
                  k->NodeID.String().c_str(), k->GroupID.String().c_str(), static_cast<long long>(k->ButtonCount)));
    std::stable_sort(buttons.begin(), buttons.end(),
                     [](const auto& a, const auto& b) { return a.ButtonNumber < b.ButtonNumber; });
    for (const auto& b : buttons) {
        log.info(strf("   Keypad Button %s  Button #%lld  [Triggers Scene: %s]", b.ID.String().c_str(),
                      static_cast<long long>(b.ButtonNumber), b.SceneID.String().c_str()));
        auto scene = backendClient->GetScene(b.SceneID.String());
        if (!scene) {
            log.error("Failed to find scene " + b.SceneID.String());
            return exitError(scene.error().message());
        }
        const std::string head = strf("      Scene %s [%s, Group: %s]", scene->Name.c_str(), scene->ID.String().c_str(),
                                      scene->GroupID.String().c_str());
        if (scene->GroupSceneSettingIDs.empty()) {
            log.info(head + " has no GroupSceneSettings");
            continue;
        }
        log.info(head + "  GroupSceneSettings:");
        for (const auto& id : scene->GroupSceneSettingIDs) {
            auto setting = backendClient->GetGroupSceneSetting(id.String());
            if (!setting) {
                log.error("Failed to find GroupSceneSetting " + id.String());
                return exitError(setting.error().message());
            }
            auto group = backendClient->GetGroup(setting->GroupID.String());
            if (!group) {
                log.error(strf("Failed to find Group %s for GroupSceneSetting %s", setting->GroupID.String().c_str(),
                               id.String().c_str()));
                return exitError(group.error().message());
            }
            log.info(strf("         GroupSceneSetting %s [Scene %s]  Group %s [%s] to level %lld",
                          setting->ID.String().c_str(), setting->SceneID.String().c_str(), group->Name.c_str(),
                          group->ID.String().c_str(), static_cast<long long>(setting->Level)));
        }
    }
    return {};
}

}  // namespace

std::expected<models::Keypad, std::string> createKeypad(const std::string& nodeID, const std::string& groupID,
                                                        std::uint32_t buttonCount)
{
    auto node = backendClient->GetNode(nodeID);
    if (!node) {
        log.error("Failed to find node " + nodeID);
        return std::unexpected(node.error().message());
    }
    auto group = api::ResourceIDFromString(groupID);
    if (!group) {
        log.error(strf("Error %s converting groupID %s", group.error().c_str(), groupID.c_str()));
        return std::unexpected(group.error());
    }
    models::Keypad k;
    k.NodeID = node->ID;
    k.Name = node->Name;
    k.GroupID = *group;
    k.ButtonCount = buttonCount;
    auto doc = api::marshalText(k);
    if (!doc)
        return std::unexpected(doc.error());
    auto reply = backendClient->AuthenticatedPost("keypads", *doc);
    if (!reply)
        return std::unexpected(reply.error().message());
    if (reply->status != 201)
        return std::unexpected(strf("backendClient.AuthenticatedPost(\"keypads\") returned status code %d: ",
                                    reply->status) + shownBody(reply->body));
    if (auto ok = api::unmarshalText(reply->body, k); !ok)
        return std::unexpected(ok.error());
    log.info(strf("Created keypad %s for node %s with buttonct=%u", k.ID.String().c_str(), node->ID.String().c_str(),
                  buttonCount));
    return k;
}

Done createKeypadsFromMapfile(const rvmap::MapModel& map, const std::string& rootGroupID, bool allFourButtons)
{
    print("Keypads:\n");
    const ZoneTable zones = zoneTableOf(map);
    auto area = backendClient->GetArea(areaID);
    if (!area) {
        log.error("Failed to find area " + areaID);
        return std::unexpected(area.error().message());
    }
    auto networks = getNetworkStringMap(area->ID.String());
    if (!networks)
        return std::unexpected(networks.error());
    for (const auto& mk : map.LevitonKeypadList) {
        MapItemAttrs item;
        item.sn = mk.Sn;
        item.x = mk.X;
        item.y = mk.Y;
        item.prodCode = mk.Prodcode;
        auto node = createNodeFromMapItem(area->SiteID, zones, *networks, mk.MapName, mk.MapZoneId, 3, item);
        if (!node)
            return std::unexpected(node.error());
        std::uint32_t count = 4;
        if (!allFourButtons) {
            auto answer = userNumber(strf("How many buttons for keypad %s (%s)? ", mk.MapName.c_str(), mk.Sn.c_str()));
            if (!answer)
                return std::unexpected(answer.error());
            if (*answer > 0xFFFFFFFFull)
                return std::unexpected("strconv.ParseUint: parsing " + quote(std::to_string(*answer)) +
                                       ": value out of range");
            count = static_cast<std::uint32_t>(*answer);
        }
        std::vector<models::Keypad> keypads;
        if (auto ok = backendClient->get("GetKeypads", "keypads", {{"node_id", {node->ID.String()}}}, keypads); !ok)
            return std::unexpected(ok.error().message());
        if (keypads.empty()) {
            if (auto k = createKeypad(node->ID.String(), rootGroupID, count); !k)
                return std::unexpected(k.error());
        } else if (keypads.size() == 1) {
            models::Keypad k = keypads.front();
            if (k.ButtonCount == count) {
                log.info(strf("Node %s already has a keypad [%s] with %u buttons, so nothing was changed",
                              node->ID.String().c_str(), k.ID.String().c_str(), count));
                continue;
            }
            k.ButtonCount = count;
            if (auto ok = patchKeypad(k); !ok)
                return ok;
            log.info(strf("Patched %s to have %u buttons", k.ID.String().c_str(), count));
        } else {
            return std::unexpected(red(strf("BUG! Node %s has %zu keypads:\n%s)", node->ID.String().c_str(),
                                            keypads.size(), describe(keypads).c_str())));
        }
    }
    return {};
}

Done deleteScenesForSite(const std::string& siteID, bool preview)
{
    auto scenes = backendClient->GetScenes({{"site_id", {siteID}}});
    if (!scenes)
        return std::unexpected("error in getScenes: " + scenes.error().message());
    log.info("Scenes:");
    if (scenes->empty())
        log.info("  No scenes found");
    for (const auto& s : *scenes) {
        if (preview) {
            log.info(strf("  [X] Scene: %s  ID: %s", s.Name.c_str(), s.ID.String().c_str()));
            continue;
        }
        if (auto ok = deleteItemByID("scenes/" + s.ID.String()); !ok)
            return ok;
        log.info(strf("  Deleted %s [%s]", quote(s.Name).c_str(), s.ID.String().c_str()));
    }
    return {};
}

CLI::App_p keypadCommand()
{
    auto command = CommandTable::newCommand("keypad", "keypad commands");
    auto* list = CommandTable::addSubcommand(*command, "list", "print a list of all keypads", {"l"});
    CommandTable::setAction(*list, keypadListAction);

    auto* create = CommandTable::addSubcommand(*command, "create", "create a keypad", {"c"});
    CommandTable::addTextFlag(*create, "node_id", {"nid"}, "node id (required)");
    CommandTable::addTextFlag(*create, "group_id", {"gid"}, "group id (required)");
    CommandTable::addTextFlag(*create, "button_count", {"bc"}, "button count (required)");
    CommandTable::setAction(*create, keypadCreateAction);

    auto* update = CommandTable::addSubcommand(*command, "update", "update a keypad's parameters", {"u"});
    CommandTable::addTextFlag(*update, "group_id", {"gid"}, "group id (required)");
    CommandTable::addTextFlag(*update, "name", {"n"}, "name");
    CommandTable::addTextFlag(*update, "button_count", {"bc"}, "button count");
    CommandTable::setAction(*update, keypadUpdateAction, "keypad_id");

    auto* del = CommandTable::addSubcommand(*command, "delete", "delete a keypad");
    CommandTable::setAction(*del, keypadDeleteAction, "keypad_id");

    auto* tree = CommandTable::addSubcommand(
        *command, "tree", "show the entire KeypadButton/Scene/GroupSceneSetting tree for a given keypad");
    CommandTable::setAction(*tree, keypadTreeAction, "keypad_id");
    return command;
}

}  // namespace vntadmin
