// Gateway frame decoder on endless input: the input, repeated, is one stream
// fed in reads of varying size. The body never outgrows its bound, and how
// the stream is cut into reads changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "framecodec.h"
#include "framedecoder.h"

namespace {

struct Outcome {
    bool complete = false;
    std::string body;
    size_t dropped = 0;
};

// Feeds the stream in reads of `step` bytes up to the first complete frame.
Outcome feedInReads(std::string_view stream, size_t step, size_t maxBody)
{
    pt7usb::FrameDecoder d(maxBody);
    Outcome o;
    for (size_t at = 0; at < stream.size() && !o.complete; at += step) {
        o.complete = d.feed(stream.substr(at, step));
        if (d.body().size() > maxBody || d.body().capacity() > 2 * maxBody + 64)
            std::abort();
    }
    o.body = d.body();
    o.dropped = d.droppedFrames();
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t maxBody = 1 + size_t(data[0]) * 16;
    const size_t repeats = 1 + data[1] % 64;
    const std::string_view piece(reinterpret_cast<const char*>(data) + 2, size - 2);
    std::string stream;
    stream.reserve(piece.size() * repeats);
    for (size_t i = 0; i < repeats && stream.size() < (size_t(1) << 16); ++i) stream += piece;

    const Outcome whole = feedInReads(stream, stream.size() ? stream.size() : 1, maxBody);
    const Outcome small = feedInReads(stream, 1 + size % 13, maxBody);
    const Outcome reads = feedInReads(stream, 2048, maxBody);
    for (const Outcome* o : {&small, &reads})
        if (o->complete != whole.complete || o->body != whole.body || o->dropped != whole.dropped) std::abort();
    if (whole.complete) (void)pt7usb::FrameCodec::decode(whole.body);
    return 0;
}
