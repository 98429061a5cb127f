#include "output.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace vntadmin {

namespace {

std::string coloured(const char* code, const std::string& text)
{
    return std::string("\x1b[") + code + "m" + text + "\x1b[39m";
}

// Length of the UTF-8 sequence starting at s[i] and its code point; 0 when invalid.
size_t utf8Sequence(const std::string& s, size_t i, uint32_t& cp)
{
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size())
        return 0;
    for (size_t k = 1; k < n; ++k) {
        const auto d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (d & 0x3F);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

}  // namespace

std::string blue(const std::string& text) { return coloured("34", text); }
std::string red(const std::string& text) { return coloured("31", text); }
std::string green(const std::string& text) { return coloured("32", text); }

std::string strf(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    va_list copy;
    va_copy(copy, ap);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    if (n > 0) {
        out.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), format, ap);
        out.resize(static_cast<size_t>(n));
    }
    va_end(ap);
    return out;
}

std::string quote(const std::string& text)
{
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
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
                if (c < 0x20 || c == 0x7F)
                    out += strf("\\x%02x", c);
                else
                    out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        uint32_t cp = 0;
        const size_t n = utf8Sequence(text, i, cp);
        if (n == 0) {
            out += strf("\\x%02x", c);
            ++i;
            continue;
        }
        // C1 controls and a few invisible marks are escaped, the rest kept.
        if (cp < 0xA0 || cp == 0xAD || cp == 0xFEFF || (cp >= 0x2028 && cp <= 0x2029))
            out += cp > 0xFFFF ? strf("\\U%08x", cp) : strf("\\u%04x", cp);
        else
            out.append(text, i, n);
        i += n;
    }
    out += '"';
    return out;
}

size_t charCount(const std::string& text)
{
    size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

std::string fmtText(const std::string& text, int width, int precision, bool left)
{
    std::string out = text;
    if (precision >= 0) {
        size_t chars = 0;
        size_t i = 0;
        for (; i < out.size(); ++i) {
            if ((static_cast<unsigned char>(out[i]) & 0xC0) != 0x80) {
                if (chars == static_cast<size_t>(precision))
                    break;
                ++chars;
            }
        }
        out.resize(i);
    }
    const size_t n = charCount(out);
    if (width > 0 && n < static_cast<size_t>(width))
        out.insert(left ? out.end() : out.begin(), static_cast<size_t>(width) - n, ' ');
    return out;
}

std::string escapeControls(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // This program's own colours: ESC "[3" 1, 2, 4 or 9 "m".
        const bool colour = c == 0x1B && i + 4 < text.size() && text[i + 1] == '[' && text[i + 2] == '3'
            && (text[i + 3] == '1' || text[i + 3] == '2' || text[i + 3] == '4' || text[i + 3] == '9')
            && text[i + 4] == 'm';
        if (colour) {
            out.append(text, i, 5);
            i += 4;
        } else if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) {
            out += strf("\\x%02x", c);
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80
                   && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            out += strf("\\u%04x", static_cast<unsigned char>(text[i + 1]));
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void print(const std::string& raw)
{
    const std::string text = escapeControls(raw);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace vntadmin
