#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "framecodec.h"
#include "framedecoder.h"
#include "iface.h"
#include "testhome.h"

using pt7pb::USBFRAME;
using pt7usb::FrameCodec;
using pt7usb::FrameDecoder;

namespace {
std::string bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int c : b) s += static_cast<char>(c);
    return s;
}
}  // namespace

TEST(Pt7Framing, RequestsAsWritten)
{
    USBFRAME status;
    status.set_requestmethod(USBFRAME::STATUS_GET);
    EXPECT_EQ(*FrameCodec::frame(status), bytes({0x08, 0x01, 0x7E}));

    USBFRAME reboot;
    reboot.set_requestmethod(USBFRAME::CMD);
    reboot.mutable_cmd()->set_operation(pt7pb::CMD::REBOOT);
    EXPECT_EQ(*FrameCodec::frame(reboot), bytes({0x08, 0x08, 0x32, 0x02, 0x08, 0x01, 0x7E}));

    USBFRAME get;
    get.set_requestmethod(USBFRAME::FTP_GET);
    get.mutable_ftp()->set_filename("x");
    get.mutable_ftp()->set_seqnum(0);
    EXPECT_EQ(*FrameCodec::frame(get), bytes({0x08, 0x05, 0x2A, 0x05, 0x0A, 0x01, 0x78, 0x10, 0x00, 0x7E}));

    USBFRAME bad;
    bad.set_requestmethod(USBFRAME::CONFIG_SET);
    bad.mutable_config()->mutable_factory()->set_serialnumber("S");
    auto r = FrameCodec::frame(bad);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("magicKey"), std::string::npos);
}

TEST(Pt7Framing, StuffingRoundTripsAndSplitsJoin)
{
    EXPECT_EQ(FrameCodec::stuff(bytes({0x7E, 0x01, 0x7D})), bytes({0x7D, 0x5E, 0x01, 0x7D, 0x5D, 0x7E}));

    FrameDecoder d;
    EXPECT_FALSE(d.feed(bytes({0x41, 0x7D})));  // escape mark carries over to the next read
    EXPECT_FALSE(d.feed(bytes({0x5E, 0x7D, 0x5D})));
    EXPECT_TRUE(d.feed(bytes({0x42, 0x7E, 0x43})));
    EXPECT_EQ(d.body(), bytes({0x41, 0x7E, 0x7D, 0x42}));

    FrameDecoder lone;
    EXPECT_TRUE(lone.feed(bytes({0x7E})));
    EXPECT_FALSE(FrameCodec::decode(lone.body()));  // requestMethod is required
}

TEST(Pt7Framing, OverlongFrameIsDroppedUpToItsEndAndTheNextOneComes)
{
    FrameDecoder d(4);
    EXPECT_FALSE(d.feed(bytes({0x41, 0x42, 0x7D, 0x5E, 0x43})));  // four bytes: still kept
    EXPECT_FALSE(d.dropping());
    EXPECT_FALSE(d.feed(bytes({0x44, 0x45, 0x7D})));
    EXPECT_TRUE(d.dropping());
    EXPECT_EQ(d.body(), "");
    EXPECT_FALSE(d.feed(std::string(100000, 'x')));
    EXPECT_TRUE(d.feed(bytes({0x5E, 0x46, 0x7E, 0x08, 0x01, 0x7E})));  // the end starts a new frame
    EXPECT_EQ(d.body(), bytes({0x08, 0x01}));
    EXPECT_EQ(d.droppedFrames(), 1u);

    FrameDecoder exact(2);
    EXPECT_TRUE(exact.feed(bytes({0x08, 0x01, 0x7E})));
    EXPECT_EQ(exact.droppedFrames(), 0u);
}

TEST(Pt7Framing, OpenRefusesNonTerminalAndTimesOutOnSilence)
{
    const auto dir = fwtest::freshDir("tty");
    const auto plain = dir / "plain";
    { FILE* f = std::fopen(plain.c_str(), "w"); std::fclose(f); }
    auto r = pt7usb::Iface::open(plain.string());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "File is not a tty");
    EXPECT_FALSE(pt7usb::Iface::open((dir / "missing").string()));

    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ::grantpt(master);
    ::unlockpt(master);
    auto iface = pt7usb::Iface::open(::ptsname(master), 50);
    ASSERT_TRUE(iface) << iface.error();
    // Reply split over writes, with the tail after the end marker dropped.
    const std::string reply = *FrameCodec::encode([] {
        USBFRAME f;
        f.set_requestmethod(USBFRAME::GETCERT);
        f.set_responsecode(USBFRAME::OK);
        f.mutable_rawcert()->set_certdata(std::string("\x7e\x7d\x00", 3));
        return f;
    }());
    const std::string stuffed = FrameCodec::stuff(reply) + "junk";
    ASSERT_EQ(::write(master, stuffed.data(), 3), 3);
    ::tcdrain(master);
    ASSERT_EQ(::write(master, stuffed.data() + 3, stuffed.size() - 3), static_cast<ssize_t>(stuffed.size() - 3));
    auto frame = iface->ReadFrame();
    ASSERT_TRUE(frame) << frame.error();
    EXPECT_EQ(frame->rawcert().certdata(), std::string("\x7e\x7d\x00", 3));

    auto silent = iface->ReadFrame();  // "junk" then nothing more
    ASSERT_FALSE(silent);
    EXPECT_NE(silent.error().find("no reply within 50 ms"), std::string::npos);
    iface->Close();
    ::close(master);
}
