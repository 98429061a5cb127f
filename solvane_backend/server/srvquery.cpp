/*
 * Reads and checks request parameters, words the API's errors and adds authorisation scope to
 * statements. The parameter readers share two objects: the map, from which they erase what they
 * have consumed, and the error list, to which they append instead of failing at once. After the
 * last reader, reportUnhandled turns the leftovers into errors, and only an empty list lets the
 * statement run. Authorisation texts must pass checkAuthParams before the scope functions use
 * them, as those have no way to report a malformed one.
 */
#include "srvquery.h"

#include <algorithm>
#include <chrono>
#include <charconv>
#include <cstdio>

namespace srv {

// An unknown code is not refused; the error just gets an empty title.
api::Error apiError(const std::string& code, const std::string& detail)
{
    static const std::map<std::string, std::string> titles = {
        {"4004", "Internal database error"},
        {"4006", "Internal server error"},
        {"4008", "Validation error"},
        {"4012", "Invalid query parameter"},
    };
    auto it = titles.find(code);
    return {code, it == titles.end() ? std::string() : it->second, detail};
}

api::Error errToSQL(const std::string& error) { return apiError("4006", "ToSql returned an error: " + error); }

api::Error errSelect(const std::string& error) { return apiError("4006", "Select returned an error: " + error); }

namespace {

std::string rtrim(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

std::optional<std::string> toIntString(const std::string& text, std::string& error)
{
    auto id = api::ResourceIDFromString(text);
    if (!id) {
        error = "Unable to parse ResourceID from string " + text + ": " + id.error();
        return std::nullopt;
    }
    return std::to_string(id->Int64);
}

// ResourceIDsToIntStrings: decimal texts of the ids, or the first failure.
std::expected<std::vector<std::string>, std::string> idsToIntStrings(const std::vector<std::string>& texts)
{
    // The result is all or nothing: the first text that fails to parse discards the ids already
    // converted.
    std::vector<std::string> out;
    for (const auto& t : texts) {
        std::string error;
        auto s = toIntString(t, error);
        if (!s)
            return std::unexpected(error);
        out.push_back(*s);
    }
    return out;
}

} // namespace

api::Error errMustExist(const std::string& name) { return validationError(rtrim(name) + " must exist"); }

api::Error errNullValue(const std::string& name) { return validationError(rtrim(name) + " must not be null"); }

api::Error errUnhandledParam(const std::string& name) { return paramError("Unhandled query param " + name); }

api::Error validationError(const std::string& detail) { return apiError("4008", detail); }

api::Error paramError(const std::string& detail) { return apiError("4012", detail); }

// The loop variable is unsigned so that bytes from 0x80 up do not turn negative and pass for
// control characters; they are copied as they are, which keeps UTF-8 text readable. A byte 0x1b
// becomes the four characters \x1b.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20 || c == 0x7f) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02x", c);
                out += buf;
            } else {
                out += char(c);
            }
        }
    }
    return out + "\"";
}

// Works on a copy, so the caller's statement stays unpaged. A failed page read leaves the specific
// errors from pageValue followed by the general one. A limit equal to pageLimit is accepted.
std::optional<sql::Select> evalPaginationQueryParams(api::Errors& errors, const sql::Select& statement,
                                                     QueryParams& params, std::uint64_t pageLimit)
{
    const auto page = queryValsPagination(params, errors);
    if (!page.ok) {
        errors.push_back(paramError("unable to parse pagination query vars"));
        return std::nullopt;
    }
    if (page.limit > pageLimit) {
        errors.push_back(paramError("page[limit] must not exceed " + std::to_string(pageLimit)));
        return std::nullopt;
    }
    sql::Select paged = statement;
    paged.Offset(page.offset).Limit(page.limit);
    return paged;
}

// Runs one query per pair and goes on after a failure, so that every missing row is reported. The
// table name becomes part of the statement text, so it must be a fixed name from the code; only
// the id is bound.
void validateIDs(api::Errors& errors, const std::vector<std::pair<std::string, api::ResourceID>>& tableIDs)
{
    for (const auto& [table, id] : tableIDs) {
        auto r = db::selectOneID(Db(), "SELECT id AS Int64, true AS Valid FROM " + table + " WHERE id=$1",
                                 {db::toValue(id)});
        if (!r && r.error().noRows)
            errors.push_back(errMustExist(table));
        else if (!r)
            errors.push_back(errSelect(r.error().message));
    }
}

