#pragma once

#include <string>
#include <string_view>

namespace api {

// English plural of relationship names (snake case; the last word is inflected).
class Inflection
{
public:
    static std::string plural(std::string_view word);
    // True when the plural of the name is the name itself ("sites", "child_groups").
    static bool isPlural(std::string_view word);
};

} // namespace api
