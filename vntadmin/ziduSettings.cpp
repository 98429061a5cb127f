#include "ziduSettings.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "clients.h"
#include "commandtable.h"
#include "families.h"
#include "helpers.h"
#include "vntadminjson.h"
#include "log.h"
#include "models/zidusettings.h"
#include "recordschema.h"

namespace vntadmin {

namespace {

const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64Encode(const std::string& bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8)
            | static_cast<unsigned char>(bytes[i + 2]);
        out += kB64[(v >> 18) & 63];
        out += kB64[(v >> 12) & 63];
        out += kB64[(v >> 6) & 63];
        out += kB64[v & 63];
    }
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kB64[(v >> 18) & 63];
        out += kB64[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kB64[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Standard alphabet with padding; line breaks are skipped.
std::expected<std::string, std::string> base64Decode(const std::string& text)
{
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n')
            clean += c;
    if (clean.size() % 4 != 0)
        return std::unexpected(strf("illegal base64 data at input byte %zu", clean.size()));
    std::string out;
    out.reserve(clean.size() / 4 * 3);
    for (size_t i = 0; i < clean.size(); i += 4) {
        unsigned v = 0;
        int pad = 0;
        for (size_t k = 0; k < 4; ++k) {
            const char c = clean[i + k];
            int d;
            if (c == '=' && i + 4 == clean.size() && k >= 2) {
                ++pad;
                d = 0;
            } else if (const char* p = pad ? nullptr : std::strchr(kB64, c); p && c) {
                d = static_cast<int>(p - kB64);
            } else {
                return std::unexpected(strf("illegal base64 data at input byte %zu", i + k));
            }
            v = (v << 6) | static_cast<unsigned>(d);
        }
        out += static_cast<char>((v >> 16) & 0xFF);
        if (pad < 2)
            out += static_cast<char>((v >> 8) & 0xFF);
        if (pad < 1)
            out += static_cast<char>(v & 0xFF);
    }
    return out;
}

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string trim(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Media type (parameters dropped) and file name extensions of the built-in table.
const std::multimap<std::string, std::string>& extensionTable()
{
    static const std::multimap<std::string, std::string> s_table = {
        {"application/json", ".json"}, {"application/pdf", ".pdf"},   {"application/wasm", ".wasm"},
        {"application/xml", ".xml"},   {"image/avif", ".avif"},       {"image/bmp", ".bmp"},
        {"image/gif", ".gif"},         {"image/jpeg", ".jpeg"},       {"image/jpeg", ".jpg"},
        {"image/png", ".png"},         {"image/svg+xml", ".svg"},     {"image/tiff", ".tif"},
        {"image/tiff", ".tiff"},       {"image/webp", ".webp"},       {"image/x-icon", ".ico"},
        {"text/css", ".css"},          {"text/html", ".htm"},         {"text/html", ".html"},
        {"text/javascript", ".js"},    {"text/javascript", ".mjs"},   {"text/plain", ".txt"},
        {"text/xml", ".xml"},
    };
    return s_table;
}

bool isTokenChar(unsigned char c)
{
    return c > 0x20 && c < 0x7F && !std::strchr("()<>@,;:\\\"/[]?=", c);
}

// "type/subtype" of a media type text without its parameters, lower case; empty when malformed.
std::string bareMediaType(const std::string& mediaType)
{
    std::string t = lower(trim(mediaType.substr(0, mediaType.find(';'))));
    const size_t slash = t.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == t.size())
        return {};
    for (size_t i = 0; i < t.size(); ++i)
        if (i != slash && !isTokenChar(static_cast<unsigned char>(t[i])))
            return {};
    return t;
}

bool binaryByte(unsigned char c)
{
    return c <= 0x08 || c == 0x0B || (c >= 0x0E && c <= 0x1A) || (c >= 0x1C && c <= 0x1F);
}

bool startsWith(const std::string& data, std::string_view prefix)
{
    return data.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), data.begin());
}

// Case-insensitive HTML tag at the start of the data, followed by a blank or ">".
bool htmlTag(const std::string& data, std::string_view tag)
{
    if (data.size() < tag.size() + 1)
        return false;
    for (size_t i = 0; i < tag.size(); ++i) {
        const char a = static_cast<char>(std::toupper(static_cast<unsigned char>(data[i])));
        if (a != tag[i])
            return false;
    }
    const char next = data[tag.size()];
    return next == ' ' || next == '>';
}

}  // namespace

