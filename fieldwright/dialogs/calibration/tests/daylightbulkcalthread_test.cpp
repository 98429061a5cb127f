#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QMutex>
#include <QRandomGenerator>

#include <atomic>

#include "daylightbulkcalsite.h"
#include "daylightbulkcalthread.h"
#include "dialoganswer.h"
#include "logcapture.h"

namespace {

using fwpeer::FakeGateway;

class BulkCalThreadTest : public fwtest::BulkCalSite
{
protected:
    struct Worker
    {
        std::unique_ptr<Gateway> gateway;  // outlives its worker
        std::unique_ptr<DaylightBulkCalThread> w;
        std::atomic<int> jobsDone {0};
        QMutex lock;
        QStringList lines;  // colour letter, a space, the text
        QStringList log()
        {
            QMutexLocker l(&lock);
            return lines;
        }
    };

    std::unique_ptr<Worker> worker(quint32 gatewaySn, const QList<PMU*>& pmus, const QList<PMU*>& disable = {},
                                   bool dimToOff = true)
    {
        auto r = std::make_unique<Worker>();
        r->gateway.reset(DiscoveryAgent::makeEthernetGateway(QHostAddress(QStringLiteral("127.0.0.1")), gatewaySn,
                                                             KXGN::ProtocolEzsp));
        for (PMU* p : pmus + disable)
            p->setGateway(r->gateway.get());
        r->w = std::make_unique<DaylightBulkCalThread>(gatewayNetworks.value(gatewaySn), r->gateway.get(), nullptr,
                                                       nullptr, &model, pmus, disable, dimToOff, true, &context);
        Worker* raw = r.get();
        const auto add = [raw](const char* colour) {
            return [raw, colour](const QString& text, bool) {
                QMutexLocker l(&raw->lock);
                raw->lines << QString::fromLatin1(colour) + QLatin1Char(' ') + text;
            };
        };
        QObject::connect(r->w.get(), &DaylightBulkCalThread::sigPrintToLogBlack, add("k"));
        QObject::connect(r->w.get(), &DaylightBulkCalThread::sigPrintToLogGreen, add("g"));
        QObject::connect(r->w.get(), &DaylightBulkCalThread::sigPrintToLogRed, add("r"));
        QObject::connect(r->w.get(), &DaylightBulkCalThread::sigDoneWithJob, [raw] { ++raw->jobsDone; });
        r->w->start();
        r->w->moveToThread(r->w.get());
        return r;
    }
    static void send(Worker& r, int job)
    {
        QMetaObject::invokeMethod(r.w.get(), "slotDoJob", Qt::QueuedConnection, Q_ARG(int, job));
    }
    // Runs a job and handles the record changes it sends here.
    bool run(Worker& r, int job)
    {
        const int before = r.jobsDone.load();
        fwtest::LogCapture cap(1000);
        send(r, job);
        const bool ok = fwtest::pumpUntil([&] { return r.jobsDone.load() > before; }, 20000);
        // The record changes the worker sent before it ended.
        QCoreApplication::sendPostedEvents();
        if (!ok)
            ADD_FAILURE() << qPrintable(cap.lines().mid(cap.lines().size() - 30).join('\n'));
        return ok;
    }
    void TearDown() override
    {
        for (PMU* p : std::as_const(model.m_pmus))
            p->setGateway(nullptr);
        fwtest::BulkCalSite::TearDown();
    }

