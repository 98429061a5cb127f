/*
 * Turns a beacon's namespace and instance into the vendor's identifier with one GET to the
 * configured host. New reduces the configured address to scheme and host and applies the rule on
 * plain http, so each later lookup can build its URL without further checks. A lookup validates
 * and lower-cases its input, sends the request, checks the JSON types of the members it knows, and
 * only then counts the devices and writes to the store. Requests run without the lock, while
 * replies are handled under it, one at a time per object.
 */
#include "kontaktio.h"

#include <cctype>
#include <cstdio>
#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include "goquote.h"

namespace kontaktio {

namespace {

using nlohmann::json;

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// bytes above 127 can be in a plain char.
std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool isLoopbackHost(std::string host)
{
    host = lower(host);
    if (host == "localhost" || host == "[::1]" || host == "::1")
        return true;
    unsigned a, b, c, d;
    char tail;
    return std::sscanf(host.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) == 4 && a == 127 && b < 256 &&
           c < 256 && d < 256;
}

// "1.5s", "250ms", "12.5µs" for a span of time.
std::string durationText(std::chrono::nanoseconds d)
{
    // Nine significant digits without trailing zeros: 1500000000 ns gives "1.5s" and 12500 ns
    // gives "12.5µs".
    double ns = static_cast<double>(d.count());
    char buf[48];
    if (d.count() < 1000)
        std::snprintf(buf, sizeof buf, "%lldns", static_cast<long long>(d.count()));
    else if (d.count() < 1000000)
        std::snprintf(buf, sizeof buf, "%.9gµs", ns / 1e3);
    else if (d.count() < 1000000000)
        std::snprintf(buf, sizeof buf, "%.9gms", ns / 1e6);
    else
        std::snprintf(buf, sizeof buf, "%.9gs", ns / 1e9);
    return buf;
}

// The decoder's error for the first byte that is not a hexadecimal digit, or empty.
std::string hexFault(const std::string& s)
{
    for (unsigned char c : s)
        if (!std::isxdigit(c)) {
            char buf[48];
            // The temporary string behind c_str() lives until the snprintf call has finished. For
            // 'g' the text ends in "U+0067 'g'"; an unprintable byte shows its number only.
            std::snprintf(buf, sizeof buf, "encoding/hex: invalid byte: U+%04X %s", c,
                          std::isprint(c) ? ("'" + std::string(1, static_cast<char>(c)) + "'").c_str() : "");
            return buf;
        }
    // Reached only when every digit is valid, so a bad byte is reported in preference to an odd
    // length.
    if (s.size() % 2)
        return "encoding/hex: odd length hex string";
    return {};
}

// The JSON type a known member must have. List leaves its elements unchecked, whereas IntList and
// TextList check each one; Any accepts everything.
enum class Kind { Text, Integer, Number, Flag, IntList, TextList, List, Any, Object };

// Null fits every kind, also as a list element. Integer goes by how the number was parsed, so 2
// passes while 1.5 and 2.0, both floating point, do not.
bool hasKind(const json& v, Kind k)
{
    if (v.is_null())
        return true;
    switch (k) {
    case Kind::Text: return v.is_string();
    case Kind::Integer: return v.is_number_integer();
    case Kind::Number: return v.is_number();
    case Kind::Flag: return v.is_boolean();
    case Kind::List: return v.is_array();
    case Kind::Object: return v.is_object();
    case Kind::Any: return true;
    case Kind::IntList:
    case Kind::TextList:
        if (!v.is_array())
            return false;
        for (const auto& e : v)
            if (!e.is_null() && !(k == Kind::IntList ? e.is_number_integer() : e.is_string()))
                return false;
        return true;
    }
    return false;
}

using Schema = std::vector<std::pair<const char*, Kind>>;

// Members are matched without regard to letter case, as the vendor's JSON is read.
std::string checkMembers(const json& obj, const Schema& schema, const std::string& where)
{
    // Returns the first mismatch or an empty string. Members the schema does not name are passed
    // over, so additions to the vendor's reply do not break lookups.
    for (const auto& [key, value] : obj.items()) {
        const std::string k = lower(key);
        for (const auto& [name, kind] : schema)
            if (k == lower(name)) {
                if (!hasKind(value, kind))
                    return "json: cannot unmarshal " + std::string(value.type_name()) + " into " + where + "." + name;
                break;
            }
    }
    return {};
}

// Checks one element of the device list and, below it, the nested objects that have schemas of
// their own. An empty result means that the types fit; it does not mean that any member is
// present.
std::string checkDevice(const json& d)
{
    // A null element is accepted here and still counts as a device for the caller.
    if (d.is_null())
        return {};
    if (!d.is_object())
        return "json: cannot unmarshal " + std::string(d.type_name()) + " into a device";
    static const Schema device = {
        {"access", Kind::Text},        {"orderId", Kind::Text},        {"ownerId", Kind::Text},
        {"mac", Kind::Text},           {"instanceId", Kind::Text},     {"model", Kind::Text},
        {"id", Kind::Text},            {"firmware", Kind::Text},       {"lastConfigStatus", Kind::Text},
        {"deviceType", Kind::Text},    {"product", Kind::Text},        {"specification", Kind::Text},
        {"managerId", Kind::Text},     {"url", Kind::Text},            {"secureNamespace", Kind::Text},
        {"secureProximity", Kind::Text}, {"proximity", Kind::Text},    {"name", Kind::Text},
        {"namespace", Kind::Text},     {"queriedBy", Kind::Text},      {"uniqueId", Kind::Text},
        {"minor", Kind::Integer},      {"txPower", Kind::Integer},     {"major", Kind::Integer},
        {"actionsCount", Kind::Integer}, {"batteryLevel", Kind::Integer}, {"lastConfigTimestamp", Kind::Integer},
        {"lastSeen", Kind::Integer},   {"lat", Kind::Number},          {"lng", Kind::Number},
        {"interval", Kind::Number},    {"shuffled", Kind::Flag},       {"rssi0m", Kind::IntList},
        {"rssi1m", Kind::IntList},     {"packets", Kind::TextList},    {"profiles", Kind::TextList},
        {"tags", Kind::TextList},      {"shares", Kind::List},         {"alias", Kind::Any},
        {"customConfiguration", Kind::Any}, {"deployedLat", Kind::Any}, {"deployedLng", Kind::Any},
        {"metadata", Kind::Object},    {"futureId", Kind::Object},     {"venue", Kind::Object},
    };
    // Has to come before the loop: once it passes, futureId and venue are either objects or null,
    // so skipping null is enough before looking inside them.
    if (auto e = checkMembers(d, device, "device"); !e.empty())
        return e;
    for (const auto& [key, value] : d.items()) {
        const std::string k = lower(key);
        if (value.is_null())
            continue;
        if (k == "futureid") {
            static const Schema future = {{"EDDYSTONE", Kind::List}, {"IBEACON", Kind::List}};
            if (auto e = checkMembers(value, future, "device.futureId"); !e.empty())
                return e;
        } else if (k == "venue") {
            static const Schema venue = {{"shares", Kind::List},      {"coverType", Kind::Any}, {"image", Kind::Any},
                                         {"metadata", Kind::Object}, {"address", Kind::Text},  {"access", Kind::Text},
                                         {"name", Kind::Text},       {"description", Kind::Text}, {"id", Kind::Text},
                                         {"devicesCount", Kind::Integer}, {"lng", Kind::Number}, {"lat", Kind::Number}};
            if (auto e = checkMembers(value, venue, "device.venue"); !e.empty())
                return e;
            // The schema above only established that metadata is an object or null; this looks at
            // its one known member.
            for (const auto& [vk, vv] : value.items())
                if (lower(vk) == "metadata" && vv.is_object())
                    if (auto e = checkMembers(vv, {{"buildings", Kind::Text}}, "device.venue.metadata"); !e.empty())
                        return e;
        }
    }
    return {};
}

// Returns a pointer into obj, valid only while obj lives and is not changed, or nullptr when no
// key matches. If keys differ only in case, the first in the object's own order wins.
const json* member(const json& obj, const char* name)
{
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (lower(it.key()) == lower(name))
            return &*it;
    return nullptr;
}

}  // namespace

std::pair<std::string, std::string> fixNamespaceAndInstance(const std::string& ns, const std::string& instance)
{
    return {lower(ns), lower(instance)};
}

std::expected<std::unique_ptr<KontaktIo>, std::string> KontaktIo::New(const KontaktIoConfig& config)
{
    const std::string invalid = "invalid url: " + kxtext::goQuote(config.KontaktIoUrl);
    CURLU* u = curl_url();
    if (!u)
        return std::unexpected(invalid);
    std::string scheme, host;
    // Without flags libcurl does not guess a scheme, so a bare host name is refused. A well-formed
    // ftp address may pass here and is turned down by the scheme check below.
    bool ok = curl_url_set(u, CURLUPART_URL, config.KontaktIoUrl.c_str(), 0) == CURLUE_OK;
    char* part = nullptr;
    if (ok && curl_url_get(u, CURLUPART_SCHEME, &part, 0) == CURLUE_OK) {
        scheme = lower(part);
        curl_free(part);
    }
    if (ok && curl_url_get(u, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
        host = part;
        curl_free(part);
    }
    // Succeeds only if the address names a port; otherwise host stays without one and the scheme's
    // default applies.
    if (ok && curl_url_get(u, CURLUPART_PORT, &part, 0) == CURLUE_OK) {
        host += ":" + std::string(part);
        curl_free(part);
    }
    curl_url_cleanup(u);
    if (!ok || host.empty() || (scheme != "http" && scheme != "https"))
        return std::unexpected(invalid);
    std::string bareHost = host.substr(0, host.rfind(':') == std::string::npos || host.back() == ']'
                                                ? host.size()
                                                : host.rfind(':'));
    if (scheme == "http" && !isLoopbackHost(bareHost))
        return std::unexpected("refusing to send the API key over plain http to " + kxtext::goQuote(host) +
                               "; use https");

    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<KontaktIo> k(new KontaktIo);
    // A missing context or client is replaced, so lookups use both without a null check. The store
    // and the logger may stay null and are tested before each use.
    k->m_ctx = config.Ctx ? config.Ctx : std::make_shared<LookupContext>();
    k->m_client = config.Client ? config.Client : std::make_shared<HttpClient>();
    k->m_scheme = scheme;
    k->m_host = host;
    k->m_apikey = config.Apikey;
    k->m_redis = config.RedisClient;
    k->m_timeout = config.HttpTimeout;
    k->m_logger = config.Logger;
    return k;
}

std::expected<std::string, LookupError> KontaktIo::GetUniqueID(const std::string& rawNs, const std::string& rawInstance)
{
    const auto start = std::chrono::steady_clock::now();
    auto fail = [](std::string msg, std::string cause = {}) {
        return std::unexpected(LookupError{std::move(msg), std::move(cause)});
    };
    // Sizes are in bytes: 20 hex digits for the 10-byte namespace and 12 for the 6-byte instance.
    // These two messages quote the input as given, the later ones its lower-cased form.
    if (rawNs.size() != 20)
        return fail("invalid namespace " + kxtext::goQuote(rawNs) + ": not 20 chars");
    if (rawInstance.size() != 12)
        return fail("invalid instance " + kxtext::goQuote(rawInstance) + ": not 12 chars");
    auto [ns, instance] = fixNamespaceAndInstance(rawNs, rawInstance);
    for (unsigned char c : instance)
        if (!std::isxdigit(c))
            return fail("invalid instance " + kxtext::goQuote(instance) + ": not hex");
    if (std::string h = hexFault(ns); !h.empty())
        return fail("invalid namespace " + kxtext::goQuote(ns) + ": not hex, " + h, h);

    HttpClient::Request req;
    req.method = "GET";
    // Both parts are known to be hex digits here, so they need no escaping in the URL or in the
    // store key.
    req.url = m_scheme + "://" + m_host + "/device?euid=" + ns + ":" + instance;
    req.headers = {{"Accept", "application/vnd.com.kontakt+json;version=10"}, {"Api-Key", m_apikey}};

    // Without a time limit of its own the request has none.
    const auto deadline = m_timeout
                              ? start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(*m_timeout)
                              : std::chrono::steady_clock::time_point::max();
    // Sent before the lock is taken, so a slow reply does not hold up other lookups on this
    // object.
    auto reply = m_client->send(req, deadline, m_ctx.get());
    if (!reply)
        return fail("error executing request: " + reply.error(), reply.error());
    if (m_logger) {
        char buf[200];
        std::snprintf(buf, sizeof buf, "kontaktio GetUniqueID() for instance %s query took %s; response status code %ld",
                      kxtext::goQuote(instance).c_str(), durationText(std::chrono::steady_clock::now() - start).c_str(),
                      reply->status);
        m_logger->info(buf, {{"class", "kontaktio"}});
    }

    // Held until return, store writes included. A store that called GetUniqueID on this same
    // object from set() would deadlock.
    std::lock_guard lock(m);
    if (reply->status != 200) {
        std::string statusText = std::to_string(reply->status) + (reply->reason.empty() ? "" : " " + reply->reason);
        return fail("status " + std::to_string(reply->status) + ", " + kxtext::goQuote(statusText));
    }
    // With exceptions turned off, a malformed body yields a discarded value instead of throwing.
    json doc = json::parse(reply->body, nullptr, false);
    if (doc.is_discarded())
        return fail("error unmarshaling json: invalid JSON in reply", "invalid JSON in reply");
    size_t count = 0;
    std::string uniqueId;
    // A body of plain null, or one without devices, leaves the count at 0 and fails below as no
    // device found.
    if (!doc.is_null()) {
        if (!doc.is_object())
            return fail("error unmarshaling json: json: cannot unmarshal " + std::string(doc.type_name()) +
                            " into the reply",
                        "cannot unmarshal the reply");
        if (const json* devices = member(doc, "devices"); devices && !devices->is_null()) {
            if (!devices->is_array())
                return fail("error unmarshaling json: json: cannot unmarshal " + std::string(devices->type_name()) +
                                " into devices",
                            "cannot unmarshal devices");
            // Every device is checked before any counting, so one mistyped member is reported even
            // when the number of devices is wrong too.
            for (const auto& d : *devices)
                if (std::string e = checkDevice(d); !e.empty())
                    return fail("error unmarshaling json: " + e, e);
            count = devices->size();
            // A single device without a uniqueId, or with a null one, leaves the identifier empty,
            // and the lookup still succeeds.
            if (count == 1 && (*devices)[0].is_object())
                if (const json* id = member((*devices)[0], "uniqueId"); id && id->is_string())
                    uniqueId = id->get<std::string>();
        }
    }
    const std::string key = "beacon:" + ns + ":" + instance + ":uniqueid";
    // Finding no device writes the key before failing; finding several fails without touching the
    // store.
    if (count == 0) {
        if (m_redis)
            m_redis->set(key, "");
        return fail("unexpected number of devices: 0");
    }
    if (count > 1)
        return fail("unexpected number of devices: " + std::to_string(count));
    if (m_redis)
        m_redis->set(key, uniqueId);
    return uniqueId;
}

}  // namespace kontaktio