std::string sniffMediaType(const std::string& content)
{
    const std::string data = content.substr(0, 512);
    size_t ws = 0;
    while (ws < data.size() && std::strchr("\t\n\x0c\r ", data[ws]) && data[ws])
        ++ws;
    const std::string text = data.substr(ws);
    static const std::string_view htmlTags[] = {"<!DOCTYPE HTML", "<HTML", "<HEAD", "<SCRIPT", "<IFRAME", "<H1",
                                                "<DIV",           "<FONT", "<TABLE", "<A",     "<STYLE",  "<TITLE",
                                                "<B",             "<BODY", "<BR",    "<P",     "<!--"};
    for (auto tag : htmlTags)
        if (htmlTag(text, tag))
            return "text/html;charset=utf-8";
    if (startsWith(text, "<?xml"))
        return "text/xml;charset=utf-8";
    struct Signature
    {
        std::string_view prefix;
        const char* type;
    };
    static const Signature signatures[] = {
        {"%PDF-", "application/pdf"},
        {"%!PS-Adobe-", "application/postscript"},
        {"\xFE\xFF", "text/plain;charset=utf-16be"},
        {"\xFF\xFE", "text/plain;charset=utf-16le"},
        {"\xEF\xBB\xBF", "text/plain;charset=utf-8"},
        {{"\x00\x00\x01\x00", 4}, "image/x-icon"},
        {{"\x00\x00\x02\x00", 4}, "image/x-icon"},
        {"BM", "image/bmp"},
        {"GIF87a", "image/gif"},
        {"GIF89a", "image/gif"},
        {"\x89PNG\r\n\x1A\n", "image/png"},
        {"\xFF\xD8\xFF", "image/jpeg"},
        {{"OggS\x00", 5}, "application/ogg"},
        {"\x1A\x45\xDF\xA3", "video/webm"},
        {"Rar!\x1A\x07", "application/x-rar-compressed"},
        {"PK\x03\x04", "application/zip"},
        {"\x1F\x8B\x08", "application/x-gzip"},
        {{"\x00\x61\x73\x6D", 4}, "application/wasm"},
    };
    for (const auto& s : signatures)
        if (startsWith(data, s.prefix))
            return s.type;
    if (data.size() >= 14 && startsWith(data, "RIFF") && data.compare(8, 6, "WEBPVP") == 0)
        return "image/webp";
    if (std::none_of(data.begin(), data.end(), [](char c) { return binaryByte(static_cast<unsigned char>(c)); }))
        return "text/plain;charset=utf-8";
    return "application/octet-stream";
}

std::expected<DataUri, std::string> decodeDataUri(const std::string& uri)
{
    if (!startsWith(uri, "data:"))
        return std::unexpected(std::string("missing data prefix"));
    const size_t comma = uri.find(',');
    if (comma == std::string::npos)
        return std::unexpected(std::string("missing comma"));
    std::string head = uri.substr(5, comma - 5);
    bool base64 = false;
    if (head.size() >= 7 && lower(head.substr(head.size() - 7)) == ";base64") {
        base64 = true;
        head.resize(head.size() - 7);
    }
    DataUri out;
    out.mediaType = head.empty() ? "text/plain;charset=US-ASCII" : head;
    if (head.empty() || head[0] == ';')
        out.mediaType = "text/plain" + head;
    if (bareMediaType(out.mediaType).empty())
        return std::unexpected("invalid media type " + quote(head));
    const std::string payload = uri.substr(comma + 1);
    if (base64) {
        auto bytes = base64Decode(payload);
        if (!bytes)
            return std::unexpected(bytes.error());
        out.data = std::move(*bytes);
    } else {
        for (size_t i = 0; i < payload.size(); ++i) {
            if (payload[i] == '%') {
                const int hi = i + 2 < payload.size() ? hexDigit(payload[i + 1]) : -1;
                const int lo = hi >= 0 ? hexDigit(payload[i + 2]) : -1;
                if (lo < 0)
                    return std::unexpected(strf("invalid escape at byte %zu", i));
                out.data += static_cast<char>(hi * 16 + lo);
                i += 2;
            } else {
                out.data += payload[i];
            }
        }
    }
    return out;
}

