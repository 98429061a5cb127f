#pragma once
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <string>
#include <utility>

#include <nlohmann/json_fwd.hpp>

#include "clienterror.h"
#include "crudevent.h"

// The plain JSON work of the client's logins, token calls and change events,
// compiled once here.
namespace solvane::client::jsonfields {

// One typed field of an object to read.
class Target
{
public:
    Target(const char* key, std::string& out) : m_key(key), m_text(&out) {}
    Target(const char* key, int64_t& out) : m_key(key), m_number(&out) {}

    // Reads the member as a plain JSON decoder would into a typed field:
    // absent or null leaves the field as it is, a value of another type is an error.
    Status take(const nlohmann::json& obj) const;

private:
    const char* m_key;
    std::string* m_text = nullptr;
    int64_t* m_number = nullptr;
};

// Parses a whole body as one JSON object.
Result<nlohmann::json> parseObject(const std::string& body);
// Parses a whole body as one JSON object and reads the fields; the first failure.
Status readObject(const std::string& body, std::initializer_list<Target> fields);
// The body as JSON, or a discarded value when it is not JSON.
nlohmann::json parseOrDiscarded(const std::string& body);

using Member = std::pair<const char*, const std::string*>;
// The compact text of an object of these string members in this order; the
// JSON library's exception on text that is not UTF-8.
std::string stringObject(std::initializer_list<Member> members);
// The same with that exception as an encoding error.
Result<std::string> encodeStringObject(std::initializer_list<Member> members);

// A change event from its message text, or the decoder's error.
std::expected<CrudEvent, std::string> parseCrudEvent(const std::string& text);

}  // namespace solvane::client::jsonfields
