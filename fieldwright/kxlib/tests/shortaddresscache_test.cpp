/*
 * Checks the process-wide cache that maps serial numbers to short addresses: lookups, refusal of
 * zero, signals, log lines and removal. Entries outlive the test that adds them, so the tests keep
 * to separate serial numbers. A QSignalSpy counts notifications in the same thread, while the last
 * test emits from a second thread and collects the queued calls through the event loop.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "logcapture.h"
#include "shortaddresscache.h"

// The cache is one per process: every test uses its own serial numbers.

TEST(ShortAddressCache, EmptyEntryReadsAsZero)
{
    ShortAddressCache* cache = ShortAddressCache::Instance();
    EXPECT_EQ(cache, ShortAddressCache::Instance());
    EXPECT_FALSE(cache->contains(0x1001));
    // Zero stands for no entry, which is why the cache refuses it as an address.
    EXPECT_EQ(cache->getAddressForSN(0x1001), 0);
}

TEST(ShortAddressCache, RefusesAddressZero)
{
    ShortAddressCache* cache = ShortAddressCache::Instance();
    // Comes before the spy and the capture, so that neither can pick up anything from it.
    cache->removeAddressForSN(0x2002);
    QSignalSpy spy(cache, &ShortAddressCache::signalShortAddressCacheChanged);
    fwtest::LogCapture log(700);
    // Asks for notification, yet a refused address must not signal.
    cache->setSNAddress(0x2002, 0, true);
    EXPECT_FALSE(cache->contains(0x2002));
    EXPECT_EQ(spy.count(), 0);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].contains("Bug: Tried to add short addr of 0 for 00002002"));

    // A refused zero leaves an existing entry alone.
    cache->setSNAddress(0x2002, 0x44, false);
    cache->setSNAddress(0x2002, 0, true);
    EXPECT_EQ(cache->getAddressForSN(0x2002), 0x44);
    EXPECT_EQ(spy.count(), 0);
}

TEST(ShortAddressCache, NotifySignalsEachChangeQuietAddsDoNot)
{
    ShortAddressCache* cache = ShortAddressCache::Instance();
    QSignalSpy spy(cache, &ShortAddressCache::signalShortAddressCacheChanged);
    {
        fwtest::LogCapture log(700);
        cache->setSNAddress(0x2A, 0x1F, true);
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines()[0].contains("Added 0000002a: 001f")) << log.lines()[0].toStdString();
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy[0][0].value<unsigned long>(), 0x2AUL);
        EXPECT_EQ(spy[0][1].value<unsigned short>(), 0x1F);

        // Signalled again although the address stays the same.
        cache->setSNAddress(0x2A, 0x1F, true);
        EXPECT_EQ(spy.count(), 2);

        // Quiet adds write at 701 only, and never signal.
        cache->setSNAddress(0x2A, 0x20, false);
        // The two notified adds logged one line each, the repeated address included; the quiet one
        // is missing at level 700.
        EXPECT_EQ(log.lines().size(), 2);
        EXPECT_EQ(spy.count(), 2);
    }
    {
        fwtest::LogCapture log(701);
        cache->setSNAddress(0x2A, 0x1F, false);
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines()[0].contains("Added 0000002a: 001f quietly"));
    }
    EXPECT_TRUE(cache->contains(0x2A));
    EXPECT_EQ(cache->getAddressForSN(0x2A), 0x1F);
    // The spy spans both blocks, so this also covers the quiet add at level 701.
    EXPECT_EQ(spy.count(), 2);
}

TEST(ShortAddressCache, RemoveTellsWhetherAnEntryWent)
{
    ShortAddressCache* cache = ShortAddressCache::Instance();
    fwtest::LogCapture log(700);
    EXPECT_FALSE(cache->removeAddressForSN(0x3003));
    EXPECT_TRUE(log.lines().isEmpty());
    // Added quietly, so at level 700 the single line expected below can only come from the
    // removal.
    cache->setSNAddress(0x3003, 0x77, false);
    EXPECT_TRUE(cache->removeAddressForSN(0x3003));
    EXPECT_FALSE(cache->contains(0x3003));
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].contains("Removed 00003003"));
}

TEST(ShortAddressCache, SignalFromAnotherThreadReachesGuiThreadReceiver)
{
    ShortAddressCache* cache = ShortAddressCache::Instance();
    QObject receiver;
    QList<std::pair<unsigned long, unsigned short>> got;
    Qt::HANDLE gotOn = nullptr;
    // The receiver lives in the test thread, so signals emitted by the writer are queued to it.
    // The lambda therefore runs in the test thread, and got needs no lock.
    QObject::connect(cache, &ShortAddressCache::signalShortAddressCacheChanged, &receiver,
                     [&](unsigned long sn, unsigned short a) {
                         got.append({sn, a});
                         gotOn = QThread::currentThreadId();
                     });
    // Adds 256 entries. The + 1 keeps addresses from 1 to 0x100; without it 0x4000 would get
    // address 0 and be refused, leaving 255 signals.
    std::unique_ptr<QThread> writer(QThread::create([cache] {
        for (unsigned long sn = 0x4000; sn < 0x4100; ++sn)
            cache->setSNAddress(sn, static_cast<unsigned short>((sn & 0xFFF) + 1), true);
    }));
    writer->start();
    // The results don't matter: these lookups only run alongside the writer's adds.
    for (int i = 0; i < 0x100; ++i)
        cache->contains(0x4000 + i);
    // Once the writer has ended, all its signals are queued, so one processEvents() call can
    // deliver the full 256.
    writer->wait();
    QCoreApplication::processEvents();
    ASSERT_EQ(got.size(), 0x100);
    EXPECT_EQ(got.first().first, 0x4000UL);
    EXPECT_EQ(gotOn, QThread::currentThreadId());
}