std::string encodeDataUri(const std::string& mediaType, const std::string& bytes)
{
    return "data:" + mediaType + ";base64," + base64Encode(bytes);
}

bool fileExists(const std::string& path)
{
    struct stat st{};
    return !(::stat(path.c_str(), &st) != 0 && errno == ENOENT);
}

namespace {

// Writes the bytes to the path; a new file gets rw-r--r-- less the umask, an existing one keeps its mode.
std::expected<void, std::string> writeBytes(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return std::unexpected("open " + path + ": " + std::strerror(errno));
    size_t off = 0;
    while (off < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int e = errno;
            ::close(fd);
            return std::unexpected("write " + path + ": " + std::strerror(e));
        }
        off += static_cast<size_t>(n);
    }
    if (::close(fd) != 0)
        return std::unexpected("close " + path + ": " + std::strerror(errno));
    return {};
}

// A JSON text as the settings file writes it: "<", ">" and "&" as \u escapes.
std::string jsonText(const std::string& s)
{
    std::string out = "\"";
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '<': out += "\\u003c"; break;
        case '>': out += "\\u003e"; break;
        case '&': out += "\\u0026"; break;
        default:
            if (c < 0x20)
                out += strf("\\u%04x", c);
            else if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80
                     && (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
                out += static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
                i += 2;
            } else
                out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Shortest decimal form: plain digits, exponent form below 1e-6 and from 1e21.
std::string jsonNumber(double v)
{
    char buf[64];
    const double a = std::fabs(v);
    const bool exp = a != 0 && (a < 1e-6 || a >= 1e21);
    auto r = std::to_chars(buf, buf + sizeof buf, v, exp ? std::chars_format::scientific : std::chars_format::fixed);
    std::string out(buf, r.ptr);
    if (exp) {
        // "1e-07" is written "1e-7".
        const size_t e = out.find('e');
        if (e != std::string::npos && out.size() == e + 4 && out[e + 2] == '0')
            out.erase(e + 2, 1);
    }
    return out;
}

std::string jsonValue(const api::Json& v)
{
    if (v.is_string())
        return jsonText(v.get<std::string>());
    if (v.is_number_float())
        return jsonNumber(v.get<double>());
    if (v.is_number_integer())
        return std::to_string(v.get<std::int64_t>());
    if (v.is_number_unsigned())
        return std::to_string(v.get<std::uint64_t>());
    return dumpJson(v);
}

}  // namespace

std::expected<std::string, std::string> ziduSettingsFileText(const models::ZIDUSettings& settings)
{
    auto attributes = settings.MarshalAttributes();
    if (!attributes)
        return std::unexpected(attributes.error());
    std::string out = "{";
    bool first = true;
    for (const auto& [key, value] : attributes->items()) {
        out += first ? "\n" : ",\n";
        first = false;
        out += "    " + jsonText(key) + ": " + jsonValue(value);
    }
    out += first ? "}" : "\n}";
    return out;
}

