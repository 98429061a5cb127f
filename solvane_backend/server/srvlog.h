#pragma once

#include <functional>
#include <string>

namespace services {

// Levels of the server side's logger, most severe first.
enum class Level { Panic = 0, Fatal, Error, Warning, Info, Debug, Trace };

// Leveled logger of the records' server side: text lines on standard error
// at level Info and above unless another level or sink is set.
class Logger
{
public:
    using Sink = std::function<void(Level, const std::string&)>;

    void setLevel(Level level) { m_level = level; }
    Level level() const { return m_level; }
    // Replaces the sink; an empty one restores standard error.
    void setSink(Sink sink) { m_sink = std::move(sink); }

    void error(const std::string& message) { write(Level::Error, message); }
    void warning(const std::string& message) { write(Level::Warning, message); }
    void info(const std::string& message) { write(Level::Info, message); }
    void debug(const std::string& message) { write(Level::Debug, message); }
    void write(Level level, const std::string& message);

private:
    Level m_level = Level::Info;
    Sink m_sink;
};

Logger& Log();

} // namespace services
