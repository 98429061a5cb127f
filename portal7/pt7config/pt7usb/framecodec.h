#pragma once
#include <expected>
#include <string>
#include <string_view>

#include "pt7pb.pb.h"

namespace pt7usb {

// Wire encoding of USBFRAME messages and their byte stuffing.
class FrameCodec
{
public:
    static constexpr unsigned char s_EndMarker = 0x7E;
    static constexpr unsigned char s_Escape = 0x7D;

    // Stuffed body followed by the end marker.
    static std::string stuff(std::string_view body);
    // Wire encoding, failing when a required field is missing.
    static std::expected<std::string, std::string> encode(const pt7pb::USBFRAME& frame);
    // Whole frame as written: encoding, stuffed, end marker.
    static std::expected<std::string, std::string> frame(const pt7pb::USBFRAME& frame);
    static std::expected<pt7pb::USBFRAME, std::string> decode(std::string_view body);
};

}  // namespace pt7usb
