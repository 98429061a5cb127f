#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "client.h"
#include "portal7peer.h"
#include "testhome.h"

using pt7pb::USBFRAME;

namespace {

struct Gateway {
    std::filesystem::path dir = fwtest::freshDir("gw");
    Portal7Peer peer{dir};
    pt7usb::Client client;
    Gateway()
    {
        client.Dev = peer.devicePath().string();
        client.ReplyTimeoutMs = 3000;
    }
    std::vector<USBFRAME> requests() const
    {
        std::vector<USBFRAME> out;
        for (const auto& body : peer.requests()) {
            USBFRAME f;
            f.ParsePartialFromString(body);
            out.push_back(f);
        }
        return out;
    }
};

std::string randomBytes(size_t n)
{
    std::mt19937 gen(42);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(gen());
    return s;
}

std::string slurp(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(Pt7Client, StatusAndConfigReplies)
{
    Gateway gw;
    pt7pb::STATUS st;
    st.set_serialnumber("P7-0042");
    st.mutable_unknown_fields()->AddVarint(77, 1);
    gw.peer.setStatus(st);
    auto s = gw.client.GetStatus();
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(s->serialnumber(), "P7-0042");
    EXPECT_EQ(s->unknown_fields().field_count(), 1);

    struct Case {
        std::optional<int> code;
        Portal7Peer::Fault fault;
        std::string status;
        std::string set;
    } cases[] = {
        {std::nullopt, Portal7Peer::Fault::None, "server says: UNKNOWN_STATUS", "UNKNOWN_STATUS"},
        {9, Portal7Peer::Fault::None, "server says: 9", "9"},
        {2, Portal7Peer::Fault::None, "server says: ERROR_BAD_REQUEST", "ERROR_BAD_REQUEST"},
        {1, Portal7Peer::Fault::NoPayload, "server response did not contain any information", ""},
    };
    for (const auto& c : cases) {
        gw.peer.setResponseCode(c.code);
        gw.peer.setFault(c.fault);
        auto r = gw.client.GetStatus();
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.status);
        auto g = gw.client.GetConfig();
        ASSERT_FALSE(g);
        EXPECT_EQ(g.error(), c.status);
        auto set = gw.client.SetConfig(pt7pb::CONFIG());
        EXPECT_EQ(set ? std::string() : set.error(), c.set);
    }
}

TEST(Pt7Client, SplitWritesAndSilence)
{
    Gateway gw;
    pt7pb::CONFIG cfg;
    cfg.mutable_ethernet()->set_name(std::string(300, '\x7e'));
    gw.peer.setConfig(cfg);
    gw.peer.setFault(Portal7Peer::Fault::SplitWrites);
    auto c = gw.client.GetConfig();
    ASSERT_TRUE(c) << c.error();
    EXPECT_EQ(c->ethernet().name(), std::string(300, '\x7e'));

    gw.peer.setFault(Portal7Peer::Fault::Silence);
    gw.client.ReplyTimeoutMs = 100;
    auto r = gw.client.RebootCommand();
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("no reply"), std::string::npos);
}

TEST(Pt7Client, UploadChunksAndDownloadRoundTrip)
{
    Gateway gw;
    const auto local = gw.dir / "big.bin";
    const std::string data = randomBytes(5000);
    std::ofstream(local, std::ios::binary) << data;
    ASSERT_TRUE(gw.client.PostFile("big.bin", local.string()));
    EXPECT_EQ(gw.peer.file("big.bin"), data);
    auto reqs = gw.requests();
    ASSERT_EQ(reqs.size(), 4u);  // 2048 + 2048 + 904, then the empty last frame
    for (size_t i = 0; i < reqs.size(); ++i) {
        EXPECT_EQ(reqs[i].requestmethod(), USBFRAME::FTP_POST);
        EXPECT_EQ(reqs[i].ftp().seqnum(), i);
        EXPECT_EQ(reqs[i].ftp().payload().size(), 2048u);
        EXPECT_EQ(reqs[i].ftp().eof(), i == 3);
    }
    EXPECT_EQ(reqs[2].ftp().length(), 904u);
    EXPECT_EQ(reqs[3].ftp().length(), 0u);

    gw.peer.setDownloadChunk(1500);
    const auto back = gw.dir / "back.bin";
    ASSERT_TRUE(gw.client.GetFile("big.bin", back.string()));
    EXPECT_EQ(slurp(back), data);

    auto missing = gw.client.GetFile("nope", back.string());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "ERROR_FILE_NOT_FOUND");
}

TEST(Pt7Client, UploadEdgeSizes)
{
    Gateway gw;
    for (size_t size : {size_t(0), size_t(2048)}) {
        const auto local = gw.dir / ("f" + std::to_string(size));
        std::ofstream(local, std::ios::binary) << std::string(size, 'z');
        const size_t before = gw.peer.requests().size();
        ASSERT_TRUE(gw.client.PostFile("f", local.string()));
        const auto reqs = gw.requests();
        const size_t frames = reqs.size() - before;
        EXPECT_EQ(frames, size == 0 ? 1u : 2u);
        EXPECT_EQ(reqs.back().ftp().length(), 0u);
        EXPECT_TRUE(reqs.back().ftp().eof());
        EXPECT_EQ(gw.peer.file("f")->size(), size);
    }
    EXPECT_FALSE(gw.client.PostFile("f", (gw.dir / "absent").string()));
    EXPECT_EQ(gw.peer.requests().size(), 3u);  // nothing sent for a missing local file
}

