#include "clientlogger.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include <nlohmann/json.hpp>

namespace solvane::client {

namespace {

const char* levelName(ClientLogger::Level level)
{
    switch (level) {
    case ClientLogger::Level::Debug: return "debug";
    case ClientLogger::Level::Info: return "info";
    case ClientLogger::Level::Warn: return "warning";
    case ClientLogger::Level::Error: return "error";
    }
    return "info";
}

std::string rfc3339Now()
{
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&t, &local);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S%z", &local);
    std::string s(buf);
    // +hhmm -> +hh:mm, and Z for UTC
    if (s.size() >= 5 && s.substr(s.size() - 5) == "+0000")
        return s.substr(0, s.size() - 5) + "Z";
    if (s.size() >= 5)
        s.insert(s.size() - 2, ":");
    return s;
}

bool secretKey(std::string key)
{
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    return key.find("password") != std::string::npos || key.find("secret") != std::string::npos
        || key == "access_token" || key == "token" || key == "authorization" || key == "refresh_token";
}

// Bytes at the end of text[0, end) that are the start of a secret, at most one
// short of a whole one.
size_t secretStartBefore(const std::string& text, size_t end, const std::set<std::string>& secrets)
{
    size_t longest = 0;
    for (const std::string& secret : secrets)
        for (size_t k = std::min(end, secret.size() - 1); k > longest; --k)
            if (text.compare(end - k, k, secret, 0, k) == 0) {
                longest = k;
                break;
            }
    return longest;
}

// The text as a line holds it inside a JSON string.
std::string jsonEscaped(const std::string& text)
{
    const std::string quoted = nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return quoted.substr(1, quoted.size() - 2);
}

std::string maskSecrets(std::string text, const std::set<std::string>& secrets)
{
    static const std::string s_mask = "[redacted]";
    // Longest first: a form may hold a shorter one (a secret that begins with
    // a quote holds its escaped form after a backslash).
    std::vector<const std::string*> longestFirst;
    for (const std::string& secret : secrets)
        longestFirst.push_back(&secret);
    std::stable_sort(longestFirst.begin(), longestFirst.end(),
                     [](const std::string* a, const std::string* b) { return a->size() > b->size(); });
    for (const std::string* secret : longestFirst)
        for (size_t at = text.find(*secret); at != std::string::npos; at = text.find(*secret, at + s_mask.size()))
            text.replace(at, secret->size(), s_mask);
    // A cut text ends in "... (N bytes)": what stands before it may be a secret's start.
    static const std::string s_cut = "... (";
    for (size_t at = text.find(s_cut); at != std::string::npos; at = text.find(s_cut, at + s_cut.size())) {
        size_t end = at + s_cut.size();
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            ++end;
        if (end == at + s_cut.size() || text.compare(end, 7, " bytes)") != 0)
            continue;
        const size_t drop = secretStartBefore(text, at, secrets);
        text.erase(at - drop, drop);
        at -= drop;
    }
    return text;
}

}  // namespace

ClientLogger& ClientLogger::instance()
{
    static ClientLogger s_logger;
    return s_logger;
}

void ClientLogger::setLevel(Level level)
{
    std::lock_guard lock(m_mutex);
    m_level = level;
}

void ClientLogger::setSink(Sink sink)
{
    std::lock_guard lock(m_mutex);
    m_sink = std::move(sink);
}

void ClientLogger::addSecret(const std::string& secret)
{
    if (secret.empty())
        return;
    std::lock_guard lock(m_mutex);
    // A line holds a field's text escaped once; a reply body that is JSON holds
    // it escaped already, and one that quotes a JSON text twice.
    std::string form = secret;
    for (int depth = 0; depth <= kEscapeDepth; ++depth) {
        m_secrets.insert(form);
        form = jsonEscaped(form);
    }
}

std::string ClientLogger::masked(std::string text)
{
    std::lock_guard lock(m_mutex);
    return maskSecrets(std::move(text), m_secrets);
}

size_t ClientLogger::longestSecret()
{
    std::lock_guard lock(m_mutex);
    size_t longest = 0;
    for (const std::string& secret : m_secrets)
        longest = std::max(longest, secret.size());
    return longest;
}

void LogField::addTo(nlohmann::json& object) const
{
    switch (m_kind) {
    case Kind::Text: object.emplace(std::string(m_key), std::string(m_text)); break;
    case Kind::Number: object.emplace(std::string(m_key), m_number); break;
    case Kind::Json: object.emplace(std::string(m_key), *m_json); break;
    }
}

namespace {

nlohmann::json fieldObject(LogFields fields)
{
    nlohmann::json object = nlohmann::json::object();
    for (const LogField& field : fields)
        field.addTo(object);
    return object;
}

}  // namespace

void ClientLogger::error(const std::string& msg, LogFields fields)
{
    logObject(Level::Error, msg, fieldObject(fields));
}

void ClientLogger::debug(const std::string& msg, LogFields fields)
{
    logObject(Level::Debug, msg, fieldObject(fields));
}

void ClientLogger::log(Level level, const std::string& msg, LogFields fields)
{
    logObject(level, msg, fieldObject(fields));
}

void ClientLogger::errorObject(const std::string& msg, const nlohmann::json& fields)
{
    logObject(Level::Error, msg, fields);
}

void ClientLogger::debugObject(const std::string& msg, const nlohmann::json& fields)
{
    logObject(Level::Debug, msg, fields);
}

nlohmann::json ClientLogger::scrub(nlohmann::json value)
{
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (secretKey(it.key()) && !it.value().is_null())
                it.value() = "[redacted]";
            else
                it.value() = scrub(it.value());
        }
    } else if (value.is_array()) {
        for (auto& v : value)
            v = scrub(v);
    }
    return value;
}

void ClientLogger::logObject(Level level, const std::string& msg, const nlohmann::json& fields)
{
    std::lock_guard lock(m_mutex);
    if (level < m_level)
        return;
    nlohmann::json entry = fields.is_object() ? scrub(fields) : nlohmann::json::object();
    entry["level"] = levelName(level);
    entry["msg"] = msg;
    entry["time"] = rfc3339Now();
    std::string line = maskSecrets(entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), m_secrets);
    if (m_sink) {
        m_sink(line);
    } else {
        line += '\n';
        std::fputs(line.c_str(), stderr);
    }
}

}  // namespace solvane::client
