// Settings that hang on a group (group settings, setback settings, scene
// settings, overrides), scenes and group permissions: their tables and hooks,
// the inheritance down the group tree, the tree repairs and the indexes. The
// kinds share one template each and differ in the texts and statements of a Spec.
#include "settingsserver.h"

#include <algorithm>

#include "group.h"
#include "groupoverride.h"
#include "grouppermission.h"
#include "groupscenesetting.h"
#include "groupserver.h"
#include "groupsetbacksetting.h"
#include "groupsetting.h"
#include "scene.h"
#include "tables.h"
#include "user.h"

namespace db {

using namespace models;

namespace {

// Stamps the setting alone; no parent row is touched, unlike in the scene and scene setting hooks
// below. It runs for insert and for update, so an UpdatedAt set by a caller is overwritten.
HookStatus stampOnly(GroupSetting& r)
{
    r.UpdatedAt = srv::nowMicros();
    return {};
}

} // namespace

template <>
const TableSchema<GroupSetting>& tableOf<GroupSetting>()
{
    static const auto t = TableSchema<GroupSetting>("group_settings", &GroupSetting::ID)
        .col("id", &GroupSetting::ID)
        .col("group_id", &GroupSetting::GroupID)
        .col("active_level", &GroupSetting::ActiveLevel)
        .col("vacancy_enabled", &GroupSetting::VacancyEnabled)
        .col("inactive_level", &GroupSetting::InactiveLevel)
        .col("vacancy_delay_sec", &GroupSetting::VacancyDelaySec)
        .col("dh_enabled", &GroupSetting::DHEnabled)
        .col("updated_at", &GroupSetting::UpdatedAt)
        .preInsert([](Executor&, GroupSetting& r) { return stampOnly(r); })
        .preUpdate([](Executor&, GroupSetting& r) { return stampOnly(r); });
    return t;
}

template <>
const TableSchema<GroupSetbackSetting>& tableOf<GroupSetbackSetting>()
{
    using S = GroupSetbackSetting;
    // One hook for insert and update. It changes the record before it is written, so the new time
    // goes out together with the other columns.
    const auto bump = [](Executor&, S& r) -> HookStatus {
        services::Log().debug("Bumping group setback setting " + r.ID.String());
        r.UpdatedAt = srv::nowMicros();
        return {};
    };
    static const auto t = TableSchema<S>("group_setback_settings", &S::ID)
        .col("id", &S::ID)
        .col("group_id", &S::GroupID)
        .col("enabled", &S::Enabled)
        .col("active_level", &S::ActiveLevel)
        .col("vacancy_enabled", &S::VacancyEnabled)
        .col("inactive_level", &S::InactiveLevel)
        .col("vacancy_delay_sec", &S::VacancyDelaySec)
        .col("dh_enabled", &S::DHEnabled)
        .col("mode", &S::Mode)
        .col("delay_sec", &S::DelaySec)
        .col("cancel_count", &S::CancelCount)
        .col("repeat_weekdays", &S::RepeatWeekdays)
        .col("schedule_type", &S::ScheduleType)
        .col("on_at_sunset", &S::OnAtSunset)
        .col("on_at_offset", &S::OnAtOffset)
        .col("off_at_sunset", &S::OffAtSunset)
        .col("off_at_offset", &S::OffAtOffset)
        .col("on_at_hour", &S::OnAtHour)
        .col("on_at_minute", &S::OnAtMinute)
        .col("on_for_duration_sec", &S::OnForDurationSec)
        .col("off_at_hour", &S::OffAtHour)
        .col("off_at_minute", &S::OffAtMinute)
        .col("updated_at", &S::UpdatedAt)
        .preInsert(bump)
        .preUpdate(bump);
    return t;
}

template <>
const TableSchema<GroupSceneSetting>& tableOf<GroupSceneSetting>()
{
    using S = GroupSceneSetting;
    static const auto t = TableSchema<S>("group_scene_settings", &S::ID)
        .col("id", &S::ID)
        .col("scene_id", &S::SceneID)
        .col("group_id", &S::GroupID)
        .col("level", &S::Level)
        .col("updated_at", &S::UpdatedAt)
        .preWrite([](Executor& ex, S& r) {
            // Writing a scene setting also moves its scene's updated_at. The scene is stamped by a
            // plain statement and not through the Scene table, whose own hook stamps the group, so
            // the change goes up one level and stops there.
            return srv::stampParent(ex, r.UpdatedAt, r.SceneID, "BumpTimestamp: GroupSceneSetting.SceneID not valid",
                                    "Bumping scene " + r.SceneID.String(), "update scenes set updated_at=$1 where id=$2");
        });
    return t;
}

template <>
const TableSchema<Scene>& tableOf<Scene>()
{
    static const auto t = TableSchema<Scene>("scenes", &Scene::ID)
        .col("id", &Scene::ID)
        .col("group_id", &Scene::GroupID)
        .col("name", &Scene::Name)
        .col("vacancy_enabled", &Scene::VacancyEnabled)
        .col("vacancy_timeout_sec", &Scene::VacancyTimeoutSec)
        .col("updated_at", &Scene::UpdatedAt)
        .preWrite([](Executor& ex, Scene& r) {
            return srv::stampParent(ex, r.UpdatedAt, r.GroupID, "BumpTimestamp: Scene.GroupID not valid",
                                    "Bumping group " + r.GroupID.String(), "update groups set updated_at=$1 where id=$2");
        });
    return t;
}

template <>
const TableSchema<GroupOverride>& tableOf<GroupOverride>()
{
    const auto bump = [](Executor&, GroupOverride& r) -> HookStatus {
        r.UpdatedAt = srv::nowMicros();
        return {};
    };
    static const auto t = TableSchema<GroupOverride>("group_overrides", &GroupOverride::ID)
        .col("id", &GroupOverride::ID)
        .col("group_id", &GroupOverride::GroupID)
        .col("level", &GroupOverride::Level)
        .col("started_at", &GroupOverride::StartedAt)
        .col("timeout_sec", &GroupOverride::TimeoutSec)
        .col("updated_at", &GroupOverride::UpdatedAt)
        .preInsert(bump)
        .preUpdate(bump);
    return t;
}

template <>
const TableSchema<GroupPermission>& tableOf<GroupPermission>()
{
    // A permission change counts as a change of its user: the same timestamp goes to the
    // permission and to the users row, while the group is named only in the log. If the user
    // update fails, the hook returns the error.
    const auto bump = [](Executor& ex, GroupPermission& r) -> HookStatus {
        services::Log().debug("Bumping group permission user " + r.UserID.String() + " group " + r.GroupID.String());
        r.UpdatedAt = srv::nowMicros();
        // An unset user is passed as NULL and touches no row.
        if (auto e = ex.exec("update users set updated_at=$1 where id=$2", {toValue(r.UpdatedAt), toValue(r.UserID)}); !e)
            return std::unexpected(e.error().message);
        return {};
    };
    static const auto t = TableSchema<GroupPermission>("group_permissions", &GroupPermission::ID)
        .col("id", &GroupPermission::ID)
        .col("group_id", &GroupPermission::GroupID)
        .col("user_id", &GroupPermission::UserID)
        .col("permit_control", &GroupPermission::PermitControl)
        .col("updated_at", &GroupPermission::UpdatedAt)
        .preInsert(bump)
        .preUpdate(bump);
    return t;
}

} // namespace db

