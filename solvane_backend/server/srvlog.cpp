/*
 * Messages within the level limit go to the sink if one is set, else to standard error.
 */
#include "srvlog.h"

#include <cstdio>

namespace services {

void Logger::write(Level level, const std::string& message)
{
    // Greater numbers are less severe: at Info, Debug is dropped.
    if (level > m_level)
        return;
    if (m_sink) {
        m_sink(level, message);
        return;
    }
    static const char* const names[] = {"panic", "fatal", "error", "warning", "info", "debug", "trace"};
    std::fprintf(stderr, "level=%s msg=%s\n", names[int(level)], message.c_str());
}

Logger& Log()
{
    static Logger logger;
    return logger;
}

} // namespace services
