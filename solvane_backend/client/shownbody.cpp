#include "shownbody.h"

#include <algorithm>

#include "clientlogger.h"

namespace solvane::client {

std::string shownBody(std::string_view body)
{
    ClientLogger& logger = ClientLogger::instance();
    // What can be shown, and room for a secret that begins in it and for the
    // rest of a character cut at the bound (the cut looks at the byte after it).
    std::string start =
        logger.masked(std::string(body.substr(0, kShownBodyBytes + std::max<size_t>(logger.longestSecret(), 4))));
    if (body.size() <= kShownBodyBytes)
        return start;
    return logger.masked(std::string(api::headOf(start, kShownBodyBytes)) + api::cutMark(body.size()));
}

}  // namespace solvane::client