// An organisation without sites gives an empty list, not an error; scopeSiteColumn makes that case
// an error itself.
std::expected<std::vector<std::int64_t>, std::string> sitesForOrg(std::int64_t organizationID)
{
    auto ids = db::selectIDs(Db(), "SELECT sites.id AS Int64, true AS Valid FROM sites WHERE organization_id=$1",
                             {std::to_string(organizationID)});
    if (!ids)
        return std::unexpected("unable to load sites for org " + std::to_string(organizationID) + ": "
                               + ids.error().message);
    std::vector<std::int64_t> out;
    for (const auto& id : *ids)
        out.push_back(id.Int64);
    return out;
}

// Consumes the parameter even when a text does not convert, so the failure is not reported a
// second time as an unhandled parameter.
std::vector<std::string> queryValsFromResourceIDs(const std::string& name, QueryParams& params, api::Errors& errors)
{
    auto it = params.find(name);
    if (it == params.end())
        return {};
    auto ids = idsToIntStrings(it->second);
    params.erase(it);
    if (!ids)
        errors.push_back(paramError("Unable to convert " + name));
    // This tests the whole list, so an error left by an earlier reader also empties this result.
    // It also keeps the failed `ids` from being dereferenced below.
    if (!errors.empty())
        return {};
    return *ids;
}

// Differs from queryValsFromResourceIDs in refusing more than one value; a parameter present with
// no values gives an empty result without an error.
std::vector<std::string> queryValFromResourceIDs(const std::string& name, QueryParams& params, api::Errors& errors)
{
    auto it = params.find(name);
    if (it == params.end())
        return {};
    if (it->second.size() > 1) {
        params.erase(it);
        errors.push_back(paramError("Multi-value query param " + name + " in a single value context"));
        return {};
    }
    auto ids = idsToIntStrings(it->second);
    params.erase(it);
    if (!ids)
        errors.push_back(paramError("Unable to convert " + name));
    if (!errors.empty())
        return {};
    return *ids;
}

std::vector<std::string> queryValsRaw(const std::string& name, QueryParams& params, api::Errors&)
{
    auto it = params.find(name);
    if (it == params.end())
        return {};
    auto values = std::move(it->second);
    params.erase(it);
    return values;
}

// With collection "area", areaName must equal `relationship` for the values of areaID to be used.
// On a mismatch both parameters stay in the map, so a later filter with the same collection and
// another relationship can claim them.
std::vector<std::string> queryValsFromRelations(const std::string& collection, const std::string& relationship,
                                                QueryParams& params, api::Errors& errors)
{
    const std::string nameKey = collection + "Name";
    const std::string idKey = collection + "ID";
    auto n = params.find(nameKey);
    if (n == params.end() || n->second.empty())
        return {};
    // Reading goes on with the first name, but the recorded error makes the result empty at the
    // end.
    if (n->second.size() > 1)
        errors.push_back(paramError("Found more than one value for " + nameKey));
    if (n->second.front() != relationship)
        return {};
    // A name without its ID parameter is left in place, where reportUnhandled will find it.
    auto i = params.find(idKey);
    if (i == params.end())
        return {};
    auto ids = idsToIntStrings(i->second);
    if (!ids)
        errors.push_back(paramError("Unable to convert " + idKey));
    params.erase(i);
    params.erase(nameKey);
    if (!errors.empty() || !ids)
        return {};
    return *ids;
}

namespace {

// from_chars takes no leading blanks or signs for an unsigned value and reports overflow. It stops
// at the first foreign character, so "10x" parses as 10 with `end` at the "x"; comparing `end`
// with the end of the text rejects it.
std::optional<std::uint64_t> parseUnsigned(const std::string& text)
{
    std::uint64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return v;
}

std::optional<std::uint64_t> pageValue(const char* key, QueryParams& params, api::Errors& errors)
{
    auto it = params.find(key);
    if (it == params.end()) {
        errors.push_back(paramError(std::string(key) + " is a required parameter"));
        return std::nullopt;
    }
    // The text is copied before the erase destroys it. Only the first value counts, and a
    // parameter without values becomes an empty text, which fails to parse.
    const std::string text = it->second.empty() ? std::string() : it->second.front();
    params.erase(it);
    auto v = parseUnsigned(text);
    if (!v)
        errors.push_back(paramError("Unable to parse " + std::string(key) + " " + text));
    return v;
}

// One value of a number or flag parameter: nullopt (with the error added, the
// parameter kept) when the count is not one.
const std::string* singleValue(const std::string& name, QueryParams& params, api::Errors& errors)
{
    // The iterator is not tested, so the parameter must exist; both callers check with contains
    // first.
    auto it = params.find(name);
    if (it->second.size() != 1) {
        errors.push_back(paramError("invalid number of values (" + std::to_string(it->second.size())
                                    + ") for param " + quoted(name)));
        return nullptr;
    }
    // Points into the map, so callers must finish with the text before they erase the parameter.
    return &it->second.front();
}

} // namespace

