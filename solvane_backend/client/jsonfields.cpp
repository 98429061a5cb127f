#include "jsonfields.h"

#include <nlohmann/json.hpp>

#include "shownbody.h"

namespace solvane::client {

void to_json(nlohmann::json& j, const CrudEvent& e)
{
    j = nlohmann::ordered_json{{"id", e.ID}, {"event", e.Event}, {"model", e.Model}};
}

void from_json(const nlohmann::json& j, CrudEvent& e)
{
    e.ID = j.value("id", std::string());
    e.Event = j.value("event", int64_t{0});
    e.Model = j.value("model", std::string());
}

}  // namespace solvane::client

namespace solvane::client::jsonfields {

Status Target::take(const nlohmann::json& obj) const
{
    const auto it = obj.find(m_key);
    if (it == obj.end() || it->is_null())
        return {};
    if (m_text) {
        if (!it->is_string())
            return fail(ClientError::Kind::Decode, std::string("json: cannot unmarshal ") + it->type_name()
                                                       + " into field \"" + m_key + "\" of type string");
        *m_text = it->get<std::string>();
    } else {
        if (!it->is_number_integer())
            return fail(ClientError::Kind::Decode, std::string("json: cannot unmarshal ") + it->type_name()
                                                       + " into field \"" + m_key + "\" of type int64");
        *m_number = it->get<int64_t>();
    }
    return {};
}

Result<nlohmann::json> parseObject(const std::string& body)
{
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(body);
    } catch (const nlohmann::json::exception& e) {
        // The parser's words quote the text it stopped in.
        return fail(ClientError::Kind::Decode, shownBody(e.what()));
    }
    if (!doc.is_object())
        return fail(ClientError::Kind::Decode, std::string("json: cannot unmarshal ") + doc.type_name() + " into an object");
    return doc;
}

Status readObject(const std::string& body, std::initializer_list<Target> fields)
{
    Result<nlohmann::json> doc = parseObject(body);
    if (!doc)
        return std::unexpected(doc.error());
    for (const Target& field : fields) {
        if (Status ok = field.take(*doc); !ok)
            return ok;
    }
    return {};
}

nlohmann::json parseOrDiscarded(const std::string& body)
{
    return nlohmann::json::parse(body, nullptr, false);
}

std::string stringObject(std::initializer_list<Member> members)
{
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [key, value] : members)
        object[key] = *value;
    return object.dump();
}

Result<std::string> encodeStringObject(std::initializer_list<Member> members)
{
    try {
        return stringObject(members);
    } catch (const nlohmann::json::exception& e) {
        return fail(ClientError::Kind::Encode, e.what());
    }
}

std::expected<CrudEvent, std::string> parseCrudEvent(const std::string& text)
{
    try {
        return nlohmann::json::parse(text).get<CrudEvent>();
    } catch (const nlohmann::json::exception& e) {
        return std::unexpected(shownBody(e.what()));
    }
}

}  // namespace solvane::client::jsonfields
