#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QSignalSpy>
#include <QTimer>

#include <memory>
#include <optional>
#include <utility>

#include "atmodulepty.h"
#include "bodyworker.h"
#include "gateway_usb.h"
#include "logcapture.h"
#include "offsetclock.h"
#include "pmu_remote.h"
#include "rvnetwork.h"
#include "shortaddresscache.h"
#include "timeoutdriver.h"
#include "workerkit.h"

using fwpeer::AtModule;
using fwpeer::AtModulePty;
using fwtest::waitUntil;

namespace {

constexpr quint32 s_sn = 0x0A000001;
constexpr quint32 s_otherSn = 0x0A000002;
constexpr quint16 s_address = 0x1A2B;
constexpr quint16 s_otherAddress = 0x1A2C;

// An AT-command gateway on the simulated module's pseudo-terminal, two fixtures in range.
class UsbGateway : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clock.setFastPause(true);
        module().addUnit(s_sn, s_address);
        module().addUnit(s_otherSn, s_otherAddress);
        cache()->setSNAddress(s_sn, s_address, false);
        cache()->setSNAddress(s_otherSn, s_otherAddress, false);
        gateway = std::make_unique<Gateway_USB>(peer.slavePath(), &clock);
    }
    void TearDown() override
    {
        gateway.reset();
        // Qt's complaints (queued arguments, socket notifiers, timers across threads) are faults here.
        for (const char* complaint : {"Cannot queue", "QSocketNotifier", "QObject::", "Timers cannot"})
            EXPECT_TRUE(log.matching(QLatin1String(complaint)).isEmpty()) << complaint;
        cache()->removeAddressForSN(s_sn);
        cache()->removeAddressForSN(s_otherSn);
    }
    static ShortAddressCache* cache() { return ShortAddressCache::Instance(); }
    AtModule& module() { return peer.module(); }
    void setUpGateway()
    {
        ASSERT_TRUE(gateway->isRealGateway());
        module().clearCommands();
        log.clear();
    }
    KXResult read(quint64 sn, const QString& command, QString& reply, int prefix = 5)
    {
        return gateway->issuePMUCommand(sn, command, reply, prefix, false, false);
    }
    // Moves the clock past each of the reply waits of a device command in turn.
    KXResult readPastReplyWaits(quint64 sn, const QString& command, int waits)
    {
        const int before = fwtest::logged(log, "issuePMUCommand", "): start");
        auto pending = std::async(std::launch::async, [=, this] {
            QString reply;
            return read(sn, command, reply);
        });
        for (int i = 1; i <= waits; ++i) {
            EXPECT_TRUE(waitUntil([&] { return fwtest::logged(log, "issuePMUCommand", "): start") >= before + i; }));
            clock.advance(10001);
        }
        EXPECT_EQ(pending.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        return pending.get();
    }

    fwtest::LogCapture log {1000};
    fwtest::OffsetClock clock;
    AtModulePty peer;
    std::unique_ptr<Gateway_USB> gateway;
};

TEST_F(UsbGateway, IdentifiesAndSetsUpOnTheSerialLine)
{
    EXPECT_EQ(gateway->m_type, Gateway::TypeUSB);
    EXPECT_EQ(gateway->getAddress(), peer.slavePath());
    EXPECT_FALSE(gateway->isEthernet());
    EXPECT_EQ(gateway->openConnection(), KXResult::Failure);
    EXPECT_EQ(gateway->reset(), KXResult::Failure);
    ASSERT_TRUE(gateway->isRealGateway());
    EXPECT_EQ(module().commands(), (QStringList {"ATI", "ATE1", "ATX1"}));
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Confirmed USB gateway at ")).size(), 1);
    EXPECT_TRUE(gateway->isResponsive());
    QString version;
    EXPECT_EQ(gateway->getProtocolVersion(version), KXResult::Success);
    EXPECT_EQ(version, QStringLiteral("SerialNet v.2.4.1"));

    // Only "SerialNet" identifies a gateway on the serial line.
    module().setIdentity({QStringLiteral("Gateway 0A1B2C"), QStringLiteral("OK")});
    EXPECT_FALSE(gateway->isRealGateway());
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Not a USB Gateway at")).size(), 1);
    module().setIdentity({QStringLiteral("ERROR")});
    EXPECT_FALSE(gateway->isRealGateway());
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Couldn't do ATI at")).size(), 1);
}

