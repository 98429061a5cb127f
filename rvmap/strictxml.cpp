#include "strictxml.h"

#include <cstdio>
#include <cstring>
#include <optional>

namespace rvmap {

namespace {

// The bounds of Fieldwright's own map reader: a real map nests a few levels
// and carries under a hundred attributes on an element; a background image
// is one long text.
constexpr int kMaxDepth = 256;
constexpr int kMaxAttributes = 512;
constexpr size_t kMaxAttributeBytes = size_t(16) << 20;
constexpr size_t kMaxTextBytes = size_t(64) << 20;

bool isXmlChar(uint32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool iequals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

// One pass over the raw text: encoding, references and where the root ends.
class Scanner
{
public:
    explicit Scanner(std::string_view t) : m_t(t) {}

    // On success, m_end is the offset just past the root's end tag.
    std::string run()
    {
        if (auto e = checkEncoding(); !e.empty())
            return e;
        if (m_t.starts_with("\xEF\xBB\xBF"))
            m_p = 3;
        if (m_t.substr(m_p).starts_with("<?xml") && m_t.size() > m_p + 5 && isSpace(m_t[m_p + 5]))
            if (auto e = checkDeclaration(); !e.empty())
                return e;
        int depth = 0;
        bool seenRoot = false;
        while (m_p < m_t.size()) {
            char c = m_t[m_p];
            if (c != '<') {
                if (!seenRoot) {
                    if (!isSpace(c))
                        return fault("text before the root element");
                    ++m_p;
                    continue;
                }
                const size_t from = m_p;
                if (c == '&') {
                    if (auto e = reference(); !e.empty())
                        return e;
                } else {
                    // Plain text is passed over whole.
                    m_p = nextOf(m_p, '<', '&');
                }
                if (auto e = countText(m_p - from); !e.empty())
                    return e;
                continue;
            }
            std::string_view rest = m_t.substr(m_p);
            std::string e;
            if (rest.starts_with("<!--"))
                e = skipPast("-->", "unterminated comment");
            else if (rest.starts_with("<?"))
                e = skipPast("?>", "unterminated processing instruction");
            else if (rest.starts_with("<![CDATA[")) {
                if (!seenRoot)
                    return fault("CDATA section outside the root element");
                const size_t from = m_p;
                e = skipPast("]]>", "unterminated CDATA section");
                if (e.empty())
                    e = countText(m_p - from);
            } else if (rest.starts_with("<!DOCTYPE")) {
                if (seenRoot)
                    return fault("document type declaration inside the root element");
                e = skipDoctype();
            } else if (rest.starts_with("</")) {
                m_text = 0;
                e = skipTag(false);
                --depth;
                if (e.empty() && depth == 0) {
                    m_end = m_p;
                    return {};
                }
                if (depth < 0)
                    return fault("unexpected end tag");
            } else {
                bool empty = false;
                m_text = 0;
                e = skipTag(true, &empty);
                seenRoot = true;
                if (e.empty() && !empty && ++depth > kMaxDepth)
                    return fault("elements nested deeper than " + std::to_string(kMaxDepth) + " levels");
                if (empty && depth == 0) {
                    m_end = m_p;
                    return {};
                }
            }
            if (!e.empty())
                return e;
        }
        if (!seenRoot)
            return m_t.empty() ? std::string("unexpected EOF") : fault("no root element");
        return fault("unexpected EOF: root element not closed");
    }

    size_t end() const { return m_end; }

private:
    std::string fault(const std::string& what) const { return fault(what, m_p); }

    // The first of the characters at or after `from`, or the end.
    size_t nextOf(size_t from, char a, char b, char c = 0) const
    {
        size_t end = m_t.size();
        for (char x : {a, b, c}) {
            if (x == 0 || from >= end)
                continue;
            if (const void* p = std::memchr(m_t.data() + from, x, end - from))
                end = static_cast<size_t>(static_cast<const char*>(p) - m_t.data());
        }
        return end;
    }

    // Text between two tags, CDATA sections included, is bounded.
    std::string countText(size_t bytes)
    {
        m_text += bytes;
        if (m_text > kMaxTextBytes)
            return fault("text longer than " + std::to_string(kMaxTextBytes) + " bytes");
        return {};
    }

    std::string fault(const std::string& what, size_t at) const
    {
        size_t line = 1;
        for (size_t i = 0; i < at && i < m_t.size(); ++i)
            if (m_t[i] == '\n')
                ++line;
        return "XML syntax error on line " + std::to_string(line) + ": " + what;
    }

    std::string checkEncoding()
    {
        const auto* s = reinterpret_cast<const unsigned char*>(m_t.data());
        size_t n = m_t.size();
        for (size_t i = 0; i < n;) {
            // Eight printable ASCII bytes at a time: no byte of 0x80 or more, none below 0x20.
            if (i + 8 <= n) {
                uint64_t w;
                std::memcpy(&w, s + i, 8);
                constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
                if (((w | ((w - 0x20 * ones) & ~w)) & highs) == 0) {
                    i += 8;
                    continue;
                }
            }
            uint32_t c = s[i];
            size_t len = 1;
            if (c >= 0x80) {
                if ((c & 0xE0) == 0xC0) {
                    len = 2;
                    c &= 0x1F;
                } else if ((c & 0xF0) == 0xE0) {
                    len = 3;
                    c &= 0x0F;
                } else if ((c & 0xF8) == 0xF0) {
                    len = 4;
                    c &= 0x07;
                } else {
                    return fault("invalid UTF-8", i);
                }
                if (i + len > n)
                    return fault("invalid UTF-8", i);
                for (size_t k = 1; k < len; ++k) {
                    if ((s[i + k] & 0xC0) != 0x80)
                        return fault("invalid UTF-8", i);
                    c = (c << 6) | (s[i + k] & 0x3F);
                }
                static const uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
                if (c < minimum[len])
                    return fault("invalid UTF-8", i);
            }
            if (!isXmlChar(c))
                return fault("illegal character code U+" + hex(c), i);
            i += len;
        }
        return {};
    }

    static std::string hex(uint32_t c)
    {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04X", c);
        return buf;
    }

    // "<?xml version=... encoding=... ?>": version 1.0 and UTF-8 only.
    std::string checkDeclaration()
    {
        size_t close = m_t.find("?>", m_p);
        if (close == std::string_view::npos)
            return fault("unterminated XML declaration");
        std::string_view decl = m_t.substr(m_p + 5, close - m_p - 5);
        auto pseudo = [&](std::string_view key) -> std::optional<std::string_view> {
            size_t k = decl.find(key);
            while (k != std::string_view::npos) {
                size_t q = k + key.size();
                while (q < decl.size() && isSpace(decl[q]))
                    ++q;
                if ((k == 0 || isSpace(decl[k - 1])) && q < decl.size() && decl[q] == '=') {
                    ++q;
                    while (q < decl.size() && isSpace(decl[q]))
                        ++q;
                    if (q < decl.size() && (decl[q] == '"' || decl[q] == '\'')) {
                        size_t e = decl.find(decl[q], q + 1);
                        if (e != std::string_view::npos)
                            return decl.substr(q + 1, e - q - 1);
                    }
                    return std::string_view();
                }
                k = decl.find(key, k + 1);
            }
            return std::nullopt;
        };
        if (auto v = pseudo("version"); v && *v != "1.0")
            return fault("unsupported version \"" + std::string(*v) + "\"; only version 1.0 is supported");
        if (auto enc = pseudo("encoding"); enc && !iequals(*enc, "UTF-8"))
            return fault("unsupported encoding \"" + std::string(*enc) + "\"; only UTF-8 is supported");
        m_p = close + 2;
        return {};
    }

    std::string skipPast(std::string_view terminator, const char* what)
    {
        size_t e = m_t.find(terminator, m_p + 2);
        if (e == std::string_view::npos)
            return fault(what);
        m_p = e + terminator.size();
        return {};
    }

    std::string skipDoctype()
    {
        size_t start = m_p;
        m_p += 9;
        int bracket = 0;
        while (m_p < m_t.size()) {
            char c = m_t[m_p];
            if (c == '"' || c == '\'') {
                size_t e = m_t.find(c, m_p + 1);
                if (e == std::string_view::npos)
                    break;
                m_p = e + 1;
                continue;
            }
            if (m_t.substr(m_p).starts_with("<!--")) {
                if (auto e = skipPast("-->", "unterminated comment"); !e.empty())
                    return e;
                continue;
            }
            if (c == '[')
                ++bracket;
            else if (c == ']')
                --bracket;
            else if (c == '>' && bracket <= 0) {
                ++m_p;
                return {};
            }
            ++m_p;
        }
        return fault("unterminated document type declaration", start);
    }

    // A start or end tag; checks references in attribute values.
    std::string skipTag(bool start, bool* empty = nullptr)
    {
        size_t begin = m_p;
        m_p += start ? 1 : 2;
        int attributes = 0;
        while (m_p < m_t.size()) {
            char c = m_t[m_p];
            if (c == '=' && ++attributes > kMaxAttributes)
                return fault("more than " + std::to_string(kMaxAttributes) + " attributes on one element");
            if (c == '"' || c == '\'') {
                if (!start)
                    return fault("unexpected quote in end tag");
                ++m_p;
                const size_t valueStart = m_p;
                while (m_p < m_t.size() && m_t[m_p] != c) {
                    // Plain characters are passed over whole.
                    m_p = nextOf(m_p, c, '<', '&');
                    if (m_p - valueStart > kMaxAttributeBytes)
                        return fault("attribute longer than " + std::to_string(kMaxAttributeBytes) + " bytes");
                    if (m_p >= m_t.size() || m_t[m_p] == c)
                        break;
                    if (m_t[m_p] == '<')
                        return fault("'<' in attribute value");
                    if (auto e = reference(); !e.empty())
                        return e;
                }
                if (m_p >= m_t.size())
                    break;
                ++m_p;
                continue;
            }
            if (c == '<')
                return fault("'<' inside a tag");
            if (c == '>') {
                if (empty)
                    *empty = m_t[m_p - 1] == '/';
                ++m_p;
                return {};
            }
            ++m_p;
        }
        return fault("unterminated tag", begin);
    }

    // "&name;" at m_p: only the five predefined entities and character references.
    std::string reference()
    {
        size_t semi = m_t.find(';', m_p);
        if (semi == std::string_view::npos || semi - m_p > 12)
            return fault("invalid character entity (no semicolon)");
        std::string_view name = m_t.substr(m_p + 1, semi - m_p - 1);
        if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos") {
            m_p = semi + 1;
            return {};
        }
        if (name.starts_with('#')) {
            std::string_view digits = name.substr(1);
            int base = 10;
            if (digits.starts_with('x')) {
                base = 16;
                digits.remove_prefix(1);
            }
            uint32_t v = 0;
            bool ok = !digits.empty();
            for (char d : digits) {
                int x = (d >= '0' && d <= '9')                 ? d - '0'
                        : base == 16 && d >= 'a' && d <= 'f' ? d - 'a' + 10
                        : base == 16 && d >= 'A' && d <= 'F' ? d - 'A' + 10
                                                              : -1;
                if (x < 0 || v > 0x10FFFF) {
                    ok = false;
                    break;
                }
                v = v * static_cast<uint32_t>(base) + static_cast<uint32_t>(x);
            }
            if (ok && isXmlChar(v)) {
                m_p = semi + 1;
                return {};
            }
            return fault("invalid character entity &" + std::string(name) + ";");
        }
        return fault("invalid character entity &" + std::string(name) + "; (only the predefined entities are allowed)");
    }

    std::string_view m_t;
    size_t m_p = 0;
    size_t m_end = 0;
    size_t m_text = 0;
};

}  // namespace

std::expected<std::unique_ptr<pugi::xml_document>, std::string> StrictXml::parse(std::string_view text)
{
    Scanner scanner(text);
    if (auto e = scanner.run(); !e.empty())
        return std::unexpected(e);
    auto doc = std::make_unique<pugi::xml_document>();
    const unsigned flags = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol | pugi::parse_ws_pcdata;
    pugi::xml_parse_result r = doc->load_buffer(text.data(), scanner.end(), flags, pugi::encoding_utf8);
    if (!r) {
        size_t line = 1;
        for (ptrdiff_t i = 0; i < r.offset && static_cast<size_t>(i) < text.size(); ++i)
            if (text[static_cast<size_t>(i)] == '\n')
                ++line;
        return std::unexpected("XML syntax error on line " + std::to_string(line) + ": " + r.description());
    }
    if (!doc->document_element())
        return std::unexpected(std::string("XML syntax error: no root element"));
    return doc;
}

std::string_view StrictXml::localName(std::string_view qname)
{
    size_t colon = qname.find(':');
    return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

XmlName StrictXml::elementName(const pugi::xml_node& element)
{
    std::string_view q = element.name();
    size_t colon = q.find(':');
    std::string prefix = colon == std::string_view::npos ? std::string() : std::string(q.substr(0, colon));
    std::string attr = prefix.empty() ? "xmlns" : "xmlns:" + prefix;
    XmlName n{std::string(), std::string(localName(q))};
    for (pugi::xml_node e = element; e && e.type() == pugi::node_element; e = e.parent()) {
        if (pugi::xml_attribute a = e.attribute(attr.c_str())) {
            n.Space = a.value();
            return n;
        }
    }
    n.Space = prefix;  // undeclared prefix: kept as written
    return n;
}

std::string StrictXml::directText(const pugi::xml_node& element)
{
    std::string s;
    for (pugi::xml_node c = element.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            s += c.value();
    return s;
}

}  // namespace rvmap
