#pragma once

// Structural check of a JSON:API 1.0 document, written from the rules of the
// JSON:API format alone (it shares no code with the document writer).

#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace jsonapitest {

using Json = nlohmann::ordered_json;

class Validator
{
public:
    // Returns the list of rule violations; empty when the document is valid.
    std::vector<std::string> check(const Json& doc);

private:
    void fail(std::string e);
    static bool validName(const std::string& n);
    void identifierMembers(const Json& o, const std::string& where);
    void resource(const Json& r, const std::string& where);
    void linkage(const Json& e, const std::string& where);

    std::vector<std::string> m_errors;
    std::set<std::pair<std::string, std::string>> m_seen;
};

} // namespace jsonapitest
