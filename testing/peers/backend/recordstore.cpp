/*
 * Keeps typed records in memory and answers requests to list, read, create, change and delete them
 * with JSON documents. handle() splits the path into type and id and works on one list per type.
 * Beside the lists stand lookups by id, by serial number and by the record a relationship points
 * at. They hold positions in the lists, so an edit has to run unindex(), change the record and run
 * index(), and an erase needs reindex(). The calls from outside take m_mutex; the helpers below
 * them expect it to be held.
 */
#include "recordstore.h"

#include <algorithm>

#include "fakebackend.h"

namespace fwpeer {

namespace {

const char* const kPrefix = "/api/v1/";
// The serial-number attribute, which list reads look records up by.
const char* const kSerial = "sn";

// Relationships that the backend derives from the other side: (type, name) ->
// (type of the records that point here, their relationship).
struct Inverse
{
    const char* type;
    const char* name;
    const char* sourceType;
    const char* sourceName;
};

// By the first row, a site whose "organization" is X appears in the "sites" of X. index() records
// the right-hand pair, resource() builds the left-hand list from it, and readResource() ignores
// left-hand names that a client sends.
const Inverse kInverses[] = {
    {"organizations", "sites", "sites", "organization"},
    {"sites", "areas", "areas", "site"},
    {"areas", "networks", "networks", "area"},
    {"networks", "nodes", "nodes", "network"},
    {"groups", "child_groups", "groups", "parent_group"},
    {"keypads", "keypad_buttons", "keypad_buttons", "keypad"},
    {"scenes", "group_scene_settings", "group_scene_settings", "scene"},
    {"nodes", "data_sources", "data_sources", "node"},
};

// Links followed when a query key names a relationship the record lacks:
// a node's site is its network's area's site.
const char* const kParentLinks[] = {"network", "area", "node", "parent_group", "group", "site"};

std::string decodeComponent(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Query strings may write a space as "+"; a literal plus arrives as %2B.
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size()) {
            // "%2F" becomes "/"; i moves past the two digits and the loop past the third
            // character. A "%" with fewer than two characters after it is copied unchanged.
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Keeps the pairs in the order sent, repeated keys included.
std::vector<std::pair<std::string, std::string>> parseQuery(const std::string& query)
{
    std::vector<std::pair<std::string, std::string>> out;
    size_t start = 0;
    while (start < query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        // Split before decoding, so an encoded "&" or "=" stays inside its value.
        const std::string part = query.substr(start, end - start);
        const size_t eq = part.find('=');
        // Empty parts, as in "a=1&&b=2", are skipped. A key without "=" gets an empty value.
        if (!part.empty())
            out.emplace_back(decodeComponent(part.substr(0, eq)),
                             eq == std::string::npos ? std::string() : decodeComponent(part.substr(eq + 1)));
        start = end + 1;
    }
    return out;
}

// Gives the form a query value is compared in: the number 42 matches "42" and the boolean true
// matches "true". Other values use their JSON text, so null is "null".
std::string valueText(const nlohmann::json& v)
{
    if (v.is_string())
        return v.get<std::string>();
    if (v.is_boolean())
        return v.get<bool>() ? "true" : "false";
    // Asked before the signed case, because is_number_integer() is true for unsigned numbers too
    // and values above the signed range would turn negative.
    if (v.is_number_unsigned())
        return std::to_string(v.get<std::uint64_t>());
    if (v.is_number_integer())
        return std::to_string(v.get<std::int64_t>());
    return v.dump();
}

// Collection of the records a relationship names.
std::string targetType(const std::string& name)
{
    static const std::map<std::string, std::string> kTypes = {
        {"parent_group", "groups"},   {"root_group", "groups"},  {"leaf_group", "groups"},
        {"group", "groups"},          {"child_groups", "groups"}, {"background_image", "images"},
        {"boundary_path", "paths"},   {"effective_setting", "group_settings"},
        {"effective_setback_setting", "group_setback_settings"},
        {"effective_override", "group_overrides"}, {"organization", "organizations"},
    };
    if (auto it = kTypes.find(name); it != kTypes.end())
        return it->second;
    // "site" gives "sites", while "networks" is kept. Names that this rule would get wrong belong
    // in the table above.
    return name.ends_with("s") ? name : name + "s";
}

// The ids a record points at through a relationship: its to-one target when
// it has that one, else its to-many list.
std::vector<std::string> pointed(const RecordStore::Record& r, const std::string& name)
{
    // An emptied to-one link gives one empty id, not an empty list. index() and unindex() both
    // read it this way, so what one enters the other removes.
    if (auto o = r.one.find(name); o != r.one.end())
        return {o->second};
    if (auto m = r.many.find(name); m != r.many.end())
        return m->second;
    return {};
}

BackendReply jsonReply(int status, const nlohmann::json& doc)
{
    return BackendReply{status, doc.dump()};
}

BackendReply notFound(const std::string& what)
{
    return BackendReply{404, FakeBackend::errorDocument(404, "404", "Not Found", what)};
}

}  // namespace

std::string RecordStore::base58(std::int64_t value)
{
    static const char* const kAlphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
    // The digits are found from the last to the first, each put in front. 58 gives '1' and then
    // '2', so "21"; the loop runs at least once, so 0 gives "1".
    auto v = static_cast<std::uint64_t>(value);
    std::string out;
    do {
        out.insert(out.begin(), kAlphabet[v % 58]);
        v /= 58;
    } while (v > 0);
    return out;
}

// Values just above 10^18 lie between 58^10 and 58^11, which is why they take eleven digits. The
// counter makes each call's number new, and the same order of creation gives the same ids in each
// run.
std::string RecordStore::newID()
{
    // Eleven base58 digits, as the backend's identifiers have.
    return base58(1'000'000'000'000'000'000LL + 7919 * ++m_next);
}

std::string RecordStore::add(const std::string& type, Json attributes, Json relationships, std::string id)
{
    std::lock_guard lock(m_mutex);
    // The work is apart from the locking so that afterCreate() can add groups while the mutex is
    // held.
    return addLocked(type, std::move(attributes), std::move(relationships), std::move(id));
}

std::string RecordStore::addLocked(const std::string& type, Json attributes, Json relationships, std::string id)
{
    Record r;
    r.type = type;
    r.id = id.empty() ? newID() : std::move(id);
    // Null or other non-object attributes become an empty object, so later lookups by key have an
    // object to search.
    r.attributes = attributes.is_object() ? std::move(attributes) : Json::object();
    // An array of ids makes a to-many relationship and a string a to-one. Any other value, such as
    // null, makes a to-one with no target, stored as an empty string.
    for (auto& [name, value] : relationships.items()) {
        if (value.is_array())
            r.many[name] = value.get<std::vector<std::string>>();
        else
            r.one[name] = value.is_string() ? value.get<std::string>() : std::string();
    }
    // Run while the record is still local: the groups added here cannot move it, and it enters the
    // list with its root or leaf group already set.
    afterCreate(r);
    return store(std::move(r)).id;
}

// The returned reference holds only until the next record of this type is stored or erased, since
// the list may move its elements.
RecordStore::Record& RecordStore::store(Record r)
{
    // The type is read before r is moved away; the lines below use list.back() for it.
    auto& list = m_records[r.type];
    list.push_back(std::move(r));
    const size_t at = list.size() - 1;
    // The first record with an id keeps it, as a scan of the list would find.
    m_index[list.back().type].byID.emplace(list.back().id, at);
    index(list.back().type, at);
    return list.back();
}

// Enters what an edit can change: the serial number and the links. The id never changes, so
// store() and reindex() enter it themselves.
void RecordStore::index(const std::string& type, size_t at)
{
    const Record& r = m_records[type][at];
    if (auto it = r.attributes.find(kSerial); it != r.attributes.end())
        m_index[type].bySerial.emplace(valueText(*it), at);
    for (const auto& inv : kInverses) {
        if (type != inv.sourceType)
            continue;
        // Kept by the pointing side, for example ("areas", "site"): from a site's id to the
        // positions of its areas.
        Pointers& pointers = m_pointers[{type, inv.sourceName}];
        for (const auto& id : pointed(r, inv.sourceName))
            pointers[id].insert(at);
    }
}

// Must run while the record still has its old values, because they are the keys by which its
// entries are found.
void RecordStore::unindex(const std::string& type, size_t at)
{
    const Record& r = m_records[type][at];
    if (auto it = r.attributes.find(kSerial); it != r.attributes.end()) {
        auto& bySerial = m_index[type].bySerial;
        // Several records may share a serial number, so only the entry with this position goes.
        auto [from, to] = bySerial.equal_range(valueText(*it));
        for (; from != to; ++from) {
            if (from->second == at) {
                bySerial.erase(from);
                // The erased iterator cannot be advanced, and a position is entered once.
                break;
            }
        }
    }
    for (const auto& inv : kInverses) {
        if (type != inv.sourceType)
            continue;
        Pointers& pointers = m_pointers[{type, inv.sourceName}];
        for (const auto& id : pointed(r, inv.sourceName))
            if (auto p = pointers.find(id); p != pointers.end())
                p->second.erase(at);
    }
}

// Erasing a record moves all later ones down by one, position 4 to 3 and so on, so the lookups of
// the type are built anew.
void RecordStore::reindex(const std::string& type)
{
    m_index[type] = TypeIndex();
    // The first part of the key is the type whose positions are held. Links from other types hold
    // positions in other lists and stay valid.
    for (auto& [key, pointers] : m_pointers)
        if (key.first == type)
            pointers.clear();
    const auto& list = m_records[type];
    // Going upwards lets the first of several records with one id keep it, as in store().
    for (size_t at = 0; at < list.size(); ++at) {
        m_index[type].byID.emplace(list[at].id, at);
        index(type, at);
    }
}

// Narrows the positions to test and does not decide the match: handle() still applies every query
// key to each of them.
std::vector<size_t> RecordStore::candidates(const std::string& type,
                                            const std::vector<std::pair<std::string, std::string>>& query) const
{
    std::vector<size_t> out;
    const auto list = m_records.find(type);
    if (list == m_records.end())
        return out;
    for (const auto& [key, value] : query) {
        if (key != kSerial)
            continue;
        // Only records with that serial number can match.
        if (auto ix = m_index.find(type); ix != m_index.end()) {
            auto [from, to] = ix->second.bySerial.equal_range(value);
            for (; from != to; ++from)
                out.push_back(from->second);
        }
        // Sorted so that the reply has the order of the list, as a full scan would give.
        std::sort(out.begin(), out.end());
        return out;
    }
    // No serial number in the query: every position is a candidate.
    out.resize(list->second.size());
    for (size_t at = 0; at < out.size(); ++at)
        out[at] = at;
    return out;
}

void RecordStore::afterCreate(Record& r)
{
    // The [] makes an empty link when there is none, and it is filled below; a group the caller
    // named is kept. The groups added here fall in neither branch, so the nested addLocked() goes
    // no deeper.
    if (r.type == "sites" && r.one["root_group"].empty()) {
        Json attrs = {{"name", r.attributes.value("name", std::string()) + " root"}};
        r.one["root_group"] = addLocked("groups", attrs, {{"site", r.id}}, {});
    } else if (r.type == "nodes" && r.one["leaf_group"].empty()) {
        // The leaf group hangs under the root group of the node's site.
        std::string root;
        // A new node seldom names a site itself, so related() climbs from its network to the area
        // and on to the site. When the chain is broken, root stays empty and the leaf group gets
        // no parent.
        for (const auto& site : related(r, "site"))
            if (const Record* s = get("sites", site))
                root = s->one.count("root_group") ? s->one.at("root_group") : std::string();
        Json attrs = {{"name", r.attributes.value("name", std::string())}};
        Json rels = {{"node", r.id}};
        if (!root.empty())
            rels["parent_group"] = root;
        r.one["leaf_group"] = addLocked("groups", attrs, rels, {});
    }
}

// The pointer leads into the list, so it must not be kept past the lock or past a store or erase
// of that type.
const RecordStore::Record* RecordStore::get(const std::string& type, const std::string& id) const
{
    auto ix = m_index.find(type);
    if (ix == m_index.end())
        return nullptr;
    auto at = ix->second.byID.find(id);
    if (at == ix->second.byID.end())
        return nullptr;
    return &m_records.at(type)[at->second];
}

RecordStore::Record* RecordStore::get(const std::string& type, const std::string& id)
{
    // The cast only removes the const that this call added; the store itself is not const here.
    return const_cast<Record*>(std::as_const(*this).get(type, id));
}

std::optional<RecordStore::Record> RecordStore::find(const std::string& type, const std::string& id) const
{
    std::lock_guard lock(m_mutex);
    const Record* r = get(type, id);
    if (!r)
        return std::nullopt;
    // A copy, so the caller can read it after the lock is gone.
    return *r;
}

std::vector<RecordStore::Record> RecordStore::all(const std::string& type) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_records.find(type);
    // An unknown type gives an empty list and is not created by asking.
    return it == m_records.end() ? std::vector<Record>{} : it->second;
}

size_t RecordStore::size(const std::string& type) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_records.find(type);
    return it == m_records.end() ? 0 : it->second.size();
}

