/*
 * Implements the area commands: list, create, update, delete and wipe, plus the area functions
 * that other commands can call. Each action checks its input, connects, and then works through the
 * shared backendClient, which the functions outside the anonymous namespace expect to be connected
 * already. Errors travel upward as text and become an exit error in the action. Deleting and
 * wiping go item by item with no rollback, so a failure part way leaves the earlier deletions in
 * place.
 */
#include <algorithm>

#include "clients.h"
#include "commandtable.h"
#include "families.h"
#include "log.h"
#include "sitestructure.h"

namespace vntadmin {

namespace {

// The leading %s is a row prefix, and the widths after it must match those in listArea or the
// columns drift apart.
const char* const kAreaHeaderFormat = "%s%-11s  %-11s  %-11s  %-11s  %-11s  %-11s  %-11s  %-40s\n";

// Lists areas by name, for one site if site-id is given and for all sites otherwise.
ActionResult areaListAction(Context& c)
{
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    solvane::client::Query query;
    if (const std::string site = c.String("site-id"); !site.empty())
        query["site_id"] = {site};
    auto areas = backendClient->GetAreas(query);
    if (!areas)
        return exitError(areas.error().message());
    // The stable sort keeps areas of equal name in the order the server sent them, which can
    // happen since names are checked for duplicates per site.
    std::stable_sort(areas->begin(), areas->end(), [](const auto& a, const auto& b) { return a.Name < b.Name; });
    log.info("\nAreas:");
    listAreaHeader("");
    for (const auto& a : *areas)
        listArea(a);
    return {};
}

// Both required flags are checked before connecting, so a missing one shows the help without any
// network traffic.
ActionResult createAreaAction(Context& c)
{
    const std::string name = c.String("name");
    const std::string site = c.String("site-id");
    if (name.empty()) {
        c.showHelp();
        return exitError(red("Error: You must specify a name for the area"));
    }
    if (site.empty()) {
        c.showHelp();
        return exitError(red("Error: You must specify a site-id for the area"));
    }
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    // Scales and offsets start at zero; the update command can set them afterwards.
    if (auto a = createArea(site, name, 0, 0, 0, 0); !a)
        return exitError(a.error());
    return {};
}

// Changes the fields whose flags were given and sends the patch after showing old and new side by
// side. A wrong number of arguments shows the help and does not count as an error.
ActionResult updateAreaAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto fetched = backendClient->GetArea(c.Arg(0));
    if (!fetched)
        return exitError(fetched.error().message());
    // An untouched copy, needed later both to detect that nothing changed and to print the old
    // row.
    const models::Area old = *fetched;
    models::Area a = *fetched;
    // Text flags count as given when not empty, so a name cannot be cleared this way. The number
    // flags below use IsSet instead, because 0 is a valid value: x-offset 0 does reset the offset.
    if (const std::string name = c.String("name"); !name.empty())
        a.Name = name;
    if (c.IsSet("x-offset"))
        a.XWorldOffset = c.Float64("x-offset");
    if (c.IsSet("y-offset"))
        a.YWorldOffset = c.Float64("y-offset");
    if (c.IsSet("x-scale"))
        a.XWorldUnitsPerMeter = c.Float64("x-scale");
    if (c.IsSet("y-scale"))
        a.YWorldUnitsPerMeter = c.Float64("y-scale");
    if (const std::string pathID = c.String("path_id"); !pathID.empty()) {
        // Looking the path up first keeps an unknown id from being stored as the boundary.
        auto p = getPath(pathID);
        if (!p) {
            log.error(strf("Failed to find path %s for area %s", pathID.c_str(), a.ID.String().c_str()));
            return exitError(p.error());
        }
        // The question is put when a boundary is already set. Answering no drops the whole update,
        // including any name, offset or scale given with it.
        if (a.BoundaryPathID.Valid &&
            !userConfirm(strf("==> Area %s [%s] already has a BoundaryPath. If you continue, you will leave the "
                              "other path hanging.\n==> Are you SURE you want to update it (y/n)? ",
                              a.Name.c_str(), a.ID.String().c_str()))) {
            print("==> User skipped Path creation.\n");
            return {};
        }
        a.BoundaryPathID = p->ID;
    }
    // Flags that merely repeat the current values end here, without a question or a request.
    if (a == old) {
        log.info("No changes requested");
        return {};
    }
    // Five spaces, the width of the "Old: " and "New: " labels printed in front of the rows.
    listAreaHeader("     ");
    print(red("Old: "));
    listArea(old);
    print(green("New: "));
    listArea(a);
    if (!userConfirm(strf("Are you sure you want to update area %s  (y/n)? ", a.ID.String().c_str()))) {
        log.info("User canceled");
        return {};
    }
    if (auto ok = patchArea(a); !ok)
        return exitError(ok.error());
    log.info("Updated " + a.ID.String());
    return {};
}

// Deletes a single area after a confirmation, leaving its contents to the wipe command.
ActionResult deleteAreaAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto a = backendClient->GetArea(c.Arg(0));
    if (!a)
        return exitError(a.error().message());
    // The site is fetched for the question and its name; if that fails, nothing is deleted.
    auto s = backendClient->GetSite(a->SiteID.String());
    if (!s)
        return exitError(s.error().message());
    if (!userConfirm(strf("Are you sure you want to delete area %s [%s] from site %s [%s] (y/n)? ",
                          quote(a->Name).c_str(), a->ID.String().c_str(), quote(s->Name).c_str(),
                          s->ID.String().c_str()))) {
        log.info("User canceled");
        return {};
    }
    if (auto ok = deleteItemByID("areas/" + a->ID.String()); !ok)
        return exitError(ok.error());
    log.info(strf("Deleted Area %s [%s]", quote(a->Name).c_str(), a->ID.String().c_str()));
    return {};
}

