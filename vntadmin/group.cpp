#include <algorithm>

#include "clients.h"
#include "commandtable.h"
#include "families.h"
#include "log.h"
#include "mapmodel.h"
#include "sitestructure.h"

namespace vntadmin {

bool groupsWereChanged = false;

namespace {

bool isLeaf(const models::Group& g)
{
    return g.NodeID.Valid;
}

bool isEmptyGroup(const models::Group& g)
{
    return !g.NodeID.Valid && g.ChildIDs.empty();
}

std::string withoutCommas(std::string name)
{
    name.erase(std::remove(name.begin(), name.end(), ','), name.end());
    return name;
}

// A map group number: hexadecimal digits with an optional sign, signed 64-bit.
std::optional<std::int64_t> mapGroupNumber(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    size_t used = 0;
    try {
        const long long v = std::stoll(text, &used, 16);
        if (used != text.size() || text.find_first_of("xX") != std::string::npos)
            return std::nullopt;
        return v;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

ActionResult groupListAction(Context& c)
{
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    std::vector<models::Site> sites;
    if (const std::string site = c.String("site-id"); !site.empty()) {
        auto s = backendClient->GetSite(site);
        if (!s)
            return exitError(red("backendClient.GetSite Failed: " + s.error().message()));
        sites.push_back(*s);
    } else if (auto ok = backendClient->get("GetSites", "sites", {}, sites); !ok) {
        return exitError(red("backendClient.GetSites Failed: " + ok.error().message()));
    }
    for (const auto& site : sites) {
        print(strf("==> Site: %s [%s]:\n", site.Name.c_str(), site.ID.String().c_str()));
        auto map = getGroupIDMap(site.ID.String());
        if (!map)
            return exitError(red("getGroupIDMap Failed: " + map.error()));
        groupListIterate(*map, {}, 0, c.Bool("l"), c.Bool("empty"));
        print("\n");
    }
    return {};
}

ActionResult groupCreateAction(Context& c)
{
    const std::string site = c.String("site-id");
    const std::string name = c.String("name");
    if (site.empty()) {
        c.showHelp();
        return exitError(red("Error: You must specify a site-id"));
    }
    if (name.empty()) {
        c.showHelp();
        return exitError(red("Error: You must specify a name"));
    }
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    if (auto g = createGroup(site, name, c.String("parent-id")); !g)
        return exitError(g.error());
    return {};
}

ActionResult groupUpdateAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto fetched = backendClient->GetGroup(c.Arg(0));
    if (!fetched)
        return exitError(fetched.error().message());
    const models::Group old = *fetched;
    models::Group g = *fetched;
    if (const std::string name = c.String("name"); !name.empty())
        g.Name = name;
    if (const std::string parent = c.String("parent-id"); !parent.empty()) {
        auto p = backendClient->GetGroup(parent);
        if (!p)
            return exitError(p.error().message());
        g.ParentID = p->ID;
    }
    if (g == old) {
        log.info("No changes requested");
        return {};
    }
    if (!userConfirm(strf("Are you sure you want to update group %s\nFrom: [%s, parent:%s]\nTo:   [%s, parent:%s] "
                          "(y/n)? ",
                          g.ID.String().c_str(), old.Name.c_str(), old.ParentID.String().c_str(), g.Name.c_str(),
                          g.ParentID.String().c_str()))) {
        log.info("User canceled");
        return {};
    }
    if (auto ok = patchGroup(g); !ok)
        return exitError(ok.error());
    log.info("Updated " + g.ID.String());
    return {};
}

ActionResult groupDeleteAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto g = backendClient->GetGroup(c.Arg(0));
    if (!g)
        return exitError(g.error().message());
    if (!userConfirm(strf("Are you sure you want to delete group %s [%s] (y/n)? ", quote(g->Name).c_str(),
                          g->ID.String().c_str()))) {
        log.info("User canceled");
        return {};
    }
    if (auto ok = deleteItemByID("groups/" + g->ID.String()); !ok)
        return exitError(ok.error());
    log.info(strf("Deleted Group %s [%s]", quote(g->Name).c_str(), g->ID.String().c_str()));
    return {};
}

ActionResult groupNodesAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto g = backendClient->GetGroup(c.Arg(0));
    if (!g)
        return exitError(g.error().message());
    log.info(strf("\nNodes for group %s [%s]", quote(g->Name).c_str(), g->ID.String().c_str()));
    return listGroupNodes(c.Arg(0), c.Bool("csv"));
}

ActionResult groupAddNodeAction(Context& c)
{
    if (c.NArg() != 2) {
        c.showHelp();
        return {};
    }
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto target = backendClient->GetGroup(c.Arg(0));
    if (!target)
        return exitError(target.error().message());
    auto node = getNodeBySnOrID(c.Arg(1));
    if (!node)
        return exitError(node.error());
    auto leaf = backendClient->GetGroup(node->LeafGroupID.String());
    if (!leaf)
        return exitError(red(strf("Error: backendClient.GetGroup (leaf %s for node %s) Failed: %s",
                                   node->LeafGroupID.String().c_str(), node->ID.String().c_str(),
                                   leaf.error().message().c_str())));
    leaf->ParentID = target->ID;
    if (auto ok = patchGroup(*leaf); !ok)
        return exitError(red("Error: patchGroup Failed: " + ok.error()));
    log.info(strf("Added Node [%s] %08X %s [leaf:%s] to Group %s [%s]", node->ID.String().c_str(), node->SerialNumber,
                  quote(node->Name).c_str(), leaf->ID.String().c_str(), quote(target->Name).c_str(),
                  target->ID.String().c_str()));
    return {};
}

ActionResult groupDeleteEmptySubGroupsAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    if (auto ok = groupDeleteEmptySubGroups(c.Arg(0)); !ok)
        return exitError(ok.error());
    return {};
}

