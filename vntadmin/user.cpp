#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>

#include "clients.h"
#include "commandtable.h"
#include "families.h"
#include "helpers.h"
#include "recordops.h"
#include "log.h"

namespace vntadmin {

namespace {

// One line of the organisation statistics.
struct orgUserStat
{
    std::string name;
    long long total_ct = 0;
    long long admin_ct = 0;
};

std::string boolText(bool b)
{
    return b ? "true" : "false";
}

// An integer with automatic base (0x, 0o, 0b, leading 0); anything else counts as 0.
long long autoBaseInteger(const std::string& text)
{
    std::string s = text;
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.erase(0, 1);
    }
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.erase(0, 2);
    } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'o' || s[1] == 'O')) {
        base = 8;
        s.erase(0, 2);
    } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'b' || s[1] == 'B')) {
        base = 2;
        s.erase(0, 2);
    } else if (s.size() > 1 && s[0] == '0') {
        base = 8;
        s.erase(0, 1);
    }
    if (s.empty() || !std::isalnum(static_cast<unsigned char>(s[0])))
        return 0;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, base);
    if (errno != 0 || *end != '\0')
        return 0;
    return negative ? -v : v;
}

// The user listing request of the three listings.
std::expected<std::vector<models::User>, std::string> getUsers(const solvane::client::Query& query)
{
    std::string path = "users";
    if (!query.empty())
        path += "?" + solvane::client::url::encodeQuery(query);
    auto reply = backendClient->AuthenticatedGet(path);
    if (!reply)
        return std::unexpected(reply.error().message());
    if (reply->status != 200)
        return std::unexpected(strf("error: unexpected status code %d", reply->status));
    auto list = api::unmarshalListText<models::User>(reply->body);
    if (!list)
        return std::unexpected(list.error());
    return *list;
}

// The organisation that the organization flag names, or none without the flag.
std::expected<std::optional<models::Organization>, CommandError> orgFilter(const Context& c, bool pretty)
{
    const std::string shortName = c.String("organization");
    if (shortName.empty())
        return std::nullopt;
    std::vector<models::Organization> orgs;
    if (auto ok = backendClient->get("GetOrganizations", "organizations", {{"short_name", {shortName}}}, orgs); !ok)
        return exitError(ok.error().message());
    if (orgs.size() != 1)
        return exitError(pretty ? strf("GetOrganizations for %s returned %zu items", quote(shortName).c_str(),
                                       orgs.size())
                                : strf("GetOrganizations for %s returned %zu orgs", shortName.c_str(), orgs.size()));
    return orgs.front();
}

solvane::client::Query usersQuery(const std::optional<models::Organization>& o)
{
    if (!o)
        return {};
    return {{"organization_id", {o->ID.String()}}};
}

ActionResult userListAction(Context& c)
{
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto filter = orgFilter(c, false);
    if (!filter)
        return std::unexpected(filter.error());
    auto users = getUsers(usersQuery(*filter));
    if (!users)
        return exitError("getUsers returned " + users.error());
    int nameWidth = 0;
    int emailWidth = 0;
    for (const auto& u : *users) {
        nameWidth = std::max(nameWidth, static_cast<int>(u.Name.size()));
        emailWidth = std::max(emailWidth, static_cast<int>(u.Email.size()));
    }
    const auto line = [&](const std::string& id, const std::string& orgID, const std::string& su,
                          const std::string& admin, const std::string& conf, const std::string& owner,
                          const std::string& name, const std::string& email, const std::string& phone,
                          const std::string& cc, const std::string& loc) {
        return fmtText(id, 11) + "  " + fmtText(orgID, 11) + "  " + fmtText(su, 5) + "  " + fmtText(admin, 5) + "  "
            + fmtText(conf, 5) + "  " + fmtText(owner, 5) + "  " + fmtText(name, nameWidth, nameWidth) + "  "
            + fmtText(email, emailWidth, emailWidth) + "  " + fmtText(phone, 12) + "  " + fmtText(cc, 2) + "  "
            + fmtText(loc, 3, -1, false);
    };
    log.info("\nUsers:");
    log.info(line("id", "org_id", "s usr", "org a", "conf", "owner", "name", "email", "phone", "cc", "loc"));
    log.info(line("--", "------", "-----", "-----", "----", "-----", "----", "-----", "-----", "--", "---"));
    for (const auto& u : *users)
        log.info(line(u.ID.String(), u.OrganizationID.String(), boolText(u.IsSuperuser), boolText(u.IsOrgAdmin),
                      boolText(u.IsApproved), boolText(u.IsAccountOwner), u.Name, u.Email, u.PhoneNumber,
                      std::to_string(u.PhoneCountryCode), u.Locale)
                 + "\n");
    return {};
}

