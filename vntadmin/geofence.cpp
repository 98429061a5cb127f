/*
 * Builds the "geofence" command tree and the actions behind it: listing, creating, renaming and
 * deleting geofences, and managing the nodes that belong to them. An action checks its arguments,
 * calls connect, then talks to the server through the shared backendClient, so nothing may use
 * backendClient before connect succeeds. Changes to existing records follow one path: fetch the
 * record, ask for confirmation, then patch or delete it. Membership is held in separate
 * geofence_node records that link a geofence to a node, which is why member actions walk
 * GeofenceNodeIDs and fetch those records. Failures travel back as std::unexpected texts and end
 * in exitError.
 */
#include <nlohmann/json.hpp>

#include "commandtable.h"
#include "families.h"
#include "jsonapi.h"
#include "vntadminjson.h"
#include "log.h"
#include "sitestructure.h"

namespace vntadmin {

namespace {

// Takes four strings, so it serves the two heading lines. The data rows repeat the same widths in
// their own format, and a width changed here must be changed there too.
const char* const kGeofenceTable = "%-11s  %-20s  %-11s  %-7s\n";

void listGeofenceHeader()
{
    log.info(strf(kGeofenceTable, "id", "name", "area id", "node ct"));
    log.info(strf(kGeofenceTable, "--", "----", "-------", "-------"));
}

// The node count is a size_t and needs %zu, which is why the rows cannot share kGeofenceTable.
// Names longer than 20 characters are not cut; they push the later columns to the right.
void listGeofences(const std::vector<models::Geofence>& geofences)
{
    for (const auto& g : geofences)
        log.info(strf("%-11s  %-20s  %-11s  %-7zu\n", g.ID.String().c_str(), g.Name.c_str(),
                      g.AreaID.String().c_str(), g.GeofenceNodeIDs.size()));
}

ActionResult geofenceListAction(Context& c)
{
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    solvane::client::Query query;
    // An empty site id adds no filter, so the request then goes out with an empty query.
    if (const std::string site = c.String("site-id"); !site.empty())
        query["site_id"] = {site};
    std::vector<models::Geofence> geofences;
    if (auto ok = backendClient->get("GetGeofences", "geofences", query, geofences); !ok)
        return exitError(ok.error().message());
    log.info("\nGeofences:");
    listGeofenceHeader();
    listGeofences(geofences);
    return {};
}

// Returns the geofence as the server stored it, or an error text for the caller to show. The steps
// run from cheap to final: check the id text, look up the area, look for a name clash, then POST.
// Needs a connected backendClient.
std::expected<models::Geofence, std::string> createGeofence(const std::string& name, const std::string& areaIDText)
{
    auto checked = idArgument(areaIDText, "area id");
    if (!checked)
        return std::unexpected(checked.error());
    // The area is fetched for two uses: an unknown area stops the creation before anything is
    // written, and its ID and Name go into the new record and the closing log line.
    auto area = backendClient->GetArea(*checked);
    if (!area) {
        log.error("Failed to find area " + areaIDText);
        return std::unexpected(area.error().message());
    }
    std::vector<models::Geofence> existing;
    if (auto ok = backendClient->get("GetGeofences", "geofences", {{"area_id", {areaIDText}}}, existing); !ok)
        return std::unexpected("err on GET: " + ok.error().message());
    // The comparison is exact and covers just the geofences returned for this area. With "Yard"
    // present, a second "Yard" is refused, while "yard" or a "Yard" in another area passes.
    for (const auto& g : existing)
        if (g.Name == name)
            return std::unexpected(strf("error: a geofence with the name %s already exists for area %s",
                                        quote(name).c_str(), areaIDText.c_str()));
    models::Geofence g;
    g.Name = name;
    g.AreaID = area->ID;
    auto doc = api::marshalText(g);
    if (!doc)
        return std::unexpected(doc.error());
    auto reply = backendClient->AuthenticatedPost("geofences", *doc);
    if (!reply)
        return std::unexpected("err on POST: " + reply.error().message());
    // A delivered reply is not yet a success: a status other than 201, even 200, is reported as an
    // error along with the response body.
    if (reply->status != 201)
        return std::unexpected(strf("backendClient.AuthenticatedPost(\"geofences\") returned status code %d: ",
                                    reply->status) + shownBody(reply->body));
    // Decoding into the same g fills in what the server assigned, above all the ID that the log
    // line prints. A failure here comes after the server has already answered 201, so the geofence
    // may exist although an error is returned.
    if (auto ok = api::unmarshalText(reply->body, g); !ok)
        return std::unexpected(ok.error());
    log.info(strf("Created geofence %s [%s] for area %s [%s]", quote(name).c_str(), g.ID.String().c_str(),
                  quote(area->Name).c_str(), areaIDText.c_str()));
    return g;
}

ActionResult createGeofenceAction(Context& c)
{
    // Both flags are checked before connect, so an incomplete command line fails without needing
    // the server.
    if (!c.IsSet("name") || !c.IsSet("area-id")) {
        c.showHelp();
        return exitError(red("A parameter is missing"));
    }
    const std::string name = c.String("name");
    const std::string area = c.String("area-id");
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    if (auto g = createGeofence(name, area); !g)
        return exitError(g.error());
    print("*** New geofence was created\n");
    return {};
}

// PATCH of a geofence without its membership list: the record layer writes that
// list from memberships that a read never fills, and an empty list would drop them.
Done patchGeofenceKeepingMembers(const models::Geofence& g)
{
    // Marshals to a JSON document instead of text, because the membership list has to be cut out
    // before sending.
    auto doc = api::JsonApi::marshal(g);
    if (!doc)
        return std::unexpected("marshal: " + doc.error());
    // The contains checks matter because operator[] on a mutable nlohmann object inserts a null
    // for a missing key, which would add an empty "data" to the request. Erasing a key that is
    // absent from an object does nothing, so geofence_nodes needs no check of its own.
    if (doc->contains("data") && (*doc)["data"].contains("relationships"))
        (*doc)["data"]["relationships"].erase("geofence_nodes");
    return patchItem(g, dumpJson(*doc));
}

// The name is the one property that can be changed here. The write goes through
// patchGeofenceKeepingMembers; a plain patch of the fetched record would send an empty membership
// list.
ActionResult updateGeofenceAction(Context& c)
{
    // A wrong number of arguments shows the help and returns success, unlike a missing required
    // flag elsewhere, which returns an error.
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    auto gid = idArgument(c.Arg(0), "geofence id");
    if (!gid)
        return exitError(gid.error());
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto g = backendClient->GetGeofence(*gid);
    if (!g)
        return exitError(g.error().message());
    // This copy must be taken before the flag is applied. It decides whether anything changed and
    // supplies the "From" half of the prompt.
    const models::Geofence before = *g;
    if (c.IsSet("name"))
        g->Name = c.String("name");
    // Covers both a missing --name and one equal to the current name: renaming "Yard" to "Yard"
    // ends here without a prompt or a request.
    if (*g == before) {
        log.info("No changes requested");
        return {};
    }
    const std::string id = g->ID.String();
    if (!userConfirm("Are you sure you want to update geofence " + id + "\nFrom name: " + before.Name +
                     "\nTo:  name: " + g->Name + " (y/n)? ")) {
        log.info("User canceled");
        return {};
    }
    if (auto ok = patchGeofenceKeepingMembers(*g); !ok)
        return exitError(ok.error());
    log.info("Updated " + id);
    return {};
}

// Deletes after confirmation. The two lookups print which call failed, along with the id used,
// before returning the server's message.
ActionResult deleteGeofenceAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    auto gid = idArgument(c.Arg(0), "geofence id");
    if (!gid)
        return exitError(gid.error());
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto g = backendClient->GetGeofence(*gid);
    if (!g) {
        print("GetGeofence failed for " + c.Arg(0) + "\n");
        return exitError(g.error().message());
    }
    // The area serves just to name it in the prompt, yet a failed lookup ends the action, so a
    // geofence whose area cannot be read is not deleted by this command.
    auto area = backendClient->GetArea(g->AreaID.String());
    if (!area) {
        print("GetArea failed for " + g->AreaID.String() + "\n");
        return exitError(area.error().message());
    }
    const std::string id = g->ID.String();
    // Logged ahead of the prompt so that the user knows how many memberships are involved before
    // answering.
    if (!g->GeofenceNodeIDs.empty())
        log.info(strf("Geofence %s includes %zu nodes.\n", id.c_str(), g->GeofenceNodeIDs.size()));
    if (!userConfirm(strf("Are you sure you want to delete geofence %s [%s] from area %s [%s] (y/n)? ",
                          quote(g->Name).c_str(), id.c_str(), quote(area->Name).c_str(),
                          area->ID.String().c_str()))) {
        log.info("User canceled");
        return {};
    }
    if (auto ok = deleteItemByID("geofences/" + id); !ok)
        return exitError(ok.error());
    log.info(strf("Deleted Geofence %s [%s]", quote(g->Name).c_str(), id.c_str()));
    return {};
}

// Members.

const char* const kMemberTable = "%-11s  %-10s  %17s %11s %s\n";

// A geofence holds ids of membership records, not of nodes, so a row takes two requests: one for
// the membership with its radii and one for the node with its serial number and name. Ten members
// mean twenty requests after the geofence itself.
ActionResult listGFMembersAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    auto gid = idArgument(c.Arg(0), "geofence id");
    if (!gid)
        return exitError(gid.error());
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto g = backendClient->GetGeofence(*gid);
    if (!g)
        return exitError(g.error().message());
    log.info(strf("\nGeofence %s %s:", g->ID.String().c_str(), quote(g->Name).c_str()));
    // Returns before the table heading, so an empty geofence shows a message instead of a bare
    // heading.
    if (g->GeofenceNodeIDs.empty()) {
        log.info("No nodes found");
        return {};
    }
    log.info(strf(kMemberTable, "node id", "sn", "detection_radius", "hysteresis", "name"));
    log.info(strf(kMemberTable, "-------", "--", "----------------", "----------", "----"));
    // The first failed lookup ends the listing with an error; rows already logged stay visible.
    for (const auto& mid : g->GeofenceNodeIDs) {
        auto m = backendClient->GetGeofenceNode(mid.String());
        if (!m)
            return exitError(m.error().message());
        auto n = backendClient->GetNode(m->NodeID.String());
        if (!n)
            return exitError(n.error().message());
        // "0x" plus eight padded hex digits is exactly the ten characters of the "sn" column:
        // serial 0x1A2B prints as 0x00001A2B. A radius of 12.5 prints as 12.50000, right-aligned
        // in 17 characters.
        log.info(strf("%-11s  0x%08X  %17.5f %11.5f %s\n", n->ID.String().c_str(), n->SerialNumber,
                      m->DetectionRadius, m->Hysteresis, n->Name.c_str()));
    }
    return {};
}

