#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pgdb.h"

namespace pgtest {

// Statements the test cluster logged for one database (log_statement=all).
class StatementLog
{
public:
    explicit StatementLog(std::string database = {});
    // From now on: statements logged before this call are left out.
    void mark();
    // Statement texts logged since the mark, in order.
    std::vector<std::string> statements() const;
    // How many of them start with the given text (compared without case).
    int countStarting(const std::string& prefix) const;
    int countContaining(const std::string& text) const;

private:
    std::string m_database;
    std::string m_path;
    long long m_offset = 0;
};

// A test with a fresh database of the test cluster, copied from its template
// and installed as the process-wide handle. Skipped, with a message, when no
// cluster runs (scripts/pgcluster starts one; scripts/test always does).
class DbTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh time-series database, installed as the time-series handle.
    void openTimeSeries();
    // Runs statements without parameters; the test fails on an error.
    void sql(const std::string& script);
    void tsSql(const std::string& script);
    std::vector<std::string> tsRows(const std::string& query);
    // The first column of every row, NULL as "NULL"; "|" between columns.
    std::vector<std::string> rows(const std::string& query);
    std::string scalar(const std::string& query);

    std::string m_name;
    std::shared_ptr<db::Database> m_db;
    std::shared_ptr<db::Database> m_ts;
    StatementLog m_log;
};

// The folder of the running test cluster, or empty.
std::string clusterDir();

} // namespace pgtest
