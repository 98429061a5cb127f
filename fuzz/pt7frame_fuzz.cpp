// Gateway frames: unstuffing, message decoding, both output forms, and the
// configuration JSON reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <google/protobuf/stubs/logging.h>

#include "client.h"
#include "framecodec.h"
#include "framedecoder.h"
#include "messageformat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        google::protobuf::SetLogHandler(nullptr);  // invalid UTF-8 warnings
        return true;
    }();
    (void)quiet;
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    pt7usb::FrameDecoder decoder;
    // The first byte picks how the input is split into reads.
    const size_t step = size ? (data[0] % 7) + 1 : 1;
    bool done = false;
    for (size_t at = 0; at < in.size() && !done; at += step) done = decoder.feed(in.substr(at, step));
    if (auto frame = pt7usb::FrameCodec::decode(done ? std::string_view(decoder.body()) : in)) {
        (void)pt7pb::MessageFormat::textForm(*frame);
        (void)pt7pb::MessageFormat::jsonForm(*frame);
        (void)pt7usb::Client::codeText(*frame);
        (void)pt7usb::FrameCodec::frame(*frame);
    }
    pt7pb::CONFIG config;
    if (pt7pb::MessageFormat::fromJson(in, config)) (void)pt7pb::MessageFormat::textForm(config);
    return 0;
}
