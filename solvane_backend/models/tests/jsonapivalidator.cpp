/*
 * Walks a parsed JSON:API document from the top level down and collects every broken rule it meets
 * as text, rather than stopping at the first. The check resets the error list and the set of seen
 * type and id pairs, then passes the resources under data and included to one routine, which hands
 * relationship data on to the linkage check. Because that state lives in the object, one Validator
 * can serve many documents in turn, but not two at the same time.
 */
#include "jsonapivalidator.h"

#include <cctype>
#include <ostream>

#include <nlohmann/json.hpp>

#include "jsonapi.h"
#include "jsonprint.h"

void nlohmann::PrintTo(const ordered_json& value, std::ostream* out)
{
    *out << api::JsonApi::dump(value);
}

namespace jsonapitest {

std::vector<std::string> Validator::check(const Json& doc)
{
    m_errors.clear();
    // Pairs left from an earlier document would make the same resource in the next one look like a
    // duplicate.
    m_seen.clear();
    // Member lookups below need an object, so any other value ends the check here with this single
    // text.
    if (!doc.is_object())
        return {"top level is not an object"};
    const std::set<std::string> allowed{"data", "errors", "meta", "jsonapi", "links", "included"};
    for (const auto& [k, v] : doc.items())
        if (!allowed.contains(k))
            fail("top-level member not allowed: " + k);
    if (!doc.contains("data") && !doc.contains("errors") && !doc.contains("meta"))
        fail("top level needs data, errors or meta");
    if (doc.contains("data") && doc.contains("errors"))
        fail("data and errors together");
    if (doc.contains("included") && !doc.contains("data"))
        fail("included without data");
    if (auto it = doc.find("data"); it != doc.end()) {
        // Null passes as "no resource"; a string or number goes on to resource(), which refuses
        // it.
        if (it->is_array()) {
            for (const auto& r : *it)
                resource(r, "data[]");
        } else if (!it->is_null()) {
            resource(*it, "data");
        }
    }
    if (auto it = doc.find("included"); it != doc.end()) {
        if (!it->is_array())
            fail("included is not an array");
        else
            for (const auto& r : *it)
                resource(r, "included[]");
    }
    return m_errors;
}

void Validator::fail(std::string e)
{
    m_errors.push_back(std::move(e));
}

bool Validator::validName(const std::string& n)
{
    if (n.empty())
        return false;
    // Bytes from 0x80 up count as letters, so UTF-8 names pass without being decoded. The unsigned
    // char parameter keeps such bytes from reaching isalnum as negative values, which is
    // undefined. With the end checks below, "a-b" is valid while "-ab" and "ab_" are not.
    auto plain = [](unsigned char c) { return std::isalnum(c) || c >= 0x80; };
    if (!plain(n.front()) || !plain(n.back()))
        return false;
    for (unsigned char c : n)
        if (!plain(c) && c != '-' && c != '_' && c != ' ')
            return false;
    return true;
}

void Validator::identifierMembers(const Json& o, const std::string& where)
{
    auto t = o.find("type");
    if (t == o.end() || !t->is_string() || t->get<std::string>().empty())
        fail(where + ": type missing or not a non-empty string");
    // Unlike type, an id may be an empty string here.
    auto i = o.find("id");
    if (i == o.end() || !i->is_string())
        fail(where + ": id missing or not a string");
}

void Validator::resource(const Json& r, const std::string& where)
{
    if (!r.is_object()) {
        fail(where + ": resource object is not an object");
        return;
    }
    identifierMembers(r, where);
    const std::set<std::string> allowed{"id", "type", "attributes", "relationships", "links", "meta"};
    for (const auto& [k, v] : r.items())
        if (!allowed.contains(k))
            fail(where + ": member not allowed: " + k);
    // The order of the conditions matters: emplace runs once both members are known to be strings,
    // and its second result is false when the pair was already there. The set spans data and
    // included, so a resource repeated across the two is reported. The id "null" is exempt,
    // because several new records of one type may share it.
    if (r.contains("type") && r.contains("id") && r["type"].is_string() && r["id"].is_string()
        && !m_seen.emplace(r["type"].get<std::string>(), r["id"].get<std::string>()).second
        && r["id"] != "null")
        fail(where + ": resource appears twice");
    // Attributes and relationships share one namespace, so attribute names are kept for the
    // comparison in the relationships loop.
    std::set<std::string> fields;
    if (auto a = r.find("attributes"); a != r.end()) {
        if (!a->is_object()) {
            fail(where + ": attributes is not an object");
        } else {
            for (const auto& [k, v] : a->items()) {
                if (k == "id" || k == "type" || k == "relationships" || k == "links")
                    fail(where + ": attribute with a reserved name: " + k);
                if (!validName(k))
                    fail(where + ": invalid member name: " + k);
                fields.insert(k);
            }
        }
    }
    if (auto rels = r.find("relationships"); rels != r.end()) {
        if (!rels->is_object()) {
            fail(where + ": relationships is not an object");
            return;
        }
        for (const auto& [k, rel] : rels->items()) {
            const std::string w = where + ".relationships." + k;
            if (!validName(k) || k == "id" || k == "type")
                fail(w + ": invalid relationship name");
            if (fields.contains(k))
                fail(w + ": name used by an attribute too");
            if (!rel.is_object()) {
                fail(w + ": not an object");
                continue;
            }
            if (!rel.contains("data") && !rel.contains("links") && !rel.contains("meta"))
                fail(w + ": needs data, links or meta");
            for (const auto& [m, v] : rel.items())
                if (m != "data" && m != "links" && m != "meta")
                    fail(w + ": member not allowed: " + m);
            // Null is an empty to-one and an empty array an empty to-many; neither has linkage to
            // check.
            if (auto d = rel.find("data"); d != rel.end()) {
                if (d->is_array()) {
                    for (const auto& e : *d)
                        linkage(e, w);
                } else if (!d->is_null()) {
                    linkage(*d, w);
                }
            }
        }
    }
}

void Validator::linkage(const Json& e, const std::string& where)
{
    if (!e.is_object()) {
        fail(where + ": linkage is not an object");
        return;
    }
    identifierMembers(e, where);
    for (const auto& [k, v] : e.items())
        if (k != "type" && k != "id" && k != "meta")
            fail(where + ": linkage member not allowed: " + k);
}

} // namespace jsonapitest