    QObject context;
};

TEST(BulkCalFormula, ReadingsGiveGainAndHysteresis)
{
    struct Case
    {
        qint64 at100, at1, at0, divisor;
        bool dimToOff, ok;
        qint64 gainWritten, on, off;
    };
    const Case cases[] = {
        {1000, 500, 450, 254, true, true, 1, 100, 104},
        {1000, 500, 450, 1023, true, true, 1, 100, 100},  // quotient 0: gain written 1, off keeps 0
        {1000, 500, 450, 254, false, true, 1, 100, 16777215},
        {3000, 500, 100, 254, true, true, 9, 400, 436},
        {755, 500, 100, 254, true, true, 1, 400, 404},  // span 255 is enough
        {754, 500, 100, 254, true, false, 0, 0, 0},    // 254 is not
    };
    for (const Case& c : cases) {
        const auto r = DaylightBulkCalThread::compute(c.at100, c.at1, c.at0, c.divisor, c.dimToOff);
        SCOPED_TRACE(c.at100);
        EXPECT_EQ(r.ok, c.ok);
        if (!c.ok) {
            EXPECT_EQ(r.error, QStringLiteral("The light level with the fixture at maximum [754] must be brighter than "
                                              "with the fixture at minimum [500] by at least 255"));
            continue;
        }
        EXPECT_EQ(r.gainWritten, c.gainWritten);
        EXPECT_EQ(r.on, c.on);
        EXPECT_EQ(r.off, c.off);
    }
    EXPECT_EQ(DaylightBulkCalThread::hex6(0x1ABC), QStringLiteral("001abc"));
}

// The registers a calibration writes, from the unit's own readings and divisor register; the
// map is told once of the calibration's changes, and not at all when it changed nothing.
TEST_F(BulkCalThreadTest, CalibrationWritesTheComputedRegisters)
{
    struct Case
    {
        quint32 at100, at1, at0;
        const char* divisor;
        bool dimToOff;
        QStringList expected;
        const char* error;
    };
    const Case cases[] = {
        {1000, 500, 450, "00FE", true, {"S005C 0001", "S005E 000064", "S005D 000068"}, nullptr},
        {1000, 500, 450, "03FF", true, {"S005C 0001", "S005D 000064"}, nullptr},
        {1000, 500, 450, "00FE", false, {"S005D ffffff"}, nullptr},
        {755, 500, 450, "00FE", true, {"S005C 0001"}, nullptr},
        {754, 500, 450, "00FE", true, {}, "must be brighter than with the fixture at minimum [500] by at least 255"},
    };
    RVZone* z = network(QStringLiteral("A01"), 0xA1);
    int announced = 0;
    QObject::connect(&model, &RVModel::signalMapChanged, &model, [&] { ++announced; });
    quint32 sn = 0x0A100001;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.divisor + QString::number(c.at100).toStdString());
        PMU* p = fixture(z, sn, 0, 0);
        sensors[sn] = {c.at100, c.at1, c.at0};
        unit(sn).setRegister(0x69, QString::fromLatin1(c.divisor));
        auto r = worker(0xA1, {p}, {}, c.dimToOff);
        announced = 0;
        ASSERT_TRUE(run(*r, 2));
        EXPECT_EQ(announced, c.error ? 0 : 1);
        const QStringList sent = commandsTo(sn);
        for (const QString& e : c.expected)
            EXPECT_TRUE(sent.contains(e)) << qPrintable(e) << "\n" << qPrintable(sent.join('\n'));
        if (c.error) {
            EXPECT_FALSE(r->log().filter(QString::fromLatin1(c.error)).isEmpty()) << qPrintable(r->log().join('\n'));
            EXPECT_TRUE(sent.filter(QStringLiteral("S005C")).isEmpty());
            EXPECT_EQ(r->log().filter(QStringLiteral("ERROR: Failed to calibrate 1 fixture.")).size(), 1);
            EXPECT_EQ(r->w->workLeft(), 1);
        } else {
            EXPECT_EQ(r->w->workLeft(), 0);
            EXPECT_TRUE(p->ambientSensorCalibrated());
            EXPECT_EQ(p->m_dhAmb100, c.at100);
            EXPECT_EQ(p->m_dhMeterUnits, QStringLiteral("none"));
        }
        ++sn;
    }
}

