#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace pt7cli {

// Entry of the gateway tool: global switches, start hook, command table.
class CommandLine
{
public:
    CommandLine(std::ostream& out, std::ostream& err);
    // args[0] is the program name; returns the exit status.
    int run(const std::vector<std::string>& args);

    static constexpr const char* s_Name = "pt7cli";
    static constexpr const char* s_Usage = "portal 7 interface";
    static constexpr const char* s_Version = "1.2.1";

private:
    std::ostream& m_out;
    std::ostream& m_err;
};

}  // namespace pt7cli
