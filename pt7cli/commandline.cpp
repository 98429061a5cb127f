#include "commandline.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <expected>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>

#include "client.h"
#include "devicefinder.h"
#include "escapingbuf.h"
#include "flagsyntax.h"
#include "gatewaycommands.h"
#include "opensc.h"

namespace pt7cli {

namespace {

struct FlagSpec {
    std::string name;
    std::string shortName;
    bool isText;
    std::string usage;
};

struct CommandSpec {
    std::string name;
    std::string alias;
    std::string usage;
    std::string argText;
    std::vector<FlagSpec> flags;
};

const FlagSpec s_Json{"json", "j", false, "Output in JSON"};

const std::vector<CommandSpec> s_Commands = {
    {"get-config", "gc", "get gateway config", "", {s_Json}},
    {"set-config", "sc", "set gateway config", "JSON config string", {{"f", "", true, "specify a JSON config file"}}},
    {"get-status", "gs", "get gateway status", "", {s_Json}},
    {"get-file", "gf", "get a file from the gateway", "remotefile localfile", {}},
    {"post-file", "pf", "post a file to the gateway", "localfile remotefile", {}},
    {"update-app", "ua", "update app on gateway with specified file and signature", "app_file sig_file", {}},
    {"get-link-code", "glc", "get a link code", "", {s_Json}},
    {"gen-cert", "cert", "Generate and Sign the Chip Certificate", "", {}},
    {"get-cert", "", "Get Certificate from the Chip Certificate", "", {}},
    {"validate-cert", "vc", "Validate the Chip Certificate", "", {{"cert", "", true, "specify a certificate for validation"}}},
    {"reboot", "", "Reboot Gateway", "", {}},
    {"restart-app", "", "Restart Gateway Application", "", {}},
};

const std::vector<FlagSpec> s_GlobalFlags = {
    {"debug", "d", false, "print debug information"},
    {"interactive", "i", false, "run interactive mode"},
    {"help", "h", false, "show help"},
    {"version", "v", false, "print the version"},
};

const FlagSpec s_HelpFlag{"help", "h", false, "show help"};

std::string flagNames(const FlagSpec& f)
{
    std::string s = kxcli::dashed(f.name);
    if (!f.shortName.empty()) s += ", " + kxcli::dashed(f.shortName);
    if (f.isText) s += " value";
    return s;
}

std::string optionText(const FlagSpec& f)
{
    return kxcli::optionNames(f.name, f.shortName.empty() ? std::vector<std::string>{} : std::vector{f.shortName});
}

// Flags may be written with one or two dashes; CLI11 wants "-x" and "--name".
// A switch with a value that is no boolean is a usage error, set in `error`.
std::vector<std::string> normalized(const std::vector<std::string>& args, const std::vector<FlagSpec>& flags,
                                    bool stopAtWord, std::string& error)
{
    std::vector<std::string> out;
    bool rest = false;
    for (const auto& a : args) {
        if (rest || a.size() < 2 || a[0] != '-') {
            out.push_back(a);
            if (stopAtWord && !rest && (a.empty() || a[0] != '-')) rest = true;
            continue;
        }
        if (a == "--") {
            out.push_back(a);
            rest = true;
            continue;
        }
        const kxcli::FlagWord word = *kxcli::readFlagWord(a);
        const std::string& name = word.name;
        const auto known = std::find_if(flags.begin(), flags.end(), [&](const FlagSpec& f) {
            return f.name == name || (!f.shortName.empty() && f.shortName == name);
        });
        if (known == flags.end()) {
            out.push_back(a);
            continue;
        }
        if (!word.value) {
            out.push_back(kxcli::dashed(name));
        } else if (known->isText) {
            out.push_back(kxcli::dashed(name));
            out.push_back(*word.value);
        } else if (auto on = kxcli::boolValue(*word.value)) {
            if (*on) out.push_back(kxcli::dashed(name));
        } else {
            if (error.empty())
                error = "invalid boolean value \"" + *word.value + "\" for -" + name + ": parse error";
        }
    }
    return out;
}

std::string padded(const std::string& s, size_t width)
{
    return s + std::string(width > s.size() ? width - s.size() : 0, ' ') + "  ";
}

std::string appHelp()
{
    std::string h = std::string("NAME:\n   ") + CommandLine::s_Name + " - " + CommandLine::s_Usage + "\n\n";
    h += std::string("USAGE:\n   ") + CommandLine::s_Name + " [global options] command [command options] [arguments...]\n\n";
    h += std::string("VERSION:\n   ") + CommandLine::s_Version + "\n\n";
    h += "COMMANDS:\n";
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& c : s_Commands) rows.emplace_back(c.name + (c.alias.empty() ? "" : ", " + c.alias), c.usage);
    rows.emplace_back("help, h", "Shows a list of commands or help for one command");
    size_t w = 0;
    for (const auto& r : rows) w = std::max(w, r.first.size());
    for (const auto& r : rows) h += "   " + padded(r.first, w) + r.second + "\n";
    h += "\nGLOBAL OPTIONS:\n";
    w = 0;
    for (const auto& f : s_GlobalFlags) w = std::max(w, flagNames(f).size());
    for (const auto& f : s_GlobalFlags) h += "   " + padded(flagNames(f), w) + f.usage + "\n";
    return h;
}

std::string commandHelp(const CommandSpec& c)
{
    std::string h = std::string("NAME:\n   ") + CommandLine::s_Name + " " + c.name + " - " + c.usage + "\n\n";
    h += std::string("USAGE:\n   ") + CommandLine::s_Name + " " + c.name + " [command options] " +
         (c.argText.empty() ? "[arguments...]" : c.argText) + "\n";
    if (!c.alias.empty()) h += "\nALIASES:\n   " + c.alias + "\n";
    h += "\nOPTIONS:\n";
    std::vector<FlagSpec> flags = c.flags;
    flags.push_back(s_HelpFlag);
    size_t w = 0;
    for (const auto& f : flags) w = std::max(w, flagNames(f).size());
    for (const auto& f : flags) h += "   " + padded(flagNames(f), w) + f.usage + "\n";
    return h;
}

const CommandSpec* lookup(const std::string& word)
{
    for (const auto& c : s_Commands)
        if (c.name == word || (!c.alias.empty() && c.alias == word)) return &c;
    return nullptr;
}

// Milliseconds to wait for each reply; -1 (no limit) when the variable is unset or empty.
std::expected<int, std::string> replyTimeoutSetting()
{
    const char* t = std::getenv("PT7CLI_REPLY_TIMEOUT_MS");
    if (!t || !*t) return -1;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(t, &end, 10);
    if (errno != 0 || *end != '\0' || !std::isdigit(static_cast<unsigned char>(t[0])) || v >= 86400000)
        return std::unexpected(std::string("invalid PT7CLI_REPLY_TIMEOUT_MS \"") + t +
                               "\": want a whole number of milliseconds from 0 to 86399999");
    return static_cast<int>(v);
}

int runCommand(const std::vector<std::string>& argsIn, std::ostream& m_out, std::ostream& m_err)
{
    opensc::OpenSC openSC = opensc::DefaultOpenSC;
    pt7usb::Client client;

    const std::vector<std::string> given(argsIn.size() > 1 ? argsIn.begin() + 1 : argsIn.end(), argsIn.end());
    std::string usageError;
    const std::vector<std::string> args = normalized(given, s_GlobalFlags, true, usageError);

    // Global switches, up to the command word.
    // Global switches end at the first word that is not a flag.
    auto wordAt = std::find_if(args.begin(), args.end(), [](const std::string& a) { return a.empty() || a[0] != '-'; });
    std::vector<std::string> global(args.begin(), wordAt);
    std::vector<std::string> rest(wordAt, args.end());
    if (auto dd = std::find(global.begin(), global.end(), "--"); dd != global.end()) {
        rest.insert(rest.begin(), std::next(dd), global.end());
        global.erase(dd, global.end());
    }

    kxcli::Parser app(CommandLine::s_Usage, CommandLine::s_Name);
    bool debug = false, interactive = false, help = false, version = false;
    app.addSwitch("-d,--debug", debug, "print debug information");
    app.addSwitch("-i,--interactive", interactive, "run interactive mode");
    app.addSwitch("-h,--help", help, "show help");
    app.addSwitch("-v,--version", version, "print the version");
    if (std::string e = app.parse(global); !e.empty()) usageError = e;
    if (!usageError.empty()) {
        m_out << "Incorrect Usage. " << usageError << "\n\n" << appHelp();
        return 1;
    }
    if (help) {
        m_out << appHelp();
        return 0;
    }
    if (version) {
        m_out << CommandLine::s_Name << " version " << CommandLine::s_Version << "\n";
        return 0;
    }

    // Start hook.
    if (interactive) {
        m_out << "running interactive mode\n";
        return 0;
    }
    if (rest.empty()) {
        m_out << appHelp();
        return 0;
    }
    // Help and usage errors need no gateway: the command word and its flags
    // are read before the device is looked for.
    const std::string word = rest.front();
    rest.erase(rest.begin());
    if (kxcli::isHelpWord(word)) {
        if (rest.empty()) {
            m_out << appHelp();
            return 0;
        }
        if (const CommandSpec* c = lookup(rest.front())) {
            m_out << commandHelp(*c);
            return 0;
        }
        m_err << "No help topic for '" << rest.front() << "'\n";
        return 3;
    }
    const CommandSpec* spec = lookup(word);
    if (!spec) {
        m_err << "No help topic for '" << word << "'\n";
        return 3;
    }

    // The command's own flags and arguments.
    std::vector<FlagSpec> flags = spec->flags;
    flags.push_back(s_HelpFlag);
    kxcli::Parser cmd(spec->usage, spec->name);
    bool json = false, cmdHelp = false;
    std::string text;
    std::vector<std::string> positional;
    for (const auto& f : spec->flags) {
        if (f.isText)
            cmd.addText(optionText(f), text, f.usage);
        else
            cmd.addSwitch(optionText(f), json, f.usage);
    }
    cmd.addSwitch("-h,--help", cmdHelp, "show help");
    cmd.addWords("args", positional);
    std::string cmdError;
    const std::vector<std::string> cmdArgs = normalized(rest, flags, false, cmdError);
    if (cmdError.empty()) cmdError = cmd.parse(cmdArgs);
    if (!cmdError.empty()) {
        m_out << "Incorrect Usage: " << cmdError << "\n\n" << commandHelp(*spec);
        return 1;
    }
    if (cmdHelp) {
        m_out << commandHelp(*spec);
        return 0;
    }

    auto timeout = replyTimeoutSetting();
    if (!timeout) {
        m_err << timeout.error() << "\n";
        return 1;
    }
    client.ReplyTimeoutMs = *timeout;
    auto dev = DeviceFinder::find(DeviceFinder::defaultDir());
    if (!dev) {
        m_err << dev.error() << "\n";
        return 1;
    }
    client.Dev = *dev;
    if (debug) m_err << "found USB device: " << client.Dev << "\n";

    GatewayCommands commands(client, openSC, m_out, m_err);
    const std::map<std::string, std::function<GatewayCommands::Result()>> actions = {
        {"get-config", [&] { return commands.getConfigAction(json); }},
        {"set-config", [&] { return commands.setConfigAction(text, positional); }},
        {"get-status", [&] { return commands.getStatusAction(json); }},
        {"get-file", [&] { return commands.getFileAction(positional); }},
        {"post-file", [&] { return commands.postFileAction(positional); }},
        {"update-app", [&] { return commands.updateAppAction(positional); }},
        {"get-link-code", [&] { return commands.getLinkCodeAction(json); }},
        {"gen-cert", [&] { return commands.generateCertificate(); }},
        {"get-cert", [&] { return commands.getCertificate(); }},
        {"validate-cert", [&] { return commands.validateCertificate(text); }},
        {"reboot", [&] { return commands.rebootAction(); }},
        {"restart-app", [&] { return commands.restartAppAction(); }},
    };
    const auto result = actions.at(spec->name)();
    m_out.flush();
    if (!result) {
        m_err << result.error() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

CommandLine::CommandLine(std::ostream& out, std::ostream& err) : m_out(out), m_err(err)
{
}

int CommandLine::run(const std::vector<std::string>& args)
{
    EscapingBuf outBuf(m_out.rdbuf());
    EscapingBuf errBuf(m_err.rdbuf());
    std::ostream out(&outBuf);
    std::ostream err(&errBuf);
    const int status = runCommand(args, out, err);
    out.flush();
    err.flush();
    return status;
}

}  // namespace pt7cli
