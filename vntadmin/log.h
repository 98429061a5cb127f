#pragma once
#include <cstdio>
#include <string>

namespace vntadmin {

// Leveled logger of one module that writes the bare message to standard output.
class Logger
{
public:
    enum Level { CRITICAL = 0, ERROR = 1, WARNING = 2, NOTICE = 3, INFO = 4, DEBUG = 5 };

    explicit Logger(std::string module, Level level = INFO, std::FILE* out = stdout);

    const std::string& module() const { return m_module; }
    Level level() const { return m_level; }
    void setLevel(Level level) { m_level = level; }
    // Tests send the records elsewhere.
    void setOutput(std::FILE* out) { m_out = out; }

    void write(Level level, const std::string& message);
    void critical(const std::string& message) { write(CRITICAL, message); }
    void error(const std::string& message) { write(ERROR, message); }
    void warning(const std::string& message) { write(WARNING, message); }
    void notice(const std::string& message) { write(NOTICE, message); }
    void info(const std::string& message) { write(INFO, message); }
    void debug(const std::string& message) { write(DEBUG, message); }
    // Writes the record at CRITICAL, then ends the process with status 1.
    [[noreturn]] void fatal(const std::string& message);

private:
    std::string m_module;
    Level m_level;
    std::FILE* m_out;
};

// The program's logger, module "vntadmin".
extern Logger log;

}  // namespace vntadmin
