#pragma once

#include <string>
#include <string_view>

namespace models {

// Failure texts of a record type's relationship setters; %s stands for the
// relationship name or the id text.
struct SetterTexts
{
    std::string toOneUnknownName = "Unknown reference name %s";
    std::string toManyUnknownName = "Unknown reference name %s";
    std::string badId = "Could not convert id %s to ResourceID";

    static SetterTexts usual() { return {}; }
    static SetterTexts lowerCase()
    {
        return {"unknown reference name %s", "unknown reference name %s", "could not convert id %s to ResourceID"};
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
            out.replace(pos, 2, value);
        return out;
    }
};

} // namespace models
