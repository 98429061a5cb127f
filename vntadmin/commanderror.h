#pragma once
#include <exception>
#include <expected>
#include <string>

namespace vntadmin {

// The error an action returns: an exit error ends the process with its status
// and its message on standard error; a plain error ends it with status 0.
struct CommandError
{
    enum class Kind { Plain, Exit };
    Kind kind = Kind::Plain;
    std::string message;
    int status = 0;
};

using ActionResult = std::expected<void, CommandError>;

inline std::unexpected<CommandError> exitError(std::string message, int status = 1)
{
    return std::unexpected(CommandError{CommandError::Kind::Exit, std::move(message), status});
}

// Thrown by a question when standard input ends before it got an answer: the
// command layer ends the run with status 1 and this message (in red), however
// deep the question was asked.
struct InputEnded : std::exception
{
    static constexpr const char* kMessage = "standard input ended before an answer was given";
    const char* what() const noexcept override { return kMessage; }
};

inline std::unexpected<CommandError> plainError(std::string message)
{
    return std::unexpected(CommandError{CommandError::Kind::Plain, std::move(message), 0});
}

}  // namespace vntadmin
