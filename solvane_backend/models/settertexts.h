#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "showntext.h"

namespace models {

// Failure texts of a record type's relationship setters; %s stands for the
// relationship name or the id text, cut as messages show a reply's text.
struct SetterTexts
{
    std::string toOneUnknownName = "Unknown reference name %s";
    std::string toManyUnknownName = "Unknown reference name %s";
    std::string badId = "Could not convert id %s to ResourceID";
    // To-many bad-id text when it differs from the to-one one.
    std::string toManyBadId;
    // To-one bad-id texts of single relationships that differ from badId.
    std::map<std::string, std::string, std::less<>> badIdByName;

    const std::string& toOneBadId(std::string_view name) const
    {
        auto it = badIdByName.find(name);
        return it == badIdByName.end() ? badId : it->second;
    }
    const std::string& listBadId() const { return toManyBadId.empty() ? badId : toManyBadId; }

    static SetterTexts usual() { return {}; }
    static SetterTexts lowerCase()
    {
        SetterTexts t;
        t.toOneUnknownName = "unknown reference name %s";
        t.toManyUnknownName = "unknown reference name %s";
        t.badId = "could not convert id %s to ResourceID";
        return t;
    }
    // The type's name in parentheses after the unknown to-one name.
    static SetterTexts namingType(std::string_view type)
    {
        SetterTexts t;
        t.toOneUnknownName += " (" + std::string(type) + ")";
        return t;
    }

    static std::string format(std::string_view text, std::string_view value)
    {
        std::string out(text);
        if (auto pos = out.find("%s"); pos != std::string::npos)
            out.replace(pos, 2, api::shownText(value));
        return out;
    }
};

} // namespace models
