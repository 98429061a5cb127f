#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace solvane::client {

// One field of a log entry: its key and a text, a number or a JSON value. It
// refers to what it was made from, so it lives only for the call it is
// written in.
class LogField
{
public:
    LogField(std::string_view key, const char* value) : m_key(key), m_text(value), m_kind(Kind::Text) {}
    LogField(std::string_view key, const std::string& value) : m_key(key), m_text(value), m_kind(Kind::Text) {}
    LogField(std::string_view key, int value) : m_key(key), m_number(value), m_kind(Kind::Number) {}
    LogField(std::string_view key, const nlohmann::json& value) : m_key(key), m_json(&value), m_kind(Kind::Json) {}

    // Adds the field to a JSON object unless the key is there already.
    void addTo(nlohmann::json& object) const;

private:
    enum class Kind { Text, Number, Json };
    std::string_view m_key;
    std::string_view m_text;
    int64_t m_number = 0;
    const nlohmann::json* m_json = nullptr;
    Kind m_kind;
};

using LogFields = std::initializer_list<LogField>;

// The backend client's leveled logger: one JSON object per line on standard
// error ("level", "msg", "time" and the entry's fields). Secrets never reach a line.
class ClientLogger
{
public:
    enum class Level { Debug = 0, Info = 1, Warn = 2, Error = 3 };
    using Sink = std::function<void(const std::string& line)>;

    static ClientLogger& instance();

    void setLevel(Level level);
    // Replaces where lines go (standard error by default); an empty sink restores it.
    void setSink(Sink sink);
    // Every later line has this text replaced by "[redacted]", raw and in its
    // JSON-escaped forms up to kEscapeDepth escapes deep.
    void addSecret(const std::string& secret);
    // The text with every known secret replaced by "[redacted]", and with the
    // end of a cut text (before "... (N bytes)") dropped where it begins a secret.
    std::string masked(std::string text);
    // Bytes of the longest known secret (in any of its forms).
    size_t longestSecret();

    // How often a secret may stand escaped in a line: the line's own string,
    // a JSON reply in it, a JSON text quoted in that reply.
    static constexpr int kEscapeDepth = 3;

    void error(const std::string& msg, LogFields fields = {});
    void debug(const std::string& msg, LogFields fields = {});
    void log(Level level, const std::string& msg, LogFields fields);
    // The same with the fields as one JSON object.
    void errorObject(const std::string& msg, const nlohmann::json& fields);
    void debugObject(const std::string& msg, const nlohmann::json& fields);
    void logObject(Level level, const std::string& msg, const nlohmann::json& fields);

    // Values under secret-bearing keys ("password", "access_token", "authorization", ...) masked.
    static nlohmann::json scrub(nlohmann::json value);

private:
    ClientLogger() = default;

    std::mutex m_mutex;
    Level m_level = Level::Info;
    Sink m_sink;
    std::set<std::string> m_secrets;  // every form of every secret
};

// The client library's logger.
inline ClientLogger& log()
{
    return ClientLogger::instance();
}

}  // namespace solvane::client
