/*
 * Reads power figures for nodes out of map files and hands them to validateNodePowerValue, one
 * node at a time. A table keyed by serial number joins the two sides: it is filled from the
 * backend's node list, then updated from each map, and written out once all maps are read. A
 * conversion error in a map therefore ends the run before anything is written. A second action
 * prints the organisations of each node.
 */
#include <chrono>
#include <sstream>
#include <ctime>
#include <thread>

#include "clients.h"
#include "commandtable.h"
#include "families.h"
#include "log.h"
#include "mapmodel.h"
#include "mapreader.h"
#include "sitestructure.h"

namespace vntadmin {

namespace {

// One backend node with the power figures a map gave it.
struct PowerEntry
{
    models::Node node;
    // All three at zero stands for no figures taken yet.
    double p0 = 0, p1 = 0, p100 = 0;
    std::uint64_t prodcode = 0;
    // Set once a map has supplied new figures; the write loop skips entries without it.
    bool valid = false;
};

using PowerTable = std::map<std::uint32_t, PowerEntry>;

std::string timeStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// Merges one map into the table. Incomplete, unknown, unchanged or all-zero entries are reported
// and skipped, while a failed conversion ends the call with an error.
Done addNodePowerValuesFromMapfile(const rvmap::MapModel& map, PowerTable& table)
{
    for (const auto& p : map.PmuList) {
        if (p.Prodcode.empty() || p.PowerAt0.empty() || p.PowerAt1.empty() || p.PowerAt100.empty()) {
            print(strf("Error: %s insufficient; skipping: %s %s/%s/%s\n", p.Sn.c_str(), p.Prodcode.c_str(),
                       p.PowerAt0.c_str(), p.PowerAt1.c_str(), p.PowerAt100.c_str()));
            continue;
        }
        std::ostringstream lines;
        auto vars = rvmap::MapReader::ConvertMapVarsToGoVars(p.Sn, p.Prodcode, "0.0", "0.0", p.PowerAt0, p.PowerAt1,
                                                             p.PowerAt100, lines);
        // Printed before the result is checked, so the converter's output is shown on failure too.
        print(lines.str());
        if (!vars)
            return std::unexpected(red("Error: from ConvertMapVarsToGoVars: " + vars.error()));
        const auto sn = static_cast<std::uint32_t>(vars->sn);
        const auto it = table.find(sn);
        if (it == table.end()) {
            print(strf("%08X: Not on %s server\n", sn, server.c_str()));
            continue;
        }
        PowerEntry& pe = it->second;
        const double n0 = vars->p0, n1 = vars->p1, n100 = vars->p100;
        // An exact comparison is enough to spot a repeated entry. It also catches 0/0/0 for a node
        // that has no figures yet, so the next test sees all-zero input just for nodes that
        // already have some.
        if (n0 == pe.p0 && n1 == pe.p1 && n100 == pe.p100) {
            print(strf("%08X failed pe.p0 == newP0 && pe.p1 == newP1 && pe.p100 == newP100 (%f==%f/%f==%f/%f==%f)\n",
                       sn, n0, pe.p0, n1, pe.p1, n100, pe.p100));
            continue;
        }
        if (n0 == 0 && n1 == 0 && n100 == 0) {
            print(strf("%08X exists skipped new because it was [%f,%f,%f]\n", sn, n0, n1, n100));
            continue;
        }
        // The last map read wins: if one gives 1, 2, 30 and a later one 1, 2, 35, the change is
        // printed and 35 is kept.
        if (pe.p0 != 0 || pe.p1 != 0 || pe.p100 != 0)
            print(strf("%08X exists but changed: new[%f,%f,%f] != old[%f,%f,%f]\n", sn, n0, n1, n100, pe.p0, pe.p1,
                       pe.p100));
        pe.p0 = n0;
        pe.p1 = n1;
        pe.p100 = n100;
        pe.prodcode = vars->prodCode;
        pe.valid = true;
        print(strf("%08X: %08llX: %f,%f,%f\n", sn, static_cast<unsigned long long>(pe.prodcode), pe.p0, pe.p1,
                   pe.p100));
    }
    return {};
}

}  // namespace

ActionResult addNodePowerValuesAction(Context& c)
{
    print(blue(strf("Start %-20s\n", timeStamp().c_str())));
    print("Get all files:\n--------------\n");
    // The files are listed before connecting, so a bad directory fails without a backend call.
    auto files = filePathWalkDir(c.Arg(0));
    if (!files)
        return exitError(files.error());
    print(strf("Found %zu files\n", files->size()));
    print("Get all nodes:\n--------------\n");
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    std::vector<models::Node> nodes;
    if (auto ok = backendClient->get("GetNodes", "nodes", {}, nodes); !ok)
        return exitError(ok.error().message());
    print(strf("Found %zu nodes\n", nodes.size()));
    print("Make node map:\n--------------\n");
    PowerTable table;
    // Should two nodes share a serial number, the later one replaces the earlier.
    for (const auto& n : nodes)
        table[n.SerialNumber] = PowerEntry{n};
    for (const auto& f : *files) {
        // A file that does not load as a map is passed over without a message.
        auto map = rvmap::MapReader::LoadMap(f);
        if (!map)
            continue;
        if (auto ok = addNodePowerValuesFromMapfile(*map, table); !ok)
            return exitError(ok.error());
    }
    print("Write Values:\n");
    // std::map iterates in ascending serial number, whatever the order of the maps.
    for (const auto& [sn, pe] : table) {
        if (!pe.valid)
            continue;
        // A product code of zero means no write. For example, serial 06000001 then gets the first
        // message below, and 07000001 the rejection.
        if (pe.prodcode != 0) {
            // An error is printed and the loop goes on, so one bad node does not hold up the rest.
            if (auto ok = validateNodePowerValue(pe.prodcode, pe.p0, pe.p1, pe.p100, pe.node); !ok)
                print("Err: " + ok.error() + " from validateNodePowerValue\n");
            // Spaces the calls out: 500 nodes spend at least 10 seconds here.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } else if (sn >= 0x06000000 && sn <= 0x06FFFFFF) {
            print(strf("%08X prodcode was 0\n", sn));
        } else {
            print(strf("%08X rejected for %f or %f or %f\n", sn, pe.p0, pe.p1, pe.p100));
        }
    }
    print(blue(strf("End: %-20s\n", timeStamp().c_str())));
    return {};
}

// Prints one row for each pair of node and organisation, so a node in two organisations has two
// rows and a node in none has no row.
ActionResult getNodeOrgsAction(Context&)
{
    print(blue(strf("Start %-20s\n", timeStamp().c_str())));
    print("Get all nodes:\n--------------\n");
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    std::vector<models::Node> nodes;
    if (auto ok = backendClient->get("GetNodes", "nodes", {}, nodes); !ok)
        return exitError(ok.error().message());
    print(strf("Found %zu nodes\n", nodes.size()));
    auto chain = readChain();
    if (!chain)
        return exitError(chain.error());
    // The rows carry the product code as well, so the header names it.
    print("node-sn , node-id, prodcode, org-id , org-short, org-name\n");
    print("--------, -------, --------, -------, ---------, --------\n");
    for (const auto& n : nodes)
        for (const auto& o : orgsOfNode(*chain, n))
            print(strf("%08x, %s, %08x, %s, %s, %s\n", n.SerialNumber, n.ID.String().c_str(), n.ProductCode,
                       o.ID.String().c_str(), o.ShortName.c_str(), o.Name.c_str()));
    return {};
}

}  // namespace vntadmin
