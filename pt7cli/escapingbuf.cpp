#include "escapingbuf.h"

#include <cstdio>

namespace pt7cli {

EscapingBuf::~EscapingBuf()
{
    if (m_pendingC2)
        m_target->sputc(static_cast<char>(0xC2));
}

void EscapingBuf::put(unsigned char c)
{
    char buf[8];
    if (m_pendingC2) {
        m_pendingC2 = false;
        if (c >= 0x80 && c <= 0x9F) {
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            m_target->sputn(buf, 6);
            return;
        }
        m_target->sputc(static_cast<char>(0xC2));
    }
    if (c == 0xC2) {
        m_pendingC2 = true;
        return;
    }
    if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) {
        std::snprintf(buf, sizeof buf, "\\x%02x", c);
        m_target->sputn(buf, 4);
        return;
    }
    m_target->sputc(static_cast<char>(c));
}

EscapingBuf::int_type EscapingBuf::overflow(int_type c)
{
    if (!traits_type::eq_int_type(c, traits_type::eof()))
        put(static_cast<unsigned char>(traits_type::to_char_type(c)));
    return traits_type::not_eof(c);
}

std::streamsize EscapingBuf::xsputn(const char* s, std::streamsize n)
{
    for (std::streamsize i = 0; i < n; ++i)
        put(static_cast<unsigned char>(s[i]));
    return n;
}

int EscapingBuf::sync()
{
    return m_target->pubsync();
}

}  // namespace pt7cli