template <class Record>
std::expected<std::map<std::string, Record>, std::string> siteRecordsByID(const char* label, const char* path,
                                                                          const std::string& siteID)
{
    std::vector<Record> records;
    if (auto ok = backendClient->get(label, path, {{"site_id", {siteID}}}, records); !ok)
        return std::unexpected(ok.error().message());
    std::map<std::string, Record> out;
    for (auto& r : records)
        out[r.ID.String()] = std::move(r);
    return out;
}

void groupVerifySettingsIterate(const GroupIDMap& map, const std::vector<api::ResourceID>& ids,
                                const std::map<std::string, models::GroupSetting>& settings,
                                const std::map<std::string, models::GroupSetbackSetting>& setbacks)
{
    for (const auto& id : ids) {
        const auto it = map.groups.find(id.String());
        const models::Group g = it == map.groups.end() ? models::Group{} : it->second;
        if (!isLeaf(g)) {
            groupVerifySettingsIterate(map, g.ChildIDs, settings, setbacks);
            continue;
        }
        const std::string a = g.ID.String(), s = g.EffectiveSettingID.String(),
                          b = g.EffectiveSetbackSettingID.String();
        if (!g.EffectiveSettingID.Valid || !settings.contains(s))
            print(strf("%s  %s  %s  %s: EffectiveSettingID does not exist\n", a.c_str(), g.Name.c_str(), s.c_str(),
                       b.c_str()));
        if (!g.EffectiveSetbackSettingID.Valid || !setbacks.contains(b))
            print(strf("%s  %s  %s  %s: EffectiveSetbackSettingID does not exist\n", a.c_str(), g.Name.c_str(),
                       s.c_str(), b.c_str()));
    }
}

}  // namespace

std::expected<GroupIDMap, std::string> getGroupIDMap(const std::string& siteID)
{
    std::vector<models::Group> groups;
    if (auto ok = backendClient->get("GetGroups", "groups", {{"site_id", {siteID}}}, groups); !ok)
        return std::unexpected(ok.error().message());
    GroupIDMap out;
    for (auto& g : groups) {
        if (g.SiteID.String() == siteID)
            out.root = g.ID;
        out.groups[g.ID.String()] = std::move(g);
    }
    return out;
}

void groupListIterate(const GroupIDMap& map, const std::vector<api::ResourceID>& ids, int indent, bool showLeaf,
                      bool onlyEmpty)
{
    auto groupOf = [&map](const api::ResourceID& id) {
        const auto it = map.groups.find(id.String());
        return it == map.groups.end() ? models::Group{} : it->second;
    };
    if (indent == 0) {
        const models::Group root = groupOf(map.root);
        print(strf("Root group: %s [ID: %s]\n", root.Name.c_str(), root.ID.String().c_str()));
        groupListIterate(map, root.ChildIDs, 4, showLeaf, onlyEmpty);
        return;
    }
    const std::string pad(static_cast<size_t>(indent), ' ');
    for (const auto& id : ids) {
        const models::Group g = groupOf(id);
        if (isLeaf(g)) {
            if (showLeaf)
                print(pad + strf("-- Node %s [leaf ID: %s]  [node ID %s]  [parent ID: %s]\n", g.Name.c_str(),
                                 g.ID.String().c_str(), g.NodeID.String().c_str(), g.ParentID.String().c_str()));
            continue;
        }
        if (onlyEmpty && !g.ChildIDs.empty())
            continue;
        print(pad + strf("%s [ID: %s]  [parent ID: %s]", g.Name.c_str(), g.ID.String().c_str(),
                         g.ParentID.String().c_str()) +
              (onlyEmpty ? " is empty" : "") + "\n");
        groupListIterate(map, g.ChildIDs, indent + 4, showLeaf, onlyEmpty);
    }
}

