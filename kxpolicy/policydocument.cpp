/*
 * Turns policy JSON into a PolicyDocument and back. readJson fills the plain members first, then
 * asks ConditionRegistry for an object for each condition's type name and lets that object read
 * its own options. A fault is returned as text, an empty text means success, and members filled
 * before the fault keep their new values.
 */
#include "policydocument.h"

#include "conditionregistry.h"

namespace kxpolicy {

namespace {

// A missing or null member is no fault and leaves out as it was; only a value of another type
// gives an error text.
std::string readText(const nlohmann::json& doc, const char* key, std::string& out)
{
    auto it = doc.find(key);
    if (it == doc.end() || it->is_null())
        return {};
    if (!it->is_string())
        return std::string("policy member \"") + key + "\" must be a text";
    out = it->get<std::string>();
    return {};
}

std::string readList(const nlohmann::json& doc, const char* key, std::vector<std::string>& out)
{
    auto it = doc.find(key);
    if (it == doc.end() || it->is_null())
        return {};
    if (!it->is_array())
        return std::string("policy member \"") + key + "\" must be a list of texts";
    // Collected apart, so that a wrong entry in the middle leaves out untouched.
    std::vector<std::string> list;
    for (const auto& v : *it) {
        if (!v.is_string())
            return std::string("policy member \"") + key + "\" must be a list of texts";
        list.push_back(v.get<std::string>());
    }
    out = std::move(list);
    return {};
}

}  // namespace

std::string PolicyDocument::readJson(const std::string& text)
{
    // With exceptions turned off, a syntax error gives a discarded value instead of a throw.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded())
        return "policy document is not valid JSON";
    if (!doc.is_object())
        return "policy document must be a JSON object";
    using TextField = std::pair<const char*, std::string*>;
    for (auto [key, out] : std::initializer_list<TextField>{{"id", &id}, {"description", &description}, {"effect", &effect}})
        if (auto err = readText(doc, key, *out); !err.empty())
            return err;
    using ListField = std::pair<const char*, std::vector<std::string>*>;
    for (auto [key, out] :
         std::initializer_list<ListField>{{"subjects", &subjects}, {"resources", &resources}, {"actions", &actions}})
        if (auto err = readList(doc, key, *out); !err.empty())
            return err;
    if (auto it = doc.find("meta"); it != doc.end())
        meta = *it;
    auto conds = doc.find("conditions");
    if (conds == doc.end() || conds->is_null())
        return {};
    if (!conds->is_object())
        return "policy member \"conditions\" must be an object";
    for (const auto& [key, entry] : conds->items()) {
        // The order matters: looking up a name in a value that is no object would throw.
        if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string())
            return "condition \"" + key + "\" has no type";
        const std::string type = entry["type"].get<std::string>();
        auto cond = ConditionRegistry::instance().make(type);
        if (!cond)
            return "unknown condition type \"" + type + "\" of condition \"" + key + "\"";
        // Missing options are read as an empty object, while null options skip readOptions, so the
        // condition stays as the factory made it.
        nlohmann::json opts = entry.value("options", nlohmann::json::object());
        if (!opts.is_null() && !cond->readOptions(opts))
            return "bad options of condition \"" + key + "\"";
        // Stored only after its options were read; a condition already held under this key is
        // replaced and other keys stay.
        conditions[key] = std::move(cond);
    }
    return {};
}

nlohmann::json PolicyDocument::toJson() const
{
    // Starts as an object so that a document without conditions is written with {} and not null.
    nlohmann::json conds = nlohmann::json::object();
    for (const auto& [key, c] : conditions)
        conds[key] = {{"type", c->GetName()}, {"options", c->options()}};
    nlohmann::json doc = {{"id", id},           {"description", description}, {"subjects", subjects},
                          {"effect", effect},   {"resources", resources},     {"actions", actions},
                          {"conditions", conds}};
    if (!meta.is_null())
        doc["meta"] = meta;
    return doc;
}

}  // namespace kxpolicy
