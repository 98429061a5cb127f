#include "jsonprint.h"

#include <ostream>

#include <nlohmann/json.hpp>

void nlohmann::PrintTo(const ordered_json& value, std::ostream* out)
{
    *out << value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}
