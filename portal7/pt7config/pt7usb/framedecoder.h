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
    // Longest body kept. Requests carry at most 2048 file bytes and replies
    // (status, configuration, certificates, download chunks) stay far below
    // this; a longer frame is dropped up to its end marker.
    static constexpr size_t s_MaxBody = size_t(1) << 20;

    explicit FrameDecoder(size_t maxBody = s_MaxBody) : m_maxBody(maxBody) {}

    // Takes bytes in order until the end marker; returns true when a frame of
    // at most the longest body is complete. Bytes after the marker are not
    // looked at. The end of a dropped frame starts a new one.
    bool feed(std::string_view bytes);
    // Bytes of the last feed taken, up to and including the end marker.
    size_t used() const { return m_used; }
    const std::string& body() const { return m_body; }
    void reset();

    // The current frame went over the longest body and is being dropped.
    bool dropping() const { return m_dropping; }
    // Frames dropped since construction.
    size_t droppedFrames() const { return m_dropped; }

private:
    std::string m_body;
    size_t m_maxBody;
    size_t m_dropped = 0;
    size_t m_used = 0;
    bool m_escaped = false;
    bool m_dropping = false;
};

}  // namespace pt7usb