// Hands over to wipeArea, with the preview on unless force is given. Force skips the listing and
// also the confirmation, which is part of the preview pass.
ActionResult wipeAreaAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    const bool force = c.Bool("force");
    if (force)
        log.info("FORCE WIPE");
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    if (auto ok = wipeArea(c.Arg(0), !force); !ok)
        return exitError(ok.error());
    return {};
}

// Prints the failure's line, then hands the failure on.
std::unexpected<std::string> failWith(const char* line, const std::string& error)
{
    print(line);
    return std::unexpected(error);
}

}  // namespace

// Prints the title row and the dashes under it. The prefix shifts both to the right to make room
// for a label that the caller prints before each row.
void listAreaHeader(const std::string& prefix)
{
    print(strf(kAreaHeaderFormat, prefix.c_str(), "area id", "site id", "bounds path", "x offset", "y offset",
               "x scale", "y scale", "name"));
    print(strf(kAreaHeaderFormat, prefix.c_str(), "-------", "-------", "-----------", "--------", "--------",
               "-------", "-------", "----"));
}

void listArea(const models::Area& a)
{
    // The two 40s feed the width and precision of the name, so a shorter name is padded and a
    // longer one cut to 40 bytes.
    print(strf("%-11s  %-11s  %-11s  %-11f  %-11f  %-11f  %-11f  %-*.*s\n", a.ID.String().c_str(),
               a.SiteID.String().c_str(), a.BoundaryPathID.String().c_str(), a.XWorldOffset, a.YWorldOffset,
               a.XWorldUnitsPerMeter, a.YWorldUnitsPerMeter, 40, 40, a.Name.c_str()));
}

// Creates an area and returns it as the server reports it. Mind the argument order: both scales
// come before both offsets, and since all four are doubles a swap would compile.
std::expected<models::Area, std::string> createArea(const std::string& siteID, const std::string& name, double xScale,
                                                    double yScale, double xOffset, double yOffset)
{
    auto site = backendClient->GetSite(siteID);
    if (!site) {
        log.error("Failed to find site " + siteID);
        return std::unexpected(site.error().message());
    }
    // Names must be unique within a site. The same name under another site passes, as the query
    // carries both values.
    auto same = backendClient->GetAreas({{"site_id", {siteID}}, {"name", {name}}});
    if (!same)
        return std::unexpected(same.error().message());
    if (!same->empty())
        return std::unexpected(red(strf("Error: an area named %s [%s] already exists for site %s", quote(name).c_str(),
                                        same->front().ID.String().c_str(), siteID.c_str())));
    models::Area a;
    a.Name = name;
    a.SiteID = site->ID;
    a.XWorldUnitsPerMeter = xScale;
    a.YWorldUnitsPerMeter = yScale;
    a.XWorldOffset = xOffset;
    a.YWorldOffset = yOffset;
    auto doc = api::marshalText(a);
    if (!doc)
        return std::unexpected(doc.error());
    auto reply = backendClient->AuthenticatedPost("areas", *doc);
    if (!reply)
        return std::unexpected(reply.error().message());
    // Any status other than 201 is an error, even another success code, and the reply's body is
    // added to the message.
    if (reply->status != 201)
        return std::unexpected(strf("backendClient.AuthenticatedPost(\"areas\") returned status code %d: ",
                                    reply->status) + shownBody(reply->body));
    // Reads the reply over the area just sent, which brings in the ID used in the log line and by
    // callers.
    if (auto ok = api::unmarshalText(reply->body, a); !ok)
        return std::unexpected(ok.error());
    log.info(strf("Created area %s [%s] for site %s [%s]", quote(name).c_str(), a.ID.String().c_str(),
                  quote(site->Name).c_str(), siteID.c_str()));
    return a;
}