// Adding, updating and batch updating all demand both values together, so changing just one of
// them on an existing member still means passing the other.
bool radiiGiven(Context& c)
{
    return c.IsSet("detection-radius") && c.IsSet("hysteresis");
}

// Adds a member by creating a geofence_node record that points at both sides; the geofence itself
// is not patched.
ActionResult addNodeToGeofenceAction(Context& c)
{
    if (c.NArg() != 2) {
        c.showHelp();
        return {};
    }
    if (!radiiGiven(c)) {
        c.showHelp();
        return exitError(red("A parameter is missing"));
    }
    models::GeofenceNode m;
    m.DetectionRadius = c.Float64("detection-radius");
    m.Hysteresis = c.Float64("hysteresis");
    auto gid = idArgument(c.Arg(0), "geofence id");
    if (!gid)
        return exitError(gid.error());
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto g = backendClient->GetGeofence(*gid);
    if (!g)
        return exitError(g.error().message());
    // The second argument may be a serial number or an id. Resolving it to a node here gives the
    // ID that the new record must carry.
    auto node = getNodeBySnOrID(c.Arg(1));
    if (!node)
        return exitError(node.error());
    m.NodeID = node->ID;
    m.GeofenceID = g->ID;
    auto doc = api::marshalText(m);
    if (!doc)
        return exitError(doc.error());
    auto reply = backendClient->AuthenticatedPost("geofence_nodes", *doc);
    if (!reply)
        return exitError("err on POST: " + reply.error().message());
    if (reply->status != 201)
        return exitError(strf("backendClient.AuthenticatedPost(\"geofence_nodes\") returned status code %d: ",
                              reply->status) + shownBody(reply->body));
    // The decoded record is not read again, since the log line uses g and node. The step still
    // matters as a check that the reply is a readable record; the server has accepted the POST by
    // then.
    if (auto ok = api::unmarshalText(reply->body, m); !ok)
        return exitError(ok.error());
    log.info(strf("Geofence %s/%s now has node %08X/%s  %s\n", g->ID.String().c_str(), g->Name.c_str(),
                  node->SerialNumber, node->ID.String().c_str(), node->Name.c_str()));
    return {};
}

