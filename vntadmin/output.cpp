#include "output.h"

#include <cstdarg>
#include <cstdio>

#include "goquote.h"

namespace vntadmin {

namespace {

std::string coloured(const char* code, const std::string& text)
{
    return std::string("\x1b[") + code + "m" + text + "\x1b[39m";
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
    return kxtext::goQuote(text);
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
