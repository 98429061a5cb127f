#pragma once

#include <string>
#include <vector>

namespace api {

// Error record of the backend's JSON:API error documents ("code", "title",
// "detail"); as an error value its text is "[code] title - detail".
struct Error
{
    std::string Code;
    std::string Title;
    std::string Detail;

    std::string text() const { return "[" + Code + "] " + Title + " - " + Detail; }
    bool operator==(const Error&) const = default;
};

using Errors = std::vector<Error>;

// One user's right to control a group ("user_id", "permit_control").
struct Permission
{
    std::string UserID;
    bool PermitControl = false;

    bool operator==(const Permission&) const = default;
};

} // namespace api