// Applies the flags to m in place, so the caller's record keeps the new values even if the user
// declines. No change, a refusal and a successful patch all return success, which lets the batch
// action carry on with the next member.
ActionResult updateGeofenceNode(models::GeofenceNode& m, Context& c, bool force)
{
    const models::GeofenceNode before = m;
    if (c.IsSet("detection-radius"))
        m.DetectionRadius = c.Float64("detection-radius");
    if (c.IsSet("hysteresis"))
        m.Hysteresis = c.Float64("hysteresis");
    // Repeating the stored values, say radius 5 and hysteresis 1 on a member that already has
    // them, sends nothing.
    if (m == before) {
        log.info("No changes requested");
        return {};
    }
    const std::string node = m.NodeID.String();
    const std::string change = strf("%s\nFrom: detection radius %.5f; hysteresis %.5f\nTo:  detection radius: %.5f; "
                                    "hysteresis %.5f (y/n)? ",
                                    node.c_str(), before.DetectionRadius, before.Hysteresis, m.DetectionRadius,
                                    m.Hysteresis);
    // With force the same text is logged in place of the prompt, so the old and new values remain
    // visible in unattended runs.
    if (force) {
        log.info("Updating geofence_node " + change);
    } else if (!userConfirm("Are you sure you want to update geofence_node " + change)) {
        log.info("User canceled");
        return {};
    }
    if (auto ok = patchGeofenceNode(m); !ok)
        return exitError(ok.error());
    log.info("Updated " + node);
    return {};
}

