#include "commandtable.h"

#include <cstdio>
#include <stdexcept>

#include <CLI/CLI.hpp>

#include "client/clientlogger.h"
#include "flagsyntax.h"
#include "output.h"

namespace vntadmin {

namespace {

struct Entry
{
    Action action;
    std::string argsText;
    std::string usageLine;
};

// A command record: what the table keeps of a command lives and dies with it,
// so a later command made at the same address starts from nothing.
class Command : public CLI::App
{
public:
    Command(const std::string& usage, const std::string& name) : CLI::App(usage, name) {}
    Entry entry;
};

const Entry* entryOf(const CLI::App* app)
{
    const auto* command = dynamic_cast<const Command*>(app);
    return command ? &command->entry : nullptr;
}

Entry& entryOf(CLI::App& app)
{
    auto* command = dynamic_cast<Command*>(&app);
    if (!command)
        throw std::logic_error("not a command record of the table: " + app.get_name());
    return command->entry;
}

// CLI11's help pages with the command's arguments text in the usage line.
class HelpFormatter : public CLI::Formatter
{
public:
    std::string make_usage(const CLI::App* app, std::string name) const override
    {
        const Entry* entry = entryOf(app);
        if (entry && !entry->usageLine.empty())
            return get_label("Usage") + ": " + entry->usageLine + "\n";
        std::string line = CLI::Formatter::make_usage(app, std::move(name));
        if (entry && !entry->argsText.empty() && !line.empty() && line.back() == '\n')
            line.insert(line.size() - 1, " " + entry->argsText);
        return line;
    }
};

std::shared_ptr<HelpFormatter> formatter()
{
    static auto s_formatter = std::make_shared<HelpFormatter>();
    return s_formatter;
}

std::string fullName(const CLI::App& command)
{
    std::string name = command.get_name();
    for (const CLI::App* p = command.get_parent(); p; p = p->get_parent())
        name = p->get_name() + " " + name;
    return name;
}

bool isSwitch(const CLI::Option& opt)
{
    return opt.get_expected_max() == 0;
}

// Each command with subcommands gets a "help" subcommand, listed last.
void addHelpCommands(CLI::App& command)
{
    auto subs = command.get_subcommands([](CLI::App*) { return true; });
    if (subs.empty())
        return;
    for (auto* sub : subs)
        addHelpCommands(*sub);
    if (CommandTable::findSubcommand(command, "help"))
        return;
    CLI::App* help = CommandTable::addSubcommand(command, "help", "Shows a list of commands or help for one command", {"h"});
    CommandTable::setAction(
        *help,
        [&command](Context& c) -> ActionResult {
            if (c.NArg() > 0) {
                const CLI::App* sub = CommandTable::findSubcommand(command, c.Arg(0));
                if (!sub || sub->get_name() == "help") {
                    print(strf("No help topic for '%s'\n", c.Arg(0).c_str()));
                    return {};
                }
                print(CommandTable::helpText(*sub));
                return {};
            }
            print(CommandTable::helpText(command));
            return {};
        },
        "[command]");
}

// The process arguments put into the form CLI11 reads: every flag written as
// "--name=value" (or "-n=value"), subcommands by their own names, and "--"
// before the first positional argument of the command that runs.
struct Plan
{
    std::vector<std::string> words;
    std::vector<std::string> positionals;
    CLI::App* command = nullptr;
    bool help = false;
    bool version = false;
    bool globalsOk = true;
    std::string usageError;
};

Plan plan(CLI::App& app, const std::vector<std::string>& args)
{
    Plan p;
    p.command = &app;
    size_t i = 1;
    auto stop = [&](std::string error) {
        p.usageError = std::move(error);
        if (p.command == &app)
            p.globalsOk = false;
    };
    while (i < args.size()) {
        const std::string& w = args[i];
        if (w == "--") {
            p.positionals.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            break;
        }
        if (auto flag = kxcli::readFlagWord(w)) {
            if (!flag->wellFormed()) {
                stop("bad flag syntax: " + w);
                break;
            }
            const std::string& name = flag->name;
            std::string value = flag->value.value_or("");
            const bool hasValue = flag->value.has_value();
            CLI::Option* opt = CommandTable::findOption(*p.command, name);
            if (kxcli::isHelpWord(name) && (!opt || opt == p.command->get_help_ptr())) {
                p.help = true;
                break;
            }
            if (p.command == &app && (name == "version" || name == "v")) {
                p.version = true;
                break;
            }
            if (!opt) {
                stop("flag provided but not defined: -" + name);
                break;
            }
            const std::string canonical =
                opt->get_lnames().empty() ? "-" + opt->get_snames().front() : "--" + opt->get_lnames().front();
            if (isSwitch(*opt)) {
                if (hasValue && !CommandTable::switchValue(value)) {
                    stop("invalid boolean value " + quote(value) + " for -" + name);
                    break;
                }
                p.words.push_back(hasValue ? canonical + "=" + value : canonical);
                ++i;
                continue;
            }
            if (!hasValue) {
                if (i + 1 >= args.size()) {
                    stop("flag needs an argument: -" + name);
                    break;
                }
                value = args[i + 1];
                ++i;
            }
            if (value.empty()) {
                // CLI11 takes no empty value: the flag alone stands for it.
                if (opt->get_type_name() != "value") {
                    stop("invalid value \"\" for flag -" + name + ": parse error");
                    break;
                }
                p.words.push_back(canonical);
            } else if (opt->get_lnames().empty()) {
                p.words.push_back(canonical);
                p.words.push_back(value);
            } else {
                p.words.push_back(canonical + "=" + value);
            }
            ++i;
            continue;
        }
        CLI::App* sub = CommandTable::findSubcommand(*p.command, w);
        if (sub) {
            p.words.push_back(sub->get_name());
            p.command = sub;
            ++i;
            continue;
        }
        if (!p.command->get_subcommands([](CLI::App*) { return true; }).empty()) {
            // A word that names no subcommand of a command that has them.
            stop("No help topic for '" + w + "'");
            if (p.command == &app)
                p.globalsOk = true;
            break;
        }
        p.positionals.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
        break;
    }
    return p;
}

}  // namespace

ActionResult notBuilt(const std::string& name)
{
    return exitError("vntadmin " + name + ": these commands are not built yet");
}

CLI::App_p CommandTable::newCommand(const std::string& name, const std::string& usage,
                                    const std::vector<std::string>& aliases, bool hidden)
{
    auto command = std::make_shared<Command>(usage, name);
    command->formatter(formatter());
    for (const auto& a : aliases)
        command->alias(a);
    if (hidden)
        command->group("");
    return command;
}

CLI::App_p CommandTable::placeholder(const std::string& name, const std::string& usage,
                                     const std::vector<std::string>& aliases)
{
    auto command = newCommand(name, usage, aliases);
    setAction(*command, [name](Context&) { return notBuilt(name); });
    return command;
}

CLI::App* CommandTable::add(CLI::App& parent, CLI::App_p command)
{
    parent.formatter(formatter());
    return parent.add_subcommand(std::move(command));
}

CLI::App* CommandTable::addSubcommand(CLI::App& parent, const std::string& name, const std::string& usage,
                                      const std::vector<std::string>& aliases)
{
    return add(parent, newCommand(name, usage, aliases));
}

void CommandTable::setAction(CLI::App& command, Action action, const std::string& argsText)
{
    command.allow_extras();
    Entry& entry = entryOf(command);
    entry.action = std::move(action);
    entry.argsText = argsText;
}

void CommandTable::setUsageLine(CLI::App& command, const std::string& line)
{
    entryOf(command).usageLine = line;
}

CLI::Option* CommandTable::addTextFlag(CLI::App& command, const std::string& name,
                                       const std::vector<std::string>& aliases, const std::string& usage,
                                       const std::string& defaultValue)
{
    auto* opt = command.add_option(kxcli::optionNames(name, aliases), usage);
    opt->type_name("value")->expected(0, 1);
    if (!defaultValue.empty())
        opt->default_str(defaultValue);
    return opt;
}

CLI::Option* CommandTable::addSwitch(CLI::App& command, const std::string& name,
                                     const std::vector<std::string>& aliases, const std::string& usage)
{
    return command.add_flag(kxcli::optionNames(name, aliases), usage);
}

CLI::Option* CommandTable::addIntFlag(CLI::App& command, const std::string& name,
                                      const std::vector<std::string>& aliases, const std::string& usage,
                                      long long defaultValue)
{
    auto* opt = command.add_option(kxcli::optionNames(name, aliases), usage);
    opt->type_name("number")->check(CLI::TypeValidator<long long>("INT"));
    opt->default_str(std::to_string(defaultValue));
    return opt;
}

CLI::Option* CommandTable::addFloatFlag(CLI::App& command, const std::string& name,
                                        const std::vector<std::string>& aliases, const std::string& usage,
                                        double defaultValue)
{
    auto* opt = command.add_option(kxcli::optionNames(name, aliases), usage);
    opt->type_name("number")->check(CLI::TypeValidator<double>("FLOAT"));
    opt->default_str(strf("%g", defaultValue));
    return opt;
}

CLI::Option* CommandTable::findOption(const CLI::App& command, const std::string& name)
{
    if (name.empty())
        return nullptr;
    auto& app = const_cast<CLI::App&>(command);
    for (CLI::Option* opt : app.get_options([](const CLI::Option*) { return true; })) {
        if (opt->get_positional())
            continue;
        if (opt->check_lname(name) || opt->check_sname(name))
            return opt;
    }
    return nullptr;
}

std::optional<bool> CommandTable::switchValue(const std::string& text)
{
    return kxcli::boolValue(text);
}

bool CommandTable::switchOn(const CLI::Option* opt)
{
    if (!opt || opt->count() == 0)
        return false;
    if (opt->results().empty())
        return true;
    return switchValue(opt->results().back()).value_or(true);
}

CLI::App* CommandTable::findSubcommand(const CLI::App& command, const std::string& word)
{
    auto& app = const_cast<CLI::App&>(command);
    for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; }))
        if (sub->check_name(word))
            return sub;
    return nullptr;
}