// The zone's rule as it was when the worker was made is the run's: an edit of the rule, or of
// the zone's choice of rule, on this thread meanwhile is none of the run's result.
TEST_F(BulkCalThreadTest, ZoneAndRuleEditsDuringTheRunAreNotItsResult)
{
    auto* other = new RVRule;
    other->m_activeLevel = 60;
    other->m_inactiveLevel = 10;
    model.m_rules.append(other);
    RVZone* z = network(QStringLiteral("A01"), 0xA1);
    const std::function<void()> edits[] = {
        [&] {
            rule->m_activeLevel = 50;
            rule->m_inactiveLevel = 20;
        },
        [&] { z->m_ruleUuid = other->m_uuid; },
    };
    quint32 sn = 0x0A100001;
    for (const auto& edit : edits) {
        SCOPED_TRACE(sn);
        rule->m_activeLevel = 80;
        rule->m_inactiveLevel = 30;
        z->m_ruleUuid = rule->m_uuid;
        PMU* p = fixture(z, sn, 0, 0);
        auto r = worker(0xA1, {p});
        edit();
        ASSERT_TRUE(run(*r, 2));
        EXPECT_EQ(r->w->workLeft(), 0) << qPrintable(r->log().join('\n'));
        EXPECT_EQ(p->m_mapDhActiveTargetLevel, 80u);
        EXPECT_EQ(p->m_mapDhInactiveTargetLevel, 30u);
        // The unit was measured at the levels of that rule: 80 % and 30 % on its scale.
        const QStringList sent = commandsTo(sn);
        for (const unsigned long level : {80ul, 30ul})
            EXPECT_TRUE(sent.contains(
                QStringLiteral("S0026 %1").arg(p->hwDimFromSwDim(level), 4, 16, QLatin1Char('0')).toUpper()))
                << level << "\n" << qPrintable(sent.join('\n'));
        ++sn;
    }
}

// An exchange that failed marks the record's last command failed, by the same road as the
// run's other changes: the map is told once, not once per failed pass.
TEST_F(BulkCalThreadTest, FailedExchangeMarksTheRecordOnce)
{
    constexpr quint32 sn = 0x0A100001;
    PMU* p = fixture(network(QStringLiteral("A01"), 0xA1), sn, 0, 0);
    auto script = std::make_shared<fwpeer::FixtureUnitScript>();
    script->silence(QStringLiteral("G0048"), -1);
    unitScripts[sn] = script;
    ASSERT_EQ(p->m_lastCommandState, 2);
    auto r = worker(0xA1, {p});
    int announced = 0;
    QObject::connect(&model, &RVModel::signalMapChanged, &model, [&] { ++announced; });
    ASSERT_TRUE(run(*r, 1));
    EXPECT_EQ(r->w->workLeft(), 1);
    EXPECT_EQ(p->m_lastCommandState, 3);
    EXPECT_EQ(announced, 1);
}

// Record changes a worker sent that arrive once their map is closed: dropped, and never made on
// the next map's record of the same serial number.
TEST_F(BulkCalThreadTest, ChangesArrivingAfterTheMapClosedAreDropped)
{
    constexpr quint32 sn = 0x0A100001;
    PMU* p = fixture(network(QStringLiteral("A01"), 0xA1), sn, 0, 0);
    p->setEEDaylightHarvestingEnabled(true);
    auto r = worker(0xA1, {p});
    int announced = 0;
    QObject::connect(&model, &RVModel::signalMapChanged, &model, [&] { ++announced; });
    // The job ends with its record changes still queued to this thread.
    send(*r, 1);
    for (QDeadlineTimer t(20000); r->jobsDone.load() == 0 && !t.hasExpired();)
        QThread::yieldCurrentThread();
    ASSERT_EQ(r->jobsDone.load(), 1);
    ASSERT_TRUE(commandsTo(sn).contains(QStringLiteral("S0048 00"))) << qPrintable(r->log().join('\n'));
    ASSERT_TRUE(p->getEEDaylightHarvestingEnabled());
    ASSERT_TRUE(model.purge());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* next = new PMU_Remote(sn, sn & 0xFFFF);
    next->m_EEsn = sn;
    next->m_EErampUpSpeed = 0x100;
    next->setEEDaylightHarvestingEnabled(true);
    model.m_pmus.append(next);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(next->getEEDaylightHarvestingEnabled());
    EXPECT_EQ(next->m_EErampUpSpeed, 0x100u);
    EXPECT_EQ(announced, 0);
}