namespace srv {

using namespace models;

namespace {

// A null executor means the shared handle. Code inside a transaction must pass its own executor,
// as FixupNoChildren does, so that lookups run in that transaction and see rows it has already
// written.
db::Executor& orHandle(db::Executor* ex) { return ex ? *ex : Db(); }

// Renders the number without looking at Valid, so an unset id is sent as its number and not as
// NULL. Functions here that treat an unset id specially test Valid first.
std::string num(const api::ResourceID& id) { return std::to_string(id.Int64); }

// One row for one group, or nullopt when there is none.
template <class R>
Found<R> rowOf(db::Executor& ex, const std::string& sql, db::Args args)
{
    // Keeps three outcomes apart: a row, no row, and a failed query. resolve relies on this, as it
    // goes on to the next group after no row but must stop on a failure.
    auto r = db::selectOne<R>(ex, sql, args);
    if (r)
        return std::optional<R>(std::move(*r));
    if (r.error().noRows)
        return std::optional<R>();
    return std::unexpected(r.error().message);
}

// The group's own row, the parent's, then each ancestor's from the nearest up.
// `prefix` are the arguments before the group id.
template <class R>
Found<R> resolve(const Group& g, db::Executor& ex, const std::string& sql, const db::Args& prefix = {})
{
    // The group number is appended last, so in the SQL it takes the placeholder after those of the
    // prefix: $1 without a prefix, $2 when a scene id comes first.
    const auto ask = [&](std::int64_t groupNumber) {
        db::Args args = prefix;
        args.push_back(std::to_string(groupNumber));
        return rowOf<R>(ex, sql, args);
    };
    // Either a failure or a found row ends the search; an empty answer moves on. With a row only
    // on group 20, a request for group 22 under 21 under 20 asks 22, then 21, and then reaches 20
    // through the path.
    auto own = ask(g.ID.Int64);
    if (!own || *own)
        return own;
    // A group without a parent asks for number 0, which finds nothing as long as no row carries
    // that group id.
    auto parent = ask(g.ParentID.Valid ? g.ParentID.Int64 : 0);
    if (!parent || *parent)
        return parent;
    // The ancestors are walked from the back of the list, which runs from the top of the tree
    // down, so the nearest one wins over a higher one.
    auto ancestors = g.ParentPathIDs();
    if (!ancestors)
        return std::unexpected(ancestors.error());
    for (auto it = ancestors->rbegin(); it != ancestors->rend(); ++it) {
        auto found = ask(it->Int64);
        if (!found || *found)
            return found;
    }
    return std::optional<R>();
}

std::expected<Group, db::Error> loadGroup(db::Executor& ex, const api::ResourceID& id)
{
    return db::selectOne<Group>(ex, "SELECT * FROM groups WHERE id=$1", {num(id)});
}

std::expected<std::vector<Group>, std::string> descendantsOf(db::Executor& ex, const Group& g)
{
    // An unset id has no subtree; without this test the path below would end in a meaningless
    // number.
    if (!g.ID.Valid)
        return std::vector<Group>();
    auto rows = db::select<Group>(ex, "SELECT * FROM groups WHERE parent_path <@ $1",
                                  {g.ParentPath + "." + num(g.ID)});
    if (!rows)
        return std::unexpected("Unable to load child groups for group " + num(g.ID));
    return std::move(*rows);
}

} // namespace

// Inheritance works on whole rows: the nearest row on the way up applies as it stands, and fields
// are not merged from several levels.
Found<GroupSetting> EffectiveSetting(const Group& g, db::Executor* ex)
{
    return resolve<GroupSetting>(g, orHandle(ex), "SELECT * FROM group_settings WHERE group_id=$1");
}

Found<GroupSetbackSetting> EffectiveSetbackSetting(const Group& g, db::Executor* ex)
{
    return resolve<GroupSetbackSetting>(g, orHandle(ex), "SELECT * FROM group_setback_settings WHERE group_id=$1");
}

Found<GroupOverride> EffectiveOverride(const Group& g, db::Executor* ex)
{
    return resolve<GroupOverride>(g, orHandle(ex), "SELECT * FROM group_overrides WHERE group_id=$1");
}

Found<GroupSceneSetting> EffectiveSceneSetting(const Group& g, const api::ResourceID& sceneID, db::Executor* ex)
{
    // The scene is looked up first so that an unknown scene is an error; without this it would
    // look the same as a scene with no setting for the group.
    auto& e = orHandle(ex);
    if (auto scene = db::selectOne<Scene>(e, "SELECT * FROM scenes WHERE id=$1", {num(sceneID)}); !scene)
        return std::unexpected(scene.error().message);
    return resolve<GroupSceneSetting>(g, e, "SELECT * FROM group_scene_settings WHERE scene_id=$1 AND group_id=$2",
                                      {num(sceneID)});
}

namespace {

template <class R>
Done copyToChildren(const Group& g, db::Executor& tx, const R& s)
{
    if (!g.ID.Valid)
        return {};
    // Only direct children get a copy; groups further down reach it by inheritance unless a nearer
    // row exists.
    auto children = db::select<Group>(tx, "SELECT * FROM groups WHERE parent_id = $1", {num(g.ID)});
    if (!children)
        return std::unexpected(children.error().message);
    for (const auto& c : *children) {
        // Clearing ID makes this a new row instead of a second one with the source's key, and
        // GroupID moves it to the child. Rows that the child already has are not looked for here.
        R copy = s;
        copy.ID = {};
        copy.GroupID = c.ID;
        if (auto r = db::insert(tx, copy); !r)
            return std::unexpected(r.error().message);
    }
    return {};
}

// Deletes the rows that `rowsOf` finds for each descendant and for the group.
template <class R, class RowsOf>
Done clearSubtree(const Group& g, db::Executor& tx, RowsOf rowsOf)
{
    auto below = descendantsOf(tx, g);
    if (!below)
        return std::unexpected(below.error());
    // descendantsOf leaves the group out, so it is added here and handled last. A failure in the
    // middle returns at once; undoing the earlier deletes is left to the caller's transaction.
    below->push_back(g);
    for (auto& d : *below) {
        auto rows = rowsOf(d);
        if (!rows)
            return std::unexpected(rows.error());
        for (auto& r : *rows)
            if (auto del = db::remove(tx, r); !del)
                return std::unexpected(del.error().message);
    }
    return {};
}

// Brings a single lookup into the list form that clearSubtree expects: no row becomes an empty
// list, and a failure stays a failure.
template <class R>
std::expected<std::vector<R>, std::string> asList(Found<R> one)
{
    if (!one)
        return std::unexpected(one.error());
    std::vector<R> out;
    if (*one)
        out.push_back(std::move(**one));
    return out;
}

} // namespace

Done CopySettingToChildren(const Group& g, db::Executor& tx, const GroupSetting& s) { return copyToChildren(g, tx, s); }

Done CopySetbackSettingToChildren(const Group& g, db::Executor& tx, const GroupSetbackSetting& s)
{
    return copyToChildren(g, tx, s);
}

Done CopySceneSettingToChildren(const Group& g, db::Executor& tx, const GroupSceneSetting& s)
{
    return copyToChildren(g, tx, s);
}

// Removes the group's own row along with those below, so afterwards the whole subtree inherits
// from above the group. ClearChildSettings, in contrast, keeps the group's row.
Done ClearSettings(const Group& g, db::Executor& tx)
{
    return clearSubtree<GroupSetting>(g, tx, [&](const Group& d) {
        return asList(rowOf<GroupSetting>(tx, "SELECT * FROM group_settings WHERE group_id = $1", {num(d.ID)}));
    });
}

Done ClearSetbackSettings(const Group& g, db::Executor& tx)
{
    return clearSubtree<GroupSetbackSetting>(g, tx, [&](const Group& d) {
        return asList(
            rowOf<GroupSetbackSetting>(tx, "SELECT * FROM group_setback_settings WHERE group_id = $1", {num(d.ID)}));
    });
}

Done ClearSceneSettings(const Group& g, const api::ResourceID& sceneID, db::Executor& tx)
{
    return clearSubtree<GroupSceneSetting>(
        g, tx, [&](const Group& d) -> std::expected<std::vector<GroupSceneSetting>, std::string> {
            // Rows of other scenes stay, because both queries are bound to this scene. The group
            // itself is read as a single row, descendants as a list that may hold several.
            const db::Args args{num(d.ID), num(sceneID)};
            if (d.ID == g.ID)
                return asList(rowOf<GroupSceneSetting>(
                    tx, "SELECT * FROM group_scene_settings WHERE group_id = $1 AND scene_id=$2", args));
            auto rows = db::select<GroupSceneSetting>(
                tx, "SELECT * FROM group_scene_settings WHERE group_id = $1 AND scene_id=$2", args);
            if (!rows)
                return std::unexpected(rows.error().message);
            return std::move(*rows);
        });
}

// Makes sure that the group ends up with a setting, a setback setting and a setting for every
// scene that applies to it, own or inherited; defaults are inserted only where the lookup up the
// tree finds nothing. Running it again adds nothing more. An error can come after some of the
// inserts, so undoing those is up to the caller's transaction.
Done FixupNoChildren(const Group& g, db::Executor& tx)
{
    auto setting = EffectiveSetting(g, &tx);
    if (!setting)
        return std::unexpected(setting.error());
    if (!*setting) {
        GroupSetting s;
        s.GroupID = g.ID;
        s.ActiveLevel = 100;
        s.VacancyEnabled = true;
        s.InactiveLevel = 100;
        s.VacancyDelaySec = DefaultVacancyDelaySec;
        s.DHEnabled = true;
        if (auto r = db::insert(tx, s); !r)
            return std::unexpected(r.error().message);
    }
    auto setback = EffectiveSetbackSetting(g, &tx);
    if (!setback)
        return std::unexpected(setback.error());
    // The defaults part from those of the plain setting: the inactive level is 10 instead of 100,
    // and a delay of 900 seconds, or 15 minutes, is set. Fields not named here, such as Enabled
    // and the schedule, keep what the struct starts with.
    if (!*setback) {
        GroupSetbackSetting s;
        s.GroupID = g.ID;
        s.ActiveLevel = 100;
        s.VacancyEnabled = true;
        s.InactiveLevel = 10;
        s.VacancyDelaySec = DefaultVacancyDelaySec;
        s.DHEnabled = true;
        s.Mode = 0;
        s.DelaySec = 900;
        if (auto r = db::insert(tx, s); !r)
            return std::unexpected(r.error().message);
    }
    auto site = g.AuthSiteID();
    if (!site)
        return std::unexpected(site.error());
    // Paths start with the organization and then the site, so *{1} skips exactly one label. For
    // site 7 the pattern *{1}.7.* accepts 3.7 and 3.7.20 but not 7.3.20. This gathers the scenes
    // of the whole site, which ContainedIn then narrows.
    auto scenes = query<Scene>(tx, sql::Select("DISTINCT ON (scenes.id) scenes.*")
                                       .From("scenes")
                                       .LeftJoin("groups ON scenes.group_id = groups.id")
                                       .Where("groups.parent_path ~ ?", "*{1}." + num(*site) + ".*"));
    if (!scenes.errors.empty())
        return std::unexpected(scenes.errors.front().Detail);
    for (const auto& scene : scenes.records) {
        // Skips scenes of other branches. A setting for one of them would break the rule that
        // Validate checks, that a scene setting sits on the scene's group or below it.
        auto applies = g.ContainedIn(scene.GroupID);
        if (!applies)
            return std::unexpected(applies.error());
        if (!*applies)
            continue;
        auto have = EffectiveSceneSetting(g, scene.ID, &tx);
        if (!have)
            return std::unexpected(have.error());
        if (*have)
            continue;
        GroupSceneSetting s;
        s.SceneID = scene.ID;
        s.GroupID = g.ID;
        s.Level = 100;
        if (auto r = db::insert(tx, s); !r)
            return std::unexpected(r.error().message);
    }
    return {};
}

// A failed child lookup is an error for the caller, while a failed effective lookup below is
// logged and the load still succeeds.
Done LoadReferences(Group& g)
{
    auto children = db::selectIDs(Db(), "SELECT groups.id as Int64, true as Valid FROM groups WHERE parent_id=$1",
                                  {num(g.ID)});
    if (!children) {
        services::Log().error("Unable to load child ids for " + describe(g) + ": " + children.error().message);
        return std::unexpected(children.error().message);
    }
    g.ChildIDs = std::move(*children);
    // Generic, since three record types pass through it. An error leaves the field with the value
    // it had, whereas finding no row clears it.
    const auto fill = [&](auto found, api::ResourceID& field, const char* what) {
        if (!found) {
            services::Log().error(std::string("Group LoadReferences: ") + what + " returned an error: " + found.error());
            return;
        }
        field = *found ? (*found)->ID : api::ResourceID{};
    };
    fill(EffectiveSetting(g), g.EffectiveSettingID, "EffectiveSetting");
    fill(EffectiveSetbackSetting(g), g.EffectiveSetbackSettingID, "EffectiveSetbackSetting");
    fill(EffectiveOverride(g), g.EffectiveOverrideID, "EffectiveOverride");
    return {};
}

// ---- Tree repairs --------------------------------------------------------

namespace {

// Texts and statements of one kind's FixupParent…/ClearChild… repairs.
template <class R>
struct RepairSpec
{
    // The specs below are filled by position, so a field that is added or moved here must change
    // in settingRepairs, setbackRepairs and sceneRepairs too; two swapped texts would still
    // compile. The placeholders in the texts must match the arguments that fixupParent and
    // clearChildren pass.
    const char* loadFailed;
    std::function<Found<R>(const Group&, db::Executor&)> effective;
    const char* effectiveFailed;
    const char* noEffective;
    const char* pathFailed;
    const char* notOnPath;
    const char* childrenFailed;
    // The child's existing rows of this kind (the scene's, for scene settings).
    std::function<db::Result<R>(db::Executor&, const R& e, const api::ResourceID& child)> childRow;
    const char* duplicate;
    const char* insertFailed;
    const char* deleteFailed;
    const char* deletedNone; // nullptr: the count is not looked at
    // ClearChild…: the rows of one descendant; a lookup failure; a failed delete.
    std::function<std::expected<std::vector<R>, db::Error>(db::Executor&, const api::ResourceID& groupID,
                                                           const api::ResourceID& child)>
        descendantRows;
    const char* childLookupFailed;
    const char* deleteChildFailed;
};

// Dissolves an inherited row into the branches beside the group. With the row on 20, and 22 under
// 21 under 20, a call for 22 copies it to the children of 20 except 21 and to the children of 21
// except 22, then deletes the row on 20. The side branches keep their values, while 20, 21 and 22
// no longer get any from it.
template <class R>
Done fixupParent(const api::ResourceID& groupID, db::Executor& tx, const RepairSpec<R>& spec)
{
    auto& log = services::Log();
    // Logs and returns the same text. The other error exits log the worded form but hand back the
    // bare message of the failed call.
    const auto fail = [&](const std::string& text) {
        log.error(text);
        return std::unexpected(text);
    };
    auto g = loadGroup(tx, groupID);
    if (!g) {
        log.error(format(spec.loadFailed, {g.error().message}));
        return std::unexpected(g.error().message);
    }
    auto e = spec.effective(*g, tx);
    if (!e) {
        log.error(format(spec.effectiveFailed, {e.error()}));
        return std::unexpected(e.error());
    }
    if (!*e) {
        log.debug(spec.noEffective);
        return {};
    }
    // The row is moved out of e, so from here on eff is the one to use; it serves as the template
    // for the copies and names the row for the final delete.
    R eff = std::move(**e);
    log.debug("effectiveSetting: " + describe(eff));
    auto line = g->ParentPathIDs();
    if (!line) {
        log.error(format(spec.pathFailed, {line.error()}));
        return std::unexpected(line.error());
    }
    // The walk begins at the group that holds the row. A group with a row of its own ends here
    // with an error, as its parent path names the groups above it and not itself.
    auto start = std::find(line->begin(), line->end(), eff.GroupID);
    if (start == line->end())
        return fail(format(spec.notOnPath, {num(eff.GroupID), g->ParentPath}));
    for (auto q = start; q != line->end(); ++q) {
        auto children = db::select<Group>(tx, "SELECT * FROM groups WHERE parent_id=$1", {num(*q)});
        if (!children) {
            log.error(format(spec.childrenFailed, {num(*q), children.error().message}));
            return std::unexpected(children.error().message);
        }
        for (const auto& c : *children) {
            // Groups on the line itself get no copy: a copy there would be inherited again by the
            // group that is to be freed from it.
            if (c.ID == g->ID || std::find(line->begin(), line->end(), c.ID) != line->end())
                continue;
            R copy = eff;
            copy.ID = {};
            copy.GroupID = c.ID;
            auto existing = spec.childRow(tx, eff, c.ID);
            // A missing row is the expected answer and comes as an error with noRows set. A found
            // row and a failed query both leave the function, the first without an error for the
            // caller and the second with its message.
            if (existing || !existing.error().noRows) {
                log.error(format(spec.duplicate, {num(c.ID), existing ? "" : existing.error().message}));
                if (existing)
                    return {};
                return std::unexpected(existing.error().message);
            }
            log.debug("Inserting child setting: " + describe(copy));
            if (auto r = db::insert(tx, copy); !r) {
                log.error(format(spec.insertFailed, {c.ID.String(), r.error().message}));
                return std::unexpected(r.error().message);
            }
        }
    }
    log.debug("Deleting effective setting: " + describe(eff));
    // The delete comes last, so an early exit above leaves the holder's row in place.
    auto deleted = db::remove(tx, eff);
    if (!deleted) {
        log.error(format(spec.deleteFailed, {deleted.error().message}));
        return std::unexpected(deleted.error().message);
    }
    if (*deleted == 0 && spec.deletedNone)
        log.error(spec.deletedNone);
    return {};
}

// A failed delete ends the walk with its error: going on would report success
// from a transaction that the failure has aborted.
template <class R>
Done clearChildren(const api::ResourceID& groupID, const api::ResourceID& sceneID, db::Executor& tx,
                   const RepairSpec<R>& spec)
{
    auto& log = services::Log();
    auto below = db::select<Group>(tx, "SELECT * FROM groups WHERE parent_path ~ $1", {"*{2,}." + num(groupID) + ".*"});
    if (!below) {
        log.error("getGroupChildIDs " + groupID.String() + " returned an error: " + below.error().message);
        return std::unexpected(below.error().message);
    }
    for (const auto& d : *below) {
        auto rows = spec.descendantRows(tx, sceneID, d.ID);
        if (!rows) {
            // Matters for a spec that reads one row, where a descendant without a row answers with
            // noRows; specs that read a list give an empty one.
            if (rows.error().noRows)
                continue;
            log.error(format(spec.childLookupFailed, {rows.error().message}));
            return std::unexpected(rows.error().message);
        }
        for (auto& r : *rows)
            if (auto del = db::remove(tx, r); !del) {
                log.error(format(spec.deleteChildFailed, {d.ID.String(), del.error().message}));
                return std::unexpected(del.error().message);
            }
    }
    return {};
}

// Unlike asList, this passes the whole db::Error on, because clearChildren reads noRows from it to
// tell a missing row from a failure.
template <class R>
std::expected<std::vector<R>, db::Error> oneAsList(db::Result<R> r)
{
    if (!r)
        return std::unexpected(r.error());
    return std::vector<R>{std::move(*r)};
}

// One shared instance is enough, since none of the functions in it captures anything from a call;
// sceneRepairs differs in this.
const RepairSpec<GroupSetting>& settingRepairs()
{
    static const RepairSpec<GroupSetting> spec{
        "get groupID returned an error : %s",
        [](const Group& g, db::Executor& tx) { return EffectiveSetting(g, &tx); },
        "FixupParentSettings: EffectiveSetting returned an error: %s",
        "FixupParentSettings: group effective setting is nil",
        "FixupParentSettings: ParentPathIDs returned an error: %s",
        "FixupParentSettings: could not find effective setting group %d in parent path %s",
        "FixupParentSettings: Select direct children for %d returned an error: %s",
        [](db::Executor& tx, const GroupSetting&, const api::ResourceID& child) {
            return db::selectOne<GroupSetting>(tx, "SELECT * FROM group_settings WHERE group_id=$1", {num(child)});
        },
        "CreateGroupSetting tried to create a duplicate setting for group id %d: %s",
        "createGroupSetting %s returned an error: %s",
        "FixupParentSettings: Delete effective setting returned an error: %s",
        "FixupParentSettings: Delete effective setting returned 0",
        [](db::Executor& tx, const api::ResourceID&, const api::ResourceID& child)
            -> std::expected<std::vector<GroupSetting>, db::Error> {
            return db::select<GroupSetting>(tx, "SELECT * FROM group_settings WHERE group_id=$1", {num(child)});
        },
        "get childSetting returned an error : %s",
        "deleteGroupSetting %s returned an error: %s",
    };
    return spec;
}

const RepairSpec<GroupSetbackSetting>& setbackRepairs()
{
    static const RepairSpec<GroupSetbackSetting> spec{
        "get groupID returned an error : %s",
        [](const Group& g, db::Executor& tx) { return EffectiveSetbackSetting(g, &tx); },
        "FixupParentSetbackSettings: EffectiveSetbackSetting returned an error: %s",
        "FixupParentSetbackSettings: group effective setback setting is nil",
        "FixupParentSetbackSettings: ParentPathIDs returned an error: %s",
        "FixupParentSetbackSettings: could not find effective setback setting group %d in parent path %s",
        "FixupParentSettings: Select direct children for %d returned an error: %s",
        [](db::Executor& tx, const GroupSetbackSetting&, const api::ResourceID& child) {
            return db::selectOne<GroupSetbackSetting>(tx, "SELECT * FROM group_setback_settings WHERE group_id=$1",
                                                      {num(child)});
        },
        "CreateGroupSetbackSetting tried to create a duplicate setting for group id %d: %s",
        "Insert setbacksetting %s returned an error: %s",
        "FixupParentSettings: Delete effective setting returned an error: %s",
        nullptr,
        [](db::Executor& tx, const api::ResourceID&, const api::ResourceID& child) {
            return oneAsList(db::selectOne<GroupSetbackSetting>(
                tx, "SELECT * FROM group_setback_settings WHERE group_id=$1", {num(child)}));
        },
        "get childSetting returned an error : %s",
        "deleteGroupSetbackSetting %s returned an error: %s",
    };
    return spec;
}

// Built anew for each call and returned by value, because the effective lookup captures the scene
// id; a static instance would stay bound to the first scene. The callers use the temporary within
// one expression, so it lives until the repair is done.
RepairSpec<GroupSceneSetting> sceneRepairs(const api::ResourceID& sceneID)
{
    return RepairSpec<GroupSceneSetting>{
        "get sceneGroupID returned an error : %s",
        [sceneID](const Group& g, db::Executor& tx) { return EffectiveSceneSetting(g, sceneID, &tx); },
        "FixupParentSceneSettings: EffectiveSceneSetting returned an error: %s",
        "FixupParentSceneSettings: group effective scene setting is nil",
        "FixupParentSceneSettings: ParentPathIDs returned an error: %s",
        "FixupParentSceneSettings: could not find effective scene setting group %d in parent path %s",
        "FixupParentSceneSettings: Select direct children for %d returned an error: %s",
        [](db::Executor& tx, const GroupSceneSetting& e, const api::ResourceID& child) {
            return db::selectOne<GroupSceneSetting>(
                tx, "SELECT * FROM group_scene_settings WHERE scene_id=$1 AND group_id=$2", {num(e.SceneID), num(child)});
        },
        "CreateGroupSceneSetting tried to create a duplicate scene setting for group id %d: %s",
        "createGroupSceneetting %s returned an error: %s",
        "FixupParentSceneSettings: Delete effective scene setting returned an error: %s",
        "FixupParentSceneSettings: Delete effective scene setting returned 0",
        [](db::Executor& tx, const api::ResourceID& scene, const api::ResourceID& child) {
            return db::select<GroupSceneSetting>(
                tx, "SELECT * FROM group_scene_settings WHERE scene_id=$1 AND group_id=$2", {num(scene), num(child)});
        },
        "get childSceneSetting returned an error : %s",
        "deleteGroupSceneSetting %s returned an error: %s",
    };
}

} // namespace

Done FixupParentSettings(const api::ResourceID& groupID, db::Executor& tx)
{
    return fixupParent(groupID, tx, settingRepairs());
}

Done FixupParentSetbackSettings(const api::ResourceID& groupID, db::Executor& tx)
{
    return fixupParent(groupID, tx, setbackRepairs());
}

// Only GroupID and SceneID of the passed setting are read; its level plays no part, and the row to
// spread is found by the lookup up the tree.
Done FixupParentSceneSettings(const GroupSceneSetting& s, db::Executor& tx)
{
    return fixupParent(s.GroupID, tx, sceneRepairs(s.SceneID));
}

// Deletes the rows of the groups below and keeps the group's own, so what applies to the group
// reaches the whole subtree again. The empty id fills the scene argument, which this spec ignores.
Done ClearChildSettings(const api::ResourceID& groupID, db::Executor& tx)
{
    return clearChildren(groupID, {}, tx, settingRepairs());
}

Done ClearChildSetbackSettings(const api::ResourceID& groupID, db::Executor& tx)
{
    return clearChildren(groupID, {}, tx, setbackRepairs());
}

Done ClearChildSceneSettings(const GroupSceneSetting& s, db::Executor& tx)
{
    return clearChildren(s.GroupID, s.SceneID, tx, sceneRepairs(s.SceneID));
}

// ---- Validation and owners -----------------------------------------------

namespace {

// The row's group: "<Name> group_id must not be null" / "… must exist".
void checkGroup(api::Errors& errors, const std::string& record, const api::ResourceID& groupID)
{
    // An unset id gives one error and is not looked up. A failed query is worded like a missing
    // group.
    if (!groupID.Valid)
        errors.push_back(errNullValue(record + " group_id"));
    else if (!loadGroup(Db(), groupID))
        errors.push_back(errMustExist(record + " group_id"));
}

std::expected<Group, std::string> ownerGroup(const api::ResourceID& groupID)
{
    auto g = loadGroup(Db(), groupID);
    if (!g) {
        services::Log().error("Error loading group: " + g.error().message);
        return std::unexpected(g.error().message);
    }
    return std::move(*g);
}

std::expected<api::ResourceID, std::string> orgOfGroup(const api::ResourceID& groupID)
{
    auto g = ownerGroup(groupID);
    if (!g)
        return std::unexpected(g.error());
    return g->AuthOrgID();
}

std::expected<api::ResourceID, std::string> siteOfGroup(const api::ResourceID& groupID)
{
    auto g = ownerGroup(groupID);
    if (!g)
        return std::unexpected(g.error());
    return g->AuthSiteID();
}

} // namespace

// For this kind, and for setback settings, overrides and scenes, the group reference is the one
// thing checked; scene settings and permissions also compare two records.
api::Errors Validate(const GroupSetting& s)
{
    api::Errors e;
    checkGroup(e, "GroupSetting", s.GroupID);
    return e;
}

api::Errors Validate(const GroupSetbackSetting& s)
{
    api::Errors e;
    checkGroup(e, "GroupSetbackSetting", s.GroupID);
    return e;
}

api::Errors Validate(const GroupOverride& s)
{
    api::Errors e;
    checkGroup(e, "GroupOverride", s.GroupID);
    return e;
}

api::Errors Validate(const Scene& s)
{
    api::Errors e;
    checkGroup(e, "Scene", s.GroupID);
    return e;
}

api::Errors Validate(const GroupSceneSetting& s)
{
    api::Errors errors;
    // Both records start out empty and stay so when a lookup fails, so the later checks still run
    // and can add further errors.
    Group group;
    if (!s.GroupID.Valid) {
        errors.push_back(errNullValue("GroupSceneSetting group_id"));
    } else if (auto g = loadGroup(Db(), s.GroupID)) {
        group = std::move(*g);
    } else {
        errors.push_back(errMustExist("GroupSceneSetting group_id"));
    }
    Scene scene;
    if (!s.SceneID.Valid) {
        errors.push_back(errNullValue("GroupSceneSetting scene_id"));
    } else if (auto sc = db::selectOne<Scene>(Db(), "SELECT * FROM scenes WHERE id=$1", {num(s.SceneID)})) {
        scene = std::move(*sc);
    } else {
        errors.push_back(errMustExist("GroupSceneSetting scene_id"));
    }
    // With a missing scene this sees an empty group id and adds its own null error, so one bad
    // scene_id can produce two or more entries.
    checkGroup(errors, "GroupSceneSetting scene", scene.GroupID);
    bool placed = scene.GroupID == group.ID || scene.GroupID == group.ParentID;
    if (!placed) {
        const std::string label = num(scene.GroupID);
        std::string path = group.ParentPath;
        std::size_t start = 0, index = 0;
        for (;;) {
            // On the last label dot is npos; substr cuts the resulting huge length at the end of
            // the string, so that label is still compared before the loop ends.
            const auto dot = path.find('.', start);
            if (index >= 2 && path.substr(start, dot - start) == label)
                placed = true;
            if (dot == std::string::npos)
                break;
            start = dot + 1;
            ++index;
        }
    }
    if (!placed)
        errors.push_back(validationError("GroupSceneSetting must be applied to scene's group or its subgroup"));
    return errors;
}

api::Errors Validate(const GroupPermission& s)
{
    api::Errors errors;
    // Optionals, unlike the empty records in the scene setting check, so the organizations are
    // compared only when both lookups succeeded and a missing record does not also show up as a
    // mismatch.
    std::optional<Group> group;
    if (!s.GroupID.Valid)
        errors.push_back(errNullValue("GroupPermission group_id"));
    else if (auto g = loadGroup(Db(), s.GroupID))
        group = std::move(*g);
    else
        errors.push_back(errMustExist("GroupPermission group_id"));
    std::optional<User> user;
    if (!s.UserID.Valid)
        errors.push_back(errNullValue("GroupPermission user_id"));
    else if (auto u = db::selectOne<User>(Db(), "SELECT * FROM users WHERE id=$1", {num(s.UserID)}))
        user = std::move(*u);
    else
        errors.push_back(errMustExist("GroupPermission user_id"));
    if (group && user) {
        auto org = group->AuthOrgID();
        if (!org)
            errors.push_back(apiError("4006", "Unable to get org id for group"));
        else if (*org != user->OrganizationID)
            errors.push_back(validationError("GroupPermission user and group must belong to same organization"));
    }
    return errors;
}

// Ownership of the group-attached kinds is that of their group, loaded with a query per call.
// Permissions break the pattern for the organization, which is read from the user below.
std::expected<api::ResourceID, std::string> AuthOrgID(const GroupSetting& s) { return orgOfGroup(s.GroupID); }
std::expected<api::ResourceID, std::string> AuthSiteID(const GroupSetting& s) { return siteOfGroup(s.GroupID); }
std::expected<api::ResourceID, std::string> AuthOrgID(const GroupSetbackSetting& s) { return orgOfGroup(s.GroupID); }
std::expected<api::ResourceID, std::string> AuthSiteID(const GroupSetbackSetting& s) { return siteOfGroup(s.GroupID); }
std::expected<api::ResourceID, std::string> AuthOrgID(const GroupSceneSetting& s) { return orgOfGroup(s.GroupID); }
std::expected<api::ResourceID, std::string> AuthSiteID(const GroupSceneSetting& s) { return siteOfGroup(s.GroupID); }
std::expected<api::ResourceID, std::string> AuthOrgID(const GroupOverride& s) { return orgOfGroup(s.GroupID); }
std::expected<api::ResourceID, std::string> AuthSiteID(const GroupOverride& s) { return siteOfGroup(s.GroupID); }
std::expected<api::ResourceID, std::string> AuthOrgID(const Scene& s) { return orgOfGroup(s.GroupID); }
std::expected<api::ResourceID, std::string> AuthSiteID(const Scene& s) { return siteOfGroup(s.GroupID); }
std::expected<api::ResourceID, std::string> AuthSiteID(const GroupPermission& s) { return siteOfGroup(s.GroupID); }

std::expected<api::ResourceID, std::string> AuthOrgID(const GroupPermission& s)
{
    // The result has two layers: the outer one fails on a query error, the inner one is empty when
    // the column is NULL, which gives an unset id and not an error. Validate requires the user's
    // organization to equal the group's.
    auto org = db::selectNullInt(Db(), "SELECT users.organization_id FROM users WHERE users.id=$1", {num(s.UserID)});
    if (!org)
        return std::unexpected(org.error().message);
    return *org ? api::ResourceID::of(**org) : api::ResourceID{};
}

// The two lists are replaced one after the other, so a failure on the buttons leaves the setting
// ids already updated.
Done LoadReferences(Scene& s)
{
    auto settings = db::selectIDs(
        Db(), "SELECT group_scene_settings.id as Int64, true as Valid FROM group_scene_settings WHERE scene_id=$1",
        {num(s.ID)});
    if (!settings) {
        services::Log().error("Unable to load group scene setting ids for " + describe(s) + ": " + settings.error().message);
        return std::unexpected(settings.error().message);
    }
    s.GroupSceneSettingIDs = std::move(*settings);
    auto buttons = db::selectIDs(
        Db(), "SELECT keypad_buttons.id as Int64, true as Valid FROM keypad_buttons WHERE scene_id=$1", {num(s.ID)});
    if (!buttons) {
        services::Log().error("Unable to load keypad button ids for " + describe(s) + ": " + buttons.error().message);
        return std::unexpected(buttons.error().message);
    }
    s.KeypadButtonIDs = std::move(*buttons);
    return {};
}

// ---- Indexes -------------------------------------------------------------

namespace {

// The steps that every index over a group-attached table shares. `further`
// adds the record's own parameters; it gives false to end with no rows.
template <class R, class Further>
Listed<R> groupScopedIndex(const char* name, const std::string& table, const std::string& groupJoin,
                           const std::string& groupColumn, QueryParams& params, const AuthParams& auth,
                           Further further, bool orgAsPattern = false)
{
    services::Log().debug(std::string(name) + " AuthScopedIndex: " + describeParams(params) + " " + describeAuth(auth));
    api::Errors errors;
    // Joins that further adds can repeat a row, as when a scene has several matching buttons;
    // DISTINCT ON the id keeps one.
    sql::Select q("DISTINCT ON (" + table + ".id) " + table + ".*");
    q.From(table).LeftJoin("groups ON " + groupJoin);
    // The path starts with the organization, so 3.* takes every group of organization 3; the site
    // filter below skips that first label.
    if (auto v = queryValFromResourceIDs("organization_id", params, errors); !v.empty())
        q.Where("groups.parent_path ~ ?", v[0] + ".*");
    if (auto v = queryValFromResourceIDs("site_id", params, errors); !v.empty())
        q.Where("groups.parent_path ~ ?", "*{1}." + v[0] + ".*");
    // An empty column name leaves group_id unread here, so further must consume it, as the scene
    // index does.
    if (!groupColumn.empty())
        if (auto v = queryValsFromResourceIDs("group_id", params, errors); !v.empty())
            q.WhereIn(groupColumn, v);
    if (!further(q, params, errors))
        return {{}, std::move(errors)};
    // Comes after the filters, including those of further, have taken their parameters; any
    // earlier, known ones would still count as unhandled.
    reportUnhandled(params, errors);
    checkAuthParams(auth, errors);
    if (!errors.empty())
        return {{}, std::move(errors)};
    // The caller's scope is added on top of the filters, so a filter can narrow what the caller
    // sees but not widen it.
    scopeByGroupPath(q, auth, orgAsPattern);
    return query<R>(Db(), q);
}

// The effective-… request of a group: the index lists that one row, or nothing.
template <class R, class Effective>
bool effectiveRequest(const char* relationship, const char* effectiveName, const std::string& idColumn,
                      Effective effective, sql::Select& q, QueryParams& params, api::Errors& errors)
{
    auto ids = queryValsFromRelations("groups", relationship, params, errors);
    // True means go on with the index, here unchanged because the request does not use this
    // filter; false means an empty list.
    if (ids.empty())
        return true;
    if (ids.size() > 1) {
        // The answer is still true: the caller finds the recorded error in its own check and
        // returns before the query.
        errors.push_back(paramError(std::string("Too many ") + (std::string(relationship) == "effective_override"
                                                                    ? "effective_override"
                                                                    : "effective_setting")
                                    + " queryVals: " + describeList(ids)));
        return true;
    }
    Group g;
    if (auto loaded = db::selectOne<Group>(Db(), "SELECT * FROM groups WHERE id = $1", {ids[0]}))
        g = std::move(*loaded);
    else
        errors.push_back(apiError("4004", std::string(relationship) + " group SelectOne returned an error: "
                                              + loaded.error().message));
    // Runs even after a failed group lookup, then with an empty group. The recorded error reaches
    // the caller either way, since a true answer is followed by the error check and a false one
    // returns the errors as well.
    auto found = effective(g);
    if (!found) {
        errors.push_back(apiError("4006", std::string("group ") + effectiveName + " returned an error: " + found.error()));
        return false;
    }
    if (!*found)
        return false;
    // The row may belong to an ancestor. If group 22 inherits row 5 from group 20, the condition
    // is id = 5, and the site, group and scope conditions then apply to group 20, not to 22.
    q.Where(idColumn + " = ?", (*found)->ID);
    return true;
}

} // namespace

// group_id lists rows stored on the given groups, whereas effective_setting follows the
// inheritance and lists the one row that applies to a group.
Listed<GroupSetting> AuthScopedIndex(const GroupSetting&, QueryParams& params, const AuthParams& auth)
{
    return groupScopedIndex<GroupSetting>(
        "GroupSetting", "group_settings", "group_settings.group_id = groups.id", "group_settings.group_id", params, auth,
        [](sql::Select& q, QueryParams& p, api::Errors& e) {
            return effectiveRequest<GroupSetting>(
                "effective_setting", "EffectiveSetting", "group_settings.id",
                [](const Group& g) { return EffectiveSetting(g); }, q, p, e);
        });
}

Listed<GroupSetbackSetting> AuthScopedIndex(const GroupSetbackSetting&, QueryParams& params, const AuthParams& auth)
{
    return groupScopedIndex<GroupSetbackSetting>(
        "GroupSetbackSetting", "group_setback_settings", "group_setback_settings.group_id = groups.id",
        "group_setback_settings.group_id", params, auth, [](sql::Select& q, QueryParams& p, api::Errors& e) {
            return effectiveRequest<GroupSetbackSetting>(
                "effective_setback_setting", "EffectiveSetbackSetting", "group_setback_settings.id",
                [](const Group& g) { return EffectiveSetbackSetting(g); }, q, p, e);
        });
}

Listed<GroupOverride> AuthScopedIndex(const GroupOverride&, QueryParams& params, const AuthParams& auth)
{
    return groupScopedIndex<GroupOverride>(
        "GroupOverride", "group_overrides", "group_overrides.group_id = groups.id", "group_overrides.group_id", params,
        auth, [](sql::Select& q, QueryParams& p, api::Errors& e) {
            return effectiveRequest<GroupOverride>(
                "effective_override", "EffectiveOverride", "group_overrides.id",
                [](const Group& g) { return EffectiveOverride(g); }, q, p, e);
        });
}

Listed<GroupSceneSetting> AuthScopedIndex(const GroupSceneSetting&, QueryParams& params, const AuthParams& auth)
{
    return groupScopedIndex<GroupSceneSetting>(
        "GroupSceneSetting", "group_scene_settings", "group_scene_settings.group_id = groups.id",
        "group_scene_settings.group_id", params, auth, [](sql::Select& q, QueryParams& p, api::Errors& e) {
            q.LeftJoin("scenes ON group_scene_settings.scene_id = scenes.id");
            if (auto v = queryValsFromResourceIDs("scene_id", p, e); !v.empty())
                q.WhereIn("group_scene_settings.scene_id", v);
            if (auto v = queryValsFromRelations("scenes", "group_scene_settings", p, e); !v.empty())
                q.WhereIn("scenes.id", v);
            return true;
        });
}

Listed<GroupPermission> AuthScopedIndex(const GroupPermission&, QueryParams& params, const AuthParams& auth)
{
    services::Log().debug("GroupPermission AuthScopedIndex: " + describeParams(params) + " " + describeAuth(auth));
    api::Errors errors;
    sql::Select q("DISTINCT ON (group_permissions.id) group_permissions.*");
    q.From("group_permissions")
        .LeftJoin("users ON group_permissions.user_id = users.id")
        .LeftJoin("groups ON group_permissions.group_id = groups.id");
    if (auto v = queryValFromResourceIDs("organization_id", params, errors); !v.empty())
        q.Where("groups.parent_path ~ ?", v[0] + ".*");
    if (auto v = queryValFromResourceIDs("site_id", params, errors); !v.empty())
        q.Where("groups.parent_path ~ ?", "*{1}." + v[0] + ".*");
    if (auto v = queryValsFromResourceIDs("group_id", params, errors); !v.empty())
        q.WhereIn("group_permissions.group_id", v);
    if (auto v = queryValsFromResourceIDs("user_id", params, errors); !v.empty())
        q.WhereIn("group_permissions.user_id", v);
    // Same order as in groupScopedIndex: filters first, then the report of unread parameters, the
    // check of the caller, and the scope just before the query.
    reportUnhandled(params, errors);
    checkAuthParams(auth, errors);
    if (!errors.empty())
        return {{}, std::move(errors)};
    scopeByGroupPath(q, auth, false);
    return query<GroupPermission>(Db(), q);
}

Listed<Scene> AuthScopedIndex(const Scene&, QueryParams& params, const AuthParams& auth)
{
    return groupScopedIndex<Scene>(
        "Scene", "scenes", "scenes.group_id = groups.id", "", params, auth,
        [](sql::Select& q, QueryParams& p, api::Errors& e) {
            if (auto v = queryValsRaw("name", p, e); !v.empty())
                q.WhereIn("scenes.name", v);
            // Read here because this index passes an empty group column; without it a group_id
            // parameter would be left unread.
            if (auto v = queryValsFromResourceIDs("group_id", p, e); !v.empty())
                q.WhereIn("groups.id", v);
            if (auto v = queryValsFromRelations("group_scene_settings", "scene", p, e); !v.empty()) {
                // Joined only on request. A scene matching through several settings comes up
                // repeatedly and is reduced to one by DISTINCT ON.
                q.LeftJoin("group_scene_settings ON scenes.id = group_scene_settings.scene_id");
                q.WhereIn("group_scene_settings.id", v);
            }
            if (auto v = queryValsFromRelations("keypad_buttons", "scene", p, e); !v.empty()) {
                q.LeftJoin("keypad_buttons ON scenes.id = keypad_buttons.scene_id");
                q.WhereIn("keypad_buttons.id", v);
            }
            return true;
        },
        true);
}

} // namespace srv