std::expected<models::ZIDUSettings, std::string> ziduSettingsFromMap(const api::Json& object)
{
    using Kind = models::detail::ValueKind;
    models::ZIDUSettings out;
    for (const auto& attribute : models::ZIDUSettings::schema().attributes()) {
        if (attribute.key == "updatedAt")
            continue;
        const api::Json* value = nullptr;
        for (const auto& [key, v] : object.items())
            if (lower(key) == lower(attribute.key))
                value = &v;
        if (!value || value->is_null())
            continue;
        // The field's declared type decides: JSON writes a whole real (0.0) as an integer.
        api::Json given = *value;
        if (attribute.kind == Kind::Text) {
            if (!given.is_string())
                return std::unexpected(strf("'%s' expected type 'string', got '%s'", attribute.key.c_str(),
                                            given.type_name()));
        } else if (attribute.kind == Kind::Integer || attribute.kind == Kind::Real) {
            if (!given.is_number())
                return std::unexpected(strf("'%s' expected a number, got '%s'", attribute.key.c_str(),
                                            given.type_name()));
            if (attribute.kind == Kind::Integer) {
                const double d = std::trunc(given.get<double>());
                if (!(std::fabs(d) < 9.2e18))
                    return std::unexpected(strf("'%s' overflows an integer", attribute.key.c_str()));
                given = static_cast<std::int64_t>(d);
            } else {
                given = given.get<double>();
            }
        }
        if (auto ok = attribute.read(given, out); !ok)
            return std::unexpected(strf("'%s': %s", attribute.key.c_str(), ok.error().c_str()));
    }
    return out;
}

std::expected<void, std::string> writeResource(const std::string& dataUri, const std::string& baseName, bool force)
{
    auto uri = decodeDataUri(dataUri);
    if (!uri)
        return std::unexpected(red("Decoding data uri failed: " + uri.error()));
    const std::string type = bareMediaType(uri->mediaType);
    if (type.empty())
        return std::unexpected(red("Couldn't find extension for mime type: mime: invalid media type"));
    std::vector<std::string> extensions;
    auto range = extensionTable().equal_range(type);
    for (auto it = range.first; it != range.second; ++it)
        extensions.push_back(it->second);
    std::sort(extensions.begin(), extensions.end());
    std::string suffix;
    if (extensions.empty()) {
        log.warning("resource has unknown content type: " + type);
        suffix = "unknown_content_type";
    } else {
        suffix = extensions.front();
    }
    const std::string fileName = baseName + suffix;
    if (fileExists(fileName) && !force)
        return std::unexpected(strf("file %s exists, won't overwrite it. Use --force to overwrite", fileName.c_str()));
    if (auto ok = writeBytes(fileName, uri->data); !ok)
        return std::unexpected("error writing resource: " + ok.error());
    return {};
}

std::expected<std::string, std::string> readResource(const std::string& fileName)
{
    auto bytes = readFile(fileName);
    if (!bytes)
        return std::unexpected(red(strf("reading resource %s failed: %s", fileName.c_str(), bytes.error().c_str())));
    return encodeDataUri(sniffMediaType(*bytes), *bytes);
}

namespace {

ActionResult ziduSettingsGetAction(Context& c)
{
    if (c.NArg() != 1 || c.Arg(0).empty()) {
        c.showHelp();
        return exitError(red("Error: You must specify a settings_name"));
    }
    const std::string base = c.Arg(0);
    const bool force = c.Bool("force");
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    std::vector<models::ZIDUSettings> all;
    if (auto ok = backendClient->get("GetZIDUSettingss", "zidu_settings", {}, all); !ok)
        return exitError(red("backendClient.GetZIDUSettingss Failed: " + ok.error().message()));
    if (all.empty())
        return exitError(red("no settings available"));
    if (all.size() > 1)
        return exitError(red("Multiple settings for the same org"));
    const models::ZIDUSettings& settings = all.front();

    auto text = ziduSettingsFileText(settings);
    if (!text)
        return plainError(red("Error: encoding the settings as JSON failed: " + text.error()));
    const std::string jsonName = base + ".json";
    if (fileExists(jsonName) && !force) {
        log.warning(strf("File %s exists, won't overwrite it. Use --force to overwrite", jsonName.c_str()));
    } else if (auto ok = writeBytes(jsonName, *text); !ok) {
        return exitError(strf("error writing %s: %s", jsonName.c_str(), ok.error().c_str()));
    }
    if (auto ok = writeResource(settings.OriginalImageBase64, base + "_original", force); !ok)
        log.warning("error writing original image: " + ok.error());
    if (auto ok = writeResource(settings.ResizedImageBase64, base + "_resized", force); !ok)
        log.warning(ok.error());
    return {};
}

ActionResult ziduSettingsSetAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    auto orgID = api::ResourceIDFromString(c.Arg(0));
    if (!orgID) {
        c.showHelp();
        return exitError(strf("invalid orgID %s: %s", c.Arg(0).c_str(), orgID.error().c_str()));
    }
    const std::string fileName = c.String("filename");
    if (fileName.empty()) {
        c.showHelp();
        return exitError(red("Error: You must specify at least a json settings file name"));
    }
    auto bytes = readFile(fileName);
    if (!bytes)
        return exitError(strf("error reading %s: %s", fileName.c_str(), bytes.error().c_str()));
    auto parsed = parseJson(*bytes);
    if (parsed.is_discarded() || !parsed.is_object())
        return exitError(strf("error unmarshalling %s: %s", fileName.c_str(),
                              parsed.is_discarded() ? "the file is not valid JSON" : "the file holds no JSON object"));
    parsed.erase("updatedAt");
    auto settings = ziduSettingsFromMap(parsed);
    if (!settings)
        return exitError(strf("error decoding %s as zidu settings: %s", fileName.c_str(), settings.error().c_str()));

