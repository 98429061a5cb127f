/*
 * Runs SQL through an Executor and moves values between result rows and records whose type is
 * known only through a TableBase. Record reads match result columns to table columns by name and
 * fill the fields through each column's codec. Writes run the pre hook, build and execute the
 * statement, then run the post hook, all on the same executor, and the first failure ends the
 * sequence. The ID, bool and scalar selects need no table and decode cells directly.
 */
#include "mapper.h"

namespace db {

Status detail::hookFailed(const std::string& message) { return std::unexpected(Error{message}); }

namespace detail {

namespace {

// index runs parallel to t.columns(). A column the result lacks is skipped, so its field keeps the
// value the record already had.
Status readRow(const TableBase& t, const Rows& rows, int row, const std::vector<int>& index, void* r)
{
    const auto& columns = t.columns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (index[i] < 0)
            continue;
        if (auto st = columns[i].read(rows.value(row, index[i]), r, columns[i]); !st)
            return std::unexpected(Error{"sql: Scan error on column \"" + columns[i].name + "\": " + st.error()});
    }
    return {};
}

// For table columns id, node_id, name and a result with name, id this gives 1, a negative number,
// 0. It is built once per result so that names are not looked up again for each row.
std::vector<int> columnIndex(const TableBase& t, const Rows& rows)
{
    std::vector<int> index;
    for (const auto& c : t.columns())
        index.push_back(rows.column(c.name));
    return index;
}

// An unset hook has a null run and counts as success.
Status runHook(HookRef h, Executor& ex, void* r)
{
    if (h.run)
        if (auto st = h.run(h.hook, ex, r); !st)
            return hookFailed(st.error());
    return {};
}

} // namespace

Status selectRows(Executor& ex, std::string_view sql, const Args& args, const TableBase& t, RowSink sink)
{
    auto rows = ex.query(sql, args);
    if (!rows)
        return std::unexpected(rows.error());
    const auto index = columnIndex(t, *rows);
    sink.reserve(sink.list, std::size_t(rows->count()));
    // The pointer from sink.add is used up before the next add, so a growing list cannot leave it
    // dangling. A failed row ends the loop with the rows read so far still in the list.
    for (int i = 0; i < rows->count(); ++i)
        if (auto st = readRow(t, *rows, i, index, sink.add(sink.list)); !st)
            return st;
    return {};
}

Status selectOneRow(Executor& ex, std::string_view sql, const Args& args, const TableBase& t, void* record)
{
    auto rows = ex.query(sql, args);
    if (!rows)
        return std::unexpected(rows.error());
    // No row gets its own kind of error, which getRow() turns into false; the several-rows error
    // below stays a failure there.
    if (rows->count() == 0)
        return std::unexpected(Error::NoRows());
    if (rows->count() > 1)
        return std::unexpected(Error{"sql: expected one row, got " + std::to_string(rows->count())});
    return readRow(t, *rows, 0, columnIndex(t, *rows), record);
}

Result<bool> getRow(Executor& ex, const api::ResourceID& id, const TableBase& t, void* record)
{
    auto st = selectOneRow(ex, "SELECT * FROM " + t.table() + " WHERE id=$1", {toValue(id)}, t, record);
    if (!st) {
        if (st.error().noRows)
            return false;
        return std::unexpected(st.error());
    }
    return true;
}

Status insertRow(Executor& ex, const TableBase& t, void* r, HookRef pre, HookRef post)
{
    // Runs before any value is read from the record, so what the hook changes in it, a timestamp
    // for instance, is what gets written.
    if (auto st = runHook(pre, ex, r); !st)
        return st;
    std::string cols, vals;
    Args args;
    // A key already set is written as it is; otherwise the table gives one.
    api::ResourceID& key = t.keyOf(r);
    // Read after the hook, so a key the hook sets is used too.
    const bool keySet = key.Valid;
    for (const auto& c : t.columns()) {
        if (c.name == "id" && !keySet)
            continue;
        // The argument is pushed first, so args.size() is its placeholder number. Columns id,
        // node_id, name with an unset key give (node_id,name) VALUES ($1,$2); a set key gives all
        // three, up to $3.
        args.push_back(c.write(r, c));
        cols += (cols.empty() ? "" : ",") + c.name;
        vals += (vals.empty() ? "$" : ",$") + std::to_string(args.size());
    }
    auto rows = ex.query("INSERT INTO " + t.table() + " (" + cols + ") VALUES (" + vals + ") RETURNING id", args);
    if (!rows)
        return std::unexpected(rows.error());
    // Writes through the reference into the caller's record, ahead of the post hook, which can
    // then use the key.
    if (rows->count() == 1)
        if (auto st = PgCodec<api::ResourceID>::read(rows->value(0, 0), key); !st)
            return std::unexpected(Error{st.error()});
    return runHook(post, ex, r);
}

// Matching no row is no error: the post hook still runs and the result is 0, so a caller that
// needs the row must check the count.
Result<std::int64_t> updateRow(Executor& ex, const TableBase& t, void* r, HookRef pre, HookRef post)
{
    if (auto st = runHook(pre, ex, r); !st)
        return std::unexpected(st.error());
    std::string sets;
    Args args;
    for (const auto& c : t.columns()) {
        if (c.name == "id")
            continue;
        args.push_back(c.write(r, c));
        sets += (sets.empty() ? "" : ",") + c.name + "=$" + std::to_string(args.size());
    }
    // The key goes last so that the SET list counts from $1: columns id, a, b give SET a=$1,b=$2
    // WHERE id=$3.
    args.push_back(toValue(t.keyOf(r)));
    auto rows = ex.query("UPDATE " + t.table() + " SET " + sets + " WHERE id=$" + std::to_string(args.size()), args);
    if (!rows)
        return std::unexpected(rows.error());
    if (auto st = runHook(post, ex, r); !st)
        return std::unexpected(st.error());
    return rows->affected();
}

// The key is read after the pre hook, and as in updateRow() the post hook runs even if no row was
// deleted.
Result<std::int64_t> removeRow(Executor& ex, const TableBase& t, void* r, HookRef pre, HookRef post)
{
    if (auto st = runHook(pre, ex, r); !st)
        return std::unexpected(st.error());
    auto rows = ex.query("DELETE FROM " + t.table() + " WHERE id=$1", {toValue(t.keyOf(r))});
    if (!rows)
        return std::unexpected(rows.error());
    if (auto st = runHook(post, ex, r); !st)
        return std::unexpected(st.error());
    return rows->affected();
}

} // namespace detail

