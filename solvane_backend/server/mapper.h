#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pgvalue.h"
#include "sqlbuilder.h"

namespace db {

// Outcome of a record's hook: a plain text error abandons the write.
using HookStatus = std::expected<void, std::string>;

// How one record type is kept in a table: its columns (the key first) and the
// hooks the mapper runs around its writes with the executor of the write.
template <class R>
class TableSchema
{
public:
    using Hook = std::function<HookStatus(Executor&, R&)>;

    struct Column
    {
        std::string name;
        std::function<Value(const R&)> write;
        std::function<ReadStatus(Cell, R&)> read;
    };

    TableSchema(std::string table, api::ResourceID R::*key) : m_table(std::move(table)), m_key(key) {}

    template <class T>
    TableSchema& col(std::string name, T R::*field)
    {
        m_columns.push_back(Column{
            std::move(name),
            [field](const R& r) { return PgCodec<T>::write(r.*field); },
            [field](Cell c, R& r) { return PgCodec<T>::read(c, r.*field); },
        });
        return *this;
    }

    TableSchema& preInsert(Hook h) { return set(m_preInsert, std::move(h)); }
    TableSchema& preUpdate(Hook h) { return set(m_preUpdate, std::move(h)); }
    TableSchema& preDelete(Hook h) { return set(m_preDelete, std::move(h)); }
    TableSchema& postInsert(Hook h) { return set(m_postInsert, std::move(h)); }
    TableSchema& postUpdate(Hook h) { return set(m_postUpdate, std::move(h)); }
    TableSchema& postDelete(Hook h) { return set(m_postDelete, std::move(h)); }
    // The same hook before inserts, updates and deletes.
    TableSchema& preWrite(const Hook& h) { return preInsert(h).preUpdate(h).preDelete(h); }

    const std::string& table() const { return m_table; }
    api::ResourceID R::*key() const { return m_key; }
    const std::vector<Column>& columns() const { return m_columns; }
    const Hook& preInsertHook() const { return m_preInsert; }
    const Hook& preUpdateHook() const { return m_preUpdate; }
    const Hook& preDeleteHook() const { return m_preDelete; }
    const Hook& postInsertHook() const { return m_postInsert; }
    const Hook& postUpdateHook() const { return m_postUpdate; }
    const Hook& postDeleteHook() const { return m_postDelete; }

private:
    TableSchema& set(Hook& slot, Hook h)
    {
        slot = std::move(h);
        return *this;
    }

