/*
 * Runs the list, create, update and delete steps that asset tag groups and labels share, with
 * their differences held as data. A constant Set for each collection supplies the texts, the fetch
 * and patch functions and the table printers, and command() builds the command tree whose actions
 * call back into that Set. Each action calls connect() before it touches the shared backendClient.
 * Update and delete load the record first, so the question put to the user shows its current
 * values.
 */
#pragma once
// The asset tag group and label commands: one set of steps over two collections.
#include <algorithm>
#include <string>
#include <vector>

#include "commandtable.h"
#include "log.h"
#include "sitestructure.h"

namespace vntadmin::beaconsets {

// What tells the two commands apart: R is models::BeaconGroup or models::BeaconTag.
struct Texts
{
    // The Set constants fill these fields by position, and as they share one type a swapped pair
    // still compiles. Keep this order and the initializers in step.
    const char* command;
    const char* alias;
    const char* usage;
    // Path of the collection: list and create use it as it stands, while remove appends a slash
    // and the record id.
    const char* collection;
    const char* listName;
    const char* word;  // "group" or "label"
    const char* argument;
};

// R must be default constructible, comparable with == and have ID, SiteID and Name; the JSON
// helpers and resourceExists must accept it too.
template <class R>
struct Set
{
    Texts t;
    solvane::client::Result<R> (solvane::client::Client::*fetch)(const std::string&);
    Done (*patch)(const R&);
    // The header, dash line and row of the list.
    void (*header)();
    void (*row)(const R&);

    // Matches six exact spellings; other text, such as "yes", "tRUE" or an empty string, reads as
    // false.
    static bool truthValue(const std::string& text)
    {
        return text == "1" || text == "t" || text == "T" || text == "TRUE" || text == "true" || text == "True";
    }

    ActionResult list(Context& c) const
    {
        if (auto ok = connect(); !ok)
            return exitError(ok.error());
        solvane::client::Query query;
        if (const std::string site = c.String("site_id"); !site.empty())
            query["site_id"] = {site};
        std::vector<R> records;
        if (auto ok = backendClient->get(t.listName, t.collection, query, records); !ok)
            return exitError(ok.error().message());
        // Orders the rows by numeric id; records with equal ids keep the order in which they
        // arrived.
        std::stable_sort(records.begin(), records.end(), [](const R& a, const R& b) { return a.ID.Int64 < b.ID.Int64; });
        log.info(std::string("\nAsset Tag ") + t.word + "s:");
        header();
        for (const auto& r : records)
            row(r);
        return {};
    }

    // The parameters are checked before connect(), so bad input ends the command without a backend
    // call.
    ActionResult create(Context& c) const
    {
        auto siteText = checkRequiredStringParam(c, "site_id");
        if (!siteText)
            return std::unexpected(siteText.error());
        auto name = checkRequiredStringParam(c, "name");
        if (!name)
            return std::unexpected(name.error());
        auto site = api::ResourceIDFromString(*siteText);
        if (!site)
            return exitError("site_id invalid: " + site.error());
        if (auto ok = connect(); !ok)
            return exitError(ok.error());
        // A name has to be unique within its site, not across sites: the lookup filters on both,
        // and a hit stops before the POST.
        auto found = resourceExists(R{}, {{"site_id", {site->String()}}, {"name", {*name}}});
        if (!found)
            return exitError(found.error());
        if (found->first)
            return exitError(strf("Error: an asset tag %s with name %s already exists on site_id %s", t.word,
                                  quote(*name).c_str(), siteText->c_str()));
        R r;
        r.SiteID = *site;
        r.Name = *name;
        auto doc = api::marshalText(r);
        if (!doc)
            return exitError(doc.error());
        auto reply = backendClient->AuthenticatedPost(t.collection, *doc);
        if (!reply)
            return exitError(reply.error().message());
        // Only 201 counts as created; any other status, including 200, is reported together with
        // the reply body.
        if (reply->status != 201)
            return exitError(strf("backendClient.AuthenticatedPost(%s) returned status code %d: ",
                                  quote(t.collection).c_str(), reply->status) + shownBody(reply->body));
        // Reads the reply over the record that was sent, which is how r gets the ID printed below.
        if (auto ok = api::unmarshalText(reply->body, r); !ok)
            return exitError(ok.error());
        log.info(strf("Created asset tag %s %s %s ", t.word, r.ID.String().c_str(), quote(r.Name).c_str()));
        return {};
    }

