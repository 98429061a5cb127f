/*
 * Keeps groups as a tree through dotted parent_path labels (organisation, site, then ancestor
 * groups) and works out which groups a caller gets listed and which users may control them. A
 * group's path ends at its parent and leaves out its own id; the subtree lookups and path filters
 * rely on that. BumpTimestamp is the table mapping's pre-write hook and carries the time of a
 * change to related rows. UpdateParentPath and UpdateParentPathForDelete find a subtree by the
 * path still held in the group. AuthScopedIndex builds one SELECT from the parameters, rejects bad
 * requests before reading groups, then adds permissions through LoadPermissions and
 * ComputePermission.
 */
#include "groupserver.h"

#include <algorithm>

#include "group.h"
#include "grouppermission.h"
#include "jsonforms.h"
#include "site.h"
#include "tables.h"
#include "user.h"

namespace db {

template <>
const TableSchema<models::Group>& tableOf<models::Group>()
{
    using models::Group;
    // Built once, on the first call, and shared afterwards. The hook gets the Group by reference
    // because BumpTimestamp sets UpdatedAt on it.
    static const auto t = TableSchema<Group>("groups", &Group::ID)
        .col("id", &Group::ID)
        .col("parent_id", &Group::ParentID)
        .col("parent_path", &Group::ParentPath)
        .col("name", &Group::Name)
        .col("site_id", &Group::SiteID)
        .col("node_id", &Group::NodeID)
        .col("updated_at", &Group::UpdatedAt)
        .preWrite([](Executor& ex, Group& g) { return srv::BumpTimestamp(ex, g); });
    return t;
}

} // namespace db