TEST_F(UsbGateway, IdentificationIsRetriedOnlyAfterATimeOut)
{
    module().script().silence(QStringLiteral("ATI"), 3);
    auto pending = std::async(std::launch::async, [this] { return gateway->isRealGateway(); });
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(waitUntil([&] { return fwtest::logged(log, "gatewayTextCommand", "): start") >= i; }));
        clock.advance(4001);
    }
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_FALSE(pending.get());
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Retrying ATI at")).size(), 2);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("ATI failed three times at")).size(), 1);
    EXPECT_EQ(gateway->localCounters().timeouts, 3);
}

TEST_F(UsbGateway, DeviceRepliesAndTheirRetries)
{
    setUpGateway();
    QString reply;
    EXPECT_EQ(read(s_sn, QStringLiteral("G0002"), reply), KXResult::Success);
    EXPECT_EQ(reply, QStringLiteral("0A000001"));
    EXPECT_EQ(module().commands(), QStringList {QStringLiteral("ATD1A2B\nG0002")});
    // Through the fixture record.
    PMU_Remote pmu(s_otherSn, s_otherAddress);
    pmu.setGateway(gateway.get());
    unsigned long value = 0;
    EXPECT_EQ(pmu.getRegister(2, value), KXResult::Success);
    EXPECT_EQ(value, s_otherSn);

    // The radio pass-through form, and a bang answer from another fixture that is passed over.
    module().script().reply(QStringLiteral("ATD1A2B"),
                            {"OK", "DATA 1A2C,0,5:!X: 2", "DATA 1A2B3,0,5:!X: 3", "DATA 1A2B,0,5:!X: 1"});
    EXPECT_EQ(read(s_sn, QStringLiteral("!X"), reply, 2), KXResult::Success);
    EXPECT_EQ(reply, QStringLiteral("1"));
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Bad Address: 1A2B3")).size(), 1);

    // The module's ERROR: three attempts, then failure.
    const Gateway_USB::Counters before = gateway->deviceCounters();
    module().script().reply(QStringLiteral("ATD1A2B"), {"ERROR"}, 3);
    EXPECT_EQ(read(s_sn, QStringLiteral("G0002"), reply), KXResult::Failure);
    const Gateway_USB::Counters after = gateway->deviceCounters();
    EXPECT_EQ(after.total - before.total, 1);
    EXPECT_EQ(after.retries - before.retries, 2);
    EXPECT_EQ(after.errors - before.errors, 3);
    EXPECT_EQ(after.failures - before.failures, 1);
    EXPECT_EQ(gateway->remoteCounters().errors, 3);

    // A fixture's error line is no answer here: each attempt waits out its time-out.
    module().unitScript().reply(QStringLiteral("G0044"), {"ERROR: 0003"}, 3);
    EXPECT_EQ(readPastReplyWaits(s_sn, QStringLiteral("G0044"), 3), KXResult::Failure);
    EXPECT_EQ(gateway->deviceCounters().timeouts, 3);

    // No cached address: three refusals, nothing sent.
    module().clearCommands();
    EXPECT_EQ(read(0x0B000000, QStringLiteral("G0002"), reply), KXResult::Failure);
    EXPECT_TRUE(module().commands().isEmpty());
}

