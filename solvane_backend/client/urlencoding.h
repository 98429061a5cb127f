#pragma once
#include <map>
#include <string>
#include <vector>

namespace solvane::client {

// Query parameters: a name with its values, names kept in byte order.
using Query = std::map<std::string, std::vector<std::string>>;

namespace url {

// Query escaping: a blank becomes "+", all but letters, digits and "-_.~" become %XX.
std::string queryEscape(const std::string& text);
// Escaping of one path segment ("/" too becomes %2F).
std::string pathSegmentEscape(const std::string& text);
// Escaping of a whole path: "/" and the other reserved characters stay, "?" and blanks become %XX.
std::string pathEscape(const std::string& path);
// Form encoding: names in byte order, values in their order, pairs joined by "&".
std::string encodeQuery(const Query& query);

}  // namespace url
}  // namespace solvane::client
