/*
 * Lists, creates, updates and deletes paths held by the backend, and turns a flat list of map
 * points into the boundary path of an area. The actions hooked up in pathCommand read flags and
 * arguments, call connect, and then work through the shared backendClient. The functions outside
 * the unnamed namespace do not connect themselves, so whoever calls one that sends requests must
 * have done it first. Point texts are checked locally before a path is posted or patched. Failures
 * travel upward as error texts, which the actions wrap with exitError.
 */
#include <algorithm>

#include "clients.h"
#include "commandtable.h"
#include "families.h"
#include "log.h"
#include "sitestructure.h"

namespace vntadmin {

namespace {

// Keeps empty pieces, so the result has one piece more than the text has commas: "1,,2" gives
// three, and an empty text gives one empty piece. The callers rely on this count to find odd or
// missing values.
std::vector<std::string> splitCommas(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t p; (p = text.find(',', start)) != std::string::npos; start = p + 1)
        parts.push_back(text.substr(start, p - start));
    parts.push_back(text.substr(start));
    return parts;
}

// Accepts a text only when the whole of it is one number. std::stod skips leading white space and
// stops at the first character it cannot use, so " 5" is refused by the test of the first
// character, and "5x" because used is 1 while the size is 2. Its exceptions end in the same empty
// result.
std::optional<double> readFloat(const std::string& text)
{
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())))
        return std::nullopt;
    size_t used = 0;
    try {
        const double v = std::stod(text, &used);
        if (used == text.size())
            return v;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

std::string trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r\n\v\f");
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(" \t\r\n\v\f") - a + 1);
}

std::string describe(const models::Path& p)
{
    return strf("{ID:%s OrganizationID:%s Name:%s Points:%s UpdatedAt:%s}", p.ID.String().c_str(),
                p.OrganizationID.String().c_str(), p.Name.c_str(), p.Points.c_str(), goTimeText(p.UpdatedAt).c_str());
}

ActionResult pathListAction(Context&)
{
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto paths = getPaths({});
    if (!paths)
        return exitError(paths.error());
    log.info(strf("\nPaths [%zu]:", paths->size()));
    // The pair 15, 15 feeds %-*.*s as width and precision, so a name is both padded and cut to 15.
    // The two heading lines and the rows below must keep the same widths.
    print(strf("%-11s  %-11s  %-*.*s  %s\n", "id", "org id", 15, 15, "name", "points"));
    print(strf("%-11s  %-11s  %-*.*s  %s\n", "--", "------", 15, 15, "----", "------"));
    for (const auto& p : *paths)
        print(strf("\n%-11s  %-11s  %-*.*s  %s\n", p.ID.String().c_str(), p.OrganizationID.String().c_str(), 15, 15,
                   p.Name.c_str(), p.Points.c_str()));
    return {};
}

// Checks both flags and the point text before connecting, so a bad command line ends without a
// request. The organisation, org, is declared outside this function.
ActionResult createPathAction(Context& c)
{
    const std::string name = c.String("name");
    const std::string points = c.String("points");
    if (name.empty())
        return exitError(red("Error: You must specify a name to create a path"));
    if (points.empty())
        return exitError(red("Error: You must specify some points to create a path"));
    if (auto ok = validatePointsString(points); !ok) {
        log.error("validatePointsString failed for: " + quote(points));
        return exitError(ok.error());
    }
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    if (auto p = createPath(name, org, points); !p)
        return exitError(p.error());
    return {};
}

// Fetches the record, edits a copy, and patches it once the user agrees. An empty flag leaves its
// field as it is, and a record equal to the fetched one ends the command without a question.
ActionResult updatePathAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto fetched = getPath(c.Arg(0));
    if (!fetched)
        return exitError(fetched.error());
    const models::Path old = *fetched;
    models::Path p = *fetched;
    if (const std::string name = c.String("name"); !name.empty())
        p.Name = name;
    if (const std::string points = c.String("points"); !points.empty()) {
        if (auto ok = validatePointsString(points); !ok) {
            log.error("validatePointsString failed for: " + quote(points));
            return exitError(ok.error());
        }
        p.Points = points;
    }
    if (p == old) {
        log.info("No changes requested: " + describe(p));
        return {};
    }
    // The longer name sets both width and precision of the name column, so neither name is cut and
    // the rows line up: lengths 5 and 9 give 9.
    const int w = static_cast<int>(std::max(old.Name.size(), p.Name.size()));
    const std::string question =
        "Are you sure you want to update path " + p.ID.String() + "\n" +
        strf("      %-*.*s  %-11s  %s\n", w, w, "name", "org id", "points") +
        strf("From: %-*.*s  %-11s  %s\n", w, w, old.Name.c_str(), old.OrganizationID.String().c_str(),
             old.Points.c_str()) +
        strf("To:   %-*.*s  %-11s  %s\n", w, w, p.Name.c_str(), p.OrganizationID.String().c_str(), p.Points.c_str()) +
        "Confirm (y/n)? ";
    if (!userConfirm(question)) {
        log.info("User canceled");
        return {};
    }
    if (auto ok = patchPath(p); !ok)
        return exitError(ok.error());
    log.info("Updated " + p.ID.String());
    return {};
}

