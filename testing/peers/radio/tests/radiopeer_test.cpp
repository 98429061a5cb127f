/*
 * Feeds the test peers hand-written bytes and checks what comes back. The framing functions and
 * the coprocessor are called directly, with no serial line between, while the Ethernet module is
 * reached over a real UDP socket on loopback. The coprocessor's replies are return values of
 * handle; an answer given late is fetched with takeUnsolicited. State carries over from step to
 * step within a test, so the order of its calls matters.
 */
#include <gtest/gtest.h>

#include "ashwire.h"
#include "ezspcoprocessor.h"
#include "ethermodulepeer.h"

#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace fwpeer;

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

TEST(AshWire, FramesOfTheCoprocessorSide)
{
    // The frame adds a two-byte checksum and the closing flag 7E to the control byte and data.
    EXPECT_EQ(ash::frame(0xC1, hex("02 02")), hex("C1 02 02 9B 7B 7E"));
    EXPECT_EQ(ash::frame(0x81), hex("81 60 59 7E"));
    // Randomising XORs the data with a fixed sequence, so zero bytes come out as the sequence
    // itself.
    EXPECT_EQ(ash::randomise(QByteArray(5, '\0')), hex("42 21 A8 54 2A"));
    ash::Splitter s;
    // 1A is ASH's cancel byte, ahead of a reset frame. The second 7E closes an empty frame, which
    // must not be counted. The data 7E 00 travels as 3C 21 and the splitter has to turn it back.
    const QList<ash::Frame> f = s.feed(hex("1A C0 38 BC 7E 7E") + ash::frame(0x2B, ash::randomise(hex("7E 00"))));
    ASSERT_EQ(f.size(), 2);
    EXPECT_EQ(f[0].kind, ash::Kind::Rst);
    EXPECT_EQ(f[1].kind, ash::Kind::Data);
    // The control byte 2B is 0 010 1 011 in bits: data frame, frame number 2, retransmit set,
    // acknowledgement number 3.
    EXPECT_EQ(f[1].frmNum, 2);
    EXPECT_TRUE(f[1].retransmit);
    EXPECT_EQ(f[1].ackNum, 3);
    EXPECT_EQ(f[1].data, hex("7E 00"));
}

TEST(EzspCoprocessor, AnswersInTheRequestsHeaderForm)
{
    EzspCoprocessor core(8);
    // The short header is sequence, control, one-byte id. The request asks for version 4 and the
    // reply offers 8, the number given to the constructor.
    EXPECT_EQ(core.handle(hex("01 00 00 04")), QList<QByteArray>{hex("01 80 00 08 02 20 67")});
    // The long header has two control bytes and a two-byte id, low byte first; the reply keeps
    // that form.
    EXPECT_EQ(core.handle(hex("02 00 01 53 00 0C 02 00")), QList<QByteArray>{hex("02 80 01 53 00 00")});
    EXPECT_EQ(core.configValue(0x0C), 2);
    core.setNodeId(0x1234);
    EXPECT_EQ(core.handle(hex("03 00 27")), QList<QByteArray>{hex("03 80 27 34 12")});
    core.setConfigStatus(0x0D, 0x35);
    EXPECT_EQ(core.handle(hex("04 00 53 0D 05 00")), QList<QByteArray>{hex("04 80 53 35")});
    EXPECT_FALSE(core.hasConfigValue(0x0D));
    // The refused request is recorded too, and ids of both header forms are kept as 16-bit
    // numbers.
    EXPECT_EQ(core.frameIds(), (QList<quint16>{0x00, 0x53, 0x27, 0x53}));
}

}  // namespace