PageRange queryValsPagination(QueryParams& params, api::Errors& errors)
{
    // Both values are read before either is tested, so one request can learn of problems with
    // both.
    auto offset = pageValue("page[offset]", params, errors);
    auto limit = pageValue("page[limit]", params, errors);
    if (!offset || !limit)
        return {};
    return {*offset, *limit, true};
}

// The second member tells whether the parameter was present, so {0, true} can be a real zero or a
// failure; only `errors` tells them apart. A value that fails stays in the map, while a good one
// is erased.
std::pair<std::int64_t, bool> queryValsInt64(const std::string& name, QueryParams& params, api::Errors& errors)
{
    if (!params.contains(name))
        return {0, false};
    const std::string* text = singleValue(name, params, errors);
    if (!text)
        return {0, true};
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), v);
    if (ec != std::errc() || end != text->data() + text->size() || text->empty()) {
        errors.push_back(paramError("invalid value " + quoted(*text) + " for param " + quoted(name)));
        return {0, true};
    }
    params.erase(name);
    return {v, true};
}

std::pair<bool, bool> queryValsBool(const std::string& name, QueryParams& params, api::Errors& errors)
{
    if (!params.contains(name))
        return {false, false};
    const std::string* text = singleValue(name, params, errors);
    if (!text)
        return {false, true};
    // Matching is exact: "True" is accepted, "tRUE" is an error. As in queryValsInt64, the second
    // member means present, not valid.
    static const std::vector<std::string> yes = {"1", "t", "T", "TRUE", "true", "True"};
    static const std::vector<std::string> no = {"0", "f", "F", "FALSE", "false", "False"};
    bool v = false;
    if (std::find(yes.begin(), yes.end(), *text) != yes.end()) {
        v = true;
    } else if (std::find(no.begin(), no.end(), *text) == no.end()) {
        errors.push_back(paramError("invalid value " + quoted(*text) + " for param " + quoted(name)));
        return {false, true};
    }
    params.erase(name);
    return {v, true};
}

// Must run after the last reader, pagination included, since a parameter not yet consumed would be
// reported here.
void reportUnhandled(const QueryParams& params, api::Errors& errors)
{
    for (const auto& [name, values] : params)
        errors.push_back(errUnhandledParam(name));
}

// At most 18 digits keeps the number below the 64-bit limit of 9223372036854775807, so an accepted
// text cannot overflow an int64.
bool isDecimalID(const std::string& text)
{
    if (text.empty() || text.size() > 18)
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Each piece between commas must be an id, so "1,2" passes while an empty text, "1,,2" and "1,"
// fail.
bool isDecimalIDList(const std::string& text)
{
    std::size_t start = 0;
    for (;;) {
        const auto comma = text.find(',', start);
        // For the last piece `comma` is npos and the length is huge; substr cuts it at the end of
        // the text.
        if (!isDecimalID(text.substr(start, comma - start)))
            return false;
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

// Absent keys are valid, and both are checked so that both errors can be reported.
bool checkAuthParams(const AuthParams& auth, api::Errors& errors)
{
    bool ok = true;
    if (auto it = auth.find("organization_id"); it != auth.end() && !isDecimalID(it->second)) {
        errors.push_back(apiError("4006", "invalid authorization organization_id " + quoted(it->second)));
        ok = false;
    }
    if (auto it = auth.find("site_ids"); it != auth.end() && !isDecimalIDList(it->second)) {
        errors.push_back(apiError("4006", "invalid authorization site_ids " + quoted(it->second)));
        ok = false;
    }
    return ok;
}

// Replaces %s, %d, %v and %q, with an optional "+" that has no effect, by the next argument; %q
// also quotes it. "%q: %d" with a and 5 gives "a": 5. Surplus arguments are ignored.
std::string format(const std::string& pattern, std::initializer_list<std::string> args)
{
    std::string out;
    auto arg = args.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 >= pattern.size()) {
            out += pattern[i];
            continue;
        }
        std::size_t j = i + 1;
        if (pattern[j] == '+')
            ++j;
        if (j < pattern.size() && std::string_view("sdvq").find(pattern[j]) != std::string_view::npos && arg != args.end()) {
            out += pattern[j] == 'q' ? quoted(*arg) : *arg;
            ++arg;
            // Moves past the verb, and past a "+" before it.
            i = j;
        } else {
            // With an unknown verb or no argument left, only the percent sign is copied here; the
            // next characters go through the loop as usual.
            out += pattern[i];
        }
    }
    return out;
}

std::string describeList(const std::vector<std::string>& items)
{
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? " " : "") + items[i];
    return out + "]";
}