std::expected<std::map<std::string, models::Group>, std::string> getGroupStringMap(const std::string& siteID)
{
    std::vector<models::Group> groups;
    if (auto ok = backendClient->get("GetGroups", "groups", {{"site_id", {siteID}}}, groups); !ok)
        return std::unexpected(ok.error().message());
    std::map<std::string, models::Group> out;
    for (auto& g : groups)
        out[g.Name] = std::move(g);
    return out;
}

std::expected<std::vector<models::Node>, std::string> getGroupNodes(const std::string& groupID)
{
    auto group = backendClient->GetGroup(groupID);
    if (!group)
        return std::unexpected(group.error().message());
    std::vector<models::Node> nodes;
    if (isLeaf(*group)) {
        auto node = backendClient->GetNode(group->NodeID.String());
        if (!node)
            return std::unexpected(node.error().message());
        nodes.push_back(*node);
        return nodes;
    }
    auto reply = backendClient->AuthenticatedGet(
        "groups?" + solvane::client::url::encodeQuery({{"child_of", {groupID}}}));
    if (!reply)
        return std::unexpected(reply.error().message());
    if (reply->status != 200)
        return std::unexpected(strf("error: unexpected status code %d", reply->status));
    auto groups = api::unmarshalListText<models::Group>(reply->body);
    if (!groups)
        return std::unexpected(groups.error());
    for (const auto& g : *groups) {
        if (!g.NodeID.Valid)
            continue;
        auto node = backendClient->GetNode(g.NodeID.String());
        if (!node)
            return std::unexpected(node.error().message());
        nodes.push_back(*node);
    }
    return nodes;
}

ActionResult listGroupNodes(const std::string& groupID, bool csv)
{
    auto nodes = getGroupNodes(groupID);
    if (!nodes)
        return exitError(nodes.error());
    if (csv) {
        log.info(strf("%s,%s,%s,%s,%s", "id", "sn", "name", "x", "y"));
        for (const auto& n : *nodes)
            log.info(strf("%s,0x%08X,%s,%f,%f", n.ID.String().c_str(), n.SerialNumber, n.Name.c_str(), n.PosX, n.PosY));
        return {};
    }
    log.info(strf("%-11s  %-10s  %-30s  %-11s  %-11s", "id", "sn", "name", "x", "y"));
    for (const auto& n : *nodes)
        log.info(strf("%-11s  0x%08X  %-30s  %-11f  %-11f", n.ID.String().c_str(), n.SerialNumber, n.Name.c_str(),
                      n.PosX, n.PosY));
    return {};
}

std::expected<int, std::string> countNonLeafGroups(const std::string& siteID)
{
    std::vector<models::Group> groups;
    if (auto ok = backendClient->get("GetGroups", "groups", {{"site_id", {siteID}}}, groups); !ok)
        return std::unexpected(ok.error().message());
    return static_cast<int>(std::count_if(groups.begin(), groups.end(), [](const auto& g) { return !isLeaf(g); }));
}

std::expected<models::Group, std::string> createGroup(const std::string& siteID, const std::string& name,
                                                      const std::string& parentID)
{
    auto site = backendClient->GetSite(siteID);
    if (!site) {
        log.error("Failed to find site " + siteID);
        return std::unexpected(site.error().message());
    }
    auto byName = getGroupStringMap(siteID);
    if (!byName)
        return std::unexpected(byName.error());
    if (byName->contains(name))
        return std::unexpected(strf("error: a group named %s already exists for site %s", quote(name).c_str(),
                                    siteID.c_str()));
    std::optional<models::Group> parent;
    if (!parentID.empty()) {
        auto p = backendClient->GetGroup(parentID);
        if (!p)
            return std::unexpected(p.error().message());
        parent = *p;
    }
    models::Group g;
    g.Name = name;
    g.ParentID = parent ? parent->ID : site->RootGroupID;
    auto doc = api::marshalText(g);
    if (!doc)
        return std::unexpected(doc.error());
    auto reply = backendClient->AuthenticatedPost("groups", *doc);
    if (!reply)
        return std::unexpected(reply.error().message());
    if (reply->status != 201)
        return std::unexpected(strf("backendClient.AuthenticatedPost(\"groups\") returned status code %d: ",
                                    reply->status) + shownBody(reply->body));
    if (auto ok = api::unmarshalText(reply->body, g); !ok)
        return std::unexpected(ok.error());
    if (parent)
        log.info(strf("Created %s [%s] with parent %s [%s]", quote(name).c_str(), g.ID.String().c_str(),
                      quote(parent->Name).c_str(), parent->ID.String().c_str()));
    else
        log.info(strf("Created %s [%s] at root level [%s]", quote(name).c_str(), g.ID.String().c_str(),
                      site->RootGroupID.String().c_str()));
    return g;
}