TEST_F(UsbGateway, ModuleThatStopsAnsweringTimesOutAndTheGatewayGoesOn)
{
    setUpGateway();
    // Silent to a text command: time-out (0) after the text command limit.
    module().script().silence(QStringLiteral("AT+WRSSI"));
    EXPECT_EQ(fwtest::pastTimeout<int>(log, clock, [this] { return gateway->getLastRSSI(s_address); },
                                       "gatewayTextCommand", "): start", 1, 4001),
              0);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Error reading RSSI for command")).size(), 1);
    module().setRssi(s_address, -48);
    EXPECT_EQ(gateway->getLastRSSI(s_address), -48);

    // Silent to a device command: the gateway's own wait fails (3), not a time-out (0).
    module().script().silence(QStringLiteral("ATD1A2B"));
    EXPECT_EQ(fwtest::pastTimeout<KXResult>(log, clock, [this] { return gateway->pmuCommand(s_sn, "G0002"); },
                                            "pmuCommand", "to addr", 1, 4001),
              KXResult::Failure);
    EXPECT_EQ(gateway->remoteCounters().timeouts, 1);
    EXPECT_EQ(gateway->remoteCounters().failures, 1);

    // The fixture never answers: three reply waits, then failure; the next command goes through.
    module().unitScript().silence(QStringLiteral("G0002"), 3);
    EXPECT_EQ(readPastReplyWaits(s_sn, QStringLiteral("G0002"), 3), KXResult::Failure);
    QString reply;
    EXPECT_EQ(read(s_sn, QStringLiteral("G0002"), reply), KXResult::Success);
    EXPECT_EQ(reply, QStringLiteral("0A000001"));
}

TEST_F(UsbGateway, LostPortEndsEveryCommandAtOnce)
{
    setUpGateway();
    QSignalSpy lost(gateway.get(), &Gateway_USB::sigUsbDisconnected);
    peer.hangUp();
    ASSERT_TRUE(waitUntil([&] { return lost.size() == 1; }));
    QElapsedTimer t;
    t.start();
    QString reply;
    EXPECT_EQ(gateway->gatewayTextCommand(QStringLiteral("AT"), &reply), KXResult::UsbDisconnected);
    EXPECT_EQ(read(s_sn, QStringLiteral("G0002"), reply), KXResult::UsbDisconnected);
    EXPECT_EQ(gateway->joinNetwork(1, RVNetwork::panidFromNwid("A05"), RVNetwork::chmaskFromNwid("A05"), 0xFFFF),
              KXResult::UsbDisconnected);
    EXPECT_FALSE(gateway->isResponsive());
    EXPECT_LT(t.elapsed(), 2000);
}

// A stopped run sends nothing more down the gateway's cable: a text command and a device
// command of a stopped worker fail at once and send no line; its clean-up (StopDeadlineScope)
// still goes out and is answered.
TEST_F(UsbGateway, AStoppedRunSendsNothingButItsCleanUp)
{
    setUpGateway();
    for (const bool cleanUp : {false, true}) {
        SCOPED_TRACE(cleanUp ? "clean-up" : "stopped");
        module().clearCommands();
        KXResult text = KXResult::Timeout;
        KXResult device = KXResult::Timeout;
        QString reply;
        fwtest::BodyWorker w([&] {
            std::optional<KXWorker::StopDeadlineScope> toItsEnd;
            if (cleanUp)
                toItsEnd.emplace();
            text = gateway->gatewayTextCommand(QStringLiteral("AT+WAUTONET=0"), nullptr);
            device = read(s_sn, QStringLiteral("G0002"), reply);
        });
        w.setClock(&clock);
        w.cancel();
        w.start();
        ASSERT_TRUE(fwtest::waitForWorkerEnd(w, 5000));
        if (cleanUp) {
            EXPECT_EQ(text, KXResult::Success);
            EXPECT_EQ(device, KXResult::Success);
            EXPECT_EQ(reply, QStringLiteral("0A000001"));
            EXPECT_EQ(module().commands(), (QStringList {"AT+WAUTONET=0", "ATD1A2B\nG0002"}));
        } else {
            EXPECT_EQ(text, KXResult::Failure);
            EXPECT_EQ(device, KXResult::Failure);
            EXPECT_TRUE(module().commands().isEmpty()) << qPrintable(module().commands().join(QStringLiteral(", ")));
            EXPECT_EQ(log.matching(QStringLiteral("stopped: no command goes out")).size(), 2);
        }
    }
}

