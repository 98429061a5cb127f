#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fakebackend.h"
#include "testjson.h"
#include "vntadminrun.h"

// A fake backend that accepts the user login, and runs of vntadmin logged in to it.
struct BackendSession
{
    fwpeer::FakeBackend backend;
    bool started = false;

    BackendSession();

    std::vector<std::string> args(const std::vector<std::string>& command) const;

    VntRun run(const std::vector<std::string>& command, const std::string& input = {},
               std::map<std::string, std::string> env = {}) const;

    // Requests after the login, as "METHOD target".
    std::vector<std::string> calls() const;

    // The last request of the method and path.
    fwpeer::BackendRequest last(const std::string& method, const std::string& path) const;
};

// A JSON:API list document of one collection from (id, attributes JSON) pairs.
std::string jsonApiList(const std::string& type, const std::vector<std::pair<std::string, std::string>>& records,
                        const std::string& relationships = {});

std::string jsonApiOne(const std::string& type, const std::string& id, const std::string& attributes,
                       const std::string& relationships = {});
