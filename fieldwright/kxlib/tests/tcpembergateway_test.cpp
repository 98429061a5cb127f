/*
 * The tests run the UDP configuration client KXGN and the TCP gateway TCPEmberGateway against a
 * module peer on loopback. The Module fixture directs the client to the peer's port, and TcpLink
 * adds a gateway with a clock the test can move. The gateway works on a socket thread of its own,
 * so a test steers the peer and then waits with waitUntil() for a log line, a status or bytes at
 * the peer before it checks results. Timeouts are measured on the movable clock, while waitUntil()
 * itself runs in real time.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QThread>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "ethermodulepeer.h"
#include "kxgn.h"
#include "kxworker.h"
#include "logcapture.h"
#include "offsetclock.h"
#include "shortaddresscache.h"
#include "tcpembergateway.h"

using fwpeer::EtherModulePeer;
using fwpeer::EzspCoprocessor;

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The condition is evaluated once more on return, so a change right at the time limit still
// counts. For the same reason the condition has to stay true once it is reached.
bool waitUntil(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QThread::msleep(2);
    return done();
}

// A module peer on loopback; the configuration client talks to its port.
class Module : public ::testing::Test
{
protected:
    void SetUp() override { KXGN::setPortForTests(peer.udpPort()); }
    // The port is shared by all clients in the process, so the regular one has to be put back for
    // tests that follow.
    void TearDown() override { KXGN::setPortForTests(KXGN::s_port); }
    static QHostAddress loopback() { return QHostAddress(EtherModulePeer::address()); }

    // Declared before the peer, so it exists before the peer starts and still captures while the
    // peer is torn down.
    fwtest::LogCapture log {1000};
    EtherModulePeer peer;
};

TEST_F(Module, RequestsCarryTheirBytesAndRepliesAreChecked)
{
    {
        KXGN module(loopback());
        QString name;
        ASSERT_TRUE(module.getName(name));
        EXPECT_EQ(name, QStringLiteral("Module"));
    }
    {
        KXGN module(loopback());
        int port = 0;
        ASSERT_TRUE(module.getPort(port));
        EXPECT_EQ(port, peer.tcpPort());
    }
    // Each request begins with "Pyxo" and has its sequence number in bytes 9 to 12, low byte
    // first. Both carry 1, because each client object counts for itself and the two requests came
    // from separate ones.
    const QList<QByteArray> sent = peer.udpRequests();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0], QByteArray("Pyxo") + hex("04 10 00 00 01 00 00 00"));
    EXPECT_EQ(sent[1], QByteArray("Pyxo") + hex("01 01 04 00 01 00 00 00 09 00 00 00"));

    // One client for all three bad replies, so its sequence number goes on counting. The third
    // request has number 3, and the reply carrying 2 is refused.
    KXGN module(loopback());
    QString name;
    // This reply has 8 bytes, fewer than the 12 of a header.
    peer.replaceNextReply(QByteArray("Pyxo") + hex("04 90 00 00"));
    EXPECT_FALSE(module.getName(name));
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("read reply too short: 8 min 12")).size(), 1);
    // Two letters are exchanged. The four bytes are read as a number with the low byte first, so
    // "Pxyo" appears in the log as 6f797850 and the expected "Pyxo" as 6f787950.
    peer.replaceNextReply(QByteArray("Pxyo") + hex("04 90 00 00 02 00 00 00"));
    EXPECT_FALSE(module.getName(name));
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("bad magic number: 6f797850 expected 6f787950")).size(), 1);
    peer.replaceNextReply(QByteArray("Pyxo") + hex("04 90 00 00 02 00 00 00"));
    EXPECT_FALSE(module.getName(name));
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("wrong sequence number: 2 expected 3")).size(), 1);
    // Names: at most 63 characters; one outside Latin-1 is sent as a zero byte.
    ASSERT_TRUE(module.setName(QString(70, QLatin1Char('n'))));
    EXPECT_EQ(peer.name(), QString(63, QLatin1Char('n')));
    ASSERT_TRUE(module.setName(QStringLiteral("ab\u20ACcd")));
    // The name starts behind the 12-byte header. The zero byte keeps the place of the euro sign,
    // so the letters after it do not move up.
    EXPECT_EQ(peer.udpRequests().last().mid(12, 5), QByteArray("ab\0cd", 5));
    // The limit of 63 characters holds for sending only. A name of 64 that the module already has
    // is read in full.
    peer.setName(QString(64, QLatin1Char('x')));
    ASSERT_TRUE(module.getName(name));
    EXPECT_EQ(name.size(), 64);
}

TEST_F(Module, ProtocolPortResetsAndTheGatewayMadeForAModule)
{
    EXPECT_EQ(Gateway::getEtherDeviceProtocol(loopback()), int(KXGN::ProtocolEzsp));
    {
        KXGN module(loopback());
        EXPECT_TRUE(module.wirelessReset());
        EXPECT_TRUE(module.hardReset());
        EXPECT_TRUE(module.setNetwork(QHostAddress(QStringLiteral("192.168.1.10")), QHostAddress(QStringLiteral("255.255.255.0")),
                                      QHostAddress(QStringLiteral("192.168.1.1")), 0));
    }
    EXPECT_EQ(peer.wirelessResets(), 1);
    EXPECT_EQ(peer.hardResets(), 1);
    EXPECT_EQ(peer.udpRequests().last().mid(12, 4), hex("0A 01 A8 C0"));

    // The caller owns the gateway it gets back. Protocols without a gateway give a null pointer
    // and a log line.
    std::unique_ptr<Gateway> gw(Gateway::createEthernetGatewayForProtocol(loopback(), KXGN::ProtocolEzsp));
    auto* tcp = qobject_cast<TCPEmberGateway*>(gw.get());
    ASSERT_NE(tcp, nullptr);
    EXPECT_EQ(tcp->tcpPort(), peer.tcpPort());
    EXPECT_EQ(tcp->getAddress(), QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(tcp->isDHCP());
    EXPECT_EQ(Gateway::createEthernetGatewayForProtocol(loopback(), KXGN::ProtocolSensorAgent), nullptr);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("SensorAgent at 127.0.0.1 - not a Gateway...")).size(), 1);
    EXPECT_EQ(Gateway::createEthernetGatewayForProtocol(loopback(), KXGN::ProtocolTelnet), nullptr);
    EXPECT_EQ(log.matching(QStringLiteral("Portal5 discovered but no longer supported")).size(), 1);
    peer.setValue(8, 0x800000);
    EXPECT_EQ(Gateway::getEtherDeviceProtocol(loopback()), int(KXGN::ProtocolSensorAgent));
    EXPECT_TRUE(TCPEmberGateway(QStringLiteral("0.0.0.0"), 26).isDHCP());
}

// The configuration client waits 2000 ms on the clock for each reply; the clock
// is moved on while it waits.
TEST_F(Module, RepliesAreAwaitedTwoSecondsOnTheClock)
{
    fwtest::OffsetClock clock;
    KXClock* previous = KXClock::setCurrent(&clock);
    std::atomic<bool> ticking {true};
    // Each step moves the clock by 20 ms and sleeps about 1 ms, so a wait of 2000 ms takes 100
    // steps instead of two real seconds. The test uses EXPECT throughout: returning early would
    // destroy a running std::thread, which ends the program.
    std::thread ticker([&] {
        while (ticking) {
            clock.advance(20);
            QThread::msleep(1);
        }
    });
    peer.setUdpSilent(true);
    qint64 before = clock.steadyMs();
    QString name;
    EXPECT_FALSE(KXGN(loopback()).getName(name));
    EXPECT_GE(clock.steadyMs() - before, 2000);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("127.0.0.1 timeout waiting for read")).size(), 1);

    // A wireless reset acknowledged on its third try: two reply waits run out first.
    peer.setUdpSilent(false);
    // Two ignored resets cost two full waits, hence at least 4000 ms and three resets at the peer.
    // With the timeout from getName() above, the log then holds three timeout lines.
    peer.ignoreWirelessResets(2);
    before = clock.steadyMs();
    EXPECT_TRUE(KXGN(loopback()).wirelessReset());
    EXPECT_GE(clock.steadyMs() - before, 4000);
    EXPECT_EQ(peer.wirelessResets(), 3);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("127.0.0.1 timeout waiting for read")).size(), 3);
    ticking = false;
    // The thread uses the local clock, so it must have ended before the clock goes away. The
    // previous clock is restored last, for the tests that follow.
    ticker.join();
    KXClock::setCurrent(previous);
}

// A TCP EZSP gateway connected to the module peer.
class TcpLink : public Module
{
protected:
    void SetUp() override
    {
        Module::SetUp();
        clock.setFastPause(true);
        gw = std::make_unique<TCPEmberGateway>(loopback(), peer.tcpPort());
        gw->setClock(&clock);
    }
    void TearDown() override
    {
        // The gateway goes first, while the clock and the peer it works with still exist.
        gw.reset();
        Module::TearDown();
    }
    // Counts log lines, not queue entries, so log.clear() sets it back to zero.
    int delivered() const { return int(log.matching(QStringLiteral("Emitting data frame")).size()); }

    fwtest::OffsetClock clock;
    std::unique_ptr<TCPEmberGateway> gw;
};

TEST_F(TcpLink, OpensOverTheModuleAndCarriesADeviceCommand)
{
    EXPECT_EQ(gw->getTransportConnectionStatus(), KXResult::NetworkDisconnected);
    EXPECT_EQ(gw->ping(), -2);
    ASSERT_EQ(gw->openConnection(), KXResult::Success);
    // Opening the link resets the module's radio exactly once.
    EXPECT_EQ(peer.wirelessResets(), 1);
    EXPECT_EQ(gw->m_ezspProtocolVersion, 8);
    EXPECT_EQ(gw->getTransportConnectionStatus(), KXResult::Success);
    EXPECT_EQ(gw->ping(), 1);
    // A frame on the wire is "KX", one length byte and then the payload, here 4 bytes long.
    EXPECT_EQ(peer.tcpReceived().left(6), hex("4B 58 04 01 00 00"));

    constexpr quint32 sn = 0x0A5500AA;
    peer.core().addFixture(sn, 0x2A01);
    ShortAddressCache::Instance()->setSNAddress(sn, 0x2A01, false);
    QString reply;
    EXPECT_EQ(gw->issuePMUCommand(sn, QStringLiteral("G0002"), reply, 5, false, true), KXResult::Success);
    EXPECT_EQ(reply, QStringLiteral("0A5500AA"));
    // The cache is shared by the whole process and would otherwise keep this address for later
    // tests.
    ShortAddressCache::Instance()->removeAddressForSN(sn);

    // A frame the one-byte length cannot carry is refused before it is sent.
    const qsizetype before = peer.tcpReceived().size();
    QByteArray ignored;
    EXPECT_EQ(gw->ezspTransaction(0x34, QByteArray(130, 'x'), ignored), KXResult::Failure);
    EXPECT_EQ(peer.tcpReceived().size(), before);

    ASSERT_EQ(gw->closeConnection(), KXResult::Success);
    EXPECT_EQ(gw->getTransportConnectionStatus(), KXResult::NetworkDisconnected);
}

// The socket thread runs the gateway's slots: one held up past the stop's bound
// is reported then, and the gateway goes only once the thread has ended.
TEST_F(TcpLink, SocketThreadThatIgnoresItsStopIsReportedAtItsBound)
{
    ASSERT_EQ(gw->openConnection(), KXResult::Success);
    peer.closeClient();
    ASSERT_TRUE(waitUntil([&] { return gw->getTransportConnectionStatus() == KXResult::NetworkDisconnected; }));
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> busy {false};
    // Queued, so that the block runs on the socket thread and not on the caller's. It ignores the
    // stop request until the test releases it.
    QMetaObject::invokeMethod(
        gw.get(),
        [&busy, released] {
            busy = true;
            released.wait();
        },
        Qt::QueuedConnection);
    ASSERT_TRUE(waitUntil([&] { return busy.load(); }));

    const QString report = QStringLiteral("did not end within 10000 ms");
    // Destroying the gateway waits for the socket thread, and that thread waits for the test. It
    // therefore has to happen on another thread, or the test would lock itself up.
    auto ending = std::async(std::launch::async, [this] { gw.reset(); });
    const bool reported = waitUntil([&] {
        // Each poll moves the clock 500 ms, so the limit of 10000 ms is passed after about 20
        // polls, a fraction of a second in real time.
        clock.advance(500);
        return !log.matchingUnquoted(report).isEmpty();
    });
    // EXPECT and not ASSERT, because the release below must be reached. An early return would
    // leave the slot blocked, and the destructor of the future would wait for it without end.
    EXPECT_TRUE(reported);
    EXPECT_EQ(ending.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);  // still awaited
    release.set_value();
    ASSERT_EQ(ending.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(log.matchingUnquoted(report).size(), 1);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Socket thread of 127.0.0.1 ended after")).size(), 1);
}

TEST_F(TcpLink, DeviceWaitOnTheSocketThreadEndsAtItsStop)
{
    ASSERT_EQ(gw->openConnection(), KXResult::Success);
    peer.closeClient();
    ASSERT_TRUE(waitUntil([&] { return gw->getTransportConnectionStatus() == KXResult::NetworkDisconnected; }));
    std::atomic<bool> waiting {false};
    std::atomic<bool> ended {false};
    QMetaObject::invokeMethod(
        gw.get(),
        [&] {
            waiting = true;
            fwtest::OffsetClock still;  // a long device pause that only the stop can end
            // devicePause() returns false when it is cut short. The local clock never moves, so
            // the 600000 ms cannot run out and only a stop can end the pause.
            ended = !KXWorker::devicePause(&still, 600000);
        },
        Qt::QueuedConnection);
    ASSERT_TRUE(waitUntil([&] { return waiting.load(); }));
    ASSERT_EQ(gw->closeConnection(), KXResult::Success);
    // Can be checked without waiting, since closeConnection() returns only after the socket thread
    // and the pause on it have ended.
    EXPECT_TRUE(ended);
    EXPECT_TRUE(log.matchingUnquoted(QStringLiteral("did not end within")).isEmpty());
    // The link opens again after its thread was stopped.
    ASSERT_EQ(gw->openConnection(), KXResult::Success);
    EXPECT_EQ(gw->ping(), 1);
}

TEST_F(TcpLink, FramesAreReassembledAcrossSegments)
{
    ASSERT_EQ(gw->openConnection(), KXResult::Success);
    ASSERT_TRUE(peer.waitForClient(2000));
    // The peer must not answer the frame sent below, or its reply would be counted as another
    // delivered frame.
    peer.core().setSilent(true);
    log.clear();
    gw->transportSendData(hex("01 02 03 04 05"));
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Writing data  4B58050102030405")).size(), 1);
    ASSERT_TRUE(waitUntil([&] { return peer.tcpReceived().endsWith(hex("4B 58 05 01 02 03 04 05")); }));

    const QByteArray one = EtherModulePeer::wireFrame(hex("21 90 01 19 00 90"));
    const QByteArray two = EtherModulePeer::wireFrame(hex("22 90 01 19 00 91"));
    // Two frames in one send must come out as two deliveries, and one frame split after 4 bytes as
    // a single one once the rest is there.
    peer.sendTcp(one + two);
    ASSERT_TRUE(waitUntil([&] { return delivered() == 2; }));
    peer.sendTcp(one.left(4));
    // Gives the gateway time to look at the partial frame, so that an early delivery would show in
    // the next check.
    QThread::msleep(20);
    EXPECT_EQ(delivered(), 2);
    peer.sendTcp(one.mid(4));
    ASSERT_TRUE(waitUntil([&] { return delivered() == 3; }));
    // The line is logged before the frame is handed to the queue.
    const auto queued = [&] {
        // The socket thread fills this queue, so even reading its size needs the lock.
        QMutexLocker locker(&gw->m_queueLock);
        return gw->m_rxQueue.size();
    };
    ASSERT_TRUE(waitUntil([&] { return queued() >= 3; }));
    {
        QMutexLocker locker(&gw->m_queueLock);
        ASSERT_EQ(gw->m_rxQueue.size(), 3);
        EXPECT_EQ(gw->m_rxQueue[1], hex("22 90 01 19 00 91"));
        EXPECT_EQ(gw->m_rxQueue[2], hex("21 90 01 19 00 90"));
    }

    // A module that closes in the middle of a frame: one disconnect, nothing delivered.
    peer.sendTcp(QByteArray("KX") + hex("04 01 02"));
    peer.closeClient();
    ASSERT_TRUE(waitUntil([&] { return gw->getTransportConnectionStatus() == KXResult::NetworkDisconnected; }));
    ASSERT_TRUE(waitUntil([&] { return log.matching(QStringLiteral("Socket disconnected")).size() == 1; }));
    EXPECT_EQ(delivered(), 3);
    EXPECT_EQ(gw->ping(), -2);
}

TEST_F(TcpLink, BadHeadersAreDroppedWithTheirLines)
{
    ASSERT_EQ(gw->openConnection(), KXResult::Success);
    ASSERT_TRUE(peer.waitForClient(2000));
    log.clear();
    // A length of zero is dropped with its own log line. The next header, with a length of 80 hex
    // or 128, and then bytes without "KX" are dropped too, each with a line, and the link stays
    // up.
    peer.sendTcp(QByteArray("KX") + hex("00 59"));
    ASSERT_TRUE(waitUntil(
        [&] { return log.matching(QStringLiteral("CASH header says we have zero bytes...")).size() == 1; }));
    peer.sendTcp(QByteArray("KX") + hex("80 59"));
    ASSERT_TRUE(waitUntil([&] { return log.matching(QStringLiteral("CASH header")).size() >= 2; }));
    peer.sendTcp(QByteArray("XYZ"));
    ASSERT_TRUE(waitUntil([&] { return log.matching(QStringLiteral("Didn't find a CASH header")).size() >= 1; }));
    EXPECT_EQ(delivered(), 0);
    EXPECT_EQ(gw->getTransportConnectionStatus(), KXResult::Success);
}

TEST_F(TcpLink, ModuleIdentityIsReadAndWritten)
{
    peer.setName(QStringLiteral("Lobby gateway"));
    // Works without openConnection(), because the module's identity is read through the
    // configuration client and not over the TCP link.
    EXPECT_TRUE(gw->fromPhysicalDevice());
    EXPECT_EQ(gw->m_fwVersion, 0x00020100u);
    EXPECT_EQ(gw->m_prodCode, 48612u);
    EXPECT_EQ(gw->getName(), QStringLiteral("Lobby gateway"));
    gw->setName(QStringLiteral("Stair gateway"));
    EXPECT_TRUE(gw->toPhysicalDevice());
    EXPECT_EQ(peer.name(), QStringLiteral("Stair gateway"));

    // This sets the reported firmware version to 0. Names are not supported there: reading puts a
    // fixed text in place of the name, and writing returns true without sending a request.
    peer.setValue(0, 0);
    const int asked = int(peer.udpRequests().size());
    EXPECT_TRUE(gw->fromPhysicalDevice());
    EXPECT_EQ(gw->getName(), QStringLiteral("<Unsupported in version 0.0.0>"));
    EXPECT_EQ(peer.udpRequests().size(), asked + 2);  // version and product code, no name
    EXPECT_TRUE(gw->toPhysicalDevice());
    EXPECT_EQ(peer.udpRequests().size(), asked + 2);
}

}  // namespace
