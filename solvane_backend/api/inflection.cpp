/*
 * Forms English plurals by trying an ordered list of patterns and remembers results in one table
 * shared by all callers. plural looks there first and applies the rules on a miss; isPlural
 * compares a word with its own plural. Threads may call both at once, since a mutex guards the
 * table and the rules do not change once built.
 */
#include "inflection.h"

#include <algorithm>
#include <mutex>
#include <regex>
#include <unordered_map>
#include <vector>

namespace api {

namespace {

struct Rule
{
    std::regex pattern;
    std::string replacement;
};

// Rules are tried in order; the first match wins.
const std::vector<Rule>& rules()
{
    static const std::vector<Rule> s_rules = [] {
        const auto icase = std::regex::ECMAScript | std::regex::icase;
        std::vector<Rule> r;
        for (const char* word : {"equipment", "information", "rice", "money", "species", "series",
                                 "fish", "sheep", "jeans", "police"})
            r.push_back({std::regex(std::string("^(") + word + ")$", icase), "$1"});
        const std::pair<const char*, const char*> irregular[] = {
            {"person", "people"}, {"man", "men"}, {"child", "children"}, {"sex", "sexes"}, {"move", "moves"},
        };
        // The plural goes in before the singular so that "people" maps to itself; otherwise the
        // last rule would make it "peoples".
        for (const auto& [one, many] : irregular) {
            r.push_back({std::regex(std::string(many) + "$", icase), many});
            r.push_back({std::regex(std::string(one) + "$", icase), many});
        }
        // Special endings have to stand before the general ones: "status" becomes "statuses", but
        // "s$" placed earlier would leave it unchanged. The final "$" matches whatever is left.
        const std::pair<const char*, const char*> suffixes[] = {
            {"(quiz)$", "$1zes"},
            {"^(oxen)$", "$1"},
            {"^(ox)$", "$1en"},
            {"^(m|l)ice$", "$1ice"},
            {"^(m|l)ouse$", "$1ice"},
            {"(matr|vert|ind)(?:ix|ex)$", "$1ices"},
            {"(x|ch|ss|sh)$", "$1es"},
            {"([^aeiouy]|qu)y$", "$1ies"},
            {"(hive)$", "$1s"},
            {"([^f])fe$", "$1ves"},
            {"([lr])f$", "$1ves"},
            {"sis$", "ses"},
            {"([ti])a$", "$1a"},
            {"([ti])um$", "$1a"},
            {"(buffal|tomat)o$", "$1oes"},
            {"(bu)s$", "$1ses"},
            {"(alias|status|campus)$", "$1es"},
            {"(octop|vir)i$", "$1i"},
            {"(octop|vir)us$", "$1i"},
            {"^(ax|test)is$", "$1es"},
            {"s$", "s"},
            {"$", "s"},
        };
        for (const auto& [pattern, replacement] : suffixes)
            r.push_back({std::regex(pattern, icase), replacement});
        return r;
    }();
    return s_rules;
}

std::string pluralByRules(const std::string& w)
{
    if (w.empty())
        return w;
    for (const auto& rule : rules()) {
        if (std::regex_search(w, rule.pattern))
            return std::regex_replace(w, rule.pattern, rule.replacement,
                                      std::regex_constants::format_first_only);
    }
    return w;
}

// The plurals already worked out: a document names the same few
// relationships again and again. Bounded, as the names may come from outside.
struct Known
{
    // Once 512 names are stored nothing is evicted; further names are worked out on each call.
    static constexpr size_t kMost = 512;
    std::mutex lock;
    std::unordered_map<std::string, std::string> plurals;
};

Known& known()
{
    static Known k;
    return k;
}

} // namespace

std::string Inflection::plural(std::string_view word)
{
    std::string w(word);
    Known& k = known();
    {
        const std::lock_guard hold(k.lock);
        if (const auto it = k.plurals.find(w); it != k.plurals.end())
            return it->second;
    }
    // The rules run without the lock, so two threads may work out the same name; emplace then
    // keeps the first of two equal results.
    std::string many = pluralByRules(w);
    const std::lock_guard hold(k.lock);
    if (k.plurals.size() < Known::kMost)
        k.plurals.emplace(std::move(w), many);
    return many;
}

bool Inflection::isPlural(std::string_view word)
{
    // "sites" stays "sites" and is plural; "site" changes and is not.
    return plural(word) == word;
}

} // namespace api
