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

    // One request and its reply.
    std::expected<pt7pb::USBFRAME, std::string> exchange(const pt7pb::USBFRAME& request);

private:
    SerialPort m_port;
    int m_replyTimeoutMs = -1;
};

}  // namespace pt7usb