// Removes an area with its nodes, gateways, networks and background image, along with unused tags
// and empty groups of its site. With preview set it lists the items, asks, and on yes calls itself
// with preview off. That second pass reads everything afresh, so it acts on what exists then and
// not on the printed list.
Done wipeArea(const std::string& id, bool preview)
{
    auto area = backendClient->GetArea(id);
    if (!area)
        return failWith("Error getting Area:\n", area.error().message());
    if (preview)
        log.info("WIPE AREA PREVIEW FOR " + quote(area->Name));
    auto site = backendClient->GetSite(area->SiteID.String());
    if (!site)
        return failWith("Error getting Site:\n", site.error().message());
    std::vector<models::Node> nodes;
    std::vector<models::Network> networks;
    std::vector<models::Gateway> gateways;
    // All three lists are read before the first deletion, so a failed query leaves the area
    // untouched.
    const solvane::client::Query inArea{{"area_id", {id}}};
    if (auto ok = backendClient->get("GetNodes", "nodes", inArea, nodes); !ok)
        return failWith("Error getting areaNodes:\n", ok.error().message());
    if (auto ok = backendClient->get("GetNetworks", "networks", inArea, networks); !ok)
        return failWith("Error getting areaNetworks:\n", ok.error().message());
    if (auto ok = backendClient->get("GetGateways", "gateways", inArea, gateways); !ok)
        return failWith("Error getting areaGateways:\n", ok.error().message());

    for (const auto& n : nodes) {
        if (preview) {
            log.info(strf("  [X] Node: %s, %08x  ID: %s", n.Name.c_str(), n.SerialNumber, n.ID.String().c_str()));
            continue;
        }
        if (auto ok = deleteItemByID("nodes/" + n.ID.String()); !ok)
            return failWith("Error deleting node:\n", ok.error());
        log.info(strf("  Deleted %s 0x%08X [%s]", quote(n.Name).c_str(), n.SerialNumber, n.ID.String().c_str()));
    }
    // Tags are looked up by site and fetched after the node loop, so a real run judges them by
    // what the server reports once the nodes are deleted.
    auto tags = getTags({{"site_id", {site->ID.String()}}});
    if (!tags)
        return failWith("Error getting tags:\n", tags.error());
    for (const auto& t : *tags) {
        // A tag still tied to a node or a data source is kept.
        if (!t.NodeIDs.empty() || !t.DataSourceIDs.empty())
            continue;
        if (preview) {
            log.info(strf("  [X] Tag: %s, %s", t.Name.c_str(), t.ID.String().c_str()));
            continue;
        }
        if (auto ok = deleteItemByID("tags/" + t.ID.String()); !ok)
            return failWith("Error deleting tag:\n", ok.error());
        log.info(strf("  Deleted Tag %s [%s]", quote(t.Name).c_str(), t.ID.String().c_str()));
    }
    for (const auto& g : gateways) {
        if (preview) {
            log.info(strf("  [X] Gateway: %08x  [%s]  %s", g.SerialNumber, g.ID.String().c_str(), g.Name.c_str()));
            continue;
        }
        if (auto ok = deleteItemByID("gateways/" + g.ID.String()); !ok)
            return failWith("Error deleting gateway:\n", ok.error());
        log.info(strf("  Deleted %08x  [%s]  %s", g.SerialNumber, g.ID.String().c_str(), g.Name.c_str()));
    }
    for (const auto& n : networks) {
        const std::string line = strf("[%s]  %s  %s", n.Name.c_str(), n.KXNetworkID.c_str(), quote(n.ID.String()).c_str());
        if (preview) {
            log.info("  [X] Network: " + line);
            continue;
        }
        if (auto ok = deleteItemByID("networks/" + n.ID.String()); !ok)
            return failWith("Error deleting network:\n", ok.error());
        log.info("  Deleted Network: " + line);
    }
    // Groups are cleaned up from the site's root group downward. A failure is returned as it is,
    // with no line of its own printed.
    if (preview)
        log.info("  [X] Note: no preview is available for groups");
    else if (auto ok = groupDeleteEmptySubGroups(site->RootGroupID.String()); !ok)
        return ok;
    if (area->BackgroundImageID.Valid) {
        const std::string image = area->BackgroundImageID.String();
        if (preview) {
            log.info("  [X] Image [" + image + "]");
        } else {
            if (auto ok = deleteItemByID("images/" + image); !ok)
                return failWith("Error deleting image:\n", ok.error());
            log.info("  Deleted Image [" + image + "]");
        }
    }
    // The preview pass always leaves here, so the deletion below is reached in the real pass
    // alone.
    if (preview) {
        log.info(strf("  [X] Area: %s  ID: %s", area->Name.c_str(), area->ID.String().c_str()));
        if (userConfirm("\nPlease review the area items to be wiped above. Are you sure you want to WIPE (y/n)? "))
            return wipeArea(id, false);
        log.info("Wipe cancelled");
        return {};
    }
    // The area goes last. If an earlier step fails, the area can still be fetched by its ID and
    // the wipe started again.
    if (auto ok = deleteItemByID("areas/" + area->ID.String()); !ok)
        return failWith("Error deleting area:\n", ok.error());
    log.info(strf("  Deleted Area %s  [%s]", quote(area->Name).c_str(), area->ID.String().c_str()));
    log.info("Wipe complete");
    return {};
}