void RecordStore::setAttribute(const std::string& type, const std::string& id, const std::string& key, Json value)
{
    std::lock_guard lock(m_mutex);
    // An unknown id changes nothing and is not reported.
    if (Record* r = get(type, id)) {
        const size_t at = m_index[type].byID.at(id);
        // The new value must wait until the old serial number has served to find the entry;
        // neither step resizes the list, so r stays valid.
        unindex(type, at);
        r->attributes[key] = std::move(value);
        index(type, at);
    }
}

void RecordStore::setOne(const std::string& type, const std::string& id, const std::string& name,
                         const std::string& target)
{
    std::lock_guard lock(m_mutex);
    if (Record* r = get(type, id)) {
        const size_t at = m_index[type].byID.at(id);
        unindex(type, at);
        // An empty target clears the link, which resource() then shows as null.
        r->one[name] = target;
        index(type, at);
    }
}

std::vector<std::string> RecordStore::related(const Record& r, const std::string& name, int depth) const
{
    // The record's own link wins. One with no target counts as missing, and the search goes on
    // through the parents.
    if (auto it = r.one.find(name); it != r.one.end() && !it->second.empty())
        return {it->second};
    if (auto it = r.many.find(name); it != r.many.end())
        return it->second;
    // Ends the climb when links form a circle, such as two groups that are each other's parent.
    if (depth > 16)
        return {};
    // Needs an entry for each name in kParentLinks, because at() throws on a missing one.
    static const std::map<std::string, std::string> kTargets = {
        {"network", "networks"}, {"area", "areas"}, {"node", "nodes"},
        {"parent_group", "groups"}, {"group", "groups"}, {"site", "sites"}};
    // Tried in the order of kParentLinks, and the first parent that leads to an answer wins. A
    // link to an unknown record, or one that leads nowhere, passes on to the next.
    for (const char* link : kParentLinks) {
        auto it = r.one.find(link);
        if (it == r.one.end() || it->second.empty())
            continue;
        if (const Record* parent = get(kTargets.at(link), it->second)) {
            auto found = related(*parent, name, depth + 1);
            if (!found.empty())
                return found;
        }
    }
    return {};
}