TEST_F(UsbGateway, JoinSendsTheSourceAddressAndLeavesWhenDestroyed)
{
    setUpGateway();
    const quint64 panid = RVNetwork::panidFromNwid(QStringLiteral("B07E"));
    const quint64 chmask = RVNetwork::chmaskFromNwid(QStringLiteral("B07E"));
    const struct
    {
        quint64 sn;
        quint16 requested;
        const char* source;
    } cases[] = {
        {0x0A00FFFE, 0xFFFF, "7ffe"},
        {0x0A001234, 0xFFFF, "9234"},
        {0x0A001234, 0x0042, "0042"},
    };
    for (const auto& c : cases) {
        module().clearCommands();
        gateway->setSN(c.sn);
        EXPECT_EQ(gateway->joinNetwork(0, panid, chmask, c.requested), KXResult::Success);
        EXPECT_EQ(module().commands(),
                  (QStringList {"AT+WAUTONET=0", "AT+WLEAVE", "AT+WPANID=0050C2BDAF008107", "AT+WCHMASK=00100000",
                                "AT+WROLE=0", QStringLiteral("AT+WSRC=") + c.source, "AT+WJOIN"}))
            << c.source;
    }
    EXPECT_EQ(gateway->getNetworkID(), QStringLiteral("B07E"));
    EXPECT_EQ(gateway->joinNetwork(3, panid, chmask, 0xFFFF), KXResult::Failure);
    // A joined gateway leaves its network as it goes.
    module().clearCommands();
    gateway.reset();
    EXPECT_EQ(module().commands(), (QStringList {"AT+WAUTONET=0", "AT+WLEAVE"}));
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Destroyed Gateway_USB")).size(), 1);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("GW LOCAL COMMANDS")).size(), 1);
}

TEST_F(UsbGateway, DiscoveryStartsItsTimerAndEachReplyRestartsIt)
{
    setUpGateway();
    // Records come on the reader thread.
    QMutex lock;
    QList<PMU*> found;
    QObject::connect(
        gateway.get(), &Gateway::signalPMUDiscovered, gateway.get(),
        [&](PMU* p) {
            QMutexLocker locker(&lock);
            found << p;
        },
        Qt::DirectConnection);
    const auto taken = [&] {
        QMutexLocker locker(&lock);
        return std::exchange(found, {});
    };
    module().unitScript().silence(QStringLiteral("D0A0A"), 2);
    ASSERT_EQ(gateway->discoverPMUs(10, 10, 2), KXResult::Success);
    EXPECT_EQ(module().commands(), QStringList {QStringLiteral("ATDU\nD0A0A")});
    ASSERT_NE(gateway->discoveryTimer(), nullptr);
    EXPECT_EQ(gateway->discoveryTimer()->interval(), 3073);
    EXPECT_TRUE(gateway->discoveryTimer()->isActive());
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("radius argument ignored")).size(), 1);

    module().sendLine(QStringLiteral("DATA 1A2C,0,11:D: 0A000002"));
    ASSERT_TRUE(waitUntil([&] { return !log.matchingUnquoted(QStringLiteral("resetDiscoverTimeout")).isEmpty(); }));
    QElapsedTimer t;
    t.start();
    while (gateway->discoveryTimer()->interval() != 1024 && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(gateway->discoveryTimer()->interval(), 1024);
    EXPECT_TRUE(gateway->discoveryTimer()->isActive());
    QList<PMU*> records = taken();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0]->m_EEsn, s_otherSn);
    EXPECT_EQ(records[0]->m_wsrc, s_otherAddress);
    EXPECT_EQ(records[0]->m_gateway, gateway.get());
    qDeleteAll(records);

    // A short window ends the discovery soon after the fixtures answered.
    QSignalSpy ended(gateway.get(), &Gateway::signalDiscoverTimeout);
    ASSERT_EQ(gateway->discoverPMUs(3, 11, 0), KXResult::Success);
    EXPECT_EQ(gateway->m_discoveryTimeout, 2065);
    EXPECT_EQ(gateway->m_discoveryWindow, 8);
    ASSERT_TRUE(ended.wait(5000));
    records = taken();
    EXPECT_EQ(records.size(), 2);
    qDeleteAll(records);
    // After a data line with a bad address, the next one is handled as usual.
    const int matched = log.matchingUnquoted(QStringLiteral("Matched discover reply")).size();
    module().sendLine(QStringLiteral("DATA 12345,0,11:D: 0A000002"));
    module().sendLine(QStringLiteral("DATA 1A2C,0,11:D: 0A000002"));
    EXPECT_TRUE(waitUntil(
        [&] { return log.matchingUnquoted(QStringLiteral("Matched discover reply")).size() == matched + 1; }));
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Bad Address: 12345")).size(), 1);
}

}  // namespace
