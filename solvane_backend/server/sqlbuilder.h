#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "pgvalue.h"

namespace sql {

// A rendered statement: text with "$1", "$2" … and its bound arguments.
struct Statement
{
    std::string text;
    db::Args args;
};

// One piece of statement text with "?" placeholders ("??" for a literal "?")
// and its arguments.
struct Part
{
    std::string text;
    db::Args args;
};

// Builds a SELECT. Values never enter the text: every "?" is bound.
class Select
{
public:
    Select();
    explicit Select(std::string columns);
    Select(const Select&);
    Select(Select&&) noexcept;
    Select& operator=(const Select&);
    Select& operator=(Select&&) noexcept;
    ~Select();

    Select& Columns(std::string columns);
    // Text between SELECT and the columns, such as "DISTINCT ON (g1.id)".
    Select& Options(std::string options);
    Select& From(std::string from);
    template <class... A>
    Select& Join(std::string join, const A&... args)
    {
        return addJoin("JOIN ", std::move(join), {db::toValue(args)...});
    }
    template <class... A>
    Select& LeftJoin(std::string join, const A&... args)
    {
        return addJoin("LEFT JOIN ", std::move(join), {db::toValue(args)...});
    }
    // A condition with "?" placeholders; conditions are joined by AND.
    template <class... A>
    Select& Where(std::string cond, const A&... args)
    {
        return WherePart({std::move(cond), {db::toValue(args)...}});
    }
    Select& WherePart(Part p);
    // column IN (?, ?, …); an empty list matches nothing.
    template <class T>
    Select& WhereIn(const std::string& column, const std::vector<T>& values)
    {
        return WherePart(In(column, values));
    }
    Select& OrderBy(std::string expr);
    Select& Offset(std::uint64_t n);
    Select& Limit(std::uint64_t n);

    const std::vector<std::string>& orderBy() const { return m_orderBy; }
    bool hasWhere() const { return !m_where.empty(); }

    // The text with placeholders renumbered to "$n"; fails when the statement
    // has no columns or a part's placeholders and arguments differ in number.
    std::expected<Statement, std::string> ToSql() const;

    template <class T>
    static Part In(const std::string& column, const std::vector<T>& values)
    {
        db::Args args;
        args.reserve(values.size());
        for (const auto& v : values)
            args.push_back(db::toValue(v));
        return InArgs(column, std::move(args));
    }
    // column IN with the bound values; an empty list is "(1=0)".
    static Part InArgs(const std::string& column, db::Args values);

private:
    Select& addJoin(const char* kind, std::string join, db::Args args);

    std::string m_options;
    std::vector<std::string> m_columns;
    std::string m_from;
    std::vector<Part> m_joins;
    std::vector<Part> m_where;
    std::vector<std::string> m_orderBy;
    std::optional<std::uint64_t> m_offset;
    std::optional<std::uint64_t> m_limit;
};

// Renumbers the "?" placeholders of one text ("??" stays a literal "?"),
// counting on from `next`; fails when their number differs from `argCount`.
std::expected<std::string, std::string> placeholders(const std::string& text, std::size_t argCount, std::size_t& next);

} // namespace sql
