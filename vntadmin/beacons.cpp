/*
 * Implements the assettag command: listing, creating, changing and deleting beacons, setting their
 * group and labels, and looking up vendor ids at kontakt.io. assetTagCommand() wires each
 * subcommand to an action, which calls connect() and then uses the shared backendClient. Actions
 * on existing tags accept a record id or an Eddystone instance number and resolve both through one
 * lookup. Changes are made on a local copy of the record, which is then handed to patchAssetTag.
 * Helpers return errors as text, and the actions turn them into exit errors.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "commandtable.h"
#include "families.h"
#include "httpclient.h"
#include "kontaktio.h"
#include "log.h"
#include "sitestructure.h"

#ifndef VNTADMIN_KONTAKTIO_DEFAULT_URL
// Used when VNTADMIN_KONTAKTIO_API_URL is unset or empty; a build can define its own value
// instead.
#define VNTADMIN_KONTAKTIO_DEFAULT_URL "https://api.kontakt.io"
#endif

namespace vntadmin {

namespace {

// Tried for each tag before the custom namespaces of the site's areas.
const char* const kDefaultNamespace = "f7826da6bc5b71e0893e";
const char* const kVendorPanel = "https://panel.kontakt.io";

// Matches these six spellings exactly; "yes", "on" and empty text read as false.
bool truthValue(const std::string& text)
{
    return text == "1" || text == "t" || text == "T" || text == "TRUE" || text == "true" || text == "True";
}

// Only 1 has a name; 0 and any other stored number print as "unknown".
const char* typeName(api::BeaconTypes type)
{
    return static_cast<std::int64_t>(type) == 1 ? "kontakt.io" : "unknown";
}

const char* tf(bool v)
{
    return v ? "true" : "false";
}

// An integer literal: decimal, or hexadecimal, octal and binary after 0x, 0o
// (or a leading 0) and 0b, with single underscores between digits; no sign.
// The value must fit in `bits` bits.
std::expected<std::uint64_t, std::string> parseUintLiteral(const std::string& text, int bits,
                                                           const char* fn = "strconv.ParseUint")
{
    // Both messages quote the whole input. parseIntLiteral tells them apart by the ending "range",
    // so a change of wording here affects it.
    const std::string syntax = std::string(fn) + ": parsing " + quote(text) + ": invalid syntax";
    const std::string range = std::string(fn) + ": parsing " + quote(text) + ": value out of range";
    if (text.empty())
        return std::unexpected(syntax);
    int base = 10;
    size_t i = 0;
    bool prefixed = false;
    // Needs two characters, so a lone "0" stays decimal. "0x1F" becomes base 16 with digits from
    // index 2, and "017" becomes base 8 from index 1, giving 15.
    if (text.size() >= 2 && text[0] == '0') {
        const char p = static_cast<char>(std::tolower(static_cast<unsigned char>(text[1])));
        if (p == 'x' || p == 'o' || p == 'b') {
            base = p == 'x' ? 16 : p == 'o' ? 8 : 2;
            i = 2;
            prefixed = true;
        } else {
            base = 8;
            i = 1;
            prefixed = true;
        }
    }
    // Underscores: only between digits, or right after a prefix.
    bool lastUnderscore = false;
    // A prefix counts as a digit here, so "0x_1F" and "0_17" pass while "_17" fails at its first
    // character.
    bool lastDigit = prefixed;
    bool sawDigit = false;
    unsigned __int128 value = 0;
    bool overflow = false;
    // For 48 bits this is 0xFFFFFFFFFFFF. The 128-bit type keeps the shift valid for 64 bits as
    // well.
    const unsigned __int128 limit = (static_cast<unsigned __int128>(1) << bits) - 1;
    for (size_t k = i; k < text.size(); ++k) {
        const char ch = text[k];
        if (ch == '_') {
            if (!lastDigit)
                return std::unexpected(syntax);
            lastUnderscore = true;
            // Clearing this makes a second underscore in a row fail, so "1_000" is 1000 and
            // "1__000" is a syntax error.
            lastDigit = false;
            continue;
        }
        int d = -1;
        if (std::isdigit(static_cast<unsigned char>(ch)))
            d = ch - '0';
        else if (std::isalpha(static_cast<unsigned char>(ch)))
            d = std::tolower(static_cast<unsigned char>(ch)) - 'a' + 10;
        if (d < 0 || d >= base)
            return std::unexpected(syntax);
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        // The flag stays set and the scan goes on, so a bad character later in the text is
        // reported as a syntax error rather than a range error. It is set well before the 128-bit
        // value could wrap.
        if (value > limit)
            overflow = true;
        lastUnderscore = false;
        lastDigit = true;
        sawDigit = true;
    }
    // Rejects a trailing underscore, as in "12_", and a prefix with no digits after it, as in
    // "0x".
    if (lastUnderscore || (!sawDigit && !(base == 8 && i == 1)))
        return std::unexpected(syntax);
    if (overflow)
        return std::unexpected(range);
    return static_cast<std::uint64_t>(value);
}

// The same with an optional sign, as a signed 64-bit number.
std::expected<std::int64_t, std::string> parseIntLiteral(const std::string& text)
{
    // Strips one sign and parses the rest as unsigned. A second sign, as in "+-5", is then not a
    // digit and fails.
    const std::string body = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? text.substr(1) : text;
    const bool negative = !text.empty() && text[0] == '-';
    auto v = parseUintLiteral(body, 64, "strconv.ParseInt");
    // Builds the message again because the inner one quotes the text without its sign.
    if (!v)
        return std::unexpected(strf("strconv.ParseInt: parsing %s: %s", quote(text).c_str(),
                                    v.error().ends_with("range") ? "value out of range" : "invalid syntax"));
    // The negative side reaches one further than the positive: 0x8000000000000000 is accepted with
    // a minus sign and is out of range without one.
    if ((!negative && *v > 0x7FFFFFFFFFFFFFFFull) || (negative && *v > 0x8000000000000000ull))
        return std::unexpected("strconv.ParseInt: parsing " + quote(text) + ": value out of range");
    // Negates while still unsigned, where wraparound is well defined, so the smallest 64-bit value
    // converts without signed overflow.
    return negative ? static_cast<std::int64_t>(0 - *v) : static_cast<std::int64_t>(*v);
}

bool isRecordIDText(const std::string& text)
{
    return api::ResourceIDFromString(text).has_value();
}

// Text that parses as a record id is taken as one, and siteIDText is then not used. Anything else
// must be an instance number of at most 48 bits, which has to match exactly one tag.
std::expected<models::Beacon, std::string> getAssetTagByIDOrInstance(const std::string& text,
                                                                     const std::string& siteIDText)
{
    if (isRecordIDText(text)) {
        auto b = backendClient->GetBeacon(text);
        if (!b)
            return std::unexpected(b.error().message());
        return *b;
    }
    auto instance = parseUintLiteral(text, 48);
    if (!instance)
        return std::unexpected(instance.error());
    // Sends the number in decimal whatever form was typed: "0x1F" is searched as 31.
    solvane::client::Query query{{"eddystone_instance_id", {std::to_string(*instance)}}};
    if (!siteIDText.empty())
        query["site_id"] = {siteIDText};
    std::vector<models::Beacon> found;
    if (auto ok = backendClient->get("GetBeacons", "beacons", query, found); !ok)
        return std::unexpected(ok.error().message());
    if (found.empty())
        return std::unexpected("couldn't find asset tag with instance_id = " + text);
    // An instance number can occur on more than one site, so several hits are an error instead of
    // a pick; the hint appears only if no site was given.
    if (found.size() > 1)
        return std::unexpected("Multiple assetTags with instance_id = " + text + " found." +
                               (siteIDText.empty() ? "Try again with --site_id" : ""));
    return found.front();
}

// An empty site text leaves the filter out, so the request is not limited to one site. The result
// is ordered by instance number, and equal numbers keep the order of the reply.
std::expected<std::vector<models::Beacon>, std::string> getAllAssetTags(const std::string& siteIDText)
{
    solvane::client::Query query;
    if (!siteIDText.empty())
        query["site_id"] = {siteIDText};
    std::vector<models::Beacon> tags;
    if (auto ok = backendClient->get("GetBeacons", "beacons", query, tags); !ok)
        return std::unexpected(ok.error().message());
    std::stable_sort(tags.begin(), tags.end(), [](const models::Beacon& a, const models::Beacon& b) {
        return a.EddystoneInstanceID < b.EddystoneInstanceID;
    });
    return tags;
}

// Shared by the two header lines. The rows in listAssetTags have their own format string, so a
// column change has to be made in both.
const char* const kTagColumns = "%-11s  %-7s  %-14s  %-9s  %-24s  %-10s  %-20s  %-21s";

// Loads one record from a path and checks the status before parsing, so an error body is never
// read as an R.
template <class R>
std::expected<R, std::string> getByStatus(const std::string& path)
{
    auto reply = backendClient->AuthenticatedGet(path);
    if (!reply)
        return std::unexpected(reply.error().message());
    if (reply->status != 200)
        return std::unexpected(strf("error: unexpected status code %d", reply->status));
    R r;
    if (auto ok = api::unmarshalText(reply->body, r); !ok)
        return std::unexpected(ok.error());
    return r;
}

void listAssetTagHeader(bool labels)
{
    print(strf(kTagColumns, "id", "enabled", "instance", "vendor_id", "name", "type", "group", "description") +
          (labels ? "  labels" : "") + "\n");
    print(strf(kTagColumns, "--", "-------", "--------", "---------", "----", "----", "-----", "-----------") +
          (labels ? "  ------" : "") + "\n");
}

// Makes a request for each tag that has a group, and with labels on another for each label, so
// long lists cost many calls.
Done listAssetTags(const std::vector<models::Beacon>& tags, bool labels)
{
    for (const auto& t : tags) {
        std::string group;
        if (t.BeaconGroupID.Valid) {
            auto g = getByStatus<models::BeaconGroup>("beacon_groups/" + t.BeaconGroupID.String());
            // A failed group lookup does not end the listing: the cell shows the raw id followed
            // by the error text.
            group = g ? quote(g->Name) + "[" + g->ID.String() + "]" : t.BeaconGroupID.String() + g.error();
        }
        // The instance is padded to 12 hex digits, so with "0x" it fills the 14-wide column: 31
        // prints as 0x00000000001F.
        print(strf("%-11s  %-7s  0x%012llX  %-9s  %-24s  %-10s  %-20s  %-23s", t.ID.String().c_str(), tf(t.Enabled),
                   static_cast<unsigned long long>(t.EddystoneInstanceID), t.VendorID.c_str(), t.Name.c_str(),
                   typeName(t.BeaconType), group.c_str(), t.Description.c_str()));
        if (labels) {
            std::string row;
            for (size_t i = 0; i < t.BeaconTagIDs.size(); ++i) {
                auto l = getByStatus<models::BeaconTag>("beacon_tags/" + t.BeaconTagIDs[i].String());
                if (!l) {
                    // Unlike a group, a label that can't be loaded ends the whole listing; the
                    // labels gathered so far are printed first.
                    print(row);
                    return std::unexpected(l.error());
                }
                row += (i ? ", " : "") + quote(l->Name) + "[" + l->ID.String() + "]";
            }
            print(row);
        }
        print("\n");
    }
    return {};
}

ActionResult assetTagListAction(Context& c)
{
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto tags = getAllAssetTags(c.String("site_id"));
    if (!tags)
        return exitError(tags.error());
    log.info("\nAsset Tags:");
    const bool labels = truthValue(c.String("showlabels"));
    listAssetTagHeader(labels);
    if (auto ok = listAssetTags(*tags, labels); !ok)
        return exitError(ok.error());
    return {};
}

// A clash on either the instance number or the name within the site is enough, so these are two
// lookups. The second runs only if the first finds nothing.
std::expected<bool, std::string> assetTagExists(const api::ResourceID& site, std::int64_t instance,
                                                const std::string& name)
{
    auto found = resourceExists(models::Beacon{}, {{"site_id", {site.String()}},
                                                   {"eddystone_instance_id", {std::to_string(instance)}}});
    if (!found)
        return std::unexpected(found.error());
    if (found->first)
        return true;
    found = resourceExists(models::Beacon{}, {{"site_id", {site.String()}}, {"name", {name}}});
    if (!found)
        return std::unexpected(found.error());
    return found->first;
}

// Expects checked values: the type is cast and the instance stored as given. createAssetTagAction
// does the range and duplicate checks before calling.
Done createAssetTag(const api::ResourceID& site, const std::string& name, std::int64_t instance, std::int64_t type,
                    const std::string& description, bool enabled)
{
    models::Beacon b;
    b.SiteID = site;
    b.Name = name;
    b.Description = description;
    b.EddystoneInstanceID = instance;
    b.BeaconType = static_cast<decltype(b.BeaconType)>(type);
    b.Enabled = enabled;
    auto doc = api::marshalText(b);
    if (!doc)
        return std::unexpected(doc.error());
    auto reply = backendClient->AuthenticatedPost("beacons", *doc);
    if (!reply)
        return std::unexpected(reply.error().message());
    if (reply->status != 201)
        return std::unexpected(strf("backendClient.AuthenticatedPost(%s) returned status code %d: ",
                                    quote("beacons").c_str(), reply->status) + shownBody(reply->body));
    // Parses the reply into the same record, so the summary below shows the id and vendor id from
    // the backend, which were not set before the POST.
    if (auto ok = api::unmarshalText(reply->body, b); !ok)
        return std::unexpected(ok.error());
    log.info(strf("Created Asset Tag [%s]\n\tName:        %s\n\tDescription: %s\n\tInstance:    0x%012llX\n\tType:    "
                  "    %s\n\tVendor ID:   %s\n\tEnabled:     %s\n",
                  b.ID.String().c_str(), quote(b.Name).c_str(), quote(b.Description).c_str(),
                  static_cast<unsigned long long>(b.EddystoneInstanceID), typeName(b.BeaconType), b.VendorID.c_str(),
                  tf(b.Enabled)));
    return {};
}

ActionResult createAssetTagAction(Context& c)
{
    std::string values[3];
    // The order fixes the indexes used below: values[0] is the site, values[1] the name and
    // values[2] the instance.
    const char* required[] = {"site_id", "name", "instance_id"};
    for (int i = 0; i < 3; ++i) {
        auto v = checkRequiredStringParam(c, required[i]);
        if (!v)
            return std::unexpected(v.error());
        values[i] = *v;
    }
    auto site = api::ResourceIDFromString(values[0]);
    if (!site)
        return exitError("site_id invalid: " + site.error());
    // Parsed as signed so that "-5" gets the message about negative numbers and not a syntax
    // error.
    auto instance = parseIntLiteral(values[2]);
    if (!instance)
        return exitError("instance_id missing or invalid: " + instance.error());
    if (*instance < 0)
        return exitError("instance_id must be >= 0");
    // The same 48-bit limit that getAssetTagByIDOrInstance applies, so an accepted number can also
    // be looked up later.
    if (*instance > 0xFFFFFFFFFFFFll)
        return exitError("instance_id must be <= 0xffffffffffff");
    auto type = parseUintLiteral(c.String("type"), 64);
    // Text that does not parse, including empty text, becomes type 0, shown as "unknown".
    const std::uint64_t t = type ? *type : 0;
    if (t > 1)
        return exitError("type invalid");
    const std::string description = c.String("description");
    const bool enabled = truthValue(c.String("enable"));
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto exists = assetTagExists(*site, *instance, values[1]);
    if (!exists)
        return exitError(exists.error());
    if (*exists)
        return exitError(strf("Error: an asset tag with eddystone instance id 0x%012llX or name %s already exists on "
                              "site_id %s",
                              static_cast<unsigned long long>(*instance), quote(values[1]).c_str(), values[0].c_str()));
    if (auto ok = createAssetTag(*site, values[1], *instance, static_cast<std::int64_t>(t), description, enabled); !ok)
        return exitError(ok.error());
    return {};
}

ActionResult updateAssetTagAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    const std::string site = c.String("site_id");
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto tag = getAssetTagByIDOrInstance(c.Arg(0), site);
    if (!tag)
        return exitError(tag.error());
    // Kept to detect whether the options changed anything and to fill the From line of the
    // question.
    const models::Beacon before = *tag;
    // Empty text means the option was not given, so this command can't blank a name or a
    // description.
    if (const std::string name = c.String("name"); !name.empty())
        tag->Name = name;
    if (const std::string type = c.String("type"); !type.empty()) {
        auto v = parseUintLiteral(type, 64);
        if (!v)
            return exitError("type " + type + " invaild: " + v.error());
        if (*v > 1)
            return exitError(strf("type %llu invalid", static_cast<unsigned long long>(*v)));
        tag->BeaconType = static_cast<decltype(tag->BeaconType)>(*v);
        // An unknown type has no vendor, so the old vendor id goes with it; switching from 1 to 0
        // clears it, while setting 1 leaves it as it is.
        if (*v == 0)
            tag->VendorID.clear();
    }
    if (const std::string d = c.String("description"); !d.empty())
        tag->Description = d;
    tag->Enabled = truthValue(c.String("enable"));
    if (*tag == before) {
        log.info("No changes requested");
        return {};
    }
    // Both rows and the title use the longer of the two names, so that the columns line up.
    const int w = static_cast<int>(std::max(before.Name.size(), tag->Name.size()));
    auto row = [&](const models::Beacon& b) {
        return strf("%s  0x%012llX  %-10s  %-5s  %s", fmtText(b.Name, w, w).c_str(),
                    static_cast<unsigned long long>(b.EddystoneInstanceID), typeName(b.BeaconType), tf(b.Enabled),
                    b.Description.c_str());
    };
    const std::string question =
        "Are you sure you want to update asset tag " + tag->ID.String() + "\n      " +
        strf("%s  %-14s  %-10s  %-5s  %s", fmtText("name", w, w).c_str(), "instance_id", "type", "enable",
             "description") +
        "\nFrom: " + row(before) + "\nTo:   " + row(*tag) + "\nConfirm (y/n)? ";
    if (!userConfirm(question)) {
        log.info("User canceled");
        return {};
    }
    if (auto ok = patchAssetTag(*tag); !ok)
        return exitError(ok.error());
    log.info("Updated " + tag->ID.String());
    return {};
}

ActionResult deleteAssetTagAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    const std::string site = c.String("site_id");
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    const bool force = truthValue(c.String("force"));
    auto tag = getAssetTagByIDOrInstance(c.Arg(0), site);
    if (!tag)
        return exitError(tag.error());
    // Kept as unsigned long long because the %llX conversions in both messages require that type.
    const auto instance = static_cast<unsigned long long>(tag->EddystoneInstanceID);
    if (!force && !userConfirm(strf("Are you sure you want to delete asset tag [%s] with name: %s vendor id: %s "
                                    "instance: 0x%012llX (y/n)? ",
                                    tag->ID.String().c_str(), quote(tag->Name).c_str(), quote(tag->VendorID).c_str(),
                                    instance))) {
        log.info("User canceled");
        return {};
    }
    // Deletes by record id even if the tag was named by its instance number.
    if (auto ok = deleteItemByID("beacons/" + tag->ID.String()); !ok)
        return exitError(ok.error());
    log.info(strf("Deleted AssetTag %s 0x%08llX [%s]", quote(tag->Name).c_str(), instance, tag->ID.String().c_str()));
    return {};
}

// The membership subcommands: flag, then site, connect, the tag, the change, the PATCH.
ActionResult membership(Context& c, const char* flag,
                        const std::function<std::expected<void, std::string>(models::Beacon&, const api::ResourceID&)>&
                            change)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    api::ResourceID id;
    // A null flag means the subcommand takes no id; change then receives a default ResourceID and
    // should ignore it.
    if (flag) {
        auto text = checkRequiredStringParam(c, flag);
        if (!text)
            return std::unexpected(text.error());
        auto parsed = api::ResourceIDFromString(*text);
        if (!parsed)
            return exitError(parsed.error());
        id = *parsed;
    }
    const std::string site = c.String("site_id");
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto tag = getAssetTagByIDOrInstance(c.Arg(0), site);
    if (!tag)
        return exitError(tag.error());
    if (auto ok = change(*tag, id); !ok)
        return exitError(ok.error());
    if (auto ok = patchAssetTag(*tag); !ok)
        return exitError(ok.error());
    return {};
}

// The vendor lookup of one tag: the default namespace first, then the site's area namespaces.
void updateAssetTagVendorId(kontaktio::KontaktIo& k, models::Beacon& tag)
{
    // The vendor lookup takes the instance as 12 hex digits without "0x": 31 is sent as
    // 00000000001F.
    const std::string instance = strf("%012llX", static_cast<unsigned long long>(tag.EddystoneInstanceID));
    // Type 0 is set first and raised to 1 on a match. If no namespace matches, the type stays 0
    // and VendorID keeps its earlier text.
    tag.BeaconType = static_cast<decltype(tag.BeaconType)>(0);
    auto id = k.GetUniqueID(kDefaultNamespace, instance);
    if (id) {
        tag.VendorID = *id;
        tag.BeaconType = static_cast<decltype(tag.BeaconType)>(1);
        return;
    }
    log.debug("k.GetCachedUniqueID default ns error: " + id.error().message);
    auto areas = backendClient->GetAreas({{"site_id", {tag.SiteID.String()}}});
    if (!areas) {
        log.debug("backendClient.GetAreas error: " + areas.error().message());
        return;
    }
    // Areas without a custom namespace are skipped, and the first namespace with a match wins, so
    // the order of the areas decides between several.
    for (const auto& a : *areas) {
        if (a.CustomBeaconNamespace.empty())
            continue;
        auto found = k.GetUniqueID(a.CustomBeaconNamespace, instance);
        if (found) {
            tag.VendorID = *found;
            tag.BeaconType = static_cast<decltype(tag.BeaconType)>(1);
            return;
        }
        log.debug("k.GetCachedUniqueID ns: " + a.CustomBeaconNamespace + " error: " + found.error().message);
    }
}

ActionResult autoUpdateVendorAction(Context& c)
{
    const bool all = truthValue(c.String("all"));
    // Requires either --all or at least one argument, so that a bare command shows the help and
    // changes nothing.
    if (!all && c.NArg() == 0) {
        c.showHelp();
        return {};
    }
    const std::string site = c.String("site_id");
    const bool force = truthValue(c.String("force"));
    const char* key = std::getenv("VNTADMIN_KONTAKTIO_API_KEY");
    // An empty variable counts as unset. This is checked before connect(), so a missing key costs
    // no backend call.
    if (!key || !*key)
        return exitError("need to set VNTADMIN_KONTAKTIO_API_KEY");
    const char* urlEnv = std::getenv("VNTADMIN_KONTAKTIO_API_URL");
    const std::string url = urlEnv && *urlEnv ? urlEnv : VNTADMIN_KONTAKTIO_DEFAULT_URL;
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    kontaktio::KontaktIoConfig config;
    config.Client = std::make_shared<kontaktio::HttpClient>();
    config.KontaktIoUrl = url;
    config.Apikey = key;
    auto vendor = kontaktio::KontaktIo::New(config);
    if (!vendor)
        return exitError(vendor.error());
    std::vector<std::string> ids;
    // With --all the tags are collected as record ids and the arguments are not used; site_id then
    // limits which tags are taken.
    if (all) {
        auto tags = getAllAssetTags(site);
        if (!tags)
            return exitError(tags.error());
        for (const auto& t : *tags)
            ids.push_back(t.ID.String());
    } else {
        ids = c.Args();
    }
    // Each tag is loaded again just before its lookup, so the values compared and patched are
    // current. An error ends the run, and tags already updated stay updated.
    for (const auto& id : ids) {
        auto tag = getAssetTagByIDOrInstance(id, site);
        if (!tag)
            return exitError(tag.error());
        const models::Beacon before = *tag;
        print("Getting Unique ID for asset tag " + tag->ID.String() + ": ");
        // The text above has no newline, so without the flush it could stay in the buffer during
        // the vendor lookup.
        std::fflush(stdout);
        updateAssetTagVendorId(**vendor, *tag);
        print(tag->VendorID + "\n");
        if (*tag == before) {
            log.info("No changes required");
            continue;
        }
        if (!force && !userConfirm("Are you sure you want to update? (y/n)? ")) {
            log.info("User canceled");
            // Declining skips this tag only; the loop goes on with the next one.
            continue;
        }
        if (auto ok = patchAssetTag(*tag); !ok)
            return exitError(ok.error());
        log.info("Updated " + tag->ID.String());
    }
    return {};
}

}  // namespace

// Flags are declared as text, and the actions parse numbers, ids and truth values themselves. A
// flag name here must match the one the action passes to c.String() or checkRequiredStringParam().
CLI::App_p assetTagCommand()
{
    using CT = CommandTable;
    auto command = CT::newCommand("assettag", "asset tag commands", {"at"});
    const std::string tagArgument = "<asset tag id or eddystone instance id (hex allowed)>";

    auto* list = CT::addSubcommand(*command, "list", "print list of asset tags", {"l"});
    CT::addTextFlag(*list, "site_id", {"sid"}, "limit results to site `ID`");
    CT::addTextFlag(*list, "st", {"showlabels"}, "show labels");
    CT::setAction(*list, assetTagListAction);

    auto* create = CT::addSubcommand(*command, "create", "create an asset tag", {"c"});
    CT::addTextFlag(*create, "site_id", {"sid"}, "site id (required)");
    CT::addTextFlag(*create, "name", {"n"}, "name of the asset tag (required)");
    CT::addTextFlag(*create, "instance_id", {"iid"}, "eddystone instance id (6 bytes, hex allowed) (required)");
    CT::addTextFlag(*create, "type", {"t"}, "type of asset tag (E.g. 0=unknown, kontakt.io)");
    CT::addTextFlag(*create, "description", {"d"}, "description of the asset tag");
    CT::addTextFlag(*create, "enable", {"e"}, "Enable the usage of this asset tag (default: disabled)");
    CT::setAction(*create, createAssetTagAction);

    auto* update = CT::addSubcommand(*command, "update", "update a asset tag's parameters", {"u"});
    CT::addTextFlag(*update, "name", {"n"}, "name of asset tag");
    CT::addTextFlag(*update, "type", {"t"}, "type of asset tag (0=unknown, 1=kontakt.io)");
    CT::addTextFlag(*update, "description", {"d"}, "description of the asset tag");
    CT::addTextFlag(*update, "site_id", {"sid"}, "site id");
    CT::addTextFlag(*update, "enable", {"e"}, "Enable the usage of this asset tag (default: disabled)");
    CT::setAction(*update, updateAssetTagAction, "asset tag id");

    auto* av = CT::addSubcommand(*command, "autovendor", "automatically update vendor id", {"av"});
    CT::addTextFlag(*av, "all", {"a"}, "update all asset tags");
    CT::addTextFlag(*av, "force", {}, "update without prompt");
    CT::addTextFlag(*av, "site_id", {"sid"}, "site id");
    CT::setAction(*av, autoUpdateVendorAction, "asset_tag_id asset_tag_id ... | --all");
    // Replaces the usage line with a longer text that names the required environment variable.
    CT::setUsageLine(*av, std::string("vntadmin assettag autovendor asset_tag_id asset_tag_id ... | --all\n\n") +
                              "   This command will update the vendor_id and the type attribute of all\n"
                              "   asset tags that are passed in the argument list.\n\n"
                              "   You need to set the VNTADMIN_KONTAKTIO_API_KEY environment variable.\n\n"
                              "   You can get these settings on " + kVendorPanel + "\n\n"
                              "   All asset tags of the org are updated with the --all flag.");

    auto* del = CT::addSubcommand(*command, "delete", "delete an asset tag");
    CT::addTextFlag(*del, "force", {}, "delete without prompt");
    CT::addTextFlag(*del, "site_id", {"sid"}, "site id");
    CT::setAction(*del, deleteAssetTagAction, tagArgument);

    auto* ag = CT::addSubcommand(*command, "addtogroup", "add an asset tag to a asset tag group by group_id", {"ag"});
    CT::addTextFlag(*ag, "group_id", {"gid"}, "asset tag group id (required)");
    CT::addTextFlag(*ag, "site_id", {"sid"}, "site id");
    CT::setAction(
        *ag,
        [](Context& c) {
            return membership(c, "group_id", [](models::Beacon& b, const api::ResourceID& id) -> Done {
                // A beacon holds a single group id, so this replaces any earlier group.
                b.BeaconGroupID = id;
                return {};
            });
        },
        tagArgument);

    auto* rg = CT::addSubcommand(*command, "removegroup", "remove an asset tag from all asset tag groups", {"rg"});
    CT::addTextFlag(*rg, "site_id", {"sid"}, "site id");
    CT::setAction(
        *rg,
        [](Context& c) {
            // Passes no flag name, so membership asks for no id, and one assignment is enough to
            // take the tag out of its group.
            return membership(c, nullptr, [](models::Beacon& b, const api::ResourceID&) -> Done {
                b.BeaconGroupID = api::ResourceID{};
                return {};
            });
        },
        tagArgument);

    auto* al = CT::addSubcommand(*command, "addlabel", "add an asset tag label to a asset tag", {"at"});
    CT::addTextFlag(*al, "label_id", {"tid"}, "label_id (required)");
    CT::addTextFlag(*al, "site_id", {"sid"}, "site id");
    CT::setAction(
        *al,
        [](Context& c) {
            return membership(c, "label_id", [](models::Beacon& b, const api::ResourceID& id) -> Done {
                // Appends to the labels the tag already has, and membership then patches the
                // record.
                b.BeaconTagIDs.push_back(id);
                return {};
            });
        },
        tagArgument);

    auto* rl = CT::addSubcommand(*command, "removelabel", "remove a asset tag label from a asset tag", {"rt"});
    CT::addTextFlag(*rl, "label_id", {"tid"}, "label_id (required)");
    CT::addTextFlag(*rl, "site_id", {"sid"}, "site id");
    CT::setAction(
        *rl,
        [](Context& c) {
            return membership(c, "label_id", [](models::Beacon& b, const api::ResourceID& id) -> Done {
                auto it = std::find(b.BeaconTagIDs.begin(), b.BeaconTagIDs.end(), id);
                // Removing a label the tag does not carry is an error, so the command stops before
                // the PATCH and does not report success.
                if (it == b.BeaconTagIDs.end())
                    return std::unexpected("AssetTag " + b.ID.String() + " is not labeled with " + id.String());
                b.BeaconTagIDs.erase(it);
                return {};
            });
        },
        tagArgument);
    return command;
}

}  // namespace vntadmin
