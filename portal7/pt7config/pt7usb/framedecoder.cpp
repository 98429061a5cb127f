#include "framedecoder.h"

#include "framecodec.h"

namespace pt7usb {

bool FrameDecoder::feed(std::string_view bytes)
{
    m_used = 0;
    for (char c : bytes) {
        ++m_used;
        const auto b = static_cast<unsigned char>(c);
        if (b == FrameCodec::s_EndMarker) {
            if (!m_dropping) return true;
            m_dropping = false;
            m_escaped = false;
            continue;
        }
        if (b == FrameCodec::s_Escape) {
            m_escaped = true;
            continue;
        }
        if (m_dropping) {
            m_escaped = false;
            continue;
        }
        if (m_body.size() >= m_maxBody) {
            m_body = std::string();  // gives the memory back
            m_escaped = false;
            m_dropping = true;
            ++m_dropped;
            continue;
        }
        m_body += static_cast<char>(m_escaped ? static_cast<unsigned char>(b + 0x20) : b);
        m_escaped = false;
    }
    return false;
}

void FrameDecoder::reset()
{
    m_body.clear();
    m_escaped = false;
    m_dropping = false;
}

}  // namespace pt7usb