    // Shared start of update and remove: parse the id, connect, then load. The callers check
    // NArg() first, since Arg(0) is read here.
    std::expected<R, CommandError> fetchArgument(Context& c) const
    {
        auto id = idArgument(c.Arg(0), std::string("asset tag ") + t.word + " id");
        if (!id)
            return exitError(id.error());
        if (auto ok = connect(); !ok)
            return exitError(ok.error());
        auto r = ((*backendClient).*fetch)(*id);
        if (!r)
            return exitError(r.error().message());
        return *r;
    }

    ActionResult update(Context& c) const
    {
        if (c.NArg() != 1) {
            c.showHelp();
            return {};
        }
        auto r = fetchArgument(c);
        if (!r)
            return std::unexpected(r.error());
        // Copy taken before the edit; it decides whether anything changed and gives the From line
        // of the question.
        const R before = *r;
        if (const std::string name = c.String("name"); !name.empty())
            r->Name = name;
        if (*r == before) {
            log.info("No changes requested");
            return {};
        }
        // The longer name sets the width for both lines: "Dock" renamed to "Dock West" gives 9.
        // Sizes are in bytes.
        const int w = static_cast<int>(std::max(before.Name.size(), r->Name.size()));
        if (!userConfirm(std::string("Are you sure you want to update asset tag ") + t.word + " " + r->ID.String() +
                         "\n      " + fmtText("name", w, w) + "\nFrom: " + fmtText(before.Name, w, w) +
                         "\nTo:   " + fmtText(r->Name, w, w) + "\nConfirm (y/n)? ")) {
            // Declining is not an error: the action returns success and nothing is written.
            log.info("User canceled");
            return {};
        }
        if (auto ok = patch(*r); !ok)
            return exitError(ok.error());
        log.info("Updated " + r->ID.String());
        return {};
    }

    ActionResult remove(Context& c) const
    {
        if (c.NArg() != 1) {
            c.showHelp();
            return {};
        }
        const bool force = truthValue(c.String("force"));
        auto r = fetchArgument(c);
        if (!r)
            return std::unexpected(r.error());
        const std::string id = r->ID.String();
        if (!force && !userConfirm(strf("Are you sure you want to delete asset tag %s %s [%s] (y/n)? ", t.word,
                                        quote(r->Name).c_str(), id.c_str()))) {
            log.info("User canceled");
            return {};
        }
        if (auto ok = deleteItemByID(std::string(t.collection) + "/" + id); !ok)
            return exitError(ok.error());
        log.info(strf("Deleted asset tag %s %s [%s]", t.word, quote(r->Name).c_str(), id.c_str()));
        return {};
    }

    // The actions capture this, so the Set must outlive the returned command. A temporary Set
    // would leave them with a dangling pointer.
    CLI::App_p command() const
    {
        using CT = CommandTable;
        const std::string word = t.word;
        auto cmd = CT::newCommand(t.command, t.usage, {t.alias});
        auto* l = CT::addSubcommand(*cmd, "list", "print list of asset tag " + word + "s", {"l"});
        CT::addTextFlag(*l, "site_id", {"sid"}, "limit results to site ID");
        CT::setAction(*l, [this](Context& c) { return list(c); });
        auto* cr = CT::addSubcommand(*cmd, "create", "create an asset tag " + word, {"c"});
        CT::addTextFlag(*cr, "site_id", {"sid"}, "site id (required)");
        CT::addTextFlag(*cr, "name", {"n"}, "name of the asset tag " + word + " (required)");
        CT::setAction(*cr, [this](Context& c) { return create(c); });
        auto* u = CT::addSubcommand(*cmd, "update", "update an asset tag " + word + "'s parameters", {"u"});
        CT::addTextFlag(*u, "name", {"n"}, "name of asset tag " + word);
        CT::setAction(*u, [this](Context& c) { return update(c); }, t.argument);
        auto* d = CT::addSubcommand(*cmd, "delete", "delete an asset tag " + word);
        CT::addTextFlag(*d, "force", {}, "delete without prompt");
        CT::setAction(*d, [this](Context& c) { return remove(c); }, t.argument);
        return cmd;
    }
};

}  // namespace vntadmin::beaconsets