// Deletes every area of a site and the background image of each, or lists them when preview is
// set. It asks no question itself, so confirming is up to the caller.
Done deleteAreasAndTheirImagesForSite(const std::string& siteID, bool preview)
{
    auto areas = backendClient->GetAreas({{"site_id", {siteID}}});
    if (!areas)
        return std::unexpected("error in getAreas: " + areas.error().message());
    log.info("Areas and their Images:");
    if (areas->empty()) {
        log.info("(No areas found)");
        return {};
    }
    for (const auto& a : *areas) {
        // The image list is read again for each area, after the images of the areas before it were
        // deleted.
        auto images = getImages({});
        if (!images)
            return std::unexpected("error in getImages: " + images.error());
        for (const auto& img : *images) {
            if (img.ID != a.BackgroundImageID)
                continue;
            if (preview) {
                log.info(strf("  [X] Image [%s] %s  Area: [%s] %s", img.ID.String().c_str(), quote(img.Name).c_str(),
                              a.ID.String().c_str(), a.Name.c_str()));
                continue;
            }
            if (auto ok = deleteItemByID("images/" + img.ID.String()); !ok)
                return std::unexpected("error in deleteImage: " + ok.error());
            log.info(strf("Deleted image [%s] %s", img.ID.String().c_str(), quote(img.Name).c_str()));
        }
        // Reached after the image loop, so an area's image is listed or deleted before the area
        // itself.
        if (preview) {
            log.info(strf("  [X] Area: %s  ID: %s", a.Name.c_str(), a.ID.String().c_str()));
            continue;
        }
        if (auto ok = deleteItemByID("areas/" + a.ID.String()); !ok)
            return ok;
        log.info(strf("  Deleted %s  ID: %s", a.Name.c_str(), a.ID.String().c_str()));
    }
    return {};
}

// Builds the command tree that leads to the actions above. The first name of each flag must match
// the string its action reads, including path_id, which is spelled with an underscore unlike the
// other flags.
CLI::App_p areaCommand()
{
    auto command = CommandTable::newCommand("area", "area commands", {"a"});
    auto* list = CommandTable::addSubcommand(*command, "list", "print a list of all areas", {"l"});
    CommandTable::addTextFlag(*list, "site-id", {"sid"}, "restrict list by site id");
    CommandTable::setAction(*list, areaListAction);

    auto* create = CommandTable::addSubcommand(*command, "create", "create an area", {"c"});
    CommandTable::addTextFlag(*create, "site-id", {"sid"}, "site id (required)");
    CommandTable::addTextFlag(*create, "name", {"n"}, "name of area (required)");
    CommandTable::setAction(*create, createAreaAction);

    auto* update = CommandTable::addSubcommand(*command, "update", "update an area's parameters", {"u"});
    CommandTable::addTextFlag(*update, "name", {"n"}, "name of area");
    CommandTable::addTextFlag(*update, "path_id", {"p", "pid"}, "id of the boundary path for the area");
    CommandTable::addFloatFlag(*update, "x-offset", {}, "X offset from 0");
    CommandTable::addFloatFlag(*update, "y-offset", {}, "Y offset from 0");
    CommandTable::addFloatFlag(*update, "x-scale", {}, "x world scale in units per meter");
    CommandTable::addFloatFlag(*update, "y-scale", {}, "y world scale in units per meter");
    CommandTable::setAction(*update, updateAreaAction, "area_id");

    auto* del = CommandTable::addSubcommand(*command, "delete", "delete an area");
    CommandTable::setAction(*del, deleteAreaAction, "area_id");

    auto* wipe = CommandTable::addSubcommand(*command, "wipe", "wipe (delete) an area and all of its contents");
    CommandTable::addSwitch(*wipe, "force", {"f"}, "skip preview pass");
    // The last argument names the positional value; the action itself checks that exactly one was
    // passed.
    CommandTable::setAction(*wipe, wipeAreaAction, "area-id");
    return command;
}

}  // namespace vntadmin
