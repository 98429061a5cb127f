/*
 * Each test gets its own PostgreSQL database, copied from a template, and the server's log serves
 * to check which statements ran. SetUp creates the copy over a connection to the postgres
 * database, opens it and installs it as the process-wide handle. TearDown releases the handles and
 * drops the copy. StatementLog reads the shared log from a remembered offset and keeps the entries
 * that carry its database name.
 */
#include "pgtest.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <random>

#include "dbhandles.h"

namespace pgtest {

std::string clusterDir()
{
    const char* d = std::getenv("FW_PG_DIR");
    return d ? d : "";
}

StatementLog::StatementLog(std::string database) : m_database(std::move(database))
{
    if (!clusterDir().empty())
        m_path = clusterDir() + "/server.log";
}

void StatementLog::mark()
{
    std::ifstream in(m_path, std::ios::binary | std::ios::ate);
    // An unreadable log gives offset 0, so a log that appears later is read from its start.
    m_offset = in ? static_cast<long long>(in.tellg()) : 0;
}

std::vector<std::string> StatementLog::statements() const
{
    std::vector<std::string> out;
    std::ifstream in(m_path, std::ios::binary);
    if (!in)
        return out;
    in.seekg(m_offset);
    const std::string prefix = m_database + "|LOG:  ";
    std::string line;
    bool inStatement = false;
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) == 0) {
            const std::string rest = line.substr(prefix.size());
            // A new log entry of this database ends the previous statement, even when its kind is
            // neither of the two collected below.
            inStatement = false;
            for (const char* kind : {"statement: ", "execute <unnamed>: "})
                if (rest.rfind(kind, 0) == 0) {
                    out.push_back(rest.substr(std::char_traits<char>::length(kind)));
                    inStatement = true;
                }
        } else if (inStatement && line.rfind(m_database + "|DETAIL:  parameters: ", 0) == 0) {
            // The 10 skipped characters are "|DETAIL:  ", so the appended line begins with
            // "parameters: ".
            out.back() += "\n" + line.substr(m_database.size() + 10);
        } else if (inStatement && !line.empty() && (line[0] == '\t' || line[0] == ' ')) {
            // The server indents the further lines of a multi-line statement, and they are joined
            // to the statement they follow.
            out.back() += "\n" + line;
        } else {
            inStatement = false;
        }
    }
    return out;
}

namespace {

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

} // namespace

int StatementLog::countStarting(const std::string& prefix) const
{
    const auto p = lower(prefix);
    int n = 0;
    for (const auto& s : statements())
        n += lower(s).rfind(p, 0) == 0;
    return n;
}

int StatementLog::countContaining(const std::string& text) const
{
    const auto t = lower(text);
    int n = 0;
    for (const auto& s : statements())
        n += lower(s).find(t) != std::string::npos;
    return n;
}

void DbTest::SetUp()
{
    // The skip leaves m_name empty, which tells TearDown that there is nothing to drop.
    if (clusterDir().empty())
        GTEST_SKIP() << "no PostgreSQL test cluster: run through scripts/test, or scripts/pgcluster run <test program>";
    static std::atomic<int> counter{0};
    std::random_device rd;
    // Process id, counter and random number keep parallel and repeated runs apart, as in
    // t_4711_0_52344. Lower-case letters, digits and underscores need no quoting in SQL.
    m_name = "t_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" + std::to_string(rd() % 100000);
    auto admin = db::Database::open("dbname=postgres");
    ASSERT_TRUE(admin) << admin.error().message;
    auto made = (*admin)->execScript("CREATE DATABASE " + m_name + " TEMPLATE fw_template STRATEGY FILE_COPY");
    ASSERT_TRUE(made) << made.error().message;
    auto opened = db::Database::open("dbname=" + m_name);
    ASSERT_TRUE(opened) << opened.error().message;
    m_db = *opened;
    srv::installDbMap(m_db);
    m_log = StatementLog(m_name);
}

void DbTest::openTimeSeries()
{
    auto admin = db::Database::open("dbname=postgres");
    ASSERT_TRUE(admin) << admin.error().message;
    auto made = (*admin)->execScript("CREATE DATABASE " + m_name + "_ts TEMPLATE fw_tstemplate STRATEGY FILE_COPY");
    ASSERT_TRUE(made) << made.error().message;
    auto opened = db::Database::open("dbname=" + m_name + "_ts");
    ASSERT_TRUE(opened) << opened.error().message;
    m_ts = *opened;
    srv::installTsDbMap(m_ts);
}

void DbTest::TearDown()
{
    // The installed handles share ownership of the connections, so they are cleared before the
    // fixture's own pointers and before the databases are dropped.
    srv::installDbMap(nullptr);
    srv::installTsDbMap(nullptr);
    m_db.reset();
    const bool ts = m_ts != nullptr;
    m_ts.reset();
    if (m_name.empty())
        return;
    if (auto admin = db::Database::open("dbname=postgres")) {
        (void)(*admin)->execScript("DROP DATABASE IF EXISTS " + m_name + " WITH (FORCE)");
        if (ts)
            (void)(*admin)->execScript("DROP DATABASE IF EXISTS " + m_name + "_ts WITH (FORCE)");
    }
}

void DbTest::tsSql(const std::string& script)
{
    auto r = m_ts->execScript(script);
    ASSERT_TRUE(r) << r.error().message << "\n" << script;
}

std::vector<std::string> DbTest::tsRows(const std::string& query)
{
    // The swap lets rows() read the time-series database, and the second swap restores the main
    // one.
    std::swap(m_db, m_ts);
    auto out = rows(query);
    std::swap(m_db, m_ts);
    return out;
}

void DbTest::sql(const std::string& script)
{
    auto r = m_db->execScript(script);
    ASSERT_TRUE(r) << r.error().message << "\n" << script;
}

std::vector<std::string> DbTest::rows(const std::string& query)
{
    std::vector<std::string> out;
    auto r = m_db->query(query);
    // ASSERT macros need a void function, so a failed query is recorded here and gives an empty
    // list.
    EXPECT_TRUE(r) << (r ? "" : r.error().message);
    if (!r)
        return out;
    for (int i = 0; i < r->count(); ++i) {
        std::string line;
        for (int c = 0; c < r->columns(); ++c) {
            if (c)
                line += "|";
            line += r->isNull(i, c) ? "NULL" : std::string(r->text(i, c));
        }
        out.push_back(line);
    }
    return out;
}

std::string DbTest::scalar(const std::string& query)
{
    auto r = rows(query);
    // The first row comes with all its columns joined. No row gives an empty text, while a NULL
    // gives "NULL".
    return r.empty() ? std::string() : r.front();
}

} // namespace pgtest
