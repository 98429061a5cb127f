/*
 * Gives the commands their terminal questions, their checks on typed values and thin wrappers
 * around backend requests. Answers are read byte by byte up to a line feed, then stripped and
 * parsed; failures come back as text in std::expected, while the yes/no and number questions throw
 * InputEnded once input is over. The two collection sets gate the header's templates: patchItem
 * and resourceExists look up a record's GetName() there before sending a request. Requests go
 * through the shared backendClient.
 */
#include "helpers.h"

#include <cerrno>
#include <unistd.h>

namespace vntadmin {

namespace {

// One line of standard input, read unbuffered so that the password prompt
// and these questions share the stream. False at the end of input with
// nothing read.
bool readLine(std::string& line)
{
    line.clear();
    bool any = false;
    for (;;) {
        char c;
        // One byte per call leaves whatever follows the line feed in the stream for the next
        // reader; a larger read would swallow it.
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        // A read error counts as the end of input. Text before the end still makes a line: "ab"
        // without a line feed gives true, and the next call gives false.
        if (n <= 0)
            return any;
        any = true;
        if (c == '\n')
            return true;
        line += c;
    }
}

// Strips the whole run of line ends, so "y\r\n", which readLine delivers as "y\r", becomes "y".
// Other blanks stay.
std::string trimLineEnd(std::string s)
{
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n'))
        s.pop_back();
    return s;
}

std::string parseError(const std::string& text, const char* why)
{
    return "strconv.ParseUint: parsing " + quote(text) + ": " + why;
}

}  // namespace

// The result of readLine is dropped, so ended input and an empty line both give an empty string;
// userAnswer tells them apart.
std::string userInput(const std::string& prompt)
{
    print(prompt);
    std::string line;
    readLine(line);
    return trimLineEnd(line);
}

std::optional<std::string> userAnswer(const std::string& prompt)
{
    print(prompt);
    std::string line;
    if (!readLine(line))
        return std::nullopt;
    return trimLineEnd(line);
}

bool userConfirm(const std::string& prompt)
{
    // Only the exact one-letter answers end the loop; an empty line, "yes" or " y" brings the
    // prompt again. Ended input has to leave by the exception, or the loop would never stop.
    for (;;) {
        print(prompt);
        std::string line;
        if (!readLine(line))
            throw InputEnded();
        const std::string a = trimLineEnd(line);
        if (a == "y" || a == "Y")
            return true;
        if (a == "n" || a == "N")
            return false;
    }
}

std::expected<std::uint64_t, std::string> userNumber(const std::string& prompt)
{
    auto answer = userAnswer(prompt);
    if (!answer)
        throw InputEnded();
    const std::string& a = *answer;
    // The digit loop would turn an empty answer into 0, so it is refused first.
    if (a.empty())
        return std::unexpected(parseError(a, "invalid syntax"));
    std::uint64_t v = 0;
    for (char c : a) {
        // No sign, blank or prefix passes: "-1", " 7" and "0x7" are all syntax errors.
        if (c < '0' || c > '9')
            return std::unexpected(parseError(a, "invalid syntax"));
        const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, so v never wraps. With v = 1844674407370955161 the limit for
        // digit 5 is that same number and 18446744073709551615 passes; for digit 6 the limit is
        // one less and the value is refused.
        if (v > (UINT64_MAX - d) / 10)
            return std::unexpected(parseError(a, "value out of range"));
        v = v * 10 + d;
    }
    return v;
}

// Takes four bits per digit: "0x1F" loses its prefix, then gives 1, then 1 * 16 + 15 = 31. Errors
// quote the text without the prefix.
std::expected<std::uint64_t, std::string> hexStringToUint64(const std::string& text)
{
    std::string digits = text;
    if (digits.starts_with("0x"))
        digits.erase(0, 2);
    if (digits.empty())
        return std::unexpected(parseError(digits, "invalid syntax"));
    std::uint64_t v = 0;
    bool tooBig = false;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::unexpected(parseError(digits, "invalid syntax"));
        // Once past 32 bits v is left alone, so the shift cannot overflow however long the text
        // is. The loop still goes on, so a bad digit further along is reported as a syntax error
        // ahead of the range error. Leading zeros do no harm: "000000001" is 1.
        if (!tooBig) {
            v = (v << 4) | static_cast<std::uint64_t>(d);
            if (v > 0xFFFFFFFFull)
                tooBig = true;
        }
    }
    if (tooBig)
        return std::unexpected(parseError(digits, "value out of range"));
    return v;
}

