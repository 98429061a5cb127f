/*
 * Writes a record that passes the level threshold to one stream, with control characters escaped
 * and a closing newline, and flushes it at once.
 */
#include "log.h"

#include <cstdlib>

#include "output.h"

namespace vntadmin {

Logger log("vntadmin");

Logger::Logger(std::string module, Level level, std::FILE* out) : m_module(std::move(module)), m_level(level), m_out(out)
{
}

void Logger::write(Level level, const std::string& message)
{
    if (level > m_level)
        return;
    const std::string text = escapeControls(message);
    std::fwrite(text.data(), 1, text.size(), m_out);
    if (message.empty() || message.back() != '\n')
        std::fputc('\n', m_out);
    std::fflush(m_out);
}

void Logger::fatal(const std::string& message)
{
    write(CRITICAL, message);
    // A null stream makes fflush flush every open output stream.
    std::fflush(nullptr);
    std::exit(1);
}

}  // namespace vntadmin