// Requests of a command left unanswered: kept, not handled, and the count runs down.
TEST(EtherModulePeer, LeavesTheNextRequestsOfACommandUnanswered)
{
    fwpeer::EtherModulePeer peer;
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(peer.udpPort());
    // An answer that never comes makes recv fail after 5 s instead of blocking the test run.
    timeval wait {5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    const auto setName = [&](quint32 sequence, const char* name) {
        // The 76 bytes are a 12-byte header and 64 bytes of payload, the length written at offset
        // 6. The name overwrites as many zeros as it has characters, so the size stays the same.
        QByteArray d(76, '\0');
        qToLittleEndian<quint32>(0x6F787950, d.data());
        qToLittleEndian<quint16>(0x1003, d.data() + 4);
        qToLittleEndian<quint16>(64, d.data() + 6);
        qToLittleEndian<quint32>(sequence, d.data() + 8);
        d.replace(12, int(qstrlen(name)), name);
        ::sendto(fd, d.constData(), size_t(d.size()), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    };
    peer.leaveUnanswered(0x1003, 1);
    setName(1, "First");
    // The first request must have arrived before the second is sent, so that it is the one that
    // uses up the single silence.
    ASSERT_TRUE(peer.waitForUdpRequests(1, 5000));
    setName(2, "Second");
    char reply[64];
    const ssize_t got = ::recv(fd, reply, sizeof reply, 0);
    ::close(fd);
    ASSERT_EQ(got, 16);
    EXPECT_EQ(qFromLittleEndian<quint16>(reply + 4), 0x0001);
    EXPECT_EQ(qFromLittleEndian<quint32>(reply + 8), 2u);  // the answer is the second request's
    EXPECT_EQ(peer.udpRequests().size(), 2);
    EXPECT_EQ(peer.name(), QStringLiteral("Second"));
}

// A node on a network of its own hears unicasts only while the coprocessor is on that network,
// follows its unit's network change, and a change it left unanswered it takes and answers late.
TEST(EzspCoprocessor, ANodeOnItsOwnNetworkFollowsItsUnitsChange)
{
    EzspCoprocessor core(8);
    core.addNetwork({0x1111, 0x0100, 11});
    core.addNetwork({0x2222, 0x0200, 11});
    core.addFixture(0x00A1B201, 0xB201);
    auto script = std::make_shared<FixtureUnitScript>();
    core.editNode(0x00A1B201, [&](EzspCoprocessor::RadioNode& n) {
        n.network = 0x1111;
        // The test and the node share this script, so a silence set later through script reaches
        // the node.
        n.script = script;
    });
    quint8 sequence = 0;
    const auto request = [&](quint16 frameId, const QByteArray& parameters) {
        QByteArray f;
        f.append(char(++sequence)).append(char(0)).append(char(1));
        f.append(char(frameId & 0xFF)).append(char(frameId >> 8));
        // All frames that handle returns are joined, so the checks below search the direct reply
        // and whatever followed it together.
        return core.handle(f + parameters).join();
    };
    // Joins the network of that extended PAN id: the node type, then the network's parameters.
    const auto join = [&](quint64 extendedPanId, quint16 panId) {
        QByteArray p(33, '\0');
        p[0] = char(2);
        for (int i = 0; i < 8; ++i)
            p[1 + i] = char((extendedPanId >> (8 * i)) & 0xFF);
        p[1 + 8] = char(panId & 0xFF);
        p[1 + 9] = char(panId >> 8);
        p[1 + 11] = char(11);  // channel
        request(0x1F, p);
    };
    const auto send = [&](const QByteArray& text) {
        // Sixteen bytes precede the text: the destination B201 at bytes 1 and 2, low byte first,
        // and the text's length in the last one.
        QByteArray p(16, '\0');
        p[1] = char(0x01);
        p[2] = char(0xB2);
        p[15] = char(text.size());
        return request(0x34, p + text);
    };
    join(0x2222, 0x0200);
    EXPECT_FALSE(send("G0002").contains("G0002:"));
    join(0x1111, 0x0100);
    EXPECT_TRUE(send("G0002").contains("G0002:"));
    // This only stores the new network id; the node is still heard on 0x1111 until the change is
    // carried out.
    EXPECT_TRUE(send("S003B 0000000000002222").contains("S003B"));
    script->silence(QStringLiteral("!N"), 1);
    EXPECT_FALSE(send("!N1").contains("!N: OK"));
    EXPECT_TRUE(send("G0002").contains("G0002:"));  // the change was not taken
    EXPECT_TRUE(core.takeUnsolicited().isEmpty());
    ASSERT_TRUE(core.answerLate(0x00A1B201, QStringLiteral("!N1")));
    EXPECT_TRUE(core.takeUnsolicited().join().contains("!N: OK"));
    // The node has moved to 0x2222 while the coprocessor is still on 0x1111, so joining 0x2222
    // brings it back.
    EXPECT_FALSE(send("G0002").contains("G0002:"));
    join(0x2222, 0x0200);
    EXPECT_TRUE(send("G0002").contains("G0002:"));
    EXPECT_FALSE(core.answerLate(0x00A1B2FF, QStringLiteral("!N1")));
}