    std::string m_table;
    api::ResourceID R::*m_key;
    std::vector<Column> m_columns;
    Hook m_preInsert, m_preUpdate, m_preDelete, m_postInsert, m_postUpdate, m_postDelete;
};

// The table of a record type; each kept type specialises it (tables.h).
template <class R>
const TableSchema<R>& tableOf();

namespace detail {

template <class R>
Result<R> readRow(const TableSchema<R>& t, const Rows& rows, int row, const std::vector<int>& index)
{
    R r{};
    for (std::size_t i = 0; i < t.columns().size(); ++i) {
        if (index[i] < 0)
            continue;
        if (auto st = t.columns()[i].read(rows.value(row, index[i]), r); !st)
            return std::unexpected(Error{"sql: Scan error on column \"" + t.columns()[i].name + "\": " + st.error()});
    }
    return r;
}

template <class R>
std::vector<int> columnIndex(const TableSchema<R>& t, const Rows& rows)
{
    std::vector<int> index;
    for (const auto& c : t.columns())
        index.push_back(rows.column(c.name));
    return index;
}

Status hookFailed(const std::string& message);

} // namespace detail

// Selects rows into records; result columns are matched to the record's
// columns by name and the others are passed over.
template <class R>
Result<std::vector<R>> select(Executor& ex, std::string_view sql, const Args& args = {})
{
    auto rows = ex.query(sql, args);
    if (!rows)
        return std::unexpected(rows.error());
    const auto& t = tableOf<R>();
    const auto index = detail::columnIndex(t, *rows);
    std::vector<R> out;
    out.reserve(rows->count());
    for (int i = 0; i < rows->count(); ++i) {
        auto r = detail::readRow(t, *rows, i, index);
        if (!r)
            return std::unexpected(r.error());
        out.push_back(std::move(*r));
    }
    return out;
}

template <class R>
Result<std::vector<R>> select(Executor& ex, const sql::Statement& st)
{
    return select<R>(ex, st.text, st.args);
}

// Exactly one row: none fails with Error::NoRows(), more than one fails too.
template <class R>
Result<R> selectOne(Executor& ex, std::string_view sql, const Args& args = {})
{
    auto rows = ex.query(sql, args);
    if (!rows)
        return std::unexpected(rows.error());
    if (rows->count() == 0)
        return std::unexpected(Error::NoRows());
    if (rows->count() > 1)
        return std::unexpected(Error{"sql: expected one row, got " + std::to_string(rows->count())});
    const auto& t = tableOf<R>();
    return detail::readRow(t, *rows, 0, detail::columnIndex(t, *rows));
}

// The record with this key; a missing row gives nullopt and no error.
template <class R>
Result<std::optional<R>> get(Executor& ex, const api::ResourceID& id)
{
    const auto& t = tableOf<R>();
    auto r = selectOne<R>(ex, "SELECT * FROM " + t.table() + " WHERE id=$1", {toValue(id)});
    if (!r) {
        if (r.error().noRows)
            return std::optional<R>();
        return std::unexpected(r.error());
    }
    return std::optional<R>(std::move(*r));
}

// Ids read from the result columns "Int64" and "Valid".
Result<std::vector<api::ResourceID>> selectIDs(Executor& ex, std::string_view sql, const Args& args = {});
Result<api::ResourceID> selectOneID(Executor& ex, std::string_view sql, const Args& args = {});
Result<std::vector<bool>> selectBools(Executor& ex, std::string_view sql, const Args& args = {});
// First column of the single row; no row gives 0 (or nullopt) and no error.
Result<std::int64_t> selectInt(Executor& ex, std::string_view sql, const Args& args = {});
Result<double> selectFloat(Executor& ex, std::string_view sql, const Args& args = {});
Result<std::optional<std::int64_t>> selectNullInt(Executor& ex, std::string_view sql, const Args& args = {});

// Inserts the record (all columns but the key) and stores the new key in it.
template <class R>
Status insert(Executor& ex, R& r)
{
    const auto& t = tableOf<R>();
    if (t.preInsertHook())
        if (auto st = t.preInsertHook()(ex, r); !st)
            return detail::hookFailed(st.error());
    std::string cols, vals;
    Args args;
    // A key already set is written as it is; otherwise the table gives one.
    const bool keySet = (r.*t.key()).Valid;
    for (const auto& c : t.columns()) {
        if (c.name == "id" && !keySet)
            continue;
        args.push_back(c.write(r));
        cols += (cols.empty() ? "" : ",") + c.name;
        vals += (vals.empty() ? "$" : ",$") + std::to_string(args.size());
    }
    auto rows = ex.query("INSERT INTO " + t.table() + " (" + cols + ") VALUES (" + vals + ") RETURNING id", args);
    if (!rows)
        return std::unexpected(rows.error());
    if (rows->count() == 1)
        if (auto st = PgCodec<api::ResourceID>::read(rows->value(0, 0), r.*t.key()); !st)
            return std::unexpected(Error{st.error()});
    if (t.postInsertHook())
        if (auto st = t.postInsertHook()(ex, r); !st)
            return detail::hookFailed(st.error());
    return {};
}

// Writes every column of the row with the record's key; gives the rows touched.
template <class R>
Result<std::int64_t> update(Executor& ex, R& r)
{
    const auto& t = tableOf<R>();
    if (t.preUpdateHook())
        if (auto st = t.preUpdateHook()(ex, r); !st)
            return std::unexpected(detail::hookFailed(st.error()).error());
    std::string sets;
    Args args;
    for (const auto& c : t.columns()) {
        if (c.name == "id")
            continue;
        args.push_back(c.write(r));
        sets += (sets.empty() ? "" : ",") + c.name + "=$" + std::to_string(args.size());
    }
    args.push_back(toValue(r.*t.key()));
    auto rows = ex.query("UPDATE " + t.table() + " SET " + sets + " WHERE id=$" + std::to_string(args.size()), args);
    if (!rows)
        return std::unexpected(rows.error());
    if (t.postUpdateHook())
        if (auto st = t.postUpdateHook()(ex, r); !st)
            return std::unexpected(detail::hookFailed(st.error()).error());
    return rows->affected();
}

template <class R>
Result<std::int64_t> remove(Executor& ex, R& r)
{
    const auto& t = tableOf<R>();
    if (t.preDeleteHook())
        if (auto st = t.preDeleteHook()(ex, r); !st)
            return std::unexpected(detail::hookFailed(st.error()).error());
    auto rows = ex.query("DELETE FROM " + t.table() + " WHERE id=$1", {toValue(r.*t.key())});
    if (!rows)
        return std::unexpected(rows.error());
    if (t.postDeleteHook())
        if (auto st = t.postDeleteHook()(ex, r); !st)
            return std::unexpected(detail::hookFailed(st.error()).error());
    return rows->affected();
}

} // namespace db