// The record is fetched before the question, so an unknown ID fails early and the user sees the
// name of what will go. A refusal is a normal end, not an error.
ActionResult deletePathAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto p = getPath(c.Arg(0));
    if (!p)
        return exitError(p.error());
    if (!userConfirm(strf("Are you sure you want to delete path %s [%s] (y/n)? ", quote(p->Name).c_str(),
                          p->ID.String().c_str()))) {
        log.info("User canceled");
        return {};
    }
    if (auto ok = deleteItemByID("paths/" + p->ID.String()); !ok)
        return exitError(ok.error());
    log.info(strf("Deleted Path %s [%s]", quote(p->Name).c_str(), p->ID.String().c_str()));
    return {};
}

}  // namespace

// No reply, a status other than 200 and a body that does not decode each become an error text. The
// id goes into the request path as given.
std::expected<models::Path, std::string> getPath(const std::string& id)
{
    auto reply = backendClient->AuthenticatedGet("paths/" + id);
    if (!reply)
        return std::unexpected(reply.error().message());
    if (reply->status != 200)
        return std::unexpected(strf("error: unexpected status code %d", reply->status));
    models::Path p;
    if (auto ok = api::unmarshalText(reply->body, p); !ok)
        return std::unexpected(ok.error());
    return p;
}

std::expected<std::vector<models::Path>, std::string> getPaths(const solvane::client::Query& query)
{
    std::string path = "paths";
    if (!query.empty())
        path += "?" + solvane::client::url::encodeQuery(query);
    auto reply = backendClient->AuthenticatedGet(path);
    if (!reply)
        return std::unexpected(reply.error().message());
    if (reply->status != 200)
        return std::unexpected(red(strf("Error: unexpected status code %d", reply->status)));
    auto list = api::unmarshalListText<models::Path>(reply->body);
    if (!list)
        return std::unexpected(list.error());
    return *list;
}

Done validatePointsString(const std::string& points)
{
    std::string clean;
    // Parentheses and blanks are dropped before counting, so "((10,5),(5.2,10.12))" and
    // "10,5,5.2,10.12" both become four values; how the parentheses nest plays no part. The
    // cleaned text serves the check alone: createPathAction and updatePathAction send the text as
    // typed.
    for (char ch : points)
        if (ch != '(' && ch != ')' && ch != ' ')
            clean += ch;
    const auto parts = splitCommas(clean);
    if (parts.size() % 2 != 0)
        return std::unexpected("error: odd number of point pairs in " + quote(clean));
    if (parts.size() == 2)
        return std::unexpected(strf("error: must have at least 3 point pairs; found %zu in %s", parts.size(),
                                    quote(clean).c_str()));
    for (const auto& part : parts) {
        // The loop above removed plain blanks but not tabs or line breaks, which readFloat would
        // refuse at either end of a number.
        const std::string t = trim(part);
        if (!readFloat(t))
            return std::unexpected("strconv.ParseFloat: parsing " + quote(t) + ": invalid syntax");
    }
    return {};
}

// Groups a flat list into pairs and writes them nested, with six decimals: "1,2,3.5,4" becomes
// "((1.000000,2.000000),(3.500000,4.000000))". Values are not trimmed here, so a blank after a
// comma is an error.
std::expected<std::string, std::string> convertMapPointsToPathPoints(const std::string& mapPoints)
{
    const auto parts = splitCommas(mapPoints);
    // One part means a text without a comma, the empty text included. This must come before the
    // odd-count test, which would catch it with a less fitting message.
    if (parts.size() == 1)
        return std::unexpected(red("Error: Invalid mapPoints in convertMapPointsToPathPoints: " + mapPoints));
    if (parts.size() % 2 != 0)
        return std::unexpected(red(strf("Error: odd number of values (%zu) in mapPoints: %s", parts.size(),
                                        mapPoints.c_str())));
    std::string out = "(";
    for (size_t i = 0; i < parts.size(); i += 2) {
        double xy[2];
        for (size_t k = 0; k < 2; ++k) {
            auto v = readFloat(parts[i + k]);
            if (!v)
                return std::unexpected(
                    red("Error: ParseFloat failed to convert `" + parts[i + k] + "` from " + mapPoints));
            xy[k] = *v;
        }
        out += (i ? "," : "") + strf("(%f,%f)", xy[0], xy[1]);
    }
    return out + ")";
}