// Built on the first call and kept until the program ends, so the reference stays valid. An entry
// must equal what the record type's GetName() returns, or patchItem refuses that type.
const std::set<std::string>& patchableCollections()
{
    static const std::set<std::string> s_collections = {
        "organizations", "sites",          "networks",        "gateways",        "nodes",
        "data_sources",  "groups",         "images",          "paths",           "modbus_power_meters",
        "keypads",       "areas",          "tags",            "users",           "geofences",
        "geofence_nodes", "geofence_alarms", "sensors",       "beacons",         "beacon_groups",
        "beacon_tags",   "scenes",         "keypad_buttons",  "group_scene_settings",
    };
    return s_collections;
}

// Kept apart from the patchable set: "policies" and "battery_backup_configs" can be queried but
// not patched.
const std::set<std::string>& queryableCollections()
{
    static const std::set<std::string> s_collections = {
        "beacon_groups", "nodes", "battery_backup_configs", "policies", "beacon_tags", "beacons", "gateways",
    };
    return s_collections;
}

Done patchOrg(const models::Organization& record) { return patchRecord(record); }
Done patchSite(const models::Site& record) { return patchRecord(record); }
Done patchNetwork(const models::Network& record) { return patchRecord(record); }
Done patchGateway(const models::Gateway& record) { return patchRecord(record); }
Done patchNode(const models::Node& record) { return patchRecord(record); }
Done patchImage(const models::Image& record) { return patchRecord(record); }
Done patchPath(const models::Path& record) { return patchRecord(record); }
Done patchArea(const models::Area& record) { return patchRecord(record); }
Done patchUser(const models::User& record) { return patchRecord(record); }
Done patchDataSource(const models::DataSource& record) { return patchRecord(record); }
Done patchGroup(const models::Group& record) { return patchRecord(record); }
Done patchPowerMeter(const models::ModbusPowerMeter& record) { return patchRecord(record); }
Done patchKeypad(const models::Keypad& record) { return patchRecord(record); }
Done patchTag(const models::Tag& record) { return patchRecord(record); }
Done patchGeofence(const models::Geofence& record) { return patchRecord(record); }
Done patchGeofenceNode(const models::GeofenceNode& record) { return patchRecord(record); }
Done patchGeofenceAlarm(const models::GeofenceAlarm& record) { return patchRecord(record); }
Done patchSensor(const models::Sensor& record) { return patchRecord(record); }
// The path follows the record, not the function name: a models::Beacon is patched under whatever
// its GetName() returns.
Done patchAssetTag(const models::Beacon& record) { return patchRecord(record); }
Done patchAssetTagGroup(const models::BeaconGroup& record) { return patchRecord(record); }
Done patchAssetTagLabel(const models::BeaconTag& record) { return patchRecord(record); }

// Unlike patchItem this checks no collection name: the path is sent as the caller built it, for
// example "images/12".
Done deleteItemByID(const std::string& path)
{
    auto reply = backendClient->AuthenticatedDelete(path);
    if (!reply)
        return std::unexpected(reply.error().message());
    if (reply->status != 200 && reply->status != 204)
        return std::unexpected(
            strf("DELETE returned unexpected status code %d: ", reply->status) + shownBody(reply->body));
    return {};
}

// Only emptiness is tested; a value of one blank passes.
std::expected<std::string, CommandError> checkRequiredStringParam(const Context& c, const std::string& flag)
{
    std::string value = c.String(flag);
    if (value.empty())
        return exitError(flag + " missing");
    return value;
}

std::expected<std::string, std::string> idArgument(const std::string& text, const std::string& what)
{
    auto id = api::ResourceIDFromString(text);
    if (!id)
        return std::unexpected(strf("invalid %s %s: %s", what.c_str(), quote(text).c_str(), id.error().c_str()));
    // Text can parse and still leave the identifier unset, and zero or a negative number names no
    // record, so these are refused before a path is built.
    if (!id->Valid || id->Int64 <= 0)
        return std::unexpected(strf("invalid %s %s: not a record identifier", what.c_str(), quote(text).c_str()));
    return id->String();
}

// The checks look at the raw name, because percent-encoding would hide a slash from them.
std::expected<std::string, std::string> pathName(const std::string& name, const std::string& what)
{
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos)
        return std::unexpected(strf("invalid %s %s: a name in a path may not be empty or hold \"/\" or \"..\"",
                                    what.c_str(), quote(name).c_str()));
    return solvane::client::url::pathSegmentEscape(name);
}

std::expected<std::string, std::string> getOrgIdFromName(const std::string& shortName)
{
    std::vector<models::Organization> orgs;
    auto ok = backendClient->get("getOrgIdFromName", "organizations", {{"short_name", {shortName}}}, orgs);
    if (!ok)
        return std::unexpected(ok.error().message());
    // No match and several matches are separate errors, so front() is reached with exactly one
    // organisation.
    if (orgs.empty())
        return std::unexpected("no organizations for short name " + shortName);
    if (orgs.size() > 1)
        return std::unexpected(strf("Multiple (%zu) organizations for short name %s", orgs.size(), shortName.c_str()));
    return orgs.front().ID.String();
}

}  // namespace vntadmin
