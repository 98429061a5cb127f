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
    EXPECT_EQ(ash::frame(0xC1, hex("02 02")), hex("C1 02 02 9B 7B 7E"));
    EXPECT_EQ(ash::frame(0x81), hex("81 60 59 7E"));
    EXPECT_EQ(ash::randomise(QByteArray(5, '\0')), hex("42 21 A8 54 2A"));
    ash::Splitter s;
    const QList<ash::Frame> f = s.feed(hex("1A C0 38 BC 7E 7E") + ash::frame(0x2B, ash::randomise(hex("7E 00"))));
    ASSERT_EQ(f.size(), 2);
    EXPECT_EQ(f[0].kind, ash::Kind::Rst);
    EXPECT_EQ(f[1].kind, ash::Kind::Data);
    EXPECT_EQ(f[1].frmNum, 2);
    EXPECT_TRUE(f[1].retransmit);
    EXPECT_EQ(f[1].ackNum, 3);
    EXPECT_EQ(f[1].data, hex("7E 00"));
}

TEST(EzspCoprocessor, AnswersInTheRequestsHeaderForm)
{
    EzspCoprocessor core(8);
    EXPECT_EQ(core.handle(hex("01 00 00 04")), QList<QByteArray>{hex("01 80 00 08 02 20 67")});
    EXPECT_EQ(core.handle(hex("02 00 01 53 00 0C 02 00")), QList<QByteArray>{hex("02 80 01 53 00 00")});
    EXPECT_EQ(core.configValue(0x0C), 2);
    core.setNodeId(0x1234);
    EXPECT_EQ(core.handle(hex("03 00 27")), QList<QByteArray>{hex("03 80 27 34 12")});
    core.setConfigStatus(0x0D, 0x35);
    EXPECT_EQ(core.handle(hex("04 00 53 0D 05 00")), QList<QByteArray>{hex("04 80 53 35")});
    EXPECT_FALSE(core.hasConfigValue(0x0D));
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
    timeval wait {5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    const auto setName = [&](quint32 sequence, const char* name) {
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
