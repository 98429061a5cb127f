#include "vntadmin.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <CLI/CLI.hpp>

#include "clients.h"
#include "commandtable.h"
#include "families.h"
#include "fixturecatalogue.h"
#include "output.h"

namespace vntadmin {

std::string server;
std::string org;
std::string user;
std::string password;
bool insecureSkipVerify = false;
std::string token;
bool connected = false;

const char* const kAppName = "vntadmin";
const char* const kAppUsage = "Vantora tool for importing and editing maps";
const char* const kAppVersion = "R38.2: Fix org node-count bug";

namespace {

CLI::App_p productPowerValueCommand()
{
    auto command = CommandTable::newCommand("productpowervalue", "Product PowerValue commands", {"ppv"});
    CLI::App* list = CommandTable::addSubcommand(*command, "list", "print a list of all productPowerValues", {"l"});
    CommandTable::addTextFlag(*list, "product-code", {}, "list a specific entry <optional>");
    CommandTable::setAction(*list, productPowerValueListAction);
    return command;
}

CLI::App_p hiddenCommand(const std::string& name, const std::vector<std::string>& aliases, const std::string& usage,
                         Action action)
{
    auto command = CommandTable::newCommand(name, usage, aliases, true);
    CommandTable::setAction(*command, std::move(action));
    return command;
}

std::string flagValue(CLI::App& app, const std::string& name)
{
    CLI::Option* opt = CommandTable::findOption(app, name);
    if (!opt || opt->results().empty())
        return {};
    return opt->results().back();
}

void readGlobalFlags(CLI::App& app)
{
    server = flagValue(app, "server");
    org = flagValue(app, "org");
    user = flagValue(app, "user");
    insecureSkipVerify = CommandTable::switchOn(CommandTable::findOption(app, "insecure"));
}

std::string localTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

}  // namespace

std::unique_ptr<CLI::App> buildApp()
{
    auto app = std::make_unique<CLI::App>(kAppUsage, kAppName);
    // No server is taken without the flag: the connect step refuses an empty one.
    CommandTable::addTextFlag(*app, "server", {"s"}, "server (required)");
    CommandTable::addTextFlag(*app, "org", {"o"}, "org name");
    CommandTable::addTextFlag(*app, "user", {"u"}, "user email");
    CommandTable::addSwitch(*app, "insecure", {"i"}, "set InsecureSkipVerify");
    CommandTable::addSwitch(*app, "version", {"v"}, "print the version");

    const CLI::App_p table[] = {
        areaCommand(),
        bbConfigCommand(),
        assetTagCommand(),
        assetTagGroupCommand(),
        assetTagLabelCommand(),
        dataSourceCommand(),
        gatewayCommand(),
        geofenceCommand(),
        geofenceAlarmCommand(),
        ziduSettingsCommand(),
        groupCommand(),
        imageCommand(),
        keypadCommand(),
        networkCommand(),
        nodeCommand(),
        nodePowerValueCommand(),
        orgCommand(),
        pathCommand(),
        policyCommand(),
        powerMeterCommand(),
        productPowerValueCommand(),
        roleCommand(),
        sensorCommand(),
        siteCommand(),
        tagCommand(),
        uploadCommand(),
        userCommand(),
        hiddenCommand("validateGroupSettings", {},
                      "check that valid Group Settings exist for every Leaf Group of every Site in the org",
                      validateGroupSettingsAction),
        hiddenCommand("addNodePowerValues", {"anpv"},
                      "read all nodes in all maps in a directory, for each KXA, add a NodePowerValue entry",
                      addNodePowerValuesAction),
        hiddenCommand("getNodeOrgs", {"gno"}, "list all nodes and their orgs", getNodeOrgsAction),
    };
    for (const auto& command : table)
        CommandTable::add(*app, command);
    return app;
}

void preflightCheck(CLI::App&)
{
    print(blue(strf("%-20s     ", localTime().c_str())));

    const char* envUser = std::getenv("VNTADMIN_USERNAME");
    if (user.empty() && envUser && *envUser) {
        user = envUser;
        print(blue(strf("Using VNTADMIN_USERNAME %s\n", quote(user).c_str())));
    }
    const char* envPassword = std::getenv("VNTADMIN_PASSWORD");
    password = envPassword ? envPassword : "";
    if (!password.empty())
        print(blue("Using VNTADMIN_PASSWORD\n"));

    if (auto ok = fixturesfile::FixtureCatalogue::Initialize(""); !ok) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", red("fixturesfile failed to Initialize").c_str());
        std::exit(2);
    }
    print(blue(strf("Fixtures.xml built-in release is %s\n", fixturesfile::FixtureCatalogue::Release().c_str())));
}

int runMain(const std::vector<std::string>& args)
{
    auto app = buildApp();
    return CommandTable::run(*app, args, kAppVersion, [](CLI::App& a) {
        readGlobalFlags(a);
        preflightCheck(a);
    });
}

}  // namespace vntadmin
