#include "framedecoder.h"

#include "framecodec.h"

namespace pt7usb {

bool FrameDecoder::feed(std::string_view bytes)
{
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == FrameCodec::s_EndMarker) return true;
        if (b == FrameCodec::s_Escape) {
            m_escaped = true;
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
}

}  // namespace pt7usb
