// Group index of one site: 10,000 groups in a tree of depth 8 (and as many in
// a second site of the same organisation), listed through AuthScopedIndex
// with the authorisation scope of one site, next to the same statement typed
// into psql (\timing, median of the runs).
//
//   scripts/pgcluster run build/release/bench/group_index_bench
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dbhandles.h"
#include "group.h"
#include "groupserver.h"
#include "pgdb.h"

namespace {

// Measures one authorised group listing against plain SQL on a throwaway database. main clones a
// template database, fills two equal site trees through treeRows, and times the server's index
// call in this process. It then has psql run the matching SELECT on the same rows. Both series go
// through median, and the ratio of the two is the result. The database map has to be installed
// before the index call and withdrawn before the database is dropped.
constexpr int kGroups = 10000;
constexpr int kRuns = 15;

// Sorts its own copy, so the caller's order stays. The vector must not be empty: v[0] would then
// be read out of bounds. With 15 runs the result is element 7, the true middle; an even count
// gives the upper of the two middle values.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Rows of one site's tree: each group has four children until the site holds kGroups.
std::string treeRows(int firstID, int site)
{
    // Paths are kept by index so that a child can extend its parent's path; p is below i, so that
    // entry is already filled.
    std::vector<std::string> paths(kGroups);
    std::string sql;
    for (int i = 0; i < kGroups; ++i) {
        const int id = firstID + i;
        std::string parent = "NULL", siteCol = std::to_string(site);
        // Only the root carries the site id; the other rows have NULL there and belong to the site
        // through their path.
        if (i == 0) {
            paths[i] = "7." + std::to_string(site);
        } else {
            // For site 42 with firstID 1, i = 5 gives p = 1, so the parent is group 2 and the path
            // is 7.42.1.2. Levels hold 1, 4, 16 and so on; seven full levels make 5461 groups, and
            // the eighth takes the remaining 4539.
            const int p = (i - 1) / 4;
            paths[i] = paths[p] + "." + std::to_string(firstID + p);
            parent = std::to_string(firstID + p);
            siteCol = "NULL";
        }
        // A new INSERT starts at every 1000th row, which keeps single statements to a bounded
        // size; the first one has no statement before it to close.
        sql += (i % 1000 == 0 ? (i ? ";\nINSERT INTO groups (id, parent_id, parent_path, name, site_id) VALUES "
                                   : "INSERT INTO groups (id, parent_id, parent_path, name, site_id) VALUES ")
                              : ",")
               + std::string("(") + std::to_string(id) + "," + parent + ",'" + paths[i] + "','g" + std::to_string(id)
               + "'," + siteCol + ")";
    }
    return sql + ";\n";
}

} // namespace

int main()
{
    const char* dir = std::getenv("FW_PG_DIR");
    if (!dir) {
        std::fprintf(stderr, "group_index_bench: no test cluster; run it through scripts/pgcluster run\n");
        return 1;
    }
    // The clock suffix makes a name clash with an earlier run's database unlikely.
    const std::string name = "bench_groups_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000);
    auto admin = db::Database::open("dbname=postgres");
    if (!admin || !(*admin)->execScript("CREATE DATABASE " + name + " TEMPLATE fw_template STRATEGY FILE_COPY")) {
        std::fprintf(stderr, "group_index_bench: cannot create the database\n");
        return 1;
    }
    auto database = db::Database::open("dbname=" + name);
    if (!database) {
        std::fprintf(stderr, "group_index_bench: %s\n", database.error().message.c_str());
        return 1;
    }
    srv::installDbMap(*database);
    // The id ranges 1 to 10000 and 100001 to 110000 do not overlap. ANALYZE gives the planner
    // statistics for the fresh rows before anything is timed.
    auto filled = (*database)->execScript(
        "INSERT INTO organizations (id) VALUES (7); INSERT INTO sites (id, organization_id) VALUES (42, 7), (43, 7);\n"
        + treeRows(1, 42) + treeRows(100001, 43) + "ANALYZE groups;");
    if (!filled) {
        std::fprintf(stderr, "group_index_bench: %s\n", filled.error().message.c_str());
        return 1;
    }

    std::vector<double> ours;
    std::size_t listed = 0;
    for (int i = 0; i < kRuns; ++i) {
        srv::QueryParams params;
        const auto t0 = std::chrono::steady_clock::now();
        auto l = srv::AuthScopedIndex(models::Group{}, params, {{"site_ids", "42"}});
        const auto t1 = std::chrono::steady_clock::now();
        if (!l.errors.empty()) {
            std::fprintf(stderr, "group_index_bench: %s\n", l.errors.front().text().c_str());
            return 1;
        }
        listed = l.records.size();
        ours.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }

    // The output option discards the rows, while the timing lines still reach the pipe. All -c
    // commands share one session, so timing stays on for every SELECT. In the pattern, *{1} pins
    // 42 to the second label, the site, so a group with id 42 deeper in a path does not match by
    // that alone.
    std::string cmd = "psql -X -At -d " + name + " -o /dev/null -c '\\timing on'";
    for (int i = 0; i < kRuns; ++i)
        cmd += " -c \"SELECT DISTINCT ON (g1.id) g1.* FROM groups g1 WHERE g1.parent_path ~ '*{1}.42.*'\"";
    std::vector<double> psql;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        std::array<char, 256> line{};
        while (std::fgets(line.data(), int(line.size()), p)) {
            double ms = 0;
            // Other lines, such as the notice that timing is on, do not match and are skipped.
            if (std::sscanf(line.data(), "Time: %lf ms", &ms) == 1)
                psql.push_back(ms);
        }
        ::pclose(p);
    }
    srv::installDbMap(nullptr);
    // This handle is let go before the drop, which runs on the admin connection because PostgreSQL
    // cannot drop the database a session is connected to.
    database->reset();
    (void)(*admin)->execScript("DROP DATABASE " + name + " WITH (FORCE)");
    if (psql.empty()) {
        std::fprintf(stderr, "group_index_bench: psql gave no timing\n");
        return 1;
    }
    const double a = median(ours), b = median(psql);
    std::printf("group index, one site of %d groups (depth 8), %zu listed, median of %d runs\n", kGroups, listed, kRuns);
    std::printf("  AuthScopedIndex: %8.2f ms\n  psql (\\timing):  %8.2f ms\n  ratio:           %8.2f\n", a, b, a / b);
    return 0;
}
