#include "urlencoding.h"

namespace solvane::client::url {

namespace {

enum class Mode { Query, Segment, Path };

bool unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
        || c == '.' || c == '~';
}

bool keep(unsigned char c, Mode mode)
{
    if (unreserved(c))
        return true;
    switch (c) {
    case '$': case '&': case '+': case ',': case '/': case ':': case ';': case '=': case '@':
        return mode == Mode::Path || (mode == Mode::Segment && c != '/' && c != ';' && c != ',');
    default:
        return false;
    }
}

std::string escape(const std::string& text, Mode mode)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (keep(c, mode)) {
            out += static_cast<char>(c);
        } else if (c == ' ' && mode == Mode::Query) {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

std::string queryEscape(const std::string& text)
{
    return escape(text, Mode::Query);
}

std::string pathSegmentEscape(const std::string& text)
{
    return escape(text, Mode::Segment);
}

std::string pathEscape(const std::string& path)
{
    return escape(path, Mode::Path);
}

std::string encodeQuery(const Query& query)
{
    std::string out;
    for (const auto& [name, values] : query) {
        for (const std::string& value : values) {
            if (!out.empty())
                out += '&';
            out += queryEscape(name) + "=" + queryEscape(value);
        }
    }
    return out;
}

}  // namespace solvane::client::url
