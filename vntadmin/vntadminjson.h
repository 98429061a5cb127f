#pragma once
#include <string>
#include <string_view>

#include "status.h"

// JSON reading and writing compiled once for the command files.
namespace vntadmin {

// The text read as JSON; a discarded value when it is not valid JSON.
api::Json parseJson(std::string_view text);

// The compact text of the value; throws on text that is not UTF-8.
std::string dumpJson(const api::Json& value);

}  // namespace vntadmin