bool RecordStore::matches(const Record& r, const std::string& key, const std::string& value) const
{
    if (key == "child_of") {
        // Every group below the given one.
        const Record* g = &r;
        // Climbs from the record instead of descending from the given group. With A above B above
        // C, C matches child_of=A on the second step, and A itself does not match. The limit of 64
        // ends circular chains.
        for (int depth = 0; g && depth < 64; ++depth) {
            auto it = g->one.find("parent_group");
            if (it == g->one.end() || it->second.empty())
                return false;
            if (it->second == value)
                return true;
            // A parent that is not stored ends the climb without a match.
            g = get("groups", it->second);
        }
        return false;
    }
    // An attribute decides alone, even when its name ends in "_id" and a relationship would fit as
    // well.
    if (auto it = r.attributes.find(key); it != r.attributes.end())
        return valueText(*it) == value;
    // "site_id" asks for the relationship "site", found also through parents, so a node can be
    // listed by its site. The length test keeps a bare "_id" from giving an empty name.
    if (key.size() > 3 && key.ends_with("_id")) {
        const auto ids = related(r, key.substr(0, key.size() - 3));
        return std::find(ids.begin(), ids.end(), value) != ids.end();
    }
    // A key the record knows nothing of is no match, so an unknown filter empties the list instead
    // of being ignored.
    return false;
}

