#include "mapper.h"

namespace db {

Status detail::hookFailed(const std::string& message) { return std::unexpected(Error{message}); }

namespace {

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
