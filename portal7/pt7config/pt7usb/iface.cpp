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
    auto frame = nextFrame();
    m_unread.clear();
    return frame;
}

std::expected<pt7pb::USBFRAME, std::string> Iface::nextFrame()
{
    FrameDecoder decoder;
    char buf[s_ReadSize];
    std::string_view bytes = m_unread;
    for (;;) {
        if (bytes.empty()) {
            auto n = m_port.read(buf, sizeof buf, m_replyTimeoutMs);
            if (!n) return std::unexpected(n.error());
            bytes = std::string_view(buf, *n);
        }
        const size_t dropped = decoder.droppedFrames();
        const bool complete = decoder.feed(bytes);
        if (decoder.droppedFrames() != dropped)
            std::cerr << "pt7cli: a frame from the gateway is longer than " << FrameDecoder::s_MaxBody
                      << " bytes; it is dropped up to its end marker" << std::endl;
        bytes.remove_prefix(decoder.used());
        if (complete) {
            m_unread = std::string(bytes);
            return FrameCodec::decode(decoder.body());
        }
    }
}

void Iface::Close()
{
    m_port.close();
}

namespace {

// The gateway names the request it answers, and the chunk in file transfers;
// a request it could not read is answered with UNKNOWN_METHOD.
bool answers(const pt7pb::USBFRAME& reply, const pt7pb::USBFRAME& request)
{
    if (reply.requestmethod() == pt7pb::USBFRAME::UNKNOWN_METHOD) return true;
    if (reply.requestmethod() != request.requestmethod()) return false;
    // An earlier chunk's reply; a later one is the caller's sequence error.
    return !(request.has_ftp() && reply.ftp().seqnum() < request.ftp().seqnum());
}

}  // namespace

std::expected<pt7pb::USBFRAME, std::string> Iface::exchange(const pt7pb::USBFRAME& request)
{
    m_port.dropInput();
    m_unread.clear();
    if (auto w = WriteFrame(request); !w) return std::unexpected(w.error());
    for (int skipped = 0;; ++skipped) {
        auto reply = nextFrame();
        if (!reply || answers(*reply, request)) return reply;
        if (skipped == s_MaxSkippedReplies)
            return std::unexpected("no reply to " + pt7pb::USBFRAME::RequestMethod_Name(request.requestmethod()) +
                                   " among " + std::to_string(skipped + 1) + " frames from the gateway");
        std::cerr << "pt7cli: a late reply to " << pt7pb::USBFRAME::RequestMethod_Name(reply->requestmethod());
        if (reply->has_ftp()) std::cerr << " chunk " << reply->ftp().seqnum();
        std::cerr << " is skipped" << std::endl;
    }
}

}  // namespace pt7usb