nlohmann::json RecordStore::resource(const Record& r) const
{
    Json rels = Json::object();
    auto identifier = [](const std::string& type, const std::string& id) { return Json{{"type", type}, {"id", id}}; };
    for (const auto& [name, id] : r.one)
        rels[name]["data"] = id.empty() ? Json(nullptr) : identifier(targetType(name), id);
    for (const auto& [name, ids] : r.many) {
        Json list = Json::array();
        for (const auto& id : ids)
            list.push_back(identifier(targetType(name), id));
        rels[name]["data"] = list;
    }
    // Derived lists are worked out on each read and are present even when empty. Assigning them
    // last replaces a stored relationship of the same name.
    for (const auto& inv : kInverses) {
        if (r.type != inv.type)
            continue;
        Json list = Json::array();
        auto pointers = m_pointers.find({inv.sourceType, inv.sourceName});
        auto sources = m_records.find(inv.sourceType);
        // Positions become ids here; both lookups may be missing when no record of the source type
        // was ever stored.
        if (pointers != m_pointers.end() && sources != m_records.end())
            if (auto at = pointers->second.find(r.id); at != pointers->second.end())
                for (const size_t i : at->second)
                    list.push_back(identifier(inv.sourceType, sources->second[i].id));
        rels[inv.name]["data"] = list;
    }
    return Json{{"type", r.type}, {"id", r.id}, {"attributes", r.attributes}, {"relationships", rels}};
}

