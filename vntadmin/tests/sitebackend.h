#pragma once
#include <string>
#include <vector>

#include "fakebackend.h"
#include "mapmodel.h"
#include "recordstore.h"
#include "testjson.h"
#include "vntadminrun.h"

// A fake backend holding one organisation "acme" with the site "HQ" (and its
// root group) and the area "Lobby"; commands run as the program or in this process.
struct SiteBackend
{
    fwpeer::FakeBackend backend;
    fwpeer::RecordStore* store = nullptr;
    std::string orgID, siteID, rootGroupID, areaID;

    SiteBackend();
    ~SiteBackend();

    VntRun run(std::vector<std::string> args, const std::string& input = {}) const;

    // Requests other than the logins, as "METHOD path[?query]".
    std::vector<std::string> calls() const;
    int writes() const;

    // The program's state as the connect step leaves it, for steps called in this process.
    void connectHere();
    static void disconnect();
};

rvmap::MapModel mapOf(const std::string& text);

size_t countOf(const std::string& text, const std::string& what);

// Standard input replaced by a pipe holding the given text, for steps run in this process.
class StdinText
{
public:
    explicit StdinText(const std::string& text);
    ~StdinText();

private:
    int m_saved = -1;
};
