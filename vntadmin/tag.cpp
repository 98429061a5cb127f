/*
 * Implements the tag command family and the tag helpers that other commands share. An action
 * checks its flags or argument count, connects, reads the records it needs through the shared
 * backendClient, and then prints or changes them. The helpers getTags, getTag, createTag and
 * deleteTagsForSite don't connect themselves, so their callers must have done so first. Errors
 * travel as text through std::expected and become a command error in the actions through
 * exitError. A wrong argument count shows the help and ends as success, while a missing required
 * flag is an error. tagCommand at the end ties the names typed by the user to the actions.
 */
#include <cstdlib>
#include <ctime>

#include "clients.h"
#include "commandtable.h"
#include "context.h"
#include "families.h"
#include "log.h"
#include "sitestructure.h"

namespace vntadmin {

namespace {

// Connects before it looks at the flag, so a failed login is reported ahead of a missing site-id.
// A site without tags still prints the two header lines and succeeds.
ActionResult tagListAction(Context& c)
{
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    const std::string site = c.String("site-id");
    if (site.empty()) {
        c.showHelp();
        return exitError(red("Error: You must specify a site-id"));
    }
    auto tags = getTags({{"site_id", {site}}});
    if (!tags)
        return exitError(tags.error());
    log.info("\nTags:");
    listTagHeader();
    listTags(*tags);
    return {};
}

// Both flags are checked before the login, so a missing one is reported without any request being
// sent.
ActionResult createTagAction(Context& c)
{
    const std::string name = c.String("name");
    const std::string site = c.String("site-id");
    if (name.empty()) {
        c.showHelp();
        return exitError(red("Error: You must specify a name for the tag"));
    }
    if (site.empty()) {
        c.showHelp();
        return exitError(red("Error: You must specify a site-id for the tag"));
    }
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    // Reading the site first gives a short message when it can't be found, and the identifier
    // handed to createTag is the one from the record, not the text the user typed. createTag reads
    // the site again for its own use.
    auto s = backendClient->GetSite(site);
    if (!s)
        return exitError(red("Failed to find site " + site));
    if (auto t = createTag(name, s->ID.String()); !t)
        return exitError(t.error());
    return {};
}

// Connects and reads the tag named by the first argument; a text that is no
// record identifier is refused before the login.
std::expected<models::Tag, CommandError> connectedTag(Context& c)
{
    // Callers check the argument count first, because this reads argument 0 unconditionally. They
    // hand its error on unchanged, as it is already a CommandError.
    auto id = idArgument(c.Arg(0), "tag id");
    if (!id)
        return exitError(id.error());
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto t = getTag(*id);
    if (!t)
        return exitError(t.error());
    return *t;
}

ActionResult updateTagAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    auto old = connectedTag(c);
    if (!old)
        return std::unexpected(old.error());
    // The edit is made on a copy so that the old record stays available for the comparison and for
    // the From/To prompt.
    models::Tag t = *old;
    // An empty name counts as "not given", so this command can't blank a tag's name.
    if (const std::string name = c.String("name"); !name.empty())
        t.Name = name;
    // Compares the whole records. Giving the name the tag already has therefore ends here too,
    // with no prompt and no request.
    if (t == *old) {
        log.info("No changes requested");
        return {};
    }
    if (!userConfirm(strf("Are you sure you want to update tag %s\nFrom: [%s]\nTo:   [%s] (y/n)? ",
                          t.ID.String().c_str(), old->Name.c_str(), t.Name.c_str()))) {
        log.info("User canceled");
        return {};
    }
    if (auto ok = patchTag(t); !ok)
        return exitError(ok.error());
    log.info("Updated " + t.ID.String());
    return {};
}

ActionResult deleteTagAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    auto t = connectedTag(c);
    if (!t)
        return std::unexpected(t.error());
    // The site is read just to name it in the prompt. If that read fails, the command stops and
    // the tag is kept.
    auto s = backendClient->GetSite(t->SiteID.String());
    if (!s)
        return exitError(s.error().message());
    // The member counts are shown before the question, so the user knows what the tag is attached
    // to when answering.
    if (!t->NodeIDs.empty())
        log.info(strf("Tag %s is tagging %zu nodes.\n", t->ID.String().c_str(), t->NodeIDs.size()));
    if (!t->DataSourceIDs.empty())
        log.info(strf("Tag %s is tagging %zu data sources.\n", t->ID.String().c_str(), t->DataSourceIDs.size()));
    if (!userConfirm(strf("Are you sure you want to delete tag %s [%s] from site %s [%s] (y/n)? ",
                          quote(t->Name).c_str(), t->ID.String().c_str(), quote(s->Name).c_str(),
                          s->ID.String().c_str()))) {
        log.info("User canceled");
        return {};
    }
    if (auto ok = deleteItemByID("tags/" + t->ID.String()); !ok)
        return exitError(ok.error());
    log.info(strf("Deleted Tag %s [%s]", quote(t->Name).c_str(), t->ID.String().c_str()));
    return {};
}