ActionResult patchGeofenceNodeAction(Context& c)
{
    if (c.NArg() != 2) {
        c.showHelp();
        return {};
    }
    if (!radiiGiven(c)) {
        c.showHelp();
        return exitError(red("A parameter is missing"));
    }
    auto gid = idArgument(c.Arg(0), "geofence id");
    if (!gid)
        return exitError(gid.error());
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto g = backendClient->GetGeofence(*gid);
    if (!g)
        return exitError(g.error().message());
    auto node = getNodeBySnOrID(c.Arg(1));
    if (!node)
        return exitError(node.error());
    // The geofence lists membership ids while the user names a node, so records are fetched one at
    // a time until a NodeID matches. The first match is updated and ends the search; an empty
    // geofence falls straight through to the error below.
    for (const auto& mid : g->GeofenceNodeIDs) {
        auto m = backendClient->GetGeofenceNode(mid.String());
        if (!m)
            return exitError(m.error().message());
        if (m->NodeID == node->ID)
            return updateGeofenceNode(*m, c, c.IsSet("force"));
    }
    return exitError("no such GeofenceNode inside Geofence");
}

// Sets the same two values on the members one after another. Without --force the user is asked
// separately for each member that would change, and declining one skips just that one.
ActionResult patchAllGeofenceNodesAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    if (!radiiGiven(c)) {
        c.showHelp();
        return exitError(red("A parameter is missing"));
    }
    auto gid = idArgument(c.Arg(0), "geofence id");
    if (!gid)
        return exitError(gid.error());
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto g = backendClient->GetGeofence(*gid);
    if (!g)
        return exitError(g.error().message());
    const size_t n = g->GeofenceNodeIDs.size();
    for (size_t i = 0; i < n; ++i) {
        auto m = backendClient->GetGeofenceNode(g->GeofenceNodeIDs[i].String());
        if (!m)
            return exitError(m.error().message());
        log.info(strf("=== geofence_node %zu of %zu [%s]", i + 1, n, m->NodeID.String().c_str()));
        // An error stops the run at once. Members patched earlier keep their new values: a failure
        // at 3 of 5 leaves the first two processed and the last two untouched.
        if (auto ok = updateGeofenceNode(*m, c, c.IsSet("force")); !ok)
            return ok;
    }
    return {};
}

