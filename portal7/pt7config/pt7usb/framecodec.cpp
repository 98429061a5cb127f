#include "framecodec.h"

namespace pt7usb {

std::string FrameCodec::stuff(std::string_view body)
{
    std::string out;
    out.reserve(body.size() + body.size() / 8 + 1);
    for (char c : body) {
        const auto b = static_cast<unsigned char>(c);
        if (b == s_EndMarker || b == s_Escape) {
            out += static_cast<char>(s_Escape);
            out += static_cast<char>(b - 0x20);
        } else {
            out += c;
        }
    }
    out += static_cast<char>(s_EndMarker);
    return out;
}

std::expected<std::string, std::string> FrameCodec::encode(const pt7pb::USBFRAME& frame)
{
    if (!frame.IsInitialized())
        return std::unexpected("proto: required field " + frame.InitializationErrorString() + " not set");
    std::string out;
    if (!frame.SerializePartialToString(&out)) return std::unexpected(std::string("proto: cannot encode frame"));
    return out;
}

std::expected<std::string, std::string> FrameCodec::frame(const pt7pb::USBFRAME& frame)
{
    auto body = encode(frame);
    if (!body) return std::unexpected(body.error());
    return stuff(*body);
}

std::expected<pt7pb::USBFRAME, std::string> FrameCodec::decode(std::string_view body)
{
    pt7pb::USBFRAME frame;
    if (!frame.ParsePartialFromArray(body.data(), static_cast<int>(body.size())))
        return std::unexpected(std::string("proto: cannot parse invalid wire-format data"));
    if (!frame.IsInitialized())
        return std::unexpected("proto: required field " + frame.InitializationErrorString() + " not set");
    return frame;
}

}  // namespace pt7usb
