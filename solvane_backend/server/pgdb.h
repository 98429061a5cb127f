#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;

namespace db {

// One statement parameter in PostgreSQL's text form; nullopt is NULL.
using Value = std::optional<std::string>;
using Args = std::vector<Value>;

// A failed database operation. A single-row select that finds no row fails
// with noRows set, so callers can tell it from other failures.
struct Error
{
    std::string message;
    bool noRows = false;

    static Error NoRows() { return {"sql: no rows in result set", true}; }
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

// The rows of one statement's result, in text form.
class Rows
{
public:
    Rows() = default;
    explicit Rows(pg_result* result);

    int count() const;
    int columns() const;
    std::string_view columnName(int column) const;
    // Index of the column with this name (compared without letter case), or -1.
    int column(std::string_view name) const;
    bool isNull(int row, int column) const;
    std::string_view text(int row, int column) const;
    std::optional<std::string_view> value(int row, int column) const;
    // Rows touched by an INSERT, UPDATE or DELETE.
    std::int64_t affected() const;

private:
    std::shared_ptr<pg_result> m_result;
};

// Where statements run: the database handle or one of its open transactions.
class Executor
{
public:
    virtual ~Executor() = default;
    // Runs one statement with bound parameters ("$1", "$2" …).
    virtual Result<Rows> query(std::string_view sql, const Args& args = {}) = 0;
    Status exec(std::string_view sql, const Args& args = {})
    {
        auto r = query(sql, args);
        if (!r)
            return std::unexpected(r.error());
        return {};
    }
};

class Connection;
class Database;

// A transaction on a connection of its own; rolled back when dropped open.
class Transaction : public Executor
{
public:
    ~Transaction() override;
    Result<Rows> query(std::string_view sql, const Args& args = {}) override;
    Status commit();
    Status rollback();
    bool open() const { return m_conn != nullptr; }

private:
    friend class Database;
    Transaction(std::shared_ptr<Database> owner, std::unique_ptr<Connection> conn);
    Status finish(const char* sql);

    std::shared_ptr<Database> m_owner;
    std::unique_ptr<Connection> m_conn;
};

// A database reached through libpq. Statements outside a transaction take a
// pooled connection each, so the handle may be shared between threads.
class Database : public Executor, public std::enable_shared_from_this<Database>
{
public:
    // conninfo: a libpq connection string ("dbname=x host=/tmp/…"); the
    // session's time zone is UTC.
    static Result<std::shared_ptr<Database>> open(std::string conninfo);
    ~Database() override;

    Result<Rows> query(std::string_view sql, const Args& args = {}) override;
    Result<std::unique_ptr<Transaction>> begin();
    // Runs a script of several statements without parameters (schema files).
    Status execScript(std::string_view script);

private:
    friend class Transaction;
    explicit Database(std::string conninfo);
    Result<std::unique_ptr<Connection>> acquire();
    void release(std::unique_ptr<Connection> conn);

    std::string m_conninfo;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Connection>> m_idle;
};

} // namespace db