    for (const auto& [flag, field] : {std::pair{"original_logo", &models::ZIDUSettings::OriginalImageBase64},
                                      std::pair{"resized_logo", &models::ZIDUSettings::ResizedImageBase64}}) {
        const std::string logo = c.String(flag);
        if (logo.empty() || !fileExists(logo))
            continue;
        auto uri = readResource(logo);
        if (!uri)
            return exitError(strf("error reading %s: %s", logo.c_str(), uri.error().c_str()));
        (*settings).*field = *uri;
    }

    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    std::vector<models::ZIDUSettings> existing;
    if (auto ok = backendClient->get("GetZIDUSettingss", "zidu_settings", {}, existing); !ok)
        return exitError(red("backendClient.GetZIDUSettingss Failed: " + ok.error().message()));
    if (existing.empty()) {
        log.info("Creating new settings.");
        settings->OrganizationID = *orgID;
        settings->ID = {};
        if (auto ok = backendClient->PostZIDUSettings(*settings); !ok)
            return exitError(ok.error().message());
        return {};
    }
    if (existing.size() > 1)
        return exitError(red("multiple settings for one org."));
    log.info("Updating existing settings.");
    settings->ID = existing.front().ID;
    settings->OrganizationID = existing.front().OrganizationID;
    if (auto ok = backendClient->UpdateZIDUSettings(*settings); !ok)
        return exitError(ok.error().message());
    return {};
}

}  // namespace

CLI::App_p ziduSettingsCommand()
{
    auto command = CommandTable::newCommand("zidu-settings", "zidu-settings commands");

    CLI::App* get = CommandTable::addSubcommand(*command, "get", "get the EM/MA settings for the org", {"g"});
    CommandTable::setUsageLine(*get, "Settings_name is the base name for output files. The files settings_name.json, "
               "settings_name_original.png and settings_name_resized.png will be created. The \"png\" extension "
               "depends on the mime type");
    CommandTable::addSwitch(*get, "force", {"f"}, "force existing files to be overwritten (optional)");
    CommandTable::setAction(*get, ziduSettingsGetAction, "settings_name");

    CLI::App* set = CommandTable::addSubcommand(
        *command, "set",
        "Set the EM/MA settings for the org. If settings exist, they are updated, otherwise they are created.", {"s"});
    CommandTable::addTextFlag(*set, "filename", {"f"},
                              "input file name (required). A json file with zidu settings, like the one that is "
                              "stored with the \"get\" command");
    CommandTable::addTextFlag(*set, "original_logo", {"o"},
                              "original sized logo image file. An existing image in the json file will be replaced.");
    CommandTable::addTextFlag(*set, "resized_logo", {"r"},
                              "resized logo image file. An existing image in the json file will be replaced.");
    CommandTable::setAction(*set, ziduSettingsSetAction, "orgID");
    return command;
}

}  // namespace vntadmin
