#include "iface.h"

#include <iostream>

#include "framecodec.h"
#include "framedecoder.h"

namespace pt7usb {

namespace {
constexpr size_t s_ReadSize = 2048;
}

std::expected<Iface, std::string> Iface::open(const std::string& dev, int replyTimeoutMs)
{
    auto port = SerialPort::open(dev);
    if (!port) return std::unexpected(port.error());
    Iface iface;
    iface.m_port = std::move(*port);
    iface.m_replyTimeoutMs = replyTimeoutMs;
    return iface;
}

std::expected<void, std::string> Iface::WriteFrame(const pt7pb::USBFRAME& frame)
{
    auto bytes = FrameCodec::frame(frame);
    if (!bytes) return std::unexpected(bytes.error());
    return m_port.write(*bytes);
}

std::expected<pt7pb::USBFRAME, std::string> Iface::ReadFrame()
{
    FrameDecoder decoder;
    char buf[s_ReadSize];
    for (;;) {
        auto n = m_port.read(buf, sizeof buf, m_replyTimeoutMs);
        if (!n) return std::unexpected(n.error());
        const size_t dropped = decoder.droppedFrames();
        const bool complete = decoder.feed(std::string_view(buf, *n));
        if (decoder.droppedFrames() != dropped)
            std::cerr << "pt7cli: a frame from the gateway is longer than " << FrameDecoder::s_MaxBody
                      << " bytes; it is dropped up to its end marker" << std::endl;
        if (complete) return FrameCodec::decode(decoder.body());
    }
}

void Iface::Close()
{
    m_port.close();
}

std::expected<pt7pb::USBFRAME, std::string> Iface::exchange(const pt7pb::USBFRAME& request)
{
    if (auto w = WriteFrame(request); !w) return std::unexpected(w.error());
    return ReadFrame();
}

}  // namespace pt7usb
