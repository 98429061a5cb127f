#include "sqlbuilder.h"

namespace sql {

Select::Select() = default;
Select::Select(std::string columns) { m_columns.push_back(std::move(columns)); }
Select::Select(const Select&) = default;
Select::Select(Select&&) noexcept = default;
Select& Select::operator=(const Select&) = default;
Select& Select::operator=(Select&&) noexcept = default;
Select::~Select() = default;

Select& Select::Columns(std::string columns)
{
    m_columns.push_back(std::move(columns));
    return *this;
}

Select& Select::Options(std::string options)
{
    m_options = std::move(options);
    return *this;
}

Select& Select::From(std::string from)
{
    m_from = std::move(from);
    return *this;
}

Select& Select::WherePart(Part p)
{
    m_where.push_back(std::move(p));
    return *this;
}

Select& Select::OrderBy(std::string expr)
{
    m_orderBy.push_back(std::move(expr));
    return *this;
}

Select& Select::Offset(std::uint64_t n)
{
    m_offset = n;
    return *this;
}

Select& Select::Limit(std::uint64_t n)
{
    m_limit = n;
    return *this;
}

Part Select::InArgs(const std::string& column, db::Args values)
{
    if (values.empty())
        return {"(1=0)", {}};
    Part p{column + " IN (", std::move(values)};
    for (std::size_t i = 0; i < p.args.size(); ++i)
        p.text += i ? ",?" : "?";
    p.text += ")";
    return p;
}

Select& Select::addJoin(const char* kind, std::string join, db::Args args)
{
    m_joins.push_back({kind + std::move(join), std::move(args)});
    return *this;
}

std::expected<std::string, std::string> placeholders(const std::string& text, std::size_t argCount, std::size_t& next)
{
    std::string out;
    out.reserve(text.size() + 8);
    std::size_t used = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '?') {
            out += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '?') {
            out += '?';
            ++i;
            continue;
        }
        out += '$';
        out += std::to_string(next++);
        ++used;
    }
    if (used != argCount)
        return std::unexpected("wrong number of arguments for \"" + text + "\": " + std::to_string(used)
                               + " placeholders, " + std::to_string(argCount) + " arguments");
    return out;
}

std::expected<Statement, std::string> Select::ToSql() const
{
    if (m_columns.empty())
        return std::unexpected("select statements must have at least one result column");
    Statement st;
    std::size_t next = 1;
    const auto add = [&](const Part& p) -> std::expected<void, std::string> {
        auto t = placeholders(p.text, p.args.size(), next);
        if (!t)
            return std::unexpected(t.error());
        st.text += *t;
        st.args.insert(st.args.end(), p.args.begin(), p.args.end());
        return {};
    };
    st.text = "SELECT ";
    if (!m_options.empty())
        st.text += m_options + " ";
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        st.text += (i ? ", " : "") + m_columns[i];
    if (!m_from.empty())
        st.text += " FROM " + m_from;
    for (const auto& j : m_joins) {
        st.text += " ";
        if (auto r = add(j); !r)
            return std::unexpected(r.error());
    }
    for (std::size_t i = 0; i < m_where.size(); ++i) {
        st.text += i ? " AND " : " WHERE ";
        const bool wrap = m_where.size() > 1;
        if (wrap)
            st.text += "(";
        if (auto r = add(m_where[i]); !r)
            return std::unexpected(r.error());
        if (wrap)
            st.text += ")";
    }
    for (std::size_t i = 0; i < m_orderBy.size(); ++i)
        st.text += (i ? ", " : " ORDER BY ") + m_orderBy[i];
    if (m_limit) {
        st.text += " LIMIT $" + std::to_string(next++);
        st.args.push_back(std::to_string(*m_limit));
    }
    if (m_offset) {
        st.text += " OFFSET $" + std::to_string(next++);
        st.args.push_back(std::to_string(*m_offset));
    }
    return st;
}

} // namespace sql
