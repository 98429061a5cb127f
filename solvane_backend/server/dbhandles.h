#pragma once

#include <memory>

namespace db {
class Database;
}

namespace srv {

// The process-wide database handles: the relational database and the
// time-series database. A server installs them at start; nothing runs the
// server side of the records without them.
std::shared_ptr<db::Database> DbMap();
std::shared_ptr<db::Database> TsDbMap();
void installDbMap(std::shared_ptr<db::Database> db);
void installTsDbMap(std::shared_ptr<db::Database> db);

} // namespace srv

#include <expected>
#include <string>

namespace db {
class Executor;
class Transaction;
struct Error;
}

namespace srv {

// The installed relational / time-series handle as an executor; without one
// every statement fails with "sql: database is not open".
db::Executor& Db();
db::Executor& TsDb();
// A transaction on the relational (or the time-series) handle.
std::expected<std::unique_ptr<db::Transaction>, db::Error> beginTx(bool timeSeries = false);

} // namespace srv
