#pragma once
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include <unistd.h>

#include "clients.h"
#include "fakebackend.h"
#include "mapreader.h"
#include "recordstore.h"
#include "vntadmin.h"
#include "vntadminrun.h"

// A fake backend holding one organisation "acme" with the site "HQ" (and its
// root group) and the area "Lobby"; commands run as the program or in this process.
struct SiteBackend
{
    fwpeer::FakeBackend backend;
    fwpeer::RecordStore* store = nullptr;
    std::string orgID, siteID, rootGroupID, areaID;

    SiteBackend()
    {
        EXPECT_TRUE(backend.start());
        backend.acceptLogins("tok", static_cast<int64_t>(std::time(nullptr)) + 3600);
        store = &backend.records();
        orgID = store->add("organizations", {{"name", "Acme"}, {"short_name", "acme"}});
        siteID = store->add("sites", {{"name", "HQ"}, {"tz_location", "America/New_York"}, {"currency", "USD"}},
                            {{"organization", orgID}});
        rootGroupID = store->find("sites", siteID)->one.at("root_group");
        areaID = store->add("areas", {{"name", "Lobby"}}, {{"site", siteID}});
    }
    ~SiteBackend() { disconnect(); }

    VntRun run(std::vector<std::string> args, const std::string& input = {}) const
    {
        args.insert(args.begin(), {"-s", backend.url(), "-o", "acme", "-u", "ann@example.com"});
        return runVntadmin(args, {{"VNTADMIN_PASSWORD", "pw"}}, input);
    }

    // Requests other than the logins, as "METHOD path[?query]".
    std::vector<std::string> calls() const
    {
        std::vector<std::string> out;
        for (const auto& r : backend.requests())
            if (!r.path.starts_with("/api/v1/auth/"))
                out.push_back(r.method + " " + r.path.substr(8) + (r.query.empty() ? "" : "?" + r.query));
        return out;
    }
    int writes() const
    {
        int n = 0;
        for (const auto& r : backend.requests())
            if (r.method != "GET" && !r.path.starts_with("/api/v1/auth/"))
                ++n;
        return n;
    }

    // The program's state as the connect step leaves it, for steps called in this process.
    void connectHere()
    {
        disconnect();
        vntadmin::server = backend.url();
        vntadmin::org = "acme";
        vntadmin::user = "ann@example.com";
        vntadmin::password = "pw";
        ASSERT_TRUE(vntadmin::connect());
        backend.clearLog();
    }
    static void disconnect()
    {
        vntadmin::server.clear();
        vntadmin::org.clear();
        vntadmin::user.clear();
        vntadmin::password.clear();
        vntadmin::backendClient.reset();
        vntadmin::token.clear();
        vntadmin::connected = false;
    }
};

inline rvmap::MapModel mapOf(const std::string& text)
{
    auto m = rvmap::MapReader::ReadMap(text);
    EXPECT_TRUE(m) << m.error();
    return m ? *m : rvmap::MapModel{};
}

inline size_t countOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

// Standard input replaced by a pipe holding the given text, for steps run in this process.
class StdinText
{
public:
    explicit StdinText(const std::string& text)
    {
        m_saved = ::dup(0);
        int p[2];
        EXPECT_EQ(::pipe(p), 0);
        EXPECT_EQ(::write(p[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(p[1]);
        ::dup2(p[0], 0);
        ::close(p[0]);
    }
    ~StdinText()
    {
        ::dup2(m_saved, 0);
        ::close(m_saved);
    }

private:
    int m_saved = -1;
};
