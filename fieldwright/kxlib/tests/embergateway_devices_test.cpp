/*
 * Drives a Gateway_USB_Ember against a simulated EZSP coprocessor and checks what goes over the
 * air, what comes back, and what the address cache and the log hold afterwards. A typical test
 * adds a unit to the peer's core, seeds the cache or leaves it empty, sends a command and reads
 * the air messages in order. The cache is a singleton shared by the whole process, so the fixture
 * clears its entries before and after each test. The gateway and its serial thread share one test
 * clock, which lets tests move time on instead of waiting out real time-outs.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QRegularExpression>
#include <QSignalSpy>

#include <optional>

#include "adapterchatter.h"
#include "bodyworker.h"
#include "fixtureunit.h"
#include "devicepauses.h"
#include "fixtureunitpty.h"
#include "gateway_usb_ember.h"
#include "logcapture.h"
#include "offsetclock.h"
#include "pmu_remote.h"
#include "pmu_usb.h"
#include "radiocoprocessorpty.h"
#include "rvmodel.h"
#include "rvrule.h"
#include "rvzone.h"
#include "serialthread_ember.h"
#include "shortaddresscache.h"
#include "stoppedcommand.h"
#include "workerkit.h"

using fwpeer::EzspCoprocessor;
using fwpeer::RadioCoprocessorPty;

namespace {

// The low 16 bits, 0x3456, matter as well: one test caches exactly that value as the unit's
// address.
constexpr quint32 s_sn = 0x0A123456;
// Device time-out for tests that expect silence, so that they need not sit through the normal one.
constexpr int s_shortWaitMs = 300;

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A USB EZSP gateway on the simulated coprocessor with fixtures behind it.
class EmberDevices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cache()->removeAddressForSN(s_sn);
        gw = std::make_unique<Gateway_USB_Ember>(peer.slavePath(), 115200, false);
        // Both objects need the same clock. With the serial thread on another one, moving the test
        // clock would end some waits and leave others running.
        gw->setClock(&clock);
        gw->serialThread()->setClock(&clock);
        // A fatal failure in SetUp makes GoogleTest skip the test body, while TearDown still runs.
        ASSERT_TRUE(gw->isRealGateway());
    }
    void TearDown() override
    {
        // A failed test prints its captured log, less the serial and lock chatter, with each line
        // cut to 220 characters.
        if (HasFailure())
            for (const QString& line : log.lines())
                if (!line.contains(QLatin1String("SerialThread")) && !line.contains(QLatin1String("lockQueue")))
                    std::printf("log| %s\n", qPrintable(line.left(220)));
        for (const quint64 sn : m_cached)
            cache()->removeAddressForSN(static_cast<unsigned long>(sn));
        cache()->removeAddressForSN(s_sn);
    }
    static ShortAddressCache* cache() { return ShortAddressCache::Instance(); }
    // Remembers the serial number so that TearDown can remove the entry; otherwise a later test
    // would find a cached address and skip its lookup.
    void cacheAddress(quint64 sn, quint16 address)
    {
        m_cached << sn;
        cache()->setSNAddress(static_cast<unsigned long>(sn), address, false);
    }
    EzspCoprocessor& core() { return peer.core(); }
    QList<EzspCoprocessor::AirMessage> air() const { return peer.core().airMessages(); }
    // n is how many leading characters of the command are kept to match its reply: the default 5
    // covers G0002, and the same 5 turns "S0073 <key>" into S0073. Commands shorter than that pass
    // their own length or are taken whole.
    KXResult command(quint64 sn, const QString& text, QString& reply, int n = 5, bool isEmber = true)
    {
        return gw->issuePMUCommand(sn, text, reply, n, false, isEmber);
    }

    // Members are destroyed in reverse order, so the gateway goes first and still has its adapter,
    // its clock and the log capture while it shuts down. Keep gw below those three.
    fwtest::LogCapture log {1000};
    fwtest::OffsetClock clock;
    RadioCoprocessorPty peer;
    std::unique_ptr<Gateway_USB_Ember> gw;
    QList<quint64> m_cached;
};

TEST_F(EmberDevices, CachedAddressCarriesTheCommandAndItsReply)
{
    core().addFixture(s_sn, 0x1A2B, -47);
    cacheAddress(s_sn, 0x1A2B);
    QString reply;
    ASSERT_EQ(command(s_sn, QStringLiteral("G0002"), reply), KXResult::Success);
    EXPECT_EQ(reply, QStringLiteral("0A123456"));
    const QList<EzspCoprocessor::AirMessage> sent = air();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_FALSE(sent[0].broadcast);
    EXPECT_EQ(sent[0].destination, 0x1A2B);
    EXPECT_EQ(sent[0].payload, QByteArray("G0002\r"));
    EXPECT_EQ(sent[0].aps, hex("1A C3 00 00 01 01 40 01 00 00 00"));
    EXPECT_EQ(gw->getLastRSSI(0x1A2B), -47);
    // An address never heard from reads as 0 and leaves a log line; it is not an error result.
    EXPECT_EQ(gw->getLastRSSI(0x1A2C), 0);
    EXPECT_EQ(log.matching(QStringLiteral("No RSSI found for 1a2c")).size(), 1);
    EXPECT_EQ(gw->m_pmuStats.successes, 1);
    EXPECT_EQ(log.matching(QStringLiteral("+++++ PMU REPLY a: 1a2b c: G0002 r: 0A123456 +++++")).size(), 1);

    // The device's error reply gives 5 and its code; n longer than the command takes it whole.
    ASSERT_EQ(command(s_sn, QStringLiteral("Q12"), reply, 9), KXResult::PmuError);
    EXPECT_EQ(reply, QStringLiteral("01"));
    EXPECT_EQ(gw->m_PMUCmd, QStringLiteral("Q12"));

    // The force-route-discovery request changes exactly one message.
    gw->setForceRouteDiscovery(true);
    ASSERT_EQ(command(s_sn, QStringLiteral("T"), reply, 1), KXResult::Success);
    ASSERT_EQ(command(s_sn, QStringLiteral("G0002"), reply), KXResult::Success);
    const QList<EzspCoprocessor::AirMessage> later = air();
    ASSERT_EQ(later.size(), 4);
    // Messages 0 and 1 are the two commands above, 2 is the T sent after the request and 3 the
    // command after that. Bytes 6 and 7 read 40 02 in message 2 and 40 01 again in message 3, so
    // one message uses the request up.
    EXPECT_EQ(later[2].aps.mid(6, 2), hex("40 02"));
    EXPECT_EQ(later[3].aps.mid(6, 2), hex("40 01"));
    EXPECT_EQ(log.matching(QStringLiteral("Forcing route discovery")).size(), 1);
}

TEST_F(EmberDevices, TheSameReplyFromAnotherAddressIsNotTaken)
{
    core().addFixture(s_sn, 0x1A2B);
    // The unit still receives at 0x1A2B but answers from 0x1A2C, so the reply text is right and
    // the sender alone is wrong.
    core().editNode(s_sn, [](EzspCoprocessor::RadioNode& n) { n.replyFrom = 0x1A2C; });
    cacheAddress(s_sn, 0x1A2B);
    const Gateway::DeviceTimeoutScope quick(gw.get(), s_shortWaitMs);
    // A preset text shows that a timed-out command leaves the caller's string alone and does not
    // clear it.
    QString reply = QStringLiteral("untouched");
    for (const char* text : {"G0002", "Q12", "!R"}) {
        EXPECT_EQ(command(s_sn, QString::fromLatin1(text), reply, 2), KXResult::Failure) << text;
        EXPECT_EQ(reply, QStringLiteral("untouched"));
    }
    EXPECT_EQ(log.matching(QStringLiteral("----- PMU REPLY TIMEOUT a: 1a2b c: G0002 -----")).size(), 1);
    EXPECT_EQ(gw->m_pmuStats.timeouts, 3);
    EXPECT_FALSE(gw->m_awaitingReply);
    EXPECT_FALSE(gw->m_deviceError);
}

TEST_F(EmberDevices, UncachedUnitIsLookedUpAndTheCacheFilled)
{
    core().addFixture(s_sn, 0x4C01);
    QSignalSpy changed(cache(), &ShortAddressCache::signalShortAddressCacheChanged);
    QString reply;
    ASSERT_EQ(command(s_sn, QStringLiteral("G0002"), reply), KXResult::Success);
    EXPECT_EQ(reply, QStringLiteral("0A123456"));
    const QList<EzspCoprocessor::AirMessage> sent = air();
    ASSERT_EQ(sent.size(), 2);
    // With nothing cached, a broadcast lookup goes out first: the letter A, the serial number as
    // eight hex digits and a carriage return. The unicast follows to the address in the answer,
    // which is also stored in the cache.
    EXPECT_TRUE(sent[0].broadcast);
    EXPECT_EQ(sent[0].destination, 0xFFFD);
    EXPECT_EQ(sent[0].payload, QByteArray("A0A123456\r"));
    EXPECT_EQ(sent[0].radius, 0);
    EXPECT_EQ(sent[1].destination, 0x4C01);
    EXPECT_EQ(cache()->getAddressForSN(s_sn), 0x4C01);
    ASSERT_EQ(changed.count(), 1);
    // Index 0 is the first emission and 1 its second argument, the new address.
    EXPECT_EQ(changed[0][1].value<unsigned short>(), 0x4C01);
    EXPECT_EQ(log.matching(QStringLiteral("ARP found 0a123456 at 4c01")).size(), 1);

    // A unit nobody answers for has no address: 7, and no message goes to a made-up address.
    const Gateway::DeviceTimeoutScope quick(gw.get(), s_shortWaitMs);
    EXPECT_EQ(command(0x0A777777, QStringLiteral("G0002"), reply), KXResult::NoAddressForSerial);
    EXPECT_FALSE(cache()->contains(0x0A777777));
    EXPECT_EQ(log.matching(QStringLiteral("----- ARP REPLY TIMEOUT sn: 0a777777 -----")).size(), 1);
}

TEST_F(EmberDevices, SleepyUnitsAreLookedUpByTheSleepyForm)
{
    constexpr quint32 sleepySn = 0x70ABCDEF;
    m_cached << sleepySn;
    EzspCoprocessor::RadioNode n;
    n.serialNumber = sleepySn;
    n.shortAddress = 0x0C0D;
    n.sleepy = true;
    n.eui64 = 0x000B57FFFE123456ull;
    n.unit = std::make_shared<fwpeer::FixtureUnit>(sleepySn);
    core().addNode(n);
    QString reply;
    ASSERT_EQ(command(sleepySn, QStringLiteral("G0002"), reply), KXResult::Success);
    const QList<EzspCoprocessor::AirMessage> sent = air();
    ASSERT_EQ(sent.size(), 2);
    // In Zigbee 0xFFFF reaches all devices, sleeping ones included, while the 0xFFFD of the
    // ordinary lookup reaches those whose receiver stays on when idle. The command passes just the
    // serial number, so the gateway has to pick the sleepy form from that.
    EXPECT_EQ(sent[0].destination, 0xFFFF);
    EXPECT_EQ(sent[0].payload, QByteArray("~A70ABCDEF\r"));
    EXPECT_EQ(gw->m_lookupEui64, 0x000B57FFFE123456ull);
    EXPECT_EQ(log.matching(QStringLiteral("+++++ SLEEPY ARP REPLY sn: 70ABCDEF a: 0C0D euid: 000B57FFFE123456")).size(), 1);
}

TEST_F(EmberDevices, StaleAddressGetsOneLookupAndExactlyOneRepeat)
{
    core().addFixture(s_sn, 0x2222);
    // The unit sits at 0x2222 while the cache says 0x1111. The first unicast fails, the entry is
    // dropped, a lookup finds 0x2222 and the command is sent once more, which makes three
    // messages.
    cacheAddress(s_sn, 0x1111);
    QString reply;
    ASSERT_EQ(command(s_sn, QStringLiteral("G0002"), reply), KXResult::Success);
    QList<EzspCoprocessor::AirMessage> sent = air();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0].destination, 0x1111);
    EXPECT_EQ(sent[1].payload, QByteArray("A0A123456\r"));
    EXPECT_EQ(sent[2].destination, 0x2222);
    EXPECT_EQ(cache()->getAddressForSN(s_sn), 0x2222);
    EXPECT_EQ(log.matching(QStringLiteral("messageSentHandler FAILED s: 66")).size(), 1);
    EXPECT_EQ(log.matching(QStringLiteral("Removed potentially bad short addr: 1111")).size(), 1);

    // Every delivery fails: the repetition after the lookup is the only one.
    core().clearAirMessages();
    cacheAddress(s_sn, 0x1111);
    // From here each delivery reports failure. The expected order is unicast, lookup, unicast and
    // then the end; a retry that started over would add a fourth message.
    core().setMessageSentStatus(0x66);
    EXPECT_EQ(command(s_sn, QStringLiteral("G0002"), reply), KXResult::Failure);
    sent = air();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_FALSE(sent[0].broadcast);
    EXPECT_TRUE(sent[1].broadcast);
    EXPECT_FALSE(sent[2].broadcast);

    // A cached address equal to the serial number's low 16 bits is not looked up again.
    core().clearAirMessages();
    // 0x0A123456 & 0xFFFF is 0x3456, so this cached address counts as the one derived from the
    // serial number, and the failed unicast stays the sole message.
    cacheAddress(s_sn, 0x3456);
    EXPECT_EQ(command(s_sn, QStringLiteral("G0002"), reply), KXResult::Failure);
    EXPECT_EQ(air().size(), 1);
}

TEST_F(EmberDevices, RecordsWithoutUsableSerialNumbersSendNothing)
{
    // Serial number 0 is refused even though the record carries an address, 0x1234, that could
    // have been used.
    PMU_Remote none(0, 0x1234);
    QString reply;
    EXPECT_EQ(gw->issuePMUCommand(&none, QStringLiteral("G0002"), reply, 5, false), KXResult::IllegalSerialNumber);
    // An older radio whose serial number has 0 in its low 16 bits.
    EXPECT_EQ(command(0x00120000, QStringLiteral("G0002"), reply, 5, false), KXResult::Failure);
    EXPECT_EQ(log.matching(QStringLiteral("BUG! Trying unicast to short addr 0x0000")).size(), 1);
    EXPECT_TRUE(air().isEmpty());
}

TEST_F(EmberDevices, OlderRadioIsProbedAtItsSerialNumbersAddress)
{
    constexpr quint32 oldSn = 0x00123456;
    m_cached << oldSn;
    core().addFixture(oldSn, 0x3456);
    QString reply;
    // Nothing is cached, and isEmber is false, so the address is taken from the serial number:
    // 0x00123456 gives 0x3456. A G0002 sent there must confirm the unit before the real command T
    // follows, and no broadcast is needed.
    ASSERT_EQ(command(oldSn, QStringLiteral("T"), reply, 1, false), KXResult::Success);
    const QList<EzspCoprocessor::AirMessage> sent = air();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].payload, QByteArray("G0002\r"));
    EXPECT_EQ(sent[0].destination, 0x3456);
    EXPECT_EQ(sent[1].payload, QByteArray("T\r"));

    // A probe that does not confirm the unit: looked up, and without an answer no address at all.
    core().clearAirMessages();
    // Gives 0x7777, where no unit has been added, so both the probe and the lookup after it go
    // unanswered.
    constexpr quint32 missing = 0x00127777;
    const Gateway::DeviceTimeoutScope quick(gw.get(), s_shortWaitMs);
    EXPECT_EQ(command(missing, QStringLiteral("T"), reply, 1, false), KXResult::NoAddressForSerial);
    for (const EzspCoprocessor::AirMessage& m : air())
        EXPECT_NE(m.destination, 0xBAAD);
    EXPECT_FALSE(cache()->contains(missing));
}

TEST_F(EmberDevices, RadioVersionQueryAndBroadcastCommand)
{
    core().addFixture(s_sn, 0x1A2B);
    cacheAddress(s_sn, 0x1A2B);
    PMU_Remote fixture(s_sn, 0x1A2B);
    QString version;
    ASSERT_EQ(gw->getProtocolVersionFromPMU(&fixture, version), KXResult::Success);
    EXPECT_EQ(version, QStringLiteral("SerialNet v.1.5.2"));
    ASSERT_EQ(air().size(), 1);
    // Unlike the text commands this request is five raw bytes with no carriage return, and bytes 4
    // and 5 of its APS data are 02 03 where a text command has 01 01.
    EXPECT_EQ(air()[0].payload, hex("00 00 00 00 49"));
    EXPECT_EQ(air()[0].aps.mid(4, 2), hex("02 03"));

    ASSERT_EQ(gw->broadcastCommand(QStringLiteral("!R"), 3), KXResult::Success);
    EXPECT_EQ(air().last().destination, 0xFFFD);
    EXPECT_EQ(air().last().radius, 3);
    EXPECT_EQ(air().last().payload, QByteArray("!R\r"));
    // A broadcast succeeds without any reply from a unit, so the reboot count is what proves that
    // the fixture received it.
    EXPECT_EQ(core().unitOf(s_sn)->reboots(), 1);
}

TEST_F(EmberDevices, MessageSentWaitDropsTheBroadcastCopyAndTimesOut)
{
    // The adapter also hands back a copy of its own broadcast. The wait has to drop that copy and
    // go on to the message-sent callback, or the copy would be mistaken for it.
    core().setBroadcastLoopback(true);
    ASSERT_EQ(gw->broadcastCommand(QStringLiteral("!R"), 0), KXResult::Success);
    EXPECT_EQ(log.matching(QStringLiteral("broadcast loopback received")).size(), 1);

    core().setMessageSentSilent(true);
    // The callback never comes now, so the wait can end by the clock alone, which is made to move
    // on in steps.
    clock.setStepPerPause(400);
    EXPECT_EQ(gw->broadcastCommand(QStringLiteral("!R"), 0), KXResult::Timeout);
    EXPECT_EQ(log.matching(QStringLiteral("messageSentHandler TIMEOUT")).size(), 1);
}

// A command stopped while its unicast awaits the message-sent callback was not refused: the
// fixture's address stays known and no lookup goes out.
TEST_F(EmberDevices, ACommandStoppedAwaitingItsMessageSentKeepsTheAddressAndSendsNothingMore)
{
    core().addFixture(s_sn, 0x1A2B);
    cacheAddress(s_sn, 0x1A2B);
    core().setMessageSentSilent(true);
    clock.standStill();  // no time-out: only the stop ends the wait
    // Frames before this point belong to the set-up; the check below looks at those sent after it.
    const int mark = int(core().frameIds().size());
    KXResult result = KXResult::Success;
    // Stopped once the unicast's reply is taken: the run awaits its messageSentHandler.
    ASSERT_NO_FATAL_FAILURE(fwtest::stopAwaitingMessageSent(
        log,
        [&] {
            QString reply;
            return command(s_sn, QStringLiteral("G0002"), reply);
        },
        result));
    EXPECT_EQ(result, KXResult::Failure);
    // A read of the test's own: whatever the run sent is in before its reply.
    quint16 node = 0;
    ASSERT_EQ(gw->ezspGetNodeId(node), KXResult::Success);
    // 0x34 is the unicast and 0x27 the node id read just made. A lookup or a second try would put
    // further frames between them.
    EXPECT_EQ(core().frameIds().mid(mark), (QList<quint16>{0x34, 0x27})) << "a stopped command sent more";
    ASSERT_TRUE(cache()->contains(s_sn));
    EXPECT_EQ(cache()->getAddressForSN(s_sn), 0x1A2B);
    EXPECT_TRUE(log.matching(QStringLiteral("GW SEND ERROR")).isEmpty());
}

// A stopped run sends nothing more at the adapter, however free the adapter is when its command
// comes to the turn: a worker stopped before it asks sends no frame, one stopped as its lookup
// finds the address sends no unicast, and the address stays known. A clean-up that runs to its
// end (StopDeadlineScope) still sends and gets its reply.
TEST_F(EmberDevices, AStoppedWorkersCommandWhoseTurnComesAfterItsStopSendsNoFrame)
{
    core().addFixture(s_sn, 0x1A2B);
    struct Case
    {
        const char* name;
        bool cached;
        bool stopAtLookup;  // else stopped before it starts
        bool cleanUp;
        bool sent;
    };
    const Case cases[] = {
        {"stopped before it asks", true, false, false, false},
        {"stopped as its lookup finds the address", false, true, false, false},
        {"a clean-up of a stopped worker", true, false, true, true},
    };
    const auto unicasts = [this] {
        int n = 0;
        for (const EzspCoprocessor::AirMessage& m : air())
            n += m.broadcast ? 0 : 1;
        return n;
    };
    for (const Case& c : cases) {
        cache()->removeAddressForSN(s_sn);
        if (c.cached)
            cacheAddress(s_sn, 0x1A2B);
        const int frames = int(core().frameIds().size());
        const int before = unicasts();
        // Starts at a value that no case expects, so a body that never ran can't pass as a result.
        KXResult result = KXResult::Timeout;
        QString reply;
        fwtest::BodyWorker run([&] {
            // Built inside the body so that the scope is opened on the worker's own thread and
            // lasts until the command has returned. For the other cases it stays empty.
            std::optional<KXWorker::StopDeadlineScope> toItsEnd;
            if (c.cleanUp)
                toItsEnd.emplace();
            result = command(s_sn, QStringLiteral("G0002"), reply);
        });
        // The lookup's answer is cached on the run's own thread, between the lookup and the unicast.
        QMetaObject::Connection atLookup;
        // The direct connection runs cancel() on the emitting thread, before the cache call
        // returns. A queued one would arrive after the unicast had already gone out.
        if (c.stopAtLookup)
            atLookup = QObject::connect(
                cache(), &ShortAddressCache::signalShortAddressCacheChanged, cache(), [&run] { run.cancel(); },
                Qt::DirectConnection);
        else
            run.cancel();
        run.start();
        ASSERT_TRUE(fwtest::pumpUntil([&] { return run.isFinished(); }, 20000)) << c.name;
        // The lambda refers to this round's worker, which is destroyed at the end of the round, so
        // it must not hear later cache changes. For cases that made no connection this does
        // nothing.
        QObject::disconnect(atLookup);
        // A read of the test's own: whatever the run sent is in before its reply.
        quint16 node = 0;
        ASSERT_EQ(gw->ezspGetNodeId(node), KXResult::Success) << c.name;
        EXPECT_EQ(result, c.sent ? KXResult::Success : KXResult::Failure) << c.name;
        EXPECT_EQ(unicasts() - before, c.sent ? 1 : 0) << c.name;
        // The uncached case sends frames for its lookup, so an exact frame list fits the cached
        // case alone; the unicast count above covers both.
        if (!c.sent && c.cached) {
            EXPECT_EQ(core().frameIds().mid(frames), QList<quint16> {0x27}) << c.name << ": a stopped worker sent";
        }
        // Holds for the uncached case too: its lookup had stored the address before the stop took
        // effect.
        ASSERT_TRUE(cache()->contains(s_sn)) << c.name;
        EXPECT_EQ(cache()->getAddressForSN(s_sn), 0x1A2B) << c.name;
    }
    EXPECT_EQ(log.matching(QStringLiteral("stopped: no exchange begins")).size(), 2);
}

// A command's unicast and a broadcast are one conversation up to their message-sent callback,
// and so is a lookup up to its answer: beside another thread's exchanges each gets its reply
// and its callback.
TEST_F(EmberDevices, CommandsAndLookupsBesideAnotherThreadsExchangesGetTheirReplies)
{
    core().addFixture(s_sn, 0x1A2B);
    fwtest::AdapterChatter other(*gw);
    // Waits until the other thread has completed an exchange, so that the rounds below really
    // overlap with its traffic.
    ASSERT_TRUE(fwtest::pumpUntil([&] { return other.exchanges > 0; }, 20000));
    int answered = 0;
    int broadcast = 0;
    int looked = 0;
    for (int i = 0; i < 10; ++i) {
        // Each round looks the unit up with no entry present, then caches the address so that the
        // command after it needs no lookup of its own.
        cache()->removeAddressForSN(s_sn);
        quint16 address = 0;
        if (gw->issueARPCommand(s_sn, address, 0) == KXResult::Success && address == 0x1A2B)
            ++looked;
        cacheAddress(s_sn, 0x1A2B);
        QString reply;
        if (command(s_sn, QStringLiteral("G0002"), reply) == KXResult::Success && reply == QStringLiteral("0A123456"))
            ++answered;
        if (gw->broadcastCommand(QStringLiteral("T"), 0) == KXResult::Success)
            ++broadcast;
    }
    EXPECT_EQ(looked, 10);
    EXPECT_EQ(answered, 10);
    EXPECT_EQ(broadcast, 10);
    EXPECT_TRUE(log.matching(QStringLiteral("messageSentHandler TIMEOUT")).isEmpty());
}

// Collects the records handed out by discovery on the link thread.
struct Discovered
{
    // The link thread appends while the test thread reads, so both lists are touched under this
    // lock as long as discovery can still answer.
    QMutex lock;
    QList<PMU*> fixtures;
    QList<QPair<quint64, quint64>> devices;
    // Whoever takes the discovery signal owns the records, and here that is this collector.
    ~Discovered() { qDeleteAll(fixtures); }
    int count()
    {
        QMutexLocker l(&lock);
        return int(fixtures.size() + devices.size());
    }
};

// Bounded by real time, not by the test clock. It processes events between checks, so that timers
// and queued signals can run, and checks once more at the end, so a condition met just at the
// limit still counts.
bool waitUntil(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

TEST_F(EmberDevices, DiscoveryTurnsAnswersIntoFixtureRecords)
{
    core().addFixture(0x12AB34CD, 0x0101, -51);
    core().addFixture(0x0ABCDEF0, 0x0102, -52);
    core().addFixture(0x09000001, 0x0103);  // refused serial number
    EzspCoprocessor::RadioNode sensor;
    sensor.serialNumber = 0x2000000A;
    sensor.shortAddress = 0x0201;
    sensor.kindMask = 4;
    core().addNode(sensor);

    Discovered found;
    // Runs on the emitting thread, hence the lock. With a queued connection the records would not
    // arrive until the test thread processed its events.
    QObject::connect(gw.get(), &Gateway::signalPMUDiscovered, gw.get(), [&](PMU* p) {
        QMutexLocker l(&found.lock);
        found.fixtures << p;
    }, Qt::DirectConnection);
    QObject::connect(gw.get(), &Gateway::signalDeviceDiscovered, gw.get(), [&](quint64 sn, quint64 a) {
        QMutexLocker l(&found.lock);
        found.devices.append({sn, a});
    }, Qt::DirectConnection);
    QSignalSpy ended(gw.get(), &Gateway::signalDiscoverTimeout);

    ASSERT_EQ(gw->discoverPMUs(10, 10, 0), KXResult::Success);
    // The two arguments of 10 go out as 0A 0A in the payload. The window, 1024, is 2 to the power
    // 10, and 3073 is 3 * 1024 + 1.
    EXPECT_EQ(gw->m_discoveryTimeout, 3073);
    EXPECT_EQ(gw->m_discoveryWindow, 1024);
    ASSERT_FALSE(air().isEmpty());
    EXPECT_EQ(air()[0].payload, QByteArray("D0A0A\r"));
    EXPECT_EQ(air()[0].destination, 0xFFFD);
    EXPECT_EQ(air()[0].aps.mid(6, 2), hex("40 01"));
    ASSERT_TRUE(waitUntil([&] { return found.count() >= 2; }));
    // The refused unit shows up in the log and nowhere else. Waiting for its line ensures that all
    // three answers are in before the list is required to hold exactly two.
    ASSERT_TRUE(waitUntil([&] { return log.matching(QStringLiteral("BUG: Illegal SN")).size() == 1; }));
    {
        QMutexLocker l(&found.lock);
        ASSERT_EQ(found.fixtures.size(), 2);
        auto* first = qobject_cast<PMU_Remote*>(found.fixtures[0]);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->m_EEsn, 0x12AB34CDu);
        EXPECT_EQ(first->m_wsrc, 0x0101);
        EXPECT_EQ(first->m_gateway, gw.get());
        // The record must belong to the gateway's thread although it is handed out on the link
        // thread; otherwise its queued slots would wait on the wrong event loop.
        EXPECT_EQ(first->thread(), gw->thread());
        EXPECT_TRUE(found.devices.isEmpty());
    }
    EXPECT_EQ(gw->getLastRSSI(0x0102), -52);
    EXPECT_GE(log.matching(QStringLiteral("Resetting discover timeout at")).size(), 3);

    // Discovery by kind ends by its timer, on the adapter's clock: not before its window.
    ASSERT_EQ(gw->discoverDevices(4, 7, 8, 3), KXResult::Success);
    EXPECT_EQ(air().last().payload, QByteArray("F07080004\r"));
    // With 7 as the argument the window is 2 to the power 7, 128 ms, and 513 is 4 * 128 + 1.
    EXPECT_EQ(gw->m_discoveryTimeout, 513);
    ASSERT_TRUE(waitUntil([&] {
        QMutexLocker l(&found.lock);
        return !found.devices.isEmpty();
    }));
    // Lets what the answer queued for this thread run before the clock moves, so that the window
    // is counted from the answer.
    QCoreApplication::processEvents();
    clock.advance(100);  // the answer's window is 128 ms
    // 100 ms of the 128 have passed, so the end must not have been signalled yet.
    EXPECT_EQ(ended.count(), 0);
    ASSERT_TRUE(fwtest::moveClockUntil(clock, [&] { return ended.count() == 1; }, 100, 5000));
    EXPECT_FALSE(gw->m_discovering);
    {
        QMutexLocker l(&found.lock);
        EXPECT_EQ(found.devices, (QList<QPair<quint64, quint64>>{{0x2000000A, 0x0201}}));
        EXPECT_EQ(found.fixtures.size(), 2);
    }
}

// Frames handed straight to the receive path while a command waits.
TEST_F(EmberDevices, ReceivePathAcceptsRepliesOnlyFromTheTarget)
{
    // Builds a received-message frame around the text. The sender goes in low byte first, so
    // 0x1A2B becomes 2B 1A. The D6 before it is 214 - 256 = -42 as a signed byte, which the signal
    // strength check below expects. The length takes one byte, so the text must stay under 256
    // characters.
    const auto frame = [&](quint16 sender, const QByteArray& text) {
        QByteArray p = hex("00 1A C3 00 00 01 01 00 00 00 00 00 FF D6");
        p.append(char(sender & 0xFF)).append(char(sender >> 8));
        p.append(hex("FF FF")).append(char(text.size())).append(text);
        return hex("07 90 01 45 00") + p;
    };
    // Puts the gateway in the state of a command that has been sent and awaits its reply, without
    // a second thread. The text "before" shows whether a frame replaced the reply.
    const auto await = [&](const char* cmd) {
        gw->m_PMUCmd = QString::fromLatin1(cmd);
        gw->m_targetShortAddress = 0x1A2B;
        gw->m_awaitingReply = true;
        gw->m_deviceError = false;
        gw->m_replyText = QStringLiteral("before");
    };
    struct Case
    {
        const char* pending;
        quint16 sender;
        const char* text;
        bool taken;
        const char* reply;
        bool error;
    };
    // Besides the sender, the form of the text decides. A G reply from the target is taken even
    // for a pending Y0001, but a plain "hello" is not. Leading blanks depend on the form: "!N1:
    // OK" for !N1 keeps its blank, "!N: OK" gives plain OK, and the T reply is trimmed at both
    // ends.
    const Case cases[] = {
        {"G0002", 0x1A2B, "G0002: 0000ABCD", true, "0000ABCD", false},
        {"G0002", 0x1A2C, "G0002: 0000ABCD", false, "before", false},
        {"Y0001", 0x1A2C, "G0009: 1234", false, "before", false},
        {"Y0001", 0x1A2B, "G0009: 1234", true, "1234", false},
        {"!N1", 0x1A2B, "!N1: OK", true, " OK", false},
        {"!N1", 0x1A2B, "!N: OK", true, "OK", false},
        {"!U", 0x1A2B, "!U: OK", true, "OK", false},
        {"G0002", 0x1A2B, "ERROR: 05", true, "05", true},
        {"G0002", 0x1A2C, "ERROR: 05", false, "before", false},
        {"!P10", 0x1A2B, "!P10: ", true, "", false},
        {"!P10", 0x0001, "!P10: ", false, "before", false},
        {"T", 0x1A2B, "T:  Lobby 3 ", true, "Lobby 3", false},
        {"ReadSerialNet", 0x1A2B, "xx SerialNet v.1.2.3 yy", true, "SerialNet v.1.2.3", false},
        {"G0002", 0x1A2B, "hello", false, "before", false},
    };
    for (const Case& c : cases) {
        await(c.pending);
        const int queued = int(gw->m_rxQueue.size());
        gw->slotRcvdFrame(frame(c.sender, c.text));
        EXPECT_EQ(!gw->m_awaitingReply, c.taken) << c.pending << " " << c.text;
        EXPECT_EQ(gw->m_replyText, QString::fromLatin1(c.reply)) << c.text;
        EXPECT_EQ(gw->m_deviceError, c.error) << c.text;
        // Refused frames are queued too, and they update the sender's signal strength, so neither
        // tells whether the reply was accepted.
        EXPECT_EQ(gw->m_rxQueue.size(), queued + 1);
        EXPECT_EQ(gw->getLastRSSI(c.sender), -42);
    }
    EXPECT_EQ(log.matching(QStringLiteral("=====>")).size(), 1);

    // Lookup answers: another serial number leaves the lookup waiting; an F answer's first 8 digits.
    gw->m_awaitingLookup = true;
    gw->m_lookupSN = 0x0A123456;
    // Lookup answers can't be matched by sender, since the address is what is being asked for; the
    // serial number in the text decides instead.
    gw->slotRcvdFrame(frame(0x0001, "A0A999999: 1111"));
    EXPECT_TRUE(gw->m_awaitingLookup);
    // 10000 hex is 65536, one more than a 16-bit address can hold. The answer is refused and the
    // lookup keeps waiting, so a good one can still follow.
    gw->slotRcvdFrame(frame(0x0001, "A0A123456: 10000"));
    EXPECT_TRUE(gw->m_awaitingLookup);
    EXPECT_EQ(log.matching(QStringLiteral("ERROR: Invalid addr")).size(), 1);
    gw->slotRcvdFrame(frame(0x0001, "A0A123456: 2B1A"));
    EXPECT_FALSE(gw->m_awaitingLookup);
    EXPECT_EQ(gw->m_lookupResult, 0x2B1A);

    QList<quint64> devices;
    QObject::connect(gw.get(), &Gateway::signalDeviceDiscovered, gw.get(),
                     [&](quint64 sn, quint64) { devices << sn; }, Qt::DirectConnection);
    gw->m_discovering = true;
    gw->slotRcvdFrame(frame(0x0005, "F: 12AB34CD99"));
    gw->m_discovering = false;
    // Arrives after discovery has ended, so it must not be reported, and the list below keeps its
    // single entry.
    gw->slotRcvdFrame(frame(0x0005, "F: 12AB34CE"));
    EXPECT_EQ(devices, QList<quint64>{0x12AB34CD});
}

// The same fixture operations over the USB cable and through the radio reach the
// unit as the same requests.
TEST_F(EmberDevices, FixtureOperationsReachTheUnitAsOverTheCable)
{
    // Device pauses are noted and not waited out, so the long series of register writes stays
    // quick.
    fwtest::DevicePauses pauses;
    clock.setFastPause(true);  // no pacing between the many commands
    RVModel model;
    RVZone* zone = model.createNewZone();
    auto* rule = new RVRule();
    rule->m_activeLevel = 100;
    rule->m_inactiveLevel = 10;
    rule->m_delay = 60;
    model.m_rules.append(rule);
    zone->m_ruleUuid = rule->m_uuid;
    zone->m_networkId = QStringLiteral("A05");
    model.createRVNetwork(QStringLiteral("A05"));
    // The gateway is on the same network as the zone, so the radio route has no need to move the
    // unit to another one.
    gw->m_networkId = QStringLiteral("A05");

    PMU_Remote mapRecord(s_sn, 0x1A2B);
    mapRecord.m_zoneId = zone->m_zoneId;
    mapRecord.m_mapName = QStringLiteral("Lobby 3");
    mapRecord.m_networkId = QStringLiteral("A05");

    // Both routes run this same list. Results and the values read back are kept as text, so one
    // string comparison shows any step that differs.
    const auto run = [&](PMU& unit, QStringList& results) {
        QString text;
        unsigned long value = 0;
        results << QString(unit.toPhysicalFixture(&model, &mapRecord));
        results << QString(unit.setText(QStringLiteral("Lobby 3")));
        results << QString(unit.getText(text)) << text;
        results << QString(unit.setRegister(0x10, 5, false));
        results << QString(unit.getRegister(0x10, value)) << QString::number(value);
        results << QString(unit.fromPhysicalFixture());
    };

    fwpeer::FixtureUnitPty cablePeer(s_sn);
    PMU_USB cable(cablePeer.slavePath());
    cable.setTimeoutMs(2000);
    ASSERT_TRUE(cable.isRealPMUAtPort());
    // The probe's two reads of the serial number have reached the unit.
    ASSERT_TRUE(cablePeer.waitForRequests(2, 5000));
    // Taken after the waiting above, so that mid(probe) drops the probe's reads and nothing of the
    // run itself.
    const int probe = int(cablePeer.unit().requests().size());
    cable.m_networkId = QStringLiteral("A05");
    cable.m_zoneId = zone->m_zoneId;
    QStringList cableResults;
    run(cable, cableResults);

    fwpeer::FixtureUnit& radioUnit = core().addFixture(s_sn, 0x1A2B);
    cacheAddress(s_sn, 0x1A2B);
    PMU_Remote remote(s_sn, 0x1A2B);
    remote.setGateway(gw.get());
    remote.m_networkId = QStringLiteral("A05");
    remote.m_zoneId = zone->m_zoneId;
    QStringList radioResults;
    run(remote, radioResults);

    EXPECT_EQ(radioResults.join(QLatin1Char('|')).toStdString(), cableResults.join(QLatin1Char('|')).toStdString());
    // On the cable the unit's network is programmed and read as well; through a
    // gateway the unit is on the zone's network already.
    const QStringList cableNetworkSteps {"S003B", "S003C", "S0073", "!N1", "G003B", "G003C", "G003D"};
    const auto transcript = [&](const QStringList& requests) {
        QStringList kept;
        for (const QString& r : requests)
            if (!cableNetworkSteps.contains(r.section(QLatin1Char(' '), 0, 0)))
                kept << r;
        return kept.join(QLatin1Char('|')).toStdString();
    };
    EXPECT_EQ(transcript(radioUnit.requests()), transcript(cablePeer.unit().requests().mid(probe)));
    // Two empty transcripts would also be equal; this makes sure that a real programming run took
    // place.
    EXPECT_GE(radioUnit.requests().filter(QRegularExpression(QStringLiteral("^S"))).size(), 20);
    EXPECT_EQ(radioUnit.name(), QStringLiteral("Lobby 3"));
    EXPECT_EQ(radioUnit.registerValue(0x10), cablePeer.unit().registerValue(0x10));
}

// A key written through the radio reaches the unit but not the log, as text or as bytes.
TEST_F(EmberDevices, KeyRegisterWritesStayOutOfTheLog)
{
    fwpeer::FixtureUnit& unit = core().addFixture(s_sn, 0x1A2B);
    cacheAddress(s_sn, 0x1A2B);
    const QString key = QStringLiteral("F0E1D2C3B4A5968778695A4B3C2D1E0F");
    QString reply;
    ASSERT_EQ(command(s_sn, QStringLiteral("S0073 ") + key, reply), KXResult::Success);
    EXPECT_EQ(unit.registerValue(0x73), key);
    const QString all = log.lines().join(QLatin1Char('\n'));
    // Three forms are looked for: the key's text, its characters through HexString, and their
    // plain hex codes, where F appears as 46. A part of the key is enough, so a cut log line is
    // caught as well.
    EXPECT_FALSE(all.contains(key.left(12)));
    for (const QString& l : log.lines())
        EXPECT_FALSE(l.contains(KXDebug::HexString(key.left(6).toLatin1()))) << l.toStdString();
    EXPECT_FALSE(all.contains(QString::fromLatin1(key.left(6).toLatin1().toHex()), Qt::CaseInsensitive));
    // The masked line must be there, which shows that the command was logged and the checks above
    // did not pass for want of any output.
    EXPECT_GE(log.matching(QStringLiteral("S0073 ****")).size(), 1);
}

}  // namespace
