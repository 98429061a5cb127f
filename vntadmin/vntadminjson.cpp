#include "vntadminjson.h"

#include <nlohmann/json.hpp>

#include "jsonapi.h"

namespace vntadmin {

api::Json parseJson(std::string_view text)
{
    auto document = api::JsonApi::parse(text);
    if (!document)
        return api::Json(api::Json::value_t::discarded);
    return std::move(*document);
}

std::string dumpJson(const api::Json& value)
{
    return value.dump();
}

}  // namespace vntadmin