std::expected<std::pair<bool, models::Group>, std::string> getGroupByNameAndSiteID(const std::string& name,
                                                                                   const std::string& siteID)
{
    std::vector<models::Group> groups;
    if (auto ok = backendClient->get("GetGroups", "groups", {{"name", {name}}, {"site_id", {siteID}}}, groups); !ok)
        return std::unexpected(ok.error().message());
    if (groups.size() > 1)
        return std::unexpected(red(strf("Error: there are %zu groups named %s", groups.size(), name.c_str())));
    if (groups.empty())
        return std::pair<bool, models::Group>{false, {}};
    return std::pair<bool, models::Group>{true, groups.front()};
}

// The numbers the group step reads: every id, and the parent of every group it creates.
Done checkMapGroups(const rvmap::MapModel& map)
{
    auto fault = [](const rvmap::MapGroup& mg, const char* what, const std::string& text) {
        return std::unexpected(red(strf("Error in the map, nothing was uploaded: group %s: %s %s is not a number",
                                        quote(mg.Name).c_str(), what, quote(text).c_str())));
    };
    for (const auto& mg : map.GroupList) {
        auto id = mapGroupNumber(mg.ID);
        if (!id)
            return fault(mg, "id", mg.ID);
        if (*id != 0 && !mapGroupNumber(mg.ParentID))
            return fault(mg, "parent_id", mg.ParentID);
    }
    return {};
}

Done createGroupsFromMapfile(const rvmap::MapModel& map)
{
    print("Groups:\n");
    auto idOf = [](const rvmap::MapGroup& mg) -> std::expected<std::int64_t, std::string> {
        auto id = mapGroupNumber(mg.ID);
        if (!id)
            return std::unexpected(red("Error: group id " + quote(mg.ID) + " is not a number"));
        return *id;
    };
    for (const auto& mg : map.GroupList) {
        auto id = idOf(mg);
        if (!id)
            return std::unexpected(id.error());
        if (*id == 0)
            continue;
        const std::string name = withoutCommas(mg.Name);
        auto found = getGroupByNameAndSiteID(name, siteID);
        if (!found)
            return std::unexpected(found.error());
        if (found->first) {
            log.info(strf("SKIPPED: %s already exists [%s]", quote(found->second.Name).c_str(),
                          found->second.ID.String().c_str()));
            continue;
        }
        if (auto g = createGroup(siteID, name, ""); !g)
            return std::unexpected(g.error());
        groupsWereChanged = true;
    }
    for (const auto& mg : map.GroupList) {
        auto id = idOf(mg);
        if (!id)
            return std::unexpected(id.error());
        if (*id == 0)
            continue;
        const std::string name = withoutCommas(mg.Name);
        auto found = getGroupByNameAndSiteID(name, siteID);
        if (!found)
            return std::unexpected(found.error());
        if (!found->first)
            return std::unexpected(red("Failed to find group " + quote(name) + " on second pass"));
        models::Group child = found->second;
        auto parentNumber = mapGroupNumber(mg.ParentID);
        if (!parentNumber)
            return std::unexpected(red("Error: group parent_id " + quote(mg.ParentID) + " is not a number"));
        if (*parentNumber == 0)
            continue;
        for (const auto& other : map.GroupList) {
            if (other.ID != mg.ParentID)
                continue;
            const std::string parentName = withoutCommas(other.Name);
            auto parent = getGroupByNameAndSiteID(parentName, siteID);
            if (!parent)
                return std::unexpected(parent.error());
            if (!parent->first)
                return std::unexpected(
                    red("Error: Group " + quote(parentName) + " not found; first phase must have failed"));
            if (parent->second.ID == child.ParentID)
                continue;
            child.ParentID = parent->second.ID;
            if (auto ok = patchGroup(child); !ok)
                return std::unexpected(red("SKIPPED: Error in patchGroup: " + ok.error()));
            log.info(strf("Patched group %s [%s] with parent %s [%s]", quote(child.Name).c_str(),
                          child.ID.String().c_str(), quote(parent->second.Name).c_str(),
                          parent->second.ID.String().c_str()));
            groupsWereChanged = true;
        }
    }
    return {};
}

