#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commanderror.h"
#include "context.h"

namespace CLI {
class App;
class Option;
using App_p = std::shared_ptr<App>;
}  // namespace CLI

namespace vntadmin {

using Action = std::function<ActionResult(Context&)>;

// The exit error of a command whose family is not built yet.
ActionResult notBuilt(const std::string& name);

// The command-line layer: builds command records on CLI11, parses the process
// arguments in the tool's syntax, runs the start-up hook and the chosen action.
class CommandTable
{
public:
    // A command record; hidden ones run when named but are not listed in help.
    static CLI::App_p newCommand(const std::string& name, const std::string& usage,
                                 const std::vector<std::string>& aliases = {}, bool hidden = false);
    // Adds the record to the parent (and a "help" subcommand to the parent).
    static CLI::App* add(CLI::App& parent, CLI::App_p command);
    static CLI::App* addSubcommand(CLI::App& parent, const std::string& name, const std::string& usage,
                                   const std::vector<std::string>& aliases = {});
    // A command family that is not built yet: named, listed and answering so.
    static CLI::App_p placeholder(const std::string& name, const std::string& usage,
                                  const std::vector<std::string>& aliases = {});
    // The action of a command record made here (newCommand, addSubcommand, placeholder).
    static void setAction(CLI::App& command, Action action, const std::string& argsText = {});
    // A usage line of the help page in place of the generated one.
    static void setUsageLine(CLI::App& command, const std::string& line);

    static CLI::Option* addTextFlag(CLI::App& command, const std::string& name,
                                    const std::vector<std::string>& aliases, const std::string& usage,
                                    const std::string& defaultValue = {});
    static CLI::Option* addSwitch(CLI::App& command, const std::string& name,
                                  const std::vector<std::string>& aliases, const std::string& usage);
    static CLI::Option* addIntFlag(CLI::App& command, const std::string& name,
                                   const std::vector<std::string>& aliases, const std::string& usage,
                                   long long defaultValue = 0);
    static CLI::Option* addFloatFlag(CLI::App& command, const std::string& name,
                                     const std::vector<std::string>& aliases, const std::string& usage,
                                     double defaultValue = 0);

    // A flag of the command by its name or alias, without leading hyphens.
    static CLI::Option* findOption(const CLI::App& command, const std::string& name);
    // A subcommand by its name or alias, hidden ones included.
    static CLI::App* findSubcommand(const CLI::App& command, const std::string& word);
    static std::string helpText(const CLI::App& command);
    // The value of a switch given as "name=value", as Go reads it (1, t, T, TRUE, true, True, ...).
    static std::optional<bool> switchValue(const std::string& text);
    // Whether a switch is on: given, and not turned off by "=false".
    static bool switchOn(const CLI::Option* opt);

    // Parses and runs; returns the process status. The hook runs after the
    // global flags were read, unless the global help or version switch is given.
    static int run(CLI::App& app, const std::vector<std::string>& args, const std::string& version,
                   const std::function<void(CLI::App&)>& hook);
};

}  // namespace vntadmin