// Prints nodes first and data sources second, leaving out a section that has no members. Members
// are held in the tag as identifiers, so each one costs a separate request.
ActionResult listMembersAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    auto t = connectedTag(c);
    if (!t)
        return std::unexpected(t.error());
    log.info(strf("\nTag %s %s:", t->ID.String().c_str(), quote(t->Name).c_str()));
    if (!t->NodeIDs.empty()) {
        log.info("Tag Nodes:");
        log.info(strf("%-11s  %-10s  %s\n", "node id", "sn", "name"));
        log.info(strf("%-11s  %-10s  %s\n", "-------", "--", "----"));
        for (const auto& id : t->NodeIDs) {
            // The first member that can't be read ends the command with an error. Rows printed up
            // to then stay on the screen, and the data sources are not reached if a node fails.
            auto n = backendClient->GetNode(id.String());
            if (!n)
                return exitError(n.error().message());
            // The serial number is padded to eight hexadecimal digits: 6699 (0x1A2B) prints as
            // 0x00001A2B.
            log.info(strf("%-11s  0x%08X  %s\n", n->ID.String().c_str(), n->SerialNumber, n->Name.c_str()));
        }
    }
    if (!t->DataSourceIDs.empty()) {
        log.info("Tag Data Sources:");
        listDataSourceHeader();
        for (const auto& id : t->DataSourceIDs) {
            auto d = backendClient->GetDataSource(id.String());
            if (!d)
                return exitError(d.error().message());
            listDataSource(*d);
        }
    }
    return {};
}

// Membership is changed from the tag's side: the node's identifier is appended to the list just
// read and the tag is patched once. addGroupToTagAction works from the node's side instead.
ActionResult addNodeToTagAction(Context& c)
{
    if (c.NArg() != 2) {
        c.showHelp();
        return {};
    }
    auto t = connectedTag(c);
    if (!t)
        return std::unexpected(t.error());
    // Accepts a serial number or a node id. The record that comes back supplies the identifier to
    // store, so the typed text itself never enters the tag.
    auto n = getNodeBySnOrID(c.Arg(1));
    if (!n)
        return exitError(n.error());
    t->NodeIDs.push_back(n->ID);
    if (auto ok = patchTag(*t); !ok)
        return exitError(ok.error());
    log.info(strf("Tag %s/%s now has node %08X  %s\n", t->ID.String().c_str(), t->Name.c_str(), n->SerialNumber,
                  n->Name.c_str()));
    return {};
}

ActionResult addDataSourceToTagAction(Context& c)
{
    if (c.NArg() != 2) {
        c.showHelp();
        return {};
    }
    auto t = connectedTag(c);
    if (!t)
        return std::unexpected(t.error());
    auto d = backendClient->GetDataSource(c.Arg(1));
    // The typed id is logged separately, ahead of the client's own error message.
    if (!d) {
        log.info("Failed to get data source " + c.Arg(1));
        return exitError(d.error().message());
    }
    t->DataSourceIDs.push_back(d->ID);
    if (auto ok = patchTag(*t); !ok)
        return exitError(ok.error());
    // The data source's channel stands in the eight-digit member field.
    log.info(strf("Tag %s/%s now has data source %08llX  %s\n", t->ID.String().c_str(), t->Name.c_str(),
                  static_cast<unsigned long long>(d->DeviceChannel), d->Name.c_str()));
    return {};
}

// Adds the tag to the TagIDs of each node in the group and patches node by node, leaving the tag
// record itself unpatched. The group comes from a flag, so the tag id is the sole positional
// argument.
ActionResult addGroupToTagAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    const std::string group = c.String("group_id");
    if (group.empty()) {
        c.showHelp();
        return exitError(red("Error: You must specify a group ID"));
    }
    auto t = connectedTag(c);
    if (!t)
        return std::unexpected(t.error());
    auto nodes = getGroupNodes(group);
    if (!nodes)
        return exitError(nodes.error());
    log.info(strf("Tagging the following nodes with %s [%s]:\n", quote(t->Name).c_str(), t->ID.String().c_str()));
    for (auto n : *nodes) {
        n.TagIDs.push_back(t->ID);
        // There is no rollback. If the third of five nodes fails, the first two stay tagged and
        // the last two are not tried; the "Tagged node" lines show how far it got.
        if (auto ok = patchNode(n); !ok)
            return exitError(ok.error());
        log.info(strf("Tagged node %-11s  %08X  %s\n", n.ID.String().c_str(), n.SerialNumber, n.Name.c_str()));
    }
    return {};
}

}  // namespace

