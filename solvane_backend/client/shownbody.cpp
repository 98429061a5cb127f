#include "shownbody.h"

namespace solvane::client {

std::string shownBody(std::string_view body)
{
    if (body.size() <= kShownBodyBytes)
        return std::string(body);
    size_t cut = kShownBodyBytes;
    // Back to the start of a UTF-8 sequence: at most three continuation bytes.
    for (int i = 0; i < 3 && (static_cast<unsigned char>(body[cut]) & 0xC0) == 0x80; ++i)
        --cut;
    return std::string(body.substr(0, cut)) + "... (" + std::to_string(body.size()) + " bytes)";
}

}  // namespace solvane::client
