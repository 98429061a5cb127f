#include "group.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "recordschema.h"
#include "showntext.h"

namespace models {

const RecordSchema<Group>& Group::schema()
{
    static const auto s_schema = RecordSchema<Group>("groups", &Group::ID)
        .attr("parent_path", &Group::ParentPath)
        .attr("name", &Group::Name)
        .attr("permissions", &Group::Permissions)
        .attr("updated_at", &Group::UpdatedAt)
        .rel("parent_group", "groups", &Group::ParentID)
        .rel("site", "sites", &Group::SiteID)
        .rel("node", "nodes", &Group::NodeID)
        .rel("child_groups", "groups", &Group::ChildIDs)
        .rel("effective_setting", "group_settings", &Group::EffectiveSettingID)
        .rel("effective_setback_setting", "group_setback_settings", &Group::EffectiveSetbackSettingID)
        .rel("effective_override", "group_overrides", &Group::EffectiveOverrideID);
    return s_schema;
}

namespace {

std::vector<std::string> splitPath(const std::string& path)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        auto dot = path.find('.', start);
        parts.push_back(path.substr(start, dot - start));
        if (dot == std::string::npos)
            return parts;
        start = dot + 1;
    }
}

// Base-10 signed 64-bit label; the error text names the label.
std::expected<std::int64_t, std::string> parseLabel(const std::string& text)
{
    std::int64_t value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+')
        ++first;
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec == std::errc::result_out_of_range)
        return std::unexpected("parsing \"" + api::shownText(text) + "\": value out of range");
    if (ec != std::errc() || end != last || first == last)
        return std::unexpected("parsing \"" + api::shownText(text) + "\": invalid syntax");
    return value;
}

std::string tooShort(const std::string& path) { return "ParentPath too short: " + path; }

std::expected<api::ResourceID, std::string> labelAt(const std::string& path, std::size_t index)
{
    const auto parts = splitPath(path);
    if (parts.size() < 2)
        return std::unexpected(tooShort(path));
    auto n = parseLabel(parts[index]);
    if (!n)
        return std::unexpected(n.error());
    return api::ResourceID::of(*n);
}

std::expected<api::ResourceID, std::string> ownerLabel(const std::string& path, std::size_t index)
{
    const auto parts = splitPath(path);
    if (parts.size() > index)
        if (auto n = parseLabel(parts[index]))
            return api::ResourceID::of(*n);
    return std::unexpected("Could not parse Group ParentPath: " + path);
}

} // namespace

std::expected<std::vector<api::ResourceID>, std::string> Group::ParentPathIDs() const
{
    const auto parts = splitPath(ParentPath);
    if (parts.size() < 2)
        return std::unexpected(tooShort(ParentPath));
    std::vector<api::ResourceID> out;
    for (std::size_t i = 2; i < parts.size(); ++i) {
        auto n = parseLabel(parts[i]);
        if (!n)
            return std::unexpected(n.error());
        out.push_back(api::ResourceID::of(*n));
    }
    return out;
}

std::expected<std::vector<api::ResourceID>, std::string> Group::ParentPathIDsBackTo(const api::ResourceID& parentID) const
{
    auto all = ParentPathIDs();
    if (!all)
        return all;
    auto it = std::find(all->begin(), all->end(), parentID);
    if (it == all->end())
        return std::unexpected("Unable to find parent ID " + parentID.String() + " in parent path " + ParentPath);
    return std::vector<api::ResourceID>(it, all->end());
}

std::expected<api::ResourceID, std::string> Group::ParentOrganizationID() const { return labelAt(ParentPath, 0); }

std::expected<api::ResourceID, std::string> Group::ParentSiteID() const { return labelAt(ParentPath, 1); }

std::expected<api::ResourceID, std::string> Group::AuthOrgID() const { return ownerLabel(ParentPath, 0); }

std::expected<api::ResourceID, std::string> Group::AuthSiteID() const { return ownerLabel(ParentPath, 1); }

std::expected<bool, std::string> Group::ContainedIn(const api::ResourceID& groupID) const
{
    if (groupID == ID)
        return true;
    auto ancestors = ParentPathIDs();
    if (!ancestors)
        return std::unexpected(ancestors.error());
    return std::find(ancestors->begin(), ancestors->end(), groupID) != ancestors->end();
}

Group::Group() = default;
Group::Group(const Group&) = default;
Group::Group(Group&&) noexcept = default;
Group& Group::operator=(const Group&) = default;
Group& Group::operator=(Group&&) noexcept = default;
Group::~Group() = default;
bool Group::operator==(const Group&) const = default;

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::Group>;
template struct models::ToOneSetter<models::Group>;
template struct models::ToManySetter<models::Group>;
template const api::RecordOps& api::recordOps<models::Group>();