void RecordStore::readResource(const Json& data, Record& r, bool patch) const
{
    if (auto a = data.find("attributes"); a != data.end() && a->is_object()) {
        // A new record takes just the attributes sent. A patch writes over those it names and
        // keeps the others.
        if (!patch)
            r.attributes = Json::object();
        for (auto& [k, v] : a->items())
            r.attributes[k] = v;
    }
    auto rels = data.find("relationships");
    if (rels == data.end() || !rels->is_object())
        return;
    for (auto& [name, rel] : rels->items()) {
        // Derived relationships are passed over, so a client can send back a document as it read
        // it without fixing a computed list in the record.
        const bool derived = std::any_of(std::begin(kInverses), std::end(kInverses), [&](const Inverse& inv) {
            return r.type == inv.type && name == inv.name;
        });
        if (derived || !rel.is_object())
            continue;
        // Missing data counts as null and clears the link. The conditional makes a temporary,
        // which the reference keeps alive to the end of the loop body.
        const Json& d = rel.contains("data") ? rel["data"] : Json(nullptr);
        if (d.is_array()) {
            std::vector<std::string> ids;
            for (const auto& e : d)
                ids.push_back(e.value("id", std::string()));
            r.many[name] = ids;
        } else {
            r.one[name] = d.is_object() ? d.value("id", std::string()) : std::string();
        }
    }
}