bool leftOutOfPrettyList(const models::User& u)
{
    return u.Email.find("orgadmin+") != std::string::npos || u.Email.find("karvex") != std::string::npos;
}

ActionResult userPrettyListAction(Context& c)
{
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto filter = orgFilter(c, true);
    if (!filter)
        return std::unexpected(filter.error());
    std::map<std::string, models::Organization> orgs;
    if (*filter) {
        orgs[(*filter)->ID.String()] = **filter;
    } else {
        std::vector<models::Organization> all;
        if (auto ok = backendClient->get("GetOrganizations", "organizations", {}, all); !ok)
            return exitError(ok.error().message());
        for (const auto& o : all)
            orgs[o.ID.String()] = o;
    }
    auto users = getUsers(usersQuery(*filter));
    if (!users)
        return exitError("getUsers returned " + users.error());

    int nameW = 0, emailW = 0, shortW = 0, orgNameW = 0;
    for (const auto& u : *users) {
        auto it = orgs.find(u.OrganizationID.String());
        if (it == orgs.end())
            return exitError(strf("org %s not found in map for user %s %s", u.OrganizationID.String().c_str(),
                                  u.ID.String().c_str(), quote(u.Name).c_str()));
        nameW = std::max(nameW, static_cast<int>(u.Name.size()));
        emailW = std::max(emailW, static_cast<int>(u.Email.size()));
        shortW = std::max(shortW, static_cast<int>(it->second.ShortName.size()));
        orgNameW = std::max(orgNameW, static_cast<int>(it->second.Name.size()));
    }
    const bool csv = c.Bool("csv");
    const auto row = [&](const std::string& t, const std::string& name, const std::string& email,
                         const std::string& phone, const std::string& shortName, const std::string& orgName) {
        return fmtText(t, 1) + "  " + fmtText(name, nameW, nameW) + "  " + fmtText(email, emailW, emailW) + "  "
            + fmtText(phone, 16) + "  " + fmtText(shortName, shortW, shortW) + "  "
            + fmtText(orgName, orgNameW, orgNameW);
    };
    log.info("\nUsers (N=Normal A=Admin O=Owner):");
    if (csv) {
        log.info("t,id,name,email,phone,org_id,org,org_name");
    } else {
        log.info(row("t", "name", "email", "phone", "org", "org name"));
        log.info(row("-", "----", "-----", "-----", "---", "--------"));
    }
    for (const auto& u : *users) {
        if (leftOutOfPrettyList(u))
            continue;
        const models::Organization& o = orgs[u.OrganizationID.String()];
        const std::string type = u.IsAccountOwner ? "O" : u.IsOrgAdmin ? "A" : "N";
        std::string phone;
        if (u.PhoneCountryCode != 0)
            phone = std::to_string(u.PhoneCountryCode) + " " + u.PhoneNumber;
        else
            phone = u.PhoneNumber.empty() ? "-" : u.PhoneNumber;
        if (csv)
            log.info(type + "," + u.ID.String() + "," + u.Name + "," + u.Email + "," + phone + ","
                     + u.OrganizationID.String() + "," + o.ShortName + "," + o.Name);
        else
            log.info(row(type, u.Name, u.Email, phone, o.ShortName, o.Name));
    }
    return {};
}

ActionResult updateUserAction(Context& c)
{
    using solvane::client::Client;
    return withRecordArgument(c, "user_id", &Client::GetUser, [&](models::User& record) -> ActionResult {
        const models::User before = record;
        if (const std::string v = c.String("name"); !v.empty())
            record.Name = v;
        if (const std::string v = c.String("email"); !v.empty())
            record.Email = v;
        if (const std::string v = c.String("phone"); !v.empty()) {
            record.PhoneNumber = v;
            record.IsPhoneVerified = true;
        }
        if (const long long cc = autoBaseInteger(c.String("phone_country_code")); cc != 0)
            record.PhoneCountryCode = cc;
        if (const std::string v = c.String("locale"); !v.empty()) {
            auto locale = validateLocale(v, false);
            if (!locale)
                return std::unexpected(locale.error());
            record.Locale = *locale;
        }
        if (record == before) {
            log.info("No changes requested");
            return {};
        }
        const std::string id = record.ID.String();
        if (!userConfirm(strf("Are you sure you want to update user %s\nFrom: [%s] [%s] %lld [%s]            loc: %s\n"
                              "To:   [%s] [%s] %lld [%s (verified)] loc: %s (y/n)? ",
                              id.c_str(), before.Name.c_str(), before.Email.c_str(),
                              static_cast<long long>(before.PhoneCountryCode), before.PhoneNumber.c_str(),
                              before.Locale.c_str(), record.Name.c_str(), record.Email.c_str(),
                              static_cast<long long>(record.PhoneCountryCode), record.PhoneNumber.c_str(),
                              record.Locale.c_str()))) {
            log.info("User canceled");
            return {};
        }
        if (auto ok = patchUser(record); !ok)
            return exitError(ok.error());
        log.info("Updated " + id);
        return {};
    });
}

