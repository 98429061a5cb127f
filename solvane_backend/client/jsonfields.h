#pragma once
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "clienterror.h"

namespace solvane::client::jsonfields {

// Reads a member as a plain JSON decoder would into a typed field: absent or
// null leaves the field as it is, a value of another type is an error.
inline Status take(const nlohmann::json& obj, const char* key, std::string& out)
{
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null())
        return {};
    if (!it->is_string())
        return fail(ClientError::Kind::Decode,
                    std::string("json: cannot unmarshal ") + it->type_name() + " into field \"" + key + "\" of type string");
    out = it->get<std::string>();
    return {};
}

inline Status take(const nlohmann::json& obj, const char* key, int64_t& out)
{
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null())
        return {};
    if (!it->is_number_integer())
        return fail(ClientError::Kind::Decode,
                    std::string("json: cannot unmarshal ") + it->type_name() + " into field \"" + key + "\" of type int64");
    out = it->get<int64_t>();
    return {};
}

// Parses a whole body as one JSON object.
inline Result<nlohmann::json> parseObject(const std::string& body)
{
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(body);
    } catch (const nlohmann::json::exception& e) {
        return fail(ClientError::Kind::Decode, e.what());
    }
    if (!doc.is_object())
        return fail(ClientError::Kind::Decode, std::string("json: cannot unmarshal ") + doc.type_name() + " into an object");
    return doc;
}

}  // namespace solvane::client::jsonfields