// Removes a node from a geofence by deleting the membership record that links them; the node's own
// record is not deleted.
ActionResult deleteNodeFromGeofenceAction(Context& c)
{
    if (c.NArg() != 2) {
        c.showHelp();
        return {};
    }
    auto gid = idArgument(c.Arg(0), "geofence id");
    if (!gid)
        return exitError(gid.error());
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto g = backendClient->GetGeofence(*gid);
    if (!g) {
        print("GetGeofence failed for " + c.Arg(0) + "\n");
        return exitError(g.error().message());
    }
    auto node = getNodeBySnOrID(c.Arg(1));
    if (!node) {
        print("getNodeBySnOrID failed for " + c.Arg(1) + "\n");
        return exitError(node.error());
    }
    for (const auto& mid : g->GeofenceNodeIDs) {
        auto m = backendClient->GetGeofenceNode(mid.String());
        if (!m)
            return exitError(m.error().message());
        if (!(m->NodeID == node->ID))
            continue;
        if (!userConfirm(strf("Are you sure you want to delete node [%s] from geofence %s [%s] (y/n)? ",
                              m->NodeID.String().c_str(), quote(g->Name).c_str(), g->ID.String().c_str()))) {
            log.info("User canceled");
            return {};
        }
        // The path takes the membership's own ID, not NodeID. The two belong to different kinds of
        // record, and mixing them up would address the wrong one.
        if (auto ok = deleteItemByID("geofence_nodes/" + m->ID.String()); !ok)
            return exitError(ok.error());
        log.info("Deleted GeofenceNode [" + m->ID.String() + "]");
        return {};
    }
    // Reached when no member matched. The detailed text is printed with the arguments as typed,
    // and a shorter error becomes the result.
    print(red("Error: Node " + c.Arg(1) + " is not part of Geofence " + c.Arg(0) + "\n"));
    return exitError(red("Error: Invalid Node ID"));
}

// Registers the flags that radiiGiven and updateGeofenceNode read by name. The force switch is
// optional because adding a node has no prompt to skip.
void addRadii(CLI::App& sub, bool force)
{
    CommandTable::addFloatFlag(sub, "detection-radius", {"rds"}, "detection radius for entering the geofence");
    CommandTable::addFloatFlag(sub, "hysteresis", {"hys"}, "additional radius for exiting the geofence");
    if (force)
        CommandTable::addSwitch(sub, "force", {}, "update without prompt");
}

}  // namespace

// Flag names registered here must match the strings the actions pass to IsSet, String and Float64.
// The usage text given to setAction names the positional arguments, so it should stay in step with
// the NArg check of that action.
CLI::App_p geofenceCommand()
{
    using CT = CommandTable;
    auto command = CT::newCommand("geofence", "geofence commands", {"gf"});
    auto* list = CT::addSubcommand(*command, "list", "print a list of all geofences", {"l"});
    CT::addTextFlag(*list, "site-id", {"sid"}, "restrict list by site id (required)");
    CT::setAction(*list, geofenceListAction);

    auto* create = CT::addSubcommand(*command, "create", "create a geofence", {"c"});
    CT::addTextFlag(*create, "name", {"n"}, "name of geofence (required)");
    CT::addTextFlag(*create, "area-id", {"aid"}, "area id (required)");
    CT::setAction(*create, createGeofenceAction);

    auto* update = CT::addSubcommand(*command, "update", "update a geofence's parameters", {"u"});
    CT::addTextFlag(*update, "name", {"n"}, "name of geofence");
    CT::setAction(*update, updateGeofenceAction, "geofence_id");

    auto* del = CT::addSubcommand(*command, "delete", "delete a geofence");
    CT::setAction(*del, deleteGeofenceAction, "geofence_id");

    auto* members =
        CT::addSubcommand(*command, "members", "print a list of nodes or data sources for a given geofence", {"m"});
    CT::setAction(*members, listGFMembersAction, "geofence_id");

    auto* bun = CT::addSubcommand(*command, "batchupdatenodes", "update all geofence nodes' params inside geofence",
                                  {"bun"});
    // Passing true adds --force, which the batch and single-node update actions look up.
    addRadii(*bun, true);
    CT::setAction(*bun, patchAllGeofenceNodesAction, "<geofence_id>");

    auto* un = CT::addSubcommand(*command, "updatenode", "update geofence node's params inside geofence", {"un"});
    addRadii(*un, true);
    CT::setAction(*un, patchGeofenceNodeAction, "<geofence_id> <node_sn or node_id>");

    auto* an = CT::addSubcommand(*command, "addnode", "add node to geofence", {"an"});
    addRadii(*an, false);
    CT::setAction(*an, addNodeToGeofenceAction, "<geofence_id> <node_sn or node_id>");

    auto* dn = CT::addSubcommand(*command, "deletenode", "delete a node from a geofence", {"dn"});
    CT::setAction(*dn, deleteNodeFromGeofenceAction, "<geofence_id> <node_sn or node_id>");
    return command;
}

}  // namespace vntadmin