// Builds the text from date, optional fraction, numeric offset and zone name. For example, seconds
// 0, nanos 120000000 and offset 3600 give "1970-01-01 01:00:00.12 +0100 +0100"; with offset 0 the
// ending is "+0000 UTC".
std::string goTimeText(const api::TimeStamp& t)
{
    // The offset is added by hand and the sum is then split with gmtime_r, which applies no zone.
    // localtime_r would add the zone of the machine on top.
    const std::time_t local = static_cast<std::time_t>(t.seconds + t.offsetSeconds);
    std::tm tm{};
    ::gmtime_r(&local, &tm);
    char date[40];
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &tm);
    std::string out = date;
    if (t.nanos != 0) {
        // Nine digits keep the leading zeros, so 5000000 ns becomes "005000000" and then ".005".
        // The loop that strips trailing zeros is bound to stop, because nanos is not zero here and
        // some digit is therefore not '0'.
        std::string frac = strf("%09d", t.nanos);
        while (frac.back() == '0')
            frac.pop_back();
        out += "." + frac;
    }
    const int off = t.offsetSeconds;
    // The sign is written separately and the parts use the absolute value, since -1800 / 3600 is 0
    // and would lose the minus. An offset of -12600 gives 3 hours and 210 % 60 = 30 minutes, so
    // "-0330".
    const std::string zone =
        strf("%c%02d%02d", off < 0 ? '-' : '+', std::abs(off) / 3600, (std::abs(off) / 60) % 60);
    return out + " " + zone + " " + (off == 0 ? std::string("UTC") : zone);
}

// An empty query asks for plain "tags" with no question mark. Any status other than 200 is an
// error, so callers can take an empty vector to mean that nothing matched.
std::expected<std::vector<models::Tag>, std::string> getTags(const solvane::client::Query& query)
{
    std::string path = "tags";
    if (!query.empty())
        path += "?" + solvane::client::url::encodeQuery(query);
    auto reply = backendClient->AuthenticatedGet(path);
    if (!reply)
        return std::unexpected(reply.error().message());
    if (reply->status != 200)
        return std::unexpected(strf("error: unexpected status code %d", reply->status));
    auto list = api::unmarshalListText<models::Tag>(reply->body);
    if (!list)
        return std::unexpected(list.error());
    return *list;
}

std::expected<models::Tag, std::string> getTag(const std::string& idText)
{
    // Only the identifier's own text goes into the path.
    auto id = idArgument(idText, "tag id");
    if (!id)
        return std::unexpected(id.error());
    auto reply = backendClient->AuthenticatedGet("tags/" + *id);
    if (!reply)
        return std::unexpected(reply.error().message());
    if (reply->status != 200)
        return std::unexpected(strf("error: unexpected status code %d", reply->status));
    models::Tag t;
    if (auto ok = api::unmarshalText(reply->body, t); !ok)
        return std::unexpected(ok.error());
    return t;
}

// Tells a missing flag apart from a malformed id, and does both checks before any request. It
// doesn't connect, so the command calling it has to.
std::expected<models::Tag, std::string> getTagFromFlag(Context& c)
{
    const std::string tagID = c.String("tag_id");
    if (tagID.empty())
        return std::unexpected(red("Error: You must specify a tag_id"));
    auto id = idArgument(tagID, "tag_id");
    if (!id)
        return std::unexpected(id.error());
    return getTag(*id);
}

// Refuses a name that the site already uses, then posts the new tag and returns the record as the
// server answered it.
std::expected<models::Tag, std::string> createTag(const std::string& name, const std::string& siteID)
{
    auto site = backendClient->GetSite(siteID);
    if (!site) {
        log.error("Failed to find site " + siteID);
        return std::unexpected(site.error().message());
    }
    // The filter holds both site and name, so the same name in another site does not block the
    // creation.
    auto same = getTags({{"site_id", {siteID}}, {"name", {name}}});
    if (!same)
        return std::unexpected(same.error());
    if (!same->empty())
        return std::unexpected(strf("error: a tag with the name %s already exists for site %s", quote(name).c_str(),
                                    siteID.c_str()));
    models::Tag t;
    t.Name = name;
    t.SiteID = site->ID;
    auto doc = api::marshalText(t);
    if (!doc)
        return std::unexpected(doc.error());
    auto reply = backendClient->AuthenticatedPost("tags", *doc);
    if (!reply)
        return std::unexpected(reply.error().message());
    // Creation must answer 201; even a 200 is treated as a failure. The reply body is added to the
    // message to show the server's reason.
    if (reply->status != 201)
        return std::unexpected(strf("backendClient.AuthenticatedPost(\"tags\") returned status code %d: ",
                                    reply->status) + shownBody(reply->body));
    // The reply is read into the same record that was sent. The new tag's ID comes from here, so
    // the log line has to follow this step.
    if (auto ok = api::unmarshalText(reply->body, t); !ok)
        return std::unexpected(ok.error());
    log.info(strf("Created tag %s [%s] for site %s [%s]", quote(name).c_str(), t.ID.String().c_str(),
                  quote(site->Name).c_str(), site->ID.String().c_str()));
    return t;
}

