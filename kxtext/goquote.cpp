#include "goquote.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace kxtext {

namespace {

struct Range
{
    char32_t lo, hi;
};

constexpr Range s_printable[] = {
#include "printable.inc"
};

constexpr char s_hex[] = "0123456789abcdef";

void appendHex(std::string& out, char32_t v, int digits)
{
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out += s_hex[(v >> shift) & 0xF];
}

// The code point at text[i] and its length, or a length of 0 where the bytes
// are no valid UTF-8 (overlong forms, surrogates and values past U+10FFFF too).
size_t decode(std::string_view text, size_t i, char32_t& cp)
{
    const auto b = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char c = b(0);
    size_t n;
    char32_t min;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        n = 2, cp = c & 0x1F, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3, cp = c & 0x0F, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4, cp = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (text.size() - i < n)
        return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(k) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b(k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

}  // namespace

bool isPrint(char32_t c)
{
    const auto* it = std::upper_bound(std::begin(s_printable), std::end(s_printable), c,
                                      [](char32_t v, const Range& r) { return v < r.lo; });
    return it != std::begin(s_printable) && c <= std::prev(it)->hi;
}

std::string goQuote(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const size_t n = decode(text, i, cp);
        if (n == 0) {
            out += "\\x";
            appendHex(out, static_cast<unsigned char>(text[i]), 2);
            ++i;
            continue;
        }
        switch (cp) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        default:
            if (isPrint(cp)) {
                out.append(text, i, n);
            } else if (cp < 0x20 || cp == 0x7F) {
                out += "\\x";
                appendHex(out, cp, 2);
            } else if (cp < 0x10000) {
                out += "\\u";
                appendHex(out, cp, 4);
            } else {
                out += "\\U";
                appendHex(out, cp, 8);
            }
        }
        i += n;
    }
    out += '"';
    return out;
}

}  // namespace kxtext