namespace {

// Int64 must be in the result even when it has no rows. Valid is optional; where present it
// overrides the validity the codec gave the id.
Result<std::vector<api::ResourceID>> readIDs(const Rows& rows)
{
    const int n = rows.column("Int64");
    const int v = rows.column("Valid");
    if (n < 0)
        return std::unexpected(Error{"sql: no column Int64 in result"});
    std::vector<api::ResourceID> out;
    for (int i = 0; i < rows.count(); ++i) {
        api::ResourceID id;
        if (auto st = PgCodec<api::ResourceID>::read(rows.value(i, n), id); !st)
            return std::unexpected(Error{st.error()});
        if (v >= 0) {
            bool valid = false;
            if (auto st = PgCodec<bool>::read(rows.value(i, v), valid); !st)
                return std::unexpected(Error{st.error()});
            id.Valid = valid;
        }
        out.push_back(id);
    }
    return out;
}

} // namespace

Result<std::vector<api::ResourceID>> selectIDs(Executor& ex, std::string_view sql, const Args& args)
{
    auto rows = ex.query(sql, args);
    if (!rows)
        return std::unexpected(rows.error());
    return readIDs(*rows);
}

Result<api::ResourceID> selectOneID(Executor& ex, std::string_view sql, const Args& args)
{
    auto ids = selectIDs(ex, sql, args);
    if (!ids)
        return std::unexpected(ids.error());
    if (ids->empty())
        return std::unexpected(Error::NoRows());
    if (ids->size() > 1)
        return std::unexpected(Error{"sql: expected one row, got " + std::to_string(ids->size())});
    return ids->front();
}

Result<std::vector<bool>> selectBools(Executor& ex, std::string_view sql, const Args& args)
{
    auto rows = ex.query(sql, args);
    if (!rows)
        return std::unexpected(rows.error());
    std::vector<bool> out;
    for (int i = 0; i < rows->count(); ++i) {
        bool b = false;
        if (auto st = PgCodec<bool>::read(rows->value(i, 0), b); !st)
            return std::unexpected(Error{st.error()});
        out.push_back(b);
    }
    return out;
}

namespace {

template <class T>
Result<T> scalar(Executor& ex, std::string_view sql, const Args& args)
{
    auto rows = ex.query(sql, args);
    if (!rows)
        return std::unexpected(rows.error());
    // Value-initialised, so an empty result gives 0, 0.0 or nullopt by type; of several rows only
    // the first is read.
    T v{};
    if (rows->count() == 0 || rows->columns() == 0)
        return v;
    if (auto st = PgCodec<T>::read(rows->value(0, 0), v); !st)
        return std::unexpected(Error{st.error()});
    return v;
}

} // namespace

Result<std::int64_t> selectInt(Executor& ex, std::string_view sql, const Args& args)
{
    return scalar<std::int64_t>(ex, sql, args);
}

Result<double> selectFloat(Executor& ex, std::string_view sql, const Args& args)
{
    return scalar<double>(ex, sql, args);
}

Result<std::optional<std::int64_t>> selectNullInt(Executor& ex, std::string_view sql, const Args& args)
{
    return scalar<std::optional<std::int64_t>>(ex, sql, args);
}

} // namespace db