ActionResult deleteUserAction(Context& c)
{
    using solvane::client::Client;
    return withRecordArgument(c, "user_id", &Client::GetUser, [&](models::User& record) -> ActionResult {
        const std::string id = record.ID.String();
        if (!c.Bool("force")
            && !userConfirm("Are you sure you want to delete user " + quote(record.Name) + " [" + id + "] (y/n)? ")) {
            log.info("User canceled");
            return {};
        }
        if (auto ok = deleteItemByID("users/" + id); !ok)
            return exitError(ok.error());
        log.info("Deleted User " + quote(record.Name) + " [" + id + "]");
        return {};
    });
}

ActionResult userOrgStatsAction(Context&)
{
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    std::vector<models::Organization> orgs;
    if (auto ok = backendClient->get("GetOrganizations", "organizations", {}, orgs); !ok)
        return exitError("GetOrganizations returned " + ok.error().message());
    std::vector<orgUserStat> stats;
    for (const auto& o : orgs) {
        auto users = getUsers({{"organization_id", {o.ID.String()}}});
        if (!users)
            return exitError("getUsers returned " + users.error());
        orgUserStat line{o.ShortName, static_cast<long long>(users->size()), 0};
        const auto admins = std::count_if(users->begin(), users->end(), [](const models::User& u) { return u.IsOrgAdmin; });
        if (!users->empty())
            line.admin_ct = static_cast<long long>(static_cast<double>(admins) / static_cast<double>(users->size()) * 100);
        stats.push_back(line);
    }
    std::stable_sort(stats.begin(), stats.end(),
                     [](const orgUserStat& a, const orgUserStat& b) { return a.total_ct < b.total_ct; });
    print("\n");
    for (const auto& s : stats)
        print(strf("%lld,%lld%%,%s,%s\n", s.total_ct, s.admin_ct, s.name.c_str(), server.c_str()));
    return {};
}

}  // namespace

CLI::App_p userCommand()
{
    auto command = CommandTable::newCommand("user", "user commands");

    CLI::App* list = CommandTable::addSubcommand(*command, "list", "print a list of all users", {"l"});
    CommandTable::addTextFlag(*list, "organization", {"o"}, "restrict list by org short name");
    CommandTable::setAction(*list, userListAction);

    CLI::App* pretty = CommandTable::addSubcommand(*command, "pretty-list",
                                                   "print a pretty list of all users for PM, skip org-admins", {"pl"});
    CommandTable::addTextFlag(*pretty, "organization", {"o"}, "restrict list by org short name");
    CommandTable::addSwitch(*pretty, "csv", {}, "csv output");
    CommandTable::setAction(*pretty, userPrettyListAction);

    CLI::App* update = CommandTable::addSubcommand(*command, "update", "update a user's parameters", {"u"});
    CommandTable::addTextFlag(*update, "name", {"n"}, "name of user");
    CommandTable::addTextFlag(*update, "email", {"e"}, "email for user");
    CommandTable::addTextFlag(*update, "phone", {"p"}, "phone for user");
    CommandTable::addTextFlag(*update, "phone_country_code", {"cc"}, "phone_country_code for user (integer only)");
    CommandTable::addTextFlag(*update, "locale", {"l"}, "locale for user");
    CommandTable::setAction(*update, updateUserAction, "user_id");

    CLI::App* del = CommandTable::addSubcommand(*command, "delete", "delete a user", {"d"});
    CommandTable::addSwitch(*del, "force", {"f"}, "CAREFUL!");
    CommandTable::setAction(*del, deleteUserAction, "user_id");

    CLI::App* stats = CommandTable::addSubcommand(*command, "org-stats", "count users and %% admins per org");
    CommandTable::setAction(*stats, userOrgStatsAction);
    return command;
}

}  // namespace vntadmin