Done groupValidateSettings(const std::string& siteID)
{
    auto map = getGroupIDMap(siteID);
    if (!map)
        return std::unexpected(map.error());
    auto settings = siteRecordsByID<models::GroupSetting>("GetGroupSettings", "group_settings", siteID);
    if (!settings)
        return std::unexpected(settings.error());
    auto setbacks =
        siteRecordsByID<models::GroupSetbackSetting>("GetGroupSetbackSettings", "group_setback_settings", siteID);
    if (!setbacks)
        return std::unexpected(setbacks.error());
    const auto root = map->groups.find(map->root.String());
    if (root != map->groups.end())
        groupVerifySettingsIterate(*map, root->second.ChildIDs, *settings, *setbacks);
    return {};
}

Done deleteGroupsForSite(const std::string& siteID, bool preview)
{
    std::vector<models::Group> groups;
    if (auto ok = backendClient->get("GetGroups", "groups", {{"site_id", {siteID}}}, groups); !ok)
        return std::unexpected("error in backendClient.GetGroups: " + ok.error().message());
    log.info("Groups:");
    bool any = false;
    for (const auto& g : groups) {
        if (g.SiteID.Valid || g.NodeID.Valid)
            continue;
        any = true;
        if (preview) {
            log.info(strf("  [X] Group: %s, %s  ParentID: %s", g.Name.c_str(), g.ID.String().c_str(),
                          g.ParentID.String().c_str()));
            continue;
        }
        if (auto ok = deleteItemByID("groups/" + g.ID.String()); !ok)
            return ok;
        log.info(strf("  Deleted %s [%s]", quote(g.Name).c_str(), g.ID.String().c_str()));
    }
    if (!any)
        log.info("  No groups found");
    return {};
}

Done groupDeleteEmptySubGroups(const std::string& groupID)
{
    for (;;) {
        auto children = backendClient->GetGroupChildren(groupID);
        if (!children)
            return std::unexpected(children.error().message());
        bool deleted = false;
        for (const auto& g : *children) {
            if (!isEmptyGroup(g))
                continue;
            if (auto ok = deleteItemByID("groups/" + g.ID.String()); !ok)
                return ok;
            print(strf("  Deleted %s [%s]\n", g.Name.c_str(), g.ID.String().c_str()));
            deleted = true;
        }
        if (!deleted)
            return {};
    }
}

CLI::App_p groupCommand()
{
    auto command = CommandTable::newCommand("group", "group commands");
    auto* list = CommandTable::addSubcommand(*command, "list", "print a list of all groups for a site", {"l"});
    CommandTable::addTextFlag(*list, "site-id", {"sid"}, "site id (required)");
    CommandTable::addSwitch(*list, "l", {"n"}, "show leaf groups");
    CommandTable::addSwitch(*list, "empty", {}, "only show empty groups");
    CommandTable::setAction(*list, groupListAction);

    auto* create = CommandTable::addSubcommand(*command, "create", "create a group", {"c"});
    CommandTable::addTextFlag(*create, "site-id", {"sid"}, "site id (required)");
    CommandTable::addTextFlag(*create, "name", {"n"}, "name of group (required)");
    CommandTable::addTextFlag(*create, "parent-id", {"pid"},
                              "parent group id; if not specified, new group is at root level");
    CommandTable::setAction(*create, groupCreateAction);

    auto* update = CommandTable::addSubcommand(*command, "update", "update a group's parameters", {"u"});
    CommandTable::addTextFlag(*update, "name", {"n"}, "name of group");
    CommandTable::addTextFlag(*update, "parent-id", {"pid"}, "group parent id");
    CommandTable::setAction(*update, groupUpdateAction, "group_id");

    auto* del = CommandTable::addSubcommand(*command, "delete", "delete a group");
    CommandTable::setAction(*del, groupDeleteAction, "group_id");

    auto* nodes = CommandTable::addSubcommand(*command, "nodes", "list child nodes", {"n"});
    CommandTable::addSwitch(*nodes, "csv", {}, "output as csv");
    CommandTable::setAction(*nodes, groupNodesAction, "group_id");

    auto* addnode = CommandTable::addSubcommand(*command, "addnode", "add node to group by id or sn", {"an"});
    CommandTable::setAction(*addnode, groupAddNodeAction, "group_id node_id/node sn");

    auto* sweep =
        CommandTable::addSubcommand(*command, "deleteemptysubgroups", "delete any empty groups inside of group");
    CommandTable::setAction(*sweep, groupDeleteEmptySubGroupsAction, "group_id");
    return command;
}

}  // namespace vntadmin
