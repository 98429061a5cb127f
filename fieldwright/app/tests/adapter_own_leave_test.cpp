// The workers that move the shared adapter leave only their own join: one another
// thread made since is kept, and so are the locks of both runs.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>
#include <QTextEdit>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>

#include "adapterseams.h"
#include "bodyworker.h"
#include "embergateway.h"
#include "firmwarepackage.h"
#include "firmwareupdatesteps.h"
#include "globalgateway.h"
#include "kxaconfigurationthread.h"
#include "networklocker.h"
#include "platformmap.h"
#include "pmu_remote.h"
#include "pushwizardop.h"
#include "pushwupdatethread.h"
#include "radiosite.h"
#include "rvmodel.h"
#include "rvrule.h"
#include "rvzone.h"
#include "linehold.h"
#include "updatethread.h"
#include "workerkit.h"

namespace {

using fwtest::RadioSite;

quint64 panidOf(const char* nwid)
{
    return RVNetwork::panidFromNwid(QString::fromLatin1(nwid));
}

class AdapterOwnLeave : public RadioSite
{
public:
    void SetUp() override
    {
        RadioSite::SetUp();
        // The level a firmware run restores at its end: the hold's line stays in the log.
        QSettings().setValue(QStringLiteral("logLevel"), g_kxlibDebugLevel);
        ASSERT_FALSE(platformmap_load_fixtures_file(FW_SOURCE_DIR "/fieldwright/resources/fixtures.xml"));
        adapter = gg->getGateway(nullptr, false);
        ASSERT_NE(adapter, nullptr);
        // The node stays on B07 while the adapter is on C02: its commands time out, soon.
        adapter->m_deviceCommandTimeout = 500;
        adapter->m_textCommandTimeout = 500;
        rule = new RVRule();
        rule->m_activeLevel = 100;
        rule->m_inactiveLevel = 1;
        model.m_rules.append(rule);
        zone = model.createNewZone();
        zone->m_ruleUuid = rule->m_uuid;
        zone->m_networkId = QStringLiteral("B07");
        package = packageOpenZip(QStringLiteral(FW_SOURCE_DIR "/fieldwright/dialogs/firmware/tests/data/fixture.zip"));
        ASSERT_NE(package, nullptr);
        for (int i = 0; i < package->count; ++i)
            if (package->images[i].code == 0x1234 && !strcmp(package->images[i].type, "live"))
                image = &package->images[i];
        ASSERT_NE(image, nullptr);
    }
    void TearDown() override
    {
        packageCleanup(package);
        QSettings().remove(QStringLiteral("logLevel"));
        if (std::shared_ptr<EmberGateway> held = gg->holdGateway()) {
            EXPECT_TRUE(fwtest::offWindow([&] { held->leaveNetwork(); }));
        }
        model.m_pmus.clear();
        qDeleteAll(fixtures);
        RadioSite::TearDown();
        // A joined adapter's leave ends before the peers and the clocks go.
        EXPECT_TRUE(fwtest::releaseSharedAdapter());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A fixture of the B07 zone, heard only while the coprocessor is on B07.
    PMU_Remote* fixtureOnB07(quint32 sn)
    {
        fwpeer::FixtureUnit& unit = addFixture(sn, 0x10003FFFFFFull);
        unit.setRegister(0x41, QStringLiteral("00001234"));
        peer->core().editNode(sn, [](fwpeer::EzspCoprocessor::RadioNode& n) { n.network = panidOf("B07"); });
        auto* p = new PMU_Remote(sn, quint16(sn & 0xFFFF));
        p->setGateway(adapter);
        p->m_zoneId = zone->m_zoneId;
        p->m_networkId = QStringLiteral("B07");
        p->m_mapName = QStringLiteral("Hall");
        fixtures << p;
        model.m_pmus << p;
        return p;
    }
    // The firmware update's adapter worker for one node; a first pass done with the node left
    // ends it, as the wizard does.
    std::unique_ptr<UpdateThread> firmwareWorker(quint32 sn)
    {
        auto w = std::make_unique<UpdateThread>(QStringLiteral("USB"), adapter, FirmwareUpdateSteps::FW_PIC_LIVE,
                                                0x010203, QStringLiteral("1.2.3"), package, image, nullptr, nullptr,
                                                nullptr, &model, QList<quint32> {sn});
        UpdateThread* raw = w.get();
        QObject::connect(raw, &UpdateThread::sigFirstPassDone, raw, [raw] { raw->cancel(); }, Qt::DirectConnection);
        w->setClock(&clock);
        return w;
    }
    // The extended PAN id of the coprocessor's last join or form.
    quint64 lastJoined() const
    {
        const QByteArray p = peer->core().lastNetworkParameters();
        quint64 xp = 0;
        for (int i = 0; i < 8 && i < p.size(); ++i)
            xp |= quint64(quint8(p[i])) << (8 * i);
        return xp;
    }

    EmberGateway* adapter = nullptr;
    RVModel model;
    RVRule* rule = nullptr;
    RVZone* zone = nullptr;
    QList<PMU*> fixtures;
    firmware_package* package = nullptr;
    firmware_image* image = nullptr;
};

// One worker of the table over the shared adapter, for one fixture: its run log goes to lines
// (on the window's thread), ended is set once its run is over.
struct Row
{
    const char* name;
    quint32 sn;
    std::function<std::unique_ptr<KXWorker>(AdapterOwnLeave& t, PMU* fixture, QObject* context, QStringList& lines,
                                            bool& ended)>
        make;
    std::function<void(KXWorker*)> start = [](KXWorker* w) { w->start(); };
};

const auto keepText = [](QStringList& lines) { return [&lines](const QString& text, bool) { lines << text; }; };

}  // namespace

// Each worker's own leave, at its end, after another thread joined another network in the
// midst of its run (between its join and its first command): the other join is kept, the
// adapter stays on it, the run's log says it left nothing, and its own lock is free.
TEST_F(AdapterOwnLeave, AWorkersOwnLeaveKeepsAJoinAnotherThreadMadeSince)
{
    const Row rows[] = {
        {"firmware update's adapter worker", 0x71000061,
         [](AdapterOwnLeave& t, PMU*, QObject* context, QStringList& lines, bool& ended) {
             std::unique_ptr<UpdateThread> w = t.firmwareWorker(0x71000061);
             for (auto signal : {&UpdateThread::sigPrintToLog, &UpdateThread::sigPrintToLogRed})
                 QObject::connect(w.get(), signal, context,
                                  [&lines](QTextEdit*, const QString& text, bool) { lines << text; });
             QObject::connect(w.get(), &QThread::finished, context, [&ended] { ended = true; });
             return std::unique_ptr<KXWorker>(std::move(w));
         }},
        {"sync and verify worker", 0x71000062,
         [](AdapterOwnLeave& t, PMU* fixture, QObject* context, QStringList& lines, bool& ended) {
             auto w = std::make_unique<PushWUpdateThread>(QStringLiteral("USB"), t.adapter, nullptr, nullptr, &t.model,
                                                          PushWizardOp::VERIFY, QList<PMU*> {fixture});
             for (auto signal : {&PushWUpdateThread::sigPrintToLogBlack, &PushWUpdateThread::sigPrintToLogRed})
                 QObject::connect(w.get(), signal, context, keepText(lines));
             QObject::connect(w.get(), &QThread::finished, context, [&ended] { ended = true; });
             return std::unique_ptr<KXWorker>(std::move(w));
         }},
        {"adapter configuration's USB worker", 0x71000063,
         [](AdapterOwnLeave& t, PMU* fixture, QObject* context, QStringList& lines, bool& ended) {
             fixture->m_isQPM = true;  // its first step reads the fixture at once
             auto w = std::make_unique<KXAConfigurationThread>(QStringLiteral("USB"), t.adapter, nullptr, nullptr,
                                                               &t.model, QList<PMU*> {fixture}, nullptr);
             for (auto signal : {&KXAConfigurationThread::sigPrintToLogBlack, &KXAConfigurationThread::sigPrintToLogRed})
                 QObject::connect(w.get(), signal, context, keepText(lines));
             QObject::connect(w.get(), &KXAConfigurationThread::sigDoneWithWork, context, [&ended] { ended = true; });
             return std::unique_ptr<KXWorker>(std::move(w));
         },
         [](KXWorker* w) {
             w->start();
             w->moveToThread(w);
             QMetaObject::invokeMethod(w, "slotDoWork", Qt::QueuedConnection);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PMU* fixture = fixtureOnB07(row.sn);
        QObject context;
        QStringList lines;
        bool ended = false;
        // The worker stands once its own join of B07 is through, before it marks it.
        fwtest::LineHold hold(QStringLiteral("Joined with short addr"));
        std::unique_ptr<KXWorker> worker = row.make(*this, fixture, &context, lines, ended);
        worker->setClock(&clock);
        row.start(worker.get());
        ASSERT_TRUE(fwtest::pumpUntil([&] { return hold.gate.reached(); }, 30000));
        EXPECT_EQ(lastJoined(), panidOf("B07"));
        // Another run's join of C02, from another thread.
        KXResult joined = KXResult::Failure;
        ASSERT_TRUE(fwtest::offWindow([&] {
            joined = gg->joinNetwork(panidOf("C02"), RVNetwork::chmaskFromNwid(QStringLiteral("C02")), false, false,
                                     false, 0, false);
        }));
        ASSERT_EQ(joined, KXResult::Success);
        const int leaves = frames(s_leaveFrame);
        hold.gate.open();
        ASSERT_TRUE(fwtest::pumpUntil([&] { return ended; }, 60000)) << qPrintable(lines.join('\n'));
        ASSERT_TRUE(worker->stop());
        QCoreApplication::processEvents();
        EXPECT_EQ(frames(s_leaveFrame), leaves) << "the other run's join was left";
        EXPECT_TRUE(peer->core().onNetwork());
        EXPECT_EQ(lastJoined(), panidOf("C02"));
        EXPECT_EQ(lines.filter(AdapterMark::leftNothingText()).size(), 1) << qPrintable(lines.join('\n'));
        EXPECT_FALSE(fwtest::networkLockIsHeld(QStringLiteral("B07")));
        worker.reset();
        KXResult left = KXResult::Failure;
        ASSERT_TRUE(fwtest::offWindow([&] { left = gg->holdGateway()->leaveNetwork(); }));
        ASSERT_EQ(left, KXResult::Success);
    }
}

// A firmware run during which another run takes C02's lock, joins C02, leaves it and gives
// its lock back: each lock is released by the run that took it, none is held once both have
// ended, and a later run on either network takes its lock at once.
TEST_F(AdapterOwnLeave, AFirmwareRunAndAnotherRunEachReleaseTheirOwnLock)
{
    fixtureOnB07(0x71000064);
    fwtest::LineHold hold(QStringLiteral("Joined with short addr"));
    std::unique_ptr<UpdateThread> w = firmwareWorker(0x71000064);
    w->start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return hold.gate.reached(); }, 30000));
    EXPECT_TRUE(fwtest::networkLockIsHeld(QStringLiteral("B07")));
    std::atomic<bool> otherRan {false};
    std::unique_ptr<QThread> other(QThread::create([&] {
        const QString c02 = QStringLiteral("C02");
        NetworkLocker* locker = NetworkLocker::Instance();
        otherRan = locker->waitToJoin(c02)
                   && gg->joinNetwork(panidOf("C02"), RVNetwork::chmaskFromNwid(c02), false, false, false, 0, false)
                          == KXResult::Success
                   && gg->holdGateway()->leaveNetwork() == KXResult::Success && locker->releaseNetworkLock(c02);
    }));
    other->start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return other->isFinished(); }, 30000));
    EXPECT_TRUE(otherRan);
    hold.gate.open();
    ASSERT_TRUE(fwtest::waitForWorkerEnd(*w, 60000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(fwtest::networkLockIsHeld(QStringLiteral("B07"))) << "the firmware run's lock is left held";
    EXPECT_FALSE(fwtest::networkLockIsHeld(QStringLiteral("C02")));
    EXPECT_TRUE(log.matching(QStringLiteral("wrong thread")).isEmpty());
}
