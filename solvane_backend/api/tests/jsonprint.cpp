#include "jsonprint.h"

#include <ostream>

#include "jsonapi.h"

void nlohmann::PrintTo(const ordered_json& value, std::ostream* out)
{
    *out << api::JsonApi::dump(value);
}