std::expected<models::Path, std::string> createPath(const std::string& name, const std::string& orgShortName,
                                                    const std::string& points)
{
    std::vector<models::Organization> orgs;
    (void)backendClient->get("GetOrganizations", "organizations", {{"short_name", {orgShortName}}}, orgs);
    // Exactly one organisation has to match, because its ID becomes the owner of the path; none or
    // several end the call before anything is posted.
    if (orgs.size() != 1)
        return std::unexpected(red(strf("Error: found %zu orgs for %s", orgs.size(), orgShortName.c_str())));
    models::Path p;
    p.Name = name;
    p.OrganizationID = orgs.front().ID;
    p.Points = points;
    auto doc = api::marshalText(p);
    if (!doc)
        return std::unexpected(doc.error());
    auto reply = backendClient->AuthenticatedPost("paths", *doc);
    if (!reply)
        return std::unexpected(reply.error().message());
    if (reply->status != 201)
        return std::unexpected(strf("backendClient.AuthenticatedPost(\"paths\") returned status code %d: ",
                                    reply->status) + shownBody(reply->body));
    // The reply is decoded into the record that was sent, which is where the ID logged and
    // returned comes from.
    if (auto ok = api::unmarshalText(reply->body, p); !ok)
        return std::unexpected(ok.error());
    log.info(strf("Created path [%s] %s for org %s: %s", p.ID.String().c_str(), quote(name).c_str(),
                  quote(p.OrganizationID.String()).c_str(), points.c_str()));
    return p;
}

// Works in a fixed order: ask, convert, create the new path, patch the area, and last offer to
// delete the old path. Deleting earlier would leave the area pointing at a path that is gone.
Done createPathFromMapPathPoints(const std::string& mapPoints, const std::string& orgShortName,
                                 const std::string& areaID)
{
    auto area = backendClient->GetArea(areaID);
    if (!area) {
        log.error("Error: Failed to find area " + areaID + " to patch with new pathID");
        return std::unexpected(area.error().message());
    }
    // This copy has to be taken before BoundaryPathID is overwritten below, since the last step
    // still needs the old ID.
    const api::ResourceID oldPath = area->BoundaryPathID;
    if (oldPath.Valid &&
        !userConfirm(strf("==> Area %s [%s] already has a BoundaryPath. If you create this path, you will leave the "
                          "other path hanging.\n==> Are you SURE you want to overwrite it (y/n)? ",
                          area->Name.c_str(), area->ID.String().c_str()))) {
        print("==> User skipped Path creation.\n");
        return {};
    }
    auto points = convertMapPointsToPathPoints(mapPoints);
    if (!points)
        return std::unexpected(points.error());
    auto p = createPath("Map Boundary Path", orgShortName, *points);
    if (!p)
        return std::unexpected(p.error());
    area->BoundaryPathID = p->ID;
    if (auto ok = patchArea(*area); !ok)
        return ok;
    if (oldPath.Valid &&
        userConfirm("==> New BoundaryPath created (" + p->ID.String() +
                    "). Would you like to delete the orphaned BoundaryPath? (y/n)? ")) {
        if (auto ok = deleteItemByID("paths/" + oldPath.String()); !ok)
            return ok;
        log.info("Deleted Path " + oldPath.String());
    }
    return {};
}

CLI::App_p pathCommand()
{
    auto command = CommandTable::newCommand("path", "path commands");
    auto* list = CommandTable::addSubcommand(*command, "list", "print a list of all paths", {"l"});
    CommandTable::setAction(*list, pathListAction);
    auto* create = CommandTable::addSubcommand(*command, "create", "create a path", {"c"});
    auto* update = CommandTable::addSubcommand(*command, "update", "update a path's parameters", {"u"});
    // Both actions look these flags up by name, so a flag renamed here must be renamed in
    // createPathAction and updatePathAction too.
    for (auto* sub : {create, update}) {
        CommandTable::addTextFlag(*sub, "name", {"n"}, "name of path (required)");
        CommandTable::addTextFlag(*sub, "points", {"p"},
                                  "points for path, e.g. \"10,5,5.2,10.12\" or \"((10,5),(5.2,10.12))\"");
    }
    CommandTable::setAction(*create, createPathAction);
    CommandTable::setAction(*update, updatePathAction, "path_id");
    auto* del = CommandTable::addSubcommand(*command, "delete", "delete a path");
    CommandTable::setAction(*del, deletePathAction, "path_id");
    return command;
}

}  // namespace vntadmin
