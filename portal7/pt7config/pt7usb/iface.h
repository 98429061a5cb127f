#pragma once
#include <expected>
#include <string>

#include "pt7pb.pb.h"
#include "serialport.h"

namespace pt7usb {

// One open serial link to the gateway, alive for one operation.
class Iface
{
public:
    // replyTimeoutMs < 0 waits for every reply without limit.
    static std::expected<Iface, std::string> open(const std::string& dev, int replyTimeoutMs = -1);

    std::expected<void, std::string> WriteFrame(const pt7pb::USBFRAME& frame);
    std::expected<pt7pb::USBFRAME, std::string> ReadFrame();
    void Close();

    // One request and the reply that answers it. What waits in the input is
    // dropped first, and a reply to another request (one that came after its
    // command gave up, or a second copy) is skipped.
    std::expected<pt7pb::USBFRAME, std::string> exchange(const pt7pb::USBFRAME& request);

    // Frames skipped in one exchange before it fails.
    static constexpr int s_MaxSkippedReplies = 16;

private:
    // The next frame, keeping the bytes after its end for the one after.
    std::expected<pt7pb::USBFRAME, std::string> nextFrame();

    SerialPort m_port;
    int m_replyTimeoutMs = -1;
    // Bytes read after the end of the last frame of nextFrame.
    std::string m_unread;
};

}  // namespace pt7usb