std::string CommandTable::helpText(const CLI::App& command)
{
    return command.get_formatter()->make_help(&command, fullName(command), CLI::AppFormatMode::Normal);
}

int CommandTable::run(CLI::App& app, const std::vector<std::string>& args, const std::string& version,
                      const std::function<void(CLI::App&)>& hook)
{
    addHelpCommands(app);
    Plan p = plan(app, args);

    if (p.version) {
        print(strf("%s version %s\n", app.get_name().c_str(), version.c_str()));
        return 0;
    }
    if (p.help && p.command == &app) {
        print(helpText(app));
        return 0;
    }

    std::string parseError;
    if (p.usageError.empty() || p.globalsOk) {
        // Positional arguments were taken out already; CLI11 sees only flags and commands.
        parseError = kxcli::parseWords(app, p.words);
    }

    if (p.globalsOk && hook)
        hook(app);

    if (!p.usageError.empty() || !parseError.empty()) {
        const std::string& message = p.usageError.empty() ? parseError : p.usageError;
        print("Incorrect Usage: " + message + "\n\n" + helpText(*p.command));
        return 0;
    }
    if (p.help) {
        print(helpText(*p.command));
        return 0;
    }
    const Entry* entry = entryOf(p.command);
    if (!entry || !entry->action) {
        print(helpText(*p.command));
        return 0;
    }
    Context context(*p.command, p.positionals);
    ActionResult result;
    try {
        result = entry->action(context);
    } catch (const InputEnded& e) {
        result = exitError(red(std::string("Error: ") + e.what()));
    }
    if (result || result.error().kind == CommandError::Kind::Plain)
        return 0;
    if (!result.error().message.empty()) {
        std::fflush(stdout);
        // A message may quote a reply: the secrets known by now stay out of it.
        const std::string shown = solvane::client::log().masked(result.error().message);
        std::fprintf(stderr, "%s\n", escapeControls(shown).c_str());
    }
    return result.error().status;
}

}  // namespace vntadmin
