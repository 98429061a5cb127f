#pragma once
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "fakebackend.h"
#include "vntadminrun.h"

// A fake backend that accepts the user login, and runs of vntadmin logged in to it.
struct BackendSession
{
    fwpeer::FakeBackend backend;
    bool started = false;

    BackendSession()
    {
        started = backend.start();
        backend.acceptLogins("user-token", static_cast<int64_t>(std::time(nullptr)) + 3600);
    }

    std::vector<std::string> args(const std::vector<std::string>& command) const
    {
        std::vector<std::string> out = {"-s", backend.url(), "-o", "acme", "-u", "ann@example.com"};
        out.insert(out.end(), command.begin(), command.end());
        return out;
    }

    VntRun run(const std::vector<std::string>& command, const std::string& input = {},
               std::map<std::string, std::string> env = {}) const
    {
        env["VNTADMIN_PASSWORD"] = "pw";
        return runVntadmin(args(command), env, input);
    }

    // Requests after the login, as "METHOD target".
    std::vector<std::string> calls() const
    {
        std::vector<std::string> out;
        for (const auto& r : backend.requests())
            if (r.path.find("/auth/") == std::string::npos)
                out.push_back(r.method + " " + r.target);
        return out;
    }

    // The last request of the method and path.
    fwpeer::BackendRequest last(const std::string& method, const std::string& path) const
    {
        fwpeer::BackendRequest found;
        for (const auto& r : backend.requests())
            if (r.method == method && r.path == path)
                found = r;
        return found;
    }
};

// A JSON:API list document of one collection from (id, attributes JSON) pairs.
inline std::string jsonApiList(const std::string& type, const std::vector<std::pair<std::string, std::string>>& records,
                               const std::string& relationships = {})
{
    std::string out = "{\"data\":[";
    for (size_t i = 0; i < records.size(); ++i) {
        if (i)
            out += ",";
        out += "{\"type\":\"" + type + "\",\"id\":\"" + records[i].first + "\",\"attributes\":" + records[i].second;
        if (!relationships.empty())
            out += ",\"relationships\":" + relationships;
        out += "}";
    }
    return out + "]}";
}

inline std::string jsonApiOne(const std::string& type, const std::string& id, const std::string& attributes,
                              const std::string& relationships = {})
{
    std::string out = "{\"data\":{\"type\":\"" + type + "\",\"id\":\"" + id + "\",\"attributes\":" + attributes;
    if (!relationships.empty())
        out += ",\"relationships\":" + relationships;
    return out + "}}";
}