std::optional<BackendReply> RecordStore::handle(const BackendRequest& request)
{
    // An empty result means "not for the store", and dispatch() goes on to its own 404.
    if (!request.path.starts_with(kPrefix))
        return std::nullopt;
    const std::string rest = request.path.substr(std::string(kPrefix).size());
    const size_t slash = rest.find('/');
    const std::string type = rest.substr(0, slash);
    // "/api/v1/sites/abc" gives type "sites" and id "abc", and "/api/v1/sites" an empty id. A
    // deeper path leaves a slash in the id and is declined below.
    const std::string id = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
    if (type.empty() || type == "auth" || id.find('/') != std::string::npos)
        return std::nullopt;

    std::lock_guard lock(m_mutex);
    // Makes the list when the type is new, so listing a type without records answers 200 with
    // empty data.
    auto& list = m_records[type];
    auto byID = [&]() -> Record* { return get(type, id); };

    if (request.method == "GET" && id.empty()) {
        const auto query = parseQuery(request.query);
        Json data = Json::array();
        for (const size_t at : candidates(type, query)) {
            const Record& r = list[at];
            bool ok = true;
            // All keys must match; without a query every record does.
            for (const auto& [k, v] : query)
                ok = ok && matches(r, k, v);
            if (ok)
                data.push_back(resource(r));
        }
        return jsonReply(200, Json{{"data", data}});
    }
    if (request.method == "GET") {
        Record* r = byID();
        return r ? jsonReply(200, Json{{"data", resource(*r)}}) : notFound(type + "/" + id);
    }
    if (request.method == "POST" && id.empty()) {
        // With exceptions turned off, bad JSON comes back as a discarded value and is answered
        // with 400.
        Json doc = Json::parse(request.body, nullptr, false);
        if (doc.is_discarded() || !doc.contains("data"))
            return BackendReply{400, FakeBackend::errorDocument(400, "400", "Bad Request", "no document")};
        Record r;
        r.type = type;
        // Needed before afterCreate(), whose group refers back to this id.
        r.id = newID();
        readResource(doc["data"], r, false);
        afterCreate(r);
        // The stored record is turned into JSON at once, while the reference from store() is
        // valid.
        return jsonReply(201, Json{{"data", resource(store(std::move(r)))}});
    }
    if (request.method == "PATCH" && !id.empty()) {
        Record* r = byID();
        if (!r)
            return notFound(type + "/" + id);
        Json doc = Json::parse(request.body, nullptr, false);
        if (doc.is_discarded() || !doc.contains("data"))
            return BackendReply{400, FakeBackend::errorDocument(400, "400", "Bad Request", "no document")};
        // Body and id are checked by now, so a refused patch leaves both record and lookups
        // untouched.
        const size_t at = m_index[type].byID.at(id);
        unindex(type, at);
        readResource(doc["data"], *r, true);
        index(type, at);
        return jsonReply(200, Json{{"data", resource(*r)}});
    }
    if (request.method == "DELETE" && !id.empty()) {
        // Finds the first record with the id, the same one byID names.
        auto it = std::find_if(list.begin(), list.end(), [&](const Record& r) { return r.id == id; });
        if (it == list.end())
            return notFound(type + "/" + id);
        list.erase(it);
        // Besides correcting the positions, this takes the record out of the derived lists of
        // those it pointed at.
        reindex(type);
        return BackendReply{204, {}};
    }
    // Other methods, and a POST with an id or a PATCH or DELETE without one, are left to the
    // caller.
    return std::nullopt;
}

}  // namespace fwpeer
