#include "pgdb.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace db {

class Connection
{
public:
    explicit Connection(PGconn* conn) : m_conn(conn) {}
    ~Connection() { PQfinish(m_conn); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool inFailedTransaction() const { return PQtransactionStatus(m_conn) == PQTRANS_INERROR; }
    bool healthy() const { return PQstatus(m_conn) == CONNECTION_OK && PQtransactionStatus(m_conn) == PQTRANS_IDLE; }

    Result<Rows> run(std::string_view sql, const Args& args)
    {
        std::vector<const char*> values;
        values.reserve(args.size());
        for (const auto& a : args)
            values.push_back(a ? a->c_str() : nullptr);
        const std::string text(sql);
        PGresult* res = PQexecParams(m_conn, text.c_str(), int(values.size()), nullptr, values.data(), nullptr,
                                     nullptr, 0);
        return check(res);
    }

    Result<Rows> script(std::string_view sql)
    {
        const std::string text(sql);
        return check(PQexec(m_conn, text.c_str()));
    }

private:
    Result<Rows> check(PGresult* res)
    {
        if (!res)
            return std::unexpected(Error{trimmed(PQerrorMessage(m_conn))});
        const auto st = PQresultStatus(res);
        if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK || st == PGRES_EMPTY_QUERY)
            return Rows(res);
        Error e{"pq: " + trimmed(PQresultErrorMessage(res))};
        if (e.message == "pq: ")
            e.message = "pq: " + trimmed(PQerrorMessage(m_conn));
        PQclear(res);
        return std::unexpected(std::move(e));
    }

    static std::string trimmed(const char* text)
    {
        std::string s = text ? text : "";
        if (s.rfind("ERROR:  ", 0) == 0)
            s.erase(0, 8);
        while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
            s.pop_back();
        return s;
    }

    PGconn* m_conn;
};

Rows::Rows(pg_result* result) : m_result(result, PQclear) {}

int Rows::count() const { return m_result ? PQntuples(m_result.get()) : 0; }

int Rows::columns() const { return m_result ? PQnfields(m_result.get()) : 0; }

std::string_view Rows::columnName(int column) const { return PQfname(m_result.get(), column); }

int Rows::column(std::string_view name) const
{
    for (int c = 0; c < columns(); ++c) {
        const std::string_view n = columnName(c);
        if (n.size() == name.size()
            && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               }))
            return c;
    }
    return -1;
}

bool Rows::isNull(int row, int column) const { return PQgetisnull(m_result.get(), row, column) != 0; }

std::string_view Rows::text(int row, int column) const
{
    return {PQgetvalue(m_result.get(), row, column), std::size_t(PQgetlength(m_result.get(), row, column))};
}

std::optional<std::string_view> Rows::value(int row, int column) const
{
    if (isNull(row, column))
        return std::nullopt;
    return text(row, column);
}

std::int64_t Rows::affected() const
{
    if (!m_result)
        return 0;
    const char* t = PQcmdTuples(m_result.get());
    std::int64_t n = 0;
    std::from_chars(t, t + std::char_traits<char>::length(t), n);
    return n;
}

Database::Database(std::string conninfo) : m_conninfo(std::move(conninfo)) {}

Database::~Database() = default;

Result<std::shared_ptr<Database>> Database::open(std::string conninfo)
{
    std::shared_ptr<Database> db(new Database(std::move(conninfo)));
    auto conn = db->acquire();
    if (!conn)
        return std::unexpected(conn.error());
    db->release(std::move(*conn));
    return db;
}

Result<std::unique_ptr<Connection>> Database::acquire()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_idle.empty()) {
            auto c = std::move(m_idle.back());
            m_idle.pop_back();
            return c;
        }
    }
    const std::string info = m_conninfo + " options='-c TimeZone=UTC'";
    PGconn* raw = PQconnectdb(info.c_str());
    auto conn = std::make_unique<Connection>(raw);
    if (PQstatus(raw) != CONNECTION_OK) {
        std::string msg = PQerrorMessage(raw);
        while (!msg.empty() && std::isspace(static_cast<unsigned char>(msg.back())))
            msg.pop_back();
        return std::unexpected(Error{"pq: " + msg});
    }
    return conn;
}

void Database::release(std::unique_ptr<Connection> conn)
{
    if (!conn || !conn->healthy())
        return;
    std::lock_guard lock(m_mutex);
    if (m_idle.size() < 8)
        m_idle.push_back(std::move(conn));
}

Result<Rows> Database::query(std::string_view sql, const Args& args)
{
    auto conn = acquire();
    if (!conn)
        return std::unexpected(conn.error());
    auto r = (*conn)->run(sql, args);
    release(std::move(*conn));
    return r;
}

Status Database::execScript(std::string_view script)
{
    auto conn = acquire();
    if (!conn)
        return std::unexpected(conn.error());
    auto r = (*conn)->script(script);
    release(std::move(*conn));
    if (!r)
        return std::unexpected(r.error());
    return {};
}

Result<std::unique_ptr<Transaction>> Database::begin()
{
    auto conn = acquire();
    if (!conn)
        return std::unexpected(conn.error());
    if (auto r = (*conn)->run("BEGIN", {}); !r)
        return std::unexpected(r.error());
    return std::unique_ptr<Transaction>(new Transaction(shared_from_this(), std::move(*conn)));
}

Transaction::Transaction(std::shared_ptr<Database> owner, std::unique_ptr<Connection> conn)
    : m_owner(std::move(owner)), m_conn(std::move(conn))
{
}

Transaction::~Transaction()
{
    if (m_conn)
        (void)rollback();
}

Result<Rows> Transaction::query(std::string_view sql, const Args& args)
{
    if (!m_conn)
        return std::unexpected(Error{"sql: transaction has already been committed or rolled back"});
    return m_conn->run(sql, args);
}

Status Transaction::finish(const char* sql)
{
    if (!m_conn)
        return std::unexpected(Error{"sql: transaction has already been committed or rolled back"});
    auto r = m_conn->run(sql, {});
    auto conn = std::move(m_conn);
    if (!r)
        return std::unexpected(r.error());
    m_owner->release(std::move(conn));
    return {};
}

Status Transaction::commit()
{
    // COMMIT of an aborted transaction only rolls it back: report that as the failure it is.
    if (m_conn && m_conn->inFailedTransaction()) {
        (void)rollback();
        return std::unexpected(Error{"pq: Could not complete operation in a failed transaction"});
    }
    return finish("COMMIT");
}

Status Transaction::rollback() { return finish("ROLLBACK"); }

} // namespace db