// A parameter id with the values 1 and 2 is written as map[id:[1 2]].
std::string describeParams(const QueryParams& params)
{
    std::string s;
    for (const auto& [k, v] : params)
        s += (s.empty() ? "" : " ") + k + ":" + describeList(v);
    return "map[" + s + "]";
}

std::string describeAuth(const AuthParams& auth)
{
    std::string s;
    for (const auto& [k, v] : auth)
        s += (s.empty() ? "" : " ") + k + ":" + v;
    return "map[" + s + "]";
}

// Keeps empty pieces: an empty text gives one empty string, and "1," gives "1" and an empty
// string. Lists that must hold ids therefore need isDecimalIDList first.
std::vector<std::string> splitComma(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const auto comma = text.find(',', start);
        out.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos)
            return out;
        start = comma + 1;
    }
}

// The statement must already join `sites`. If both keys are given, both conditions apply; if
// neither is, the statement stays unrestricted.
void scopeBySites(sql::Select& q, const AuthParams& auth)
{
    if (auto it = auth.find("organization_id"); it != auth.end())
        q.Where("sites.organization_id = ?", it->second);
    if (auto it = auth.find("site_ids"); it != auth.end())
        q.WhereIn("sites.id", splitComma(it->second));
}

// The column is matched with PostgreSQL's ltree operators. Organisation 5 as a pattern is "5.*",
// the path 5 and what lies below it; "<@ 5" selects the same paths without a pattern.
void scopeByGroupPath(sql::Select& q, const AuthParams& auth, bool orgAsPattern, const std::string& column)
{
    if (auto it = auth.find("organization_id"); it != auth.end()) {
        if (orgAsPattern)
            q.Where(column + " ~ ?", it->second + ".*");
        else
            q.Where(column + " <@ ?", it->second);
    }
    if (auto it = auth.find("site_ids"); it != auth.end()) {
        // Site ids "3,8" become "*{1}.3|8.*": exactly one label of any kind, then 3 or 8, then any
        // further labels. The text becomes part of the pattern, so it must consist of digits and
        // commas only.
        std::string alternatives = it->second;
        std::replace(alternatives.begin(), alternatives.end(), ',', '|');
        q.Where(column + " ~ ?", "*{1}." + alternatives + ".*");
    }
}

std::expected<api::ResourceID, std::string> nullableID(const sql::Select& q)
{
    auto st = q.ToSql();
    if (!st)
        return std::unexpected(st.error());
    auto v = db::selectNullInt(Db(), st->text, st->args);
    if (!v)
        return std::unexpected(v.error().message);
    // A null column becomes an unset id, which keeps "no owner" apart from a failed query.
    return *v ? api::ResourceID::of(**v) : api::ResourceID{};
}

// `update` must take the time as $1 and the parent's id as $2. It runs on the caller's executor,
// not on Db(). An unset parent fails before anything is changed, but `updatedAt` already holds the
// new time if the update itself fails.
db::HookStatus stampParent(db::Executor& ex, api::TimeStamp& updatedAt, const api::ResourceID& parent,
                           const std::string& notValid, const std::string& debug, const char* update)
{
    if (!parent.Valid)
        return std::unexpected(notValid);
    if (!debug.empty())
        services::Log().debug(debug);
    updatedAt = nowMicros();
    if (auto e = ex.exec(update, {db::toValue(updatedAt), db::toValue(parent)}); !e)
        return std::unexpected(e.error().message);
    return {};
}

// Whole microseconds match the resolution of PostgreSQL timestamps. A count of 1700000000123456
// gives 1700000000 seconds and 123456000 nanoseconds.
api::TimeStamp nowMicros()
{
    using namespace std::chrono;
    const auto us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    api::TimeStamp t;
    t.seconds = us / 1000000;
    t.nanos = std::int32_t(us % 1000000) * 1000;
    // Division rounds toward zero, so a time before 1970 leaves a negative remainder: -1
    // microsecond gives 0 seconds and -1000 nanoseconds, corrected here to -1 and 999999000.
    if (t.nanos < 0) {
        t.nanos += 1000000000;
        t.seconds -= 1;
    }
    return t;
}

} // namespace srv

namespace srv {

// `out` counts only when the result is true: "12x" stores 12 and still returns false.
bool parseInt64(const std::string& text, std::int64_t& out)
{
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

} // namespace srv

namespace srv {

std::expected<std::vector<std::string>, std::string> ResourceIDsToIntStrings(const std::vector<std::string>& texts)
{
    return idsToIntStrings(texts);
}

} // namespace srv
