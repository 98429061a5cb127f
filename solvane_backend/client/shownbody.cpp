#include "shownbody.h"

#include "clientlogger.h"

namespace solvane::client {

std::string shownBody(std::string_view body)
{
    ClientLogger& logger = ClientLogger::instance();
    // What can be shown, and room for a secret that begins in it.
    std::string start = logger.masked(std::string(body.substr(0, kShownBodyBytes + logger.longestSecret())));
    if (body.size() <= kShownBodyBytes)
        return start;
    return logger.masked(std::string(api::headOf(start, kShownBodyBytes)) + api::cutMark(body.size()));
}

}  // namespace solvane::client