void listTagHeader()
{
    const char* f = "%-11s  %-40s  %-7s  %-8s  %-7s\n";
    log.info(strf(f, "id", "name", "node ct", "d src ct", "created"));
    log.info(strf(f, "--", "----", "-------", "--------", "-------"));
}

void listTags(const std::vector<models::Tag>& tags)
{
    // The width and precision of 40 pad short names and cut long ones, which keeps the count
    // columns aligned under listTagHeader.
    for (const auto& t : tags)
        log.info(strf("%-11s  %-*.*s  %-7zu  %-8zu  %-7s\n", t.ID.String().c_str(), 40, 40, t.Name.c_str(),
                      t.NodeIDs.size(), t.DataSourceIDs.size(), goTimeText(t.UpdatedAt).c_str()));
}

// With preview set, the tags are listed and nothing is deleted. A site without tags is a success,
// not an error.
Done deleteTagsForSite(const std::string& siteID, bool preview)
{
    auto tags = getTags({{"site_id", {siteID}}});
    if (!tags)
        return std::unexpected("error in getTags: " + tags.error());
    log.info("Tags:");
    if (tags->empty())
        log.info("  No tags found");
    for (const auto& t : *tags) {
        if (preview) {
            log.info(strf("  [X] Tag: %s, %s", t.Name.c_str(), t.ID.String().c_str()));
            continue;
        }
        // Stops at the first failed deletion and passes that error on; tags deleted before it stay
        // deleted. A further call reads the list afresh and so continues with what is left.
        if (auto ok = deleteItemByID("tags/" + t.ID.String()); !ok)
            return ok;
        log.info(strf("  Deleted Tag %s [%s]", quote(t.Name).c_str(), t.ID.String().c_str()));
    }
    return {};
}

// The flag names given here must match the texts that the actions pass to c.String. The last
// argument of setAction names the positional arguments, but each action still checks their number
// itself through NArg.
CLI::App_p tagCommand()
{
    auto command = CommandTable::newCommand("tag", "tag commands", {"t"});
    auto* list = CommandTable::addSubcommand(*command, "list", "print a list of all tags", {"l"});
    CommandTable::addTextFlag(*list, "site-id", {"sid"}, "restrict list by site id (required)");
    CommandTable::setAction(*list, tagListAction);

    auto* create = CommandTable::addSubcommand(*command, "create", "create a tag", {"c"});
    CommandTable::addTextFlag(*create, "name", {"n"}, "name of tag (required)");
    CommandTable::addTextFlag(*create, "site-id", {"sid"}, "site id (required)");
    CommandTable::setAction(*create, createTagAction);

    auto* update = CommandTable::addSubcommand(*command, "update", "update a tag's parameters", {"u"});
    CommandTable::addTextFlag(*update, "name", {"n"}, "name of tag");
    CommandTable::setAction(*update, updateTagAction, "tag_id");

    auto* del = CommandTable::addSubcommand(*command, "delete", "delete a tag");
    CommandTable::setAction(*del, deleteTagAction, "tag_id");

    auto* members =
        CommandTable::addSubcommand(*command, "members", "print a list of nodes or data sources for a given tag", {"m"});
    CommandTable::setAction(*members, listMembersAction, "tag_id");

    auto* addnode = CommandTable::addSubcommand(*command, "addnode", "add node to tag", {"an"});
    CommandTable::setAction(*addnode, addNodeToTagAction, "tag_id node_sn (or node_id)");

    auto* addds = CommandTable::addSubcommand(*command, "adddatasource", "add datasource to tag", {"ads"});
    CommandTable::setAction(*addds, addDataSourceToTagAction, "tag_id datasource_id");

    auto* addgroup = CommandTable::addSubcommand(*command, "addgroup", "add all group nodes to tag", {"ag"});
    CommandTable::addTextFlag(*addgroup, "group_id", {"gid"}, "group id (required)");
    CommandTable::setAction(*addgroup, addGroupToTagAction, "tag_id");
    return command;
}

}  // namespace vntadmin
