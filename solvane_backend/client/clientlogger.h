#pragma once
#include <functional>
#include <mutex>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

namespace solvane::client {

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
    // Every later line has this text replaced by "[redacted]".
    void addSecret(const std::string& secret);

    void error(const std::string& msg, nlohmann::json fields = nlohmann::json::object());
    void debug(const std::string& msg, nlohmann::json fields = nlohmann::json::object());
    void log(Level level, const std::string& msg, nlohmann::json fields);

    // Values under secret-bearing keys ("password", "access_token", "authorization", ...) masked.
    static nlohmann::json scrub(nlohmann::json value);

private:
    ClientLogger() = default;

    std::mutex m_mutex;
    Level m_level = Level::Info;
    Sink m_sink;
    std::set<std::string> m_secrets;
};

}  // namespace solvane::client
