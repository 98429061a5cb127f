#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pt7usb {

// Collects the unstuffed body of one frame from successive reads.
class FrameDecoder
{
public:
    // Takes bytes in order until the end marker; returns true when the frame
    // is complete. Bytes after the marker are not looked at.
    bool feed(std::string_view bytes);
    const std::string& body() const { return m_body; }
    void reset();

private:
    std::string m_body;
    bool m_escaped = false;
};

}  // namespace pt7usb