namespace srv {

using models::Group;

namespace {

// "UPDATE groups SET updated_at=… WHERE id IN (…)" with every value bound.
std::expected<void, std::string> touchGroups(db::Executor& ex, const api::TimeStamp& at,
                                             const std::vector<api::ResourceID>& ids)
{
    // BumpTimestamp calls this only with a non-empty list. The update is plain SQL without a Group
    // object, so the mapping's hook has nothing to run on and one bump doesn't set off another for
    // each row touched.
    sql::Part in = sql::Select::In("id", ids);
    db::Args args{db::toValue(at)};
    args.insert(args.end(), in.args.begin(), in.args.end());
    // The timestamp is first in args and takes $1, so the ids are numbered from 2: three ids
    // become $2, $3 and $4.
    std::size_t next = 2;
    auto text = sql::placeholders(in.text, in.args.size(), next);
    if (!text)
        return std::unexpected(text.error());
    if (auto r = ex.exec("UPDATE groups SET updated_at=$1 WHERE " + *text, args); !r)
        return std::unexpected(r.error().message);
    return {};
}

// The parent_path carried by direct children of g: group 7 with path 1.2 gives 1.2.7. It uses the
// path held in memory, so it must be called before that path is changed.
std::string descendantsPattern(const Group& g) { return g.ParentPath + "." + std::to_string(g.ID.Int64); }

std::expected<std::vector<Group>, std::string> loadDescendants(db::Executor& ex, const Group& g)
{
    auto rows = db::select<Group>(ex, "SELECT * FROM groups WHERE parent_path <@ $1", {descendantsPattern(g)});
    if (!rows)
        return std::unexpected("Unable to load child groups for group " + std::to_string(g.ID.Int64));
    return std::move(*rows);
}

std::string replaceFirst(std::string text, const std::string& from, const std::string& to)
{
    // An empty search text is found at position 0, so without this test the replacement would be
    // put in front of the text.
    if (from.empty())
        return text;
    if (auto pos = text.find(from); pos != std::string::npos)
        text.replace(pos, from.size(), to);
    return text;
}

api::Permission entryOf(const api::ResourceID& userID, bool permit) { return {userID.String(), permit}; }

// A superuser passes without any organisation check. Others need the admin flag and a non-null
// organisation equal to the group's; if the group's organisation can't be determined, only
// superusers pass.
bool userAdminsGroup(const models::User& u, const Group& g)
{
    if (u.IsSuperuser)
        return true;
    auto org = g.AuthOrgID();
    return u.IsOrgAdmin && u.OrganizationID.Valid && org && u.OrganizationID == *org;
}

std::expected<models::User, std::string> loadUser(const api::ResourceID& id)
{
    // Reads through Db(), outside any open transaction. A missing row and a failed query give the
    // same message, so callers can't tell them apart.
    auto u = db::selectOne<models::User>(Db(), "SELECT * FROM users WHERE id=$1", {db::toValue(id)});
    if (!u)
        return std::unexpected("Unable to load user " + id.String());
    return std::move(*u);
}

} // namespace

std::expected<void, std::string> BumpTimestamp(db::Executor& ex, Group& g)
{
    // The new time is set first because the site, ancestor and descendant updates below all reuse
    // this one value.
    g.UpdatedAt = nowMicros();
    services::Log().debug("Bumping group " + g.ID.String() + " ");
    if (auto site = g.AuthSiteID()) {
        if (auto r = ex.exec("UPDATE sites SET updated_at=$1 WHERE id=$2", {db::toValue(g.UpdatedAt), db::toValue(*site)});
            !r)
            return std::unexpected(r.error().message);
    }
    // A group with ancestors bumps only those and stops here. An empty list, or a path that can't
    // be read, goes on to the descendants branch.
    auto ancestors = g.ParentPathIDs();
    if (ancestors && !ancestors->empty())
        return touchGroups(ex, g.UpdatedAt, *ancestors);
    // Without an id no stored path can contain this group, so there is nothing below it to bump.
    if (!g.ID.Valid)
        return {};
    auto below = db::select<Group>(ex, "SELECT * FROM groups WHERE parent_path ~ $1",
                                   {"*{2,}." + std::to_string(g.ID.Int64) + ".*"});
    if (!below)
        return std::unexpected("Unable to load child groups for group " + std::to_string(g.ID.Int64));
    if (below->empty())
        return {};
    std::vector<api::ResourceID> ids;
    for (const auto& d : *below)
        ids.push_back(d.ID);
    return touchGroups(ex, g.UpdatedAt, ids);
}

api::Errors Validate(const Group& g)
{
    // Errors are collected rather than returned at the first one, so a caller sees several
    // problems at once; an empty list means the group passed.
    api::Errors errors;
    // This test and the next together demand exactly one of the two: a root group hangs on a site,
    // any other group on a parent.
    if (g.SiteID.Valid && g.ParentID.Valid)
        errors.push_back(validationError("Only one of Group site_id or parent_id can be set"));
    if (!g.SiteID.Valid && !g.ParentID.Valid)
        errors.push_back(validationError("One of Group site_id or parent_id must be set"));
    if (g.SiteID.Valid) {
        if (!db::selectOne<models::Site>(Db(), "SELECT * FROM sites WHERE id=$1", {db::toValue(g.SiteID)}))
            errors.push_back(validationError("Group site_id must exist if not null"));
    }
    if (g.ParentID.Valid && g.ParentID == g.ID)
        errors.push_back(validationError("Group can't be its own parent"));
    if (g.ParentID.Valid) {
        auto parent = db::selectOne<Group>(Db(), "SELECT * FROM groups WHERE id=$1", {db::toValue(g.ParentID)});
        if (!parent) {
            errors.push_back(validationError("Group parent_id must exist if not null"));
        } else if (parent->ParentID.Valid) {
            if (parent->ParentID == g.ID) {
                errors.push_back(validationError("Group parent " + parent->ID.String() + " has group " + g.ID.String()
                                                 + " as a parent " + parent->ParentID.String()));
            } else if (auto up = parent->ParentPathIDs();
                       up && std::find(up->begin(), up->end(), g.ID) != up->end()) {
                errors.push_back(validationError("Group parent has group as an ancestor"));
            }
        }
    }
    if (g.Name.empty())
        errors.push_back(validationError("Group name must not be empty"));
    return errors;
}

namespace {

std::expected<void, std::string> rewritePaths(Group& g, db::Executor& ex)
{
    // Descendants are loaded before ParentPath changes, since the lookup matches on the old path
    // and would find nothing under the new one.
    std::vector<Group> descendants;
    if (g.ID.Valid) {
        auto d = loadDescendants(ex, g);
        if (!d)
            return std::unexpected(d.error());
        descendants = std::move(*d);
    }
    const std::string oldPath = g.ParentPath;
    // The path is the parent's path plus the parent's id: site 2 of organisation 1 gives 1.2, and
    // a parent 7 at 1.2 gives 1.2.7. With neither set, the path stays as it was.
    if (g.SiteID.Valid) {
        auto site = db::selectOne<models::Site>(ex, "SELECT * FROM sites WHERE id=$1", {db::toValue(g.SiteID)});
        if (!site)
            return std::unexpected("Unable to load site id " + std::to_string(g.SiteID.Int64));
        g.ParentPath = std::to_string(site->OrganizationID.Int64) + "." + std::to_string(site->ID.Int64);
    } else if (g.ParentID.Valid) {
        auto parent = db::selectOne<Group>(ex, "SELECT * FROM groups WHERE id=$1", {db::toValue(g.ParentID)});
        if (!parent)
            return std::unexpected("Unable to load parent group id " + std::to_string(g.ParentID.Int64));
        g.ParentPath = parent->ParentPath + "." + std::to_string(parent->ID.Int64);
    }
    for (auto& d : descendants) {
        d.ParentPath = replaceFirst(d.ParentPath, oldPath, g.ParentPath);
        if (auto r = db::update(ex, d); !r)
            return std::unexpected("Unable to update child parent_path: " + r.error().message);
    }
    return {};
}

} // namespace

std::expected<void, std::string> UpdateParentPath(Group& g, db::Transaction* tx)
{
    // With a caller's transaction, commit and rollback stay with the caller, and g may already
    // hold the new path when an error comes back.
    if (tx)
        return rewritePaths(g, *tx);
    auto own = beginTx();
    if (!own)
        return std::unexpected(own.error().message);
    // A rollback undoes only the database rows, so the path in memory is kept here and put back
    // when the rewrite or the commit fails.
    const std::string before = g.ParentPath;
    auto r = rewritePaths(g, **own);
    if (!r) {
        (void)(*own)->rollback();
        g.ParentPath = before;
        return r;
    }
    if (auto c = (*own)->commit(); !c) {
        g.ParentPath = before;
        return std::unexpected(c.error().message);
    }
    return {};
}

std::expected<void, std::string> UpdateParentPathForDelete(Group& g, db::Transaction& tx)
{
    // A group without an id was never stored as anyone's ancestor, so success with no work is the
    // right answer.
    if (!g.ID.Valid)
        return {};
    auto descendants = loadDescendants(tx, g);
    if (!descendants)
        return std::unexpected(descendants.error());
    // The first failed update ends the loop. Rows already updated stay pending in the caller's
    // transaction, which has to be rolled back to undo them.
    for (auto& d : *descendants) {
        d.ParentPath = g.ParentPath;
        d.ParentID = g.ParentID;
        if (auto r = db::update(tx, d); !r)
            return std::unexpected("Unable to update child parent_path: " + r.error().message);
    }
    return {};
}

std::expected<bool, std::string> isUserOrgAdmin(const Group& g, const api::ResourceID& userID)
{
    // Loads the user on each call, and is also true for superusers. AuthScopedIndex calls
    // userAdminsGroup directly when one user is checked against many groups.
    auto u = loadUser(userID);
    if (!u)
        return std::unexpected(u.error());
    return userAdminsGroup(*u, g);
}

std::expected<api::Permission, std::string> ComputePermission(const Group& g, const api::ResourceID& userID)
{
    auto admin = isUserOrgAdmin(g, userID);
    if (!admin)
        return std::unexpected(admin.error());
    // Administrators get control before any stored row is looked at, so a row that denies control
    // has no effect on them.
    if (*admin)
        return entryOf(userID, true);
    const auto rowFor = [&](const api::ResourceID& groupID) {
        return db::selectOne<models::GroupPermission>(
            Db(), "SELECT * FROM group_permissions WHERE group_id=$1 AND user_id=$2",
            {db::toValue(groupID), db::toValue(userID)});
    };
    // The group's own row decides if there is one, whether it permits or denies; ancestors are
    // asked only when it is absent.
    auto own = rowFor(g.ID);
    if (own)
        return entryOf(userID, own->PermitControl);
    // Only a missing row may lead on to the ancestors. Any other error is returned, so a failed
    // query is not mistaken for the absence of a rule.
    if (!own.error().noRows)
        return std::unexpected("ComputePermission: SelectOne returned an error: " + own.error().message);
    auto ancestors = g.ParentPathIDs();
    if (!ancestors)
        return std::unexpected("ComputerPermission: ParentPathIDs returned an error: " + ancestors.error());
    for (auto it = ancestors->rbegin(); it != ancestors->rend(); ++it) {
        auto row = rowFor(*it);
        if (row)
            return entryOf(userID, row->PermitControl);
        if (!row.error().noRows)
            return std::unexpected("ComputePermission: SelectOne returned an error: " + row.error().message);
    }
    // No row anywhere up the tree means no control.
    return entryOf(userID, false);
}

std::expected<void, std::string> LoadPermissions(Group& g, const QueryParams& params)
{
    // Without the parameter this succeeds and adds nothing.
    auto it = params.find("permissions_user_id");
    if (it == params.end())
        return {};
    std::string list;
    for (const auto& t : it->second)
        list += (list.empty() ? "" : " ") + t;
    services::Log().debug("Group LoadPermissions: [" + list + "]");
    // Stops at the first id that fails; entries appended for earlier ids stay on the group.
    for (const auto& text : it->second) {
        auto id = api::ResourceIDFromString(text);
        if (!id)
            return std::unexpected("Unable to convert " + text + " to ResourceID");
        auto p = ComputePermission(g, *id);
        if (!p)
            return std::unexpected("ComputePermission returned an error: " + p.error());
        appendPermission(g, *p);
    }
    return {};
}

void checkPermissionUsers(const std::vector<std::string>& userIDs, const AuthParams& auth, api::Errors& errors)
{
    if (userIDs.empty())
        return;
    const auto refuse = [&](const std::string& text) {
        errors.push_back(paramError("Not permitted to read the permissions of user " + text));
    };
    // Stays unset when user_id is absent or can't be parsed, and then every well-formed id below
    // is refused.
    api::ResourceID caller;
    if (auto it = auth.find("user_id"); it != auth.end())
        if (auto id = api::ResourceIDFromString(it->second))
            caller = *id;
    // Loaded only when someone other than the caller is asked about, then reused for the remaining
    // ids.
    std::optional<models::User> callerUser;
    for (const auto& text : userIDs) {
        auto id = api::ResourceIDFromString(text);
        if (!id || !id->Valid) {
            errors.push_back(paramError("Unable to convert " + text + " to ResourceID"));
            continue;
        }
        // Tested before the caller is loaded, so asking about oneself needs no query.
        if (caller.Valid && *id == caller)
            continue;
        if (!caller.Valid) {
            refuse(text);
            continue;
        }
        if (!callerUser) {
            auto u = loadUser(caller);
            if (!u) {
                refuse(text);
                continue;
            }
            callerUser = std::move(*u);
        }
        if (callerUser->IsSuperuser)
            continue;
        if (!callerUser->IsOrgAdmin || !callerUser->OrganizationID.Valid) {
            refuse(text);
            continue;
        }
        // A user who doesn't exist gets the same refusal as one from another organisation, so the
        // answer doesn't tell which it was.
        auto named = loadUser(*id);
        if (!named || named->OrganizationID != callerUser->OrganizationID)
            refuse(text);
    }
}

Listed<Group> AuthScopedIndex(const Group&, QueryParams& params, const AuthParams& auth)
{
    services::Log().debug("Group AuthScopedIndex: " + describeParams(params) + " " + describeAuth(auth));

    api::Errors errors;
    // The joins below can repeat a group: one with three matching scenes would come back three
    // times. DISTINCT ON keeps one row per group id.
    sql::Select q("DISTINCT ON (g1.id) g1.*");
    q.From("groups g1");

    if (auto names = queryValsRaw("name", params, errors); !names.empty())
        q.WhereIn("g1.name", names);
    // The position of a label in the path tells what it is. An organisation must be the first
    // label, a site exactly the second, and a group for child_of the third or later, so equal
    // numbers of different kinds don't mix.
    if (auto v = queryValFromResourceIDs("organization_id", params, errors); !v.empty())
        q.Where("g1.parent_path ~ ?", v[0] + ".*");
    if (auto v = queryValFromResourceIDs("site_id", params, errors); !v.empty())
        q.Where("g1.parent_path ~ ?", "*{1}." + v[0] + ".*");
    if (auto v = queryValFromResourceIDs("parent_id", params, errors); !v.empty())
        q.Where("g1.parent_id = ?", v[0]);
    if (auto v = queryValFromResourceIDs("child_of", params, errors); !v.empty())
        q.Where("g1.parent_path ~ ?", "*{2,}." + v[0] + ".*");
    // Matches the same subtree as child_of, but keeps only groups that have a node.
    if (auto v = queryValFromResourceIDs("leaf_child_of", params, errors); !v.empty())
        q.Where("g1.node_id IS NOT NULL AND g1.parent_path ~ ?", "*{2,}." + v[0] + ".*");

    // One filter by related object. A null join means the column is on g1 itself and no other
    // table is needed.
    struct Relation
    {
        const char* collection;
        const char* relationship;
        const char* join;
        const char* column;
    };
    // For groups, the relationship name describes the group given, not the one returned:
    // parent_group with 9 finds the parent of 9 through g2, and child_groups with 7 finds groups
    // whose parent_id is 7.
    static const Relation relations[] = {
        {"sites", "root_group", nullptr, "g1.site_id"},
        {"nodes", "leaf_group", nullptr, "g1.node_id"},
        {"groups", "parent_group", "groups g2 ON g1.id = g2.parent_id", "g2.id"},
        {"groups", "child_groups", nullptr, "g1.parent_id"},
        {"group_permissions", "group", "group_permissions ON g1.id = group_permissions.group_id", "group_permissions.id"},
        {"group_settings", "group", "group_settings ON g1.id = group_settings.group_id", "group_settings.id"},
        {"group_setback_settings", "group", "group_setback_settings ON g1.id = group_setback_settings.group_id",
         "group_setback_settings.id"},
        {"group_overrides", "group", "group_overrides on g1.id = group_overrides.group_id", "group_overrides.id"},
        {"scenes", "group", "scenes on g1.id = scenes.group_id", "scenes.id"},
        {"group_scene_settings", "group", "group_scene_settings ON g1.id = group_scene_settings.group_id",
         "group_scene_settings.id"},
        {"keypads", "group", "keypads on g1.id = keypads.group_id", "keypads.id"},
        {"dali_ballasts", "group", "dali_ballasts on g1.id = dali_ballasts.group_id", "dali_ballasts.id"},
        {"battery_backup_tests", "group", "battery_backup_tests ON g1.id = battery_backup_tests.group_id",
         "battery_backup_tests.id"},
    };
    for (const auto& rel : relations) {
        auto ids = queryValsFromRelations(rel.collection, rel.relationship, params, errors);
        // A join is added only for a filter in use, so an unfiltered listing reads the groups
        // table alone.
        if (ids.empty())
            continue;
        if (rel.join)
            q.LeftJoin(rel.join);
        q.WhereIn(rel.column, ids);
    }

    std::vector<std::string> users;
    bool wantPermissions = false;
    if (auto it = params.find("permissions_user_id"); it != params.end()) {
        users = std::move(it->second);
        // Erased, like include below, so that reportUnhandled doesn't report a parameter already
        // dealt with here.
        params.erase(it);
        wantPermissions = true;
    }
    if (auto it = params.find("include"); it != params.end()) {
        for (const auto& v : it->second)
            if (v == "group_permissions")
                if (auto u = auth.find("user_id"); u != auth.end()) {
                    // Replaces any list from permissions_user_id with the caller's own id. Without
                    // a user_id the include changes nothing.
                    users = {u->second};
                    wantPermissions = true;
                }
        params.erase(it);
    }
    reportUnhandled(params, errors);
    checkAuthParams(auth, errors);
    // Runs last and only if all else is in order, because it may have to load users.
    if (errors.empty() && wantPermissions)
        checkPermissionUsers(users, auth, errors);
    if (!errors.empty())
        return {{}, std::move(errors)};

    scopeByGroupPath(q, auth, false, "g1.parent_path");

    auto statement = q.ToSql();
    if (!statement)
        return {{}, {errToSQL(statement.error())}};
    auto rows = db::select<Group>(Db(), *statement);
    if (!rows)
        return {{}, {errSelect(rows.error().message)}};
    if (!wantPermissions)
        return {std::move(*rows), {}};

    // For a single user the row is loaded once and administration is tested per group in memory.
    // An administrator listing 200 groups costs one user query here instead of 200.
    if (users.size() == 1) {
        auto id = api::ResourceIDFromString(users[0]);
        if (!id)
            return {{}, {apiError("4006", "Unable to convert " + users[0] + " to ResourceID")}};
        auto user = loadUser(*id);
        if (!user)
            return {{}, {apiError("4006", user.error())}};
        const QueryParams one{{"permissions_user_id", {users[0]}}};
        for (auto& g : *rows) {
            if (userAdminsGroup(*user, g))
                appendPermission(g, entryOf(*id, true));
            else
                (void)LoadPermissions(g, one);
        }
        return {std::move(*rows), {}};
    }
    // With several users LoadPermissions handles each id for each group, including the user
    // lookup. An error ends the work for that group only.
    const QueryParams all{{"permissions_user_id", users}};
    for (auto& g : *rows)
        (void)LoadPermissions(g, all);
    return {std::move(*rows), {}};
}

} // namespace srv
