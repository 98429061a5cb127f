#include "showntext.h"

namespace api {

std::string_view headOf(std::string_view text, size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    size_t cut = bytes;
    // Back to the start of a UTF-8 sequence: at most three continuation bytes.
    for (int i = 0; i < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++i)
        --cut;
    return text.substr(0, cut);
}

std::string cutMark(size_t size)
{
    return "... (" + std::to_string(size) + " bytes)";
}

std::string shownText(std::string_view text)
{
    if (text.size() <= kShownBytes)
        return std::string(text);
    return std::string(headOf(text)) + cutMark(text.size());
}

}  // namespace api
