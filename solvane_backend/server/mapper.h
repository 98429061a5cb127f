#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pgvalue.h"
#include "sqlbuilder.h"

namespace db {

// Outcome of a record's hook: a plain text error abandons the write.
using HookStatus = std::expected<void, std::string>;

namespace detail {

// A hook slot as the untyped mapper calls it: the typed hook and its caller.
struct HookRef
{
    const void* hook = nullptr;
    HookStatus (*run)(const void* hook, Executor& ex, void* record) = nullptr;
};

} // namespace detail

// The untyped part of a table: its name and its columns (the key first),
// each reached in a record through its member and written and read through
// the field type's codec.
class TableBase
{
public:
    struct Column
    {
        std::string name;
        Value (*write)(const void* record, const Column& self);
        ReadStatus (*read)(Cell cell, void* record, const Column& self);
        // The record's data member, as the typed accessors above read it back.
        alignas(std::max_align_t) unsigned char member[sizeof(std::max_align_t)];
    };

    const std::string& table() const { return m_table; }
    const std::vector<Column>& columns() const { return m_columns; }
    // The key field of a record of the table.
    api::ResourceID& keyOf(void* record) const { return m_keyOf(record, m_key); }

protected:
    explicit TableBase(std::string table) : m_table(std::move(table)) {}
    void addColumn(Column c) { m_columns.push_back(std::move(c)); }

    api::ResourceID& (*m_keyOf)(void* record, const Column& self) = nullptr;
    // The key's member, kept like a column's.
    Column m_key{};

private:
    std::string m_table;
    std::vector<Column> m_columns;
};

namespace detail {

template <class R, class T>
T& fieldOf(void* record, const TableBase::Column& c)
{
    T R::*field;
    std::memcpy(&field, c.member, sizeof field);
    return static_cast<R*>(record)->*field;
}

template <class R, class T>
Value writeField(const void* record, const TableBase::Column& c)
{
    return PgCodec<T>::write(fieldOf<R, T>(const_cast<void*>(record), c));
}

template <class R, class T>
ReadStatus readField(Cell cell, void* record, const TableBase::Column& c)
{
    return PgCodec<T>::read(cell, fieldOf<R, T>(record, c));
}

} // namespace detail

// How one record type is kept in a table: its columns (the key first) and the
// hooks the mapper runs around its writes with the executor of the write.
template <class R>
class TableSchema : public TableBase
{
public:
    using Hook = std::function<HookStatus(Executor&, R&)>;

    TableSchema(std::string table, api::ResourceID R::*key) : TableBase(std::move(table)), m_keyField(key)
    {
        static_assert(sizeof key <= sizeof m_key.member);
        std::memcpy(m_key.member, &key, sizeof key);
        m_keyOf = &detail::fieldOf<R, api::ResourceID>;
    }

    template <class T>
    TableSchema& col(std::string name, T R::*field)
    {
        Column c{std::move(name), &detail::writeField<R, T>, &detail::readField<R, T>, {}};
        static_assert(sizeof field <= sizeof c.member);
        std::memcpy(c.member, &field, sizeof field);
        addColumn(std::move(c));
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

    api::ResourceID R::*key() const { return m_keyField; }
    const Hook& preInsertHook() const { return m_preInsert; }
    const Hook& preUpdateHook() const { return m_preUpdate; }
    const Hook& preDeleteHook() const { return m_preDelete; }
    const Hook& postInsertHook() const { return m_postInsert; }
    const Hook& postUpdateHook() const { return m_postUpdate; }
    const Hook& postDeleteHook() const { return m_postDelete; }

    static detail::HookRef ref(const Hook& h)
    {
        if (!h)
            return {};
        return {&h, [](const void* hook, Executor& ex, void* r) {
                    return (*static_cast<const Hook*>(hook))(ex, *static_cast<R*>(r));
                }};
    }

private:
    TableSchema& set(Hook& slot, Hook h)
    {
        slot = std::move(h);
        return *this;
    }

    api::ResourceID R::*m_keyField;
    Hook m_preInsert, m_preUpdate, m_preDelete, m_postInsert, m_postUpdate, m_postDelete;
};

// The table of a record type; each kept type specialises it (tables.h).
template <class R>
const TableSchema<R>& tableOf();

namespace detail {

Status hookFailed(const std::string& message);

// Where selected rows go: a list of records of one type.
struct RowSink
{
    void* list;
    void (*reserve)(void* list, std::size_t n);
    void* (*add)(void* list);
};

template <class R>
RowSink rowSink(std::vector<R>& out)
{
    return {&out, [](void* l, std::size_t n) { static_cast<std::vector<R>*>(l)->reserve(n); },
            [](void* l) -> void* { return &static_cast<std::vector<R>*>(l)->emplace_back(); }};
}

// The untyped mapper behind the typed calls below.
Status selectRows(Executor& ex, std::string_view sql, const Args& args, const TableBase& t, RowSink sink);
Status selectOneRow(Executor& ex, std::string_view sql, const Args& args, const TableBase& t, void* record);
// False when no row has the key.
Result<bool> getRow(Executor& ex, const api::ResourceID& id, const TableBase& t, void* record);
Status insertRow(Executor& ex, const TableBase& t, void* record, HookRef pre, HookRef post);
Result<std::int64_t> updateRow(Executor& ex, const TableBase& t, void* record, HookRef pre, HookRef post);
Result<std::int64_t> removeRow(Executor& ex, const TableBase& t, void* record, HookRef pre, HookRef post);

} // namespace detail

// Selects rows into records; result columns are matched to the record's
// columns by name and the others are passed over.
template <class R>
Result<std::vector<R>> select(Executor& ex, std::string_view sql, const Args& args = {})
{
    std::vector<R> out;
    if (auto st = detail::selectRows(ex, sql, args, tableOf<R>(), detail::rowSink(out)); !st)
        return std::unexpected(st.error());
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
    R r{};
    if (auto st = detail::selectOneRow(ex, sql, args, tableOf<R>(), &r); !st)
        return std::unexpected(st.error());
    return r;
}

// The record with this key; a missing row gives nullopt and no error.
template <class R>
Result<std::optional<R>> get(Executor& ex, const api::ResourceID& id)
{
    R r{};
    auto found = detail::getRow(ex, id, tableOf<R>(), &r);
    if (!found)
        return std::unexpected(found.error());
    if (!*found)
        return std::optional<R>();
    return std::optional<R>(std::move(r));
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
    return detail::insertRow(ex, t, &r, t.ref(t.preInsertHook()), t.ref(t.postInsertHook()));
}

// Writes every column of the row with the record's key; gives the rows touched.
template <class R>
Result<std::int64_t> update(Executor& ex, R& r)
{
    const auto& t = tableOf<R>();
    return detail::updateRow(ex, t, &r, t.ref(t.preUpdateHook()), t.ref(t.postUpdateHook()));
}

template <class R>
Result<std::int64_t> remove(Executor& ex, R& r)
{
    const auto& t = tableOf<R>();
    return detail::removeRow(ex, t, &r, t.ref(t.preDeleteHook()), t.ref(t.postDeleteHook()));
}

} // namespace db
