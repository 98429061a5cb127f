#pragma once
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace vntadmin {

// The running command as its action sees it: its flags and positional arguments.
class Context
{
public:
    Context(CLI::App& command, std::vector<std::string> args);

    CLI::App& command() const { return m_command; }
    const std::vector<std::string>& Args() const { return m_args; }
    size_t NArg() const { return m_args.size(); }
    // The i-th argument, the empty text beyond the last.
    std::string Arg(size_t i) const;

    // Whether the flag was written on the command line.
    bool IsSet(const std::string& flag) const;
    // Value of a text flag: the last one given, else its default.
    std::string String(const std::string& flag) const;
    // Value of a switch; "=false" turns it off.
    bool Bool(const std::string& flag) const;
    // Value of a number flag (its text was checked while parsing).
    std::int64_t Int64(const std::string& flag) const;
    double Float64(const std::string& flag) const;

    // Prints the command's help on standard output.
    void showHelp() const;
    std::string help() const;

private:
    CLI::Option* option(const std::string& flag) const;

    CLI::App& m_command;
    std::vector<std::string> m_args;
};

}  // namespace vntadmin
