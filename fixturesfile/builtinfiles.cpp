#include "builtinfiles.h"

#include <cstddef>

extern const unsigned char builtin_fixtures_xml[];
extern const std::size_t builtin_fixtures_xml_size;

namespace fixturesfile {

std::optional<std::string_view> BuiltinFiles::file(std::string_view name)
{
    if (name == "fixtures.xml")
        return std::string_view(reinterpret_cast<const char*>(builtin_fixtures_xml), builtin_fixtures_xml_size);
    return std::nullopt;
}

}  // namespace fixturesfile