// Calibrations of fixtures in each other's lock lists never overlap, whatever the lists and
// orders, and no run deadlocks.
TEST_F(BulkCalThreadTest, OverlappingLockListsKeepCalibrationsApart)
{
    clock.setStepPerPause(5000);
    RVZone* za = network(QStringLiteral("A01"), 0xA1);
    RVZone* zb = network(QStringLiteral("B02"), 0xB2);
    QList<PMU*> a, b;
    for (quint32 i = 0; i < 3; ++i) {
        a << fixture(za, 0x0A100001 + i * 2, i * 50, 0);
        b << fixture(zb, 0x0A100002 + i * 2, i * 50, 50);
    }
    QRandomGenerator random(97);
    for (int run = 0; run < 50; ++run) {
        SCOPED_TRACE(run);
        // Random pairs across the two gateways, each list in serial order as the dialog fills it.
        for (PMU* p : a + b)
            p->m_nearbyPMUs = {p};
        QList<QPair<PMU*, PMU*>> pairs;
        for (PMU* p : a)
            for (PMU* q : b)
                if (run == 0 ? p->m_EEsn + 1 == q->m_EEsn : random.bounded(2) == 1) {
                    p->m_nearbyPMUs << q;
                    q->m_nearbyPMUs << p;
                    pairs << qMakePair(p, q);
                }
        for (PMU* p : a + b)
            std::sort(p->m_nearbyPMUs.begin(), p->m_nearbyPMUs.end(),
                      [](PMU* x, PMU* y) { return x->m_EEsn < y->m_EEsn; });
        QList<PMU*> ao = a, bo = b;
        std::shuffle(ao.begin(), ao.end(), std::mt19937(run));
        std::shuffle(bo.begin(), bo.end(), std::mt19937(run + 1000));
        made.clear();
        auto wa = worker(0xA1, ao);
        auto wb = worker(0xB2, bo);
        // sortByDistance has no map position for these gateways: the given orders stand.
        send(*wa, 2);
        send(*wb, 2);
        ASSERT_TRUE(fwtest::pumpUntil([&] { return wa->jobsDone == 1 && wb->jobsDone == 1; }, 30000))
            << "deadlock";
        EXPECT_EQ(wa->w->workLeft() + wb->w->workLeft(), 0);
        // Each fixture's calibration: from its first command to its last, in the order over
        // every gateway.
        QMap<quint64, QPair<quint64, quint64>> span;
        for (const auto& [gsn, list] : made)
            for (const auto& g : list)
                for (const auto& c : g->commands())
                    if (c.kind == FakeGateway::Command::Device) {
                        auto it = span.find(c.sn);
                        if (it == span.end())
                            span.insert(c.sn, {c.seq, c.seq});
                        else
                            it->second = std::max(it->second, c.seq);
                    }
        for (const auto& [p, q] : pairs) {
            const auto sp = span.value(p->m_EEsn);
            const auto sq = span.value(q->m_EEsn);
            EXPECT_TRUE(sp.second < sq.first || sq.second < sp.first)
                << p->getEESNStr().toStdString() << " and " << q->getEESNStr().toStdString() << " overlap";
        }
        wa.reset();
        wb.reset();
    }
}

// A bifurcated network whose chosen segment cannot be joined ends the job: nothing is sent.
TEST_F(BulkCalThreadTest, FailedSegmentJoinIsAFailedJoin)
{
    RVZone* z = network(QStringLiteral("A01"), 0xA1);
    PMU* p = fixture(z, 0x0A100001, 0, 0);
    auto r = worker(0xA1, {p});
    static_cast<FakeGateway*>(r->gateway.get())->bifurcate(QStringLiteral("A01"));
    r->w->setSegmentJoiner([](Gateway*, quint64, quint64, quint16) { return KXResult(KXResult::Failure); });
    send(*r, 1);
    ASSERT_TRUE(fwtest::answerWorker(*r->w, DialogAnswer::Ok, 5000));
    ASSERT_TRUE(fwtest::pumpUntil([&] { return r->jobsDone == 1; }, 10000));
    EXPECT_FALSE(r->w->m_joined);
    EXPECT_FALSE(r->log().filter(QRegularExpression(QStringLiteral("^r .*Unable to join bifurcated network A01"))).isEmpty())
        << qPrintable(r->log().join('\n'));
    EXPECT_TRUE(commandsTo(p->m_EEsn).isEmpty());
    EXPECT_EQ(r->w->workLeft(), 1);
}

}  // namespace