// A file that grows while it is sent goes up to the size it had when it was
// opened; the rest fails the upload, and the gateway keeps no file.
TEST(Pt7Client, UploadStopsAtTheSizeTheFileHadWhenOpened)
{
    Gateway gw;
    const auto local = gw.dir / "growing.bin";
    std::ofstream(local, std::ios::binary) << std::string(3000, 'a');
    auto file = fw::openRegularFile(local.string());
    ASSERT_TRUE(file) << file.error();
    std::ofstream(local, std::ios::binary | std::ios::app) << std::string(100, 'b');
    auto p = gw.client.PostFile("g", *file);
    ASSERT_FALSE(p);
    EXPECT_EQ(p.error(), "read " + local.string() + ": more than its size of 3000 bytes; the file grows or never ends");
    size_t sent = 0;
    for (const auto& req : gw.requests()) {
        sent += req.ftp().length();
        EXPECT_FALSE(req.ftp().eof());
    }
    EXPECT_EQ(sent, 3000u);
    EXPECT_FALSE(gw.peer.file("g"));
}

TEST(Pt7Client, OutOfSequenceReplies)
{
    Gateway gw;
    gw.peer.putFile("log.txt", "hello");
    gw.peer.setFault(Portal7Peer::Fault::WrongSequence);
    const auto local = gw.dir / "log.txt";
    auto r = gw.client.GetFile("log.txt", local.string());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "server replies out of sequence");
    EXPECT_TRUE(std::filesystem::exists(local));
    EXPECT_EQ(std::filesystem::file_size(local), 0u);

    auto p = gw.client.PostFile("up", local.string());
    ASSERT_FALSE(p);
    EXPECT_EQ(p.error(), "sequence error");
}

TEST(Pt7Client, CommandsAndUpdate)
{
    Gateway gw;
    ASSERT_TRUE(gw.client.RebootCommand());
    ASSERT_TRUE(gw.client.RestartAppCommand());
    EXPECT_EQ(gw.peer.operations(), (std::vector<int>{pt7pb::CMD::REBOOT, pt7pb::CMD::RESTART_APP}));
    auto u = gw.client.UpdateAppFile("app.bin");
    ASSERT_FALSE(u);
    EXPECT_EQ(u.error(), "ERROR_FILE_NOT_FOUND");
    const auto reqs = gw.requests();
    EXPECT_FALSE(reqs.back().ftp().has_seqnum());
    EXPECT_FALSE(reqs.back().has_responsecode());

    auto none = gw.client.GetCertificate();  // the gateway holds no certificate yet
    ASSERT_FALSE(none);
    gw.peer.setResponseCode(3);
    auto coded = gw.client.GetCertificate();
    ASSERT_FALSE(coded);
    EXPECT_EQ(coded.error(), "GETCERT: ERROR_FILE_NOT_FOUND");
}

// A reply that came after its command gave up, or a second copy of one, is
// never taken for the answer to a later request.
TEST(Pt7Client, StaleRepliesAreNotTakenForTheAnswer)
{
    pt7pb::STATUS current;
    current.set_serialnumber("P7-0042");
    USBFRAME stale;
    stale.set_requestmethod(USBFRAME::STATUS_GET);
    stale.set_responsecode(USBFRAME::OK);
    stale.mutable_status()->set_serialnumber("stale");

    struct Case {
        const char* name;
        Portal7Peer::Fault fault;
        bool unasked;  // a stale status reply waits before the first request
    } cases[] = {
        {"waiting in the input", Portal7Peer::Fault::None, true},
        {"late", Portal7Peer::Fault::AnswerLate, false},
        {"twice", Portal7Peer::Fault::AnswerTwice, false},
    };
    for (const Case& c : cases) {
        Gateway gw;
        gw.peer.setStatus(current);
        gw.peer.setFault(c.fault);
        if (c.unasked) gw.peer.sendUnasked(stale);
        if (c.fault == Portal7Peer::Fault::AnswerLate) {
            gw.client.ReplyTimeoutMs = 100;
            EXPECT_FALSE(gw.client.GetConfig()) << c.name;  // its reply comes with the next one
            gw.client.ReplyTimeoutMs = 3000;
        }
        auto s = gw.client.GetStatus();
        ASSERT_TRUE(s) << c.name << ": " << s.error();
        EXPECT_EQ(s->serialnumber(), "P7-0042") << c.name;
        auto g = gw.client.GetConfig();
        EXPECT_TRUE(g) << c.name << ": " << (g ? "" : g.error());
        // Within a transfer an earlier chunk's reply is skipped too.
        const auto local = gw.dir / "up.bin";
        const std::string data = randomBytes(5000);
        std::ofstream(local, std::ios::binary) << data;
        auto p = gw.client.PostFile("up.bin", local.string());
        EXPECT_TRUE(p) << c.name << ": " << (p ? "" : p.error());
        EXPECT_EQ(gw.peer.file("up.bin"), data) << c.name;
        EXPECT_TRUE(gw.client.RebootCommand()) << c.name;
    }
}
