#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSet>

#include <bit>
#include <future>
#include <memory>
#include <thread>

#include "adapterseams.h"
#include "discoveryagent.h"
#include "embergateway.h"
#include "fakegateway.h"
#include "gateway_usb_ember.h"
#include "globalgateway.h"
#include "radiocoprocessorpty.h"
#include "rvnetwork.h"
#include "serialthread_ember.h"
#include "fixturecharacterization.h"
#include "kxafixture.h"
#include "kxaconfigurationthread.h"
#include "kxatestcatalogue.h"
#include "logcapture.h"
#include "networklocker.h"
#include "offsetclock.h"
#include "pmu_remote.h"
#include "rvmodel.h"
#include "testhome.h"
#include "usbports.h"
#include "workerkit.h"

namespace {

using Cmd = fwpeer::FakeGateway::Command;
using Worker = KXAConfigurationThread;

constexpr quint64 kFirmware2150 = 2ull << 40 | 1ull << 32 | 50ull << 24;

// GTINs of the test catalogue: the maker's characterizable adapter driver, a
// light engine, a driver of unknown kind and a Philips Xitanium driver.
constexpr quint64 kGtinKxCa = 0x4B5886000101ull;
constexpr quint64 kGtinEngine = 0x4B5812340001ull;
constexpr quint64 kGtinUnknown = 0x001122334455ull;
constexpr quint64 kGtinXitanium = 0x00B5DC6BDD00ull;

// What the dialog sees of one worker, received on the test thread, the fixtures found by serial
// number in the map as the dialog finds them; questions are answered from the queues below.
struct Dialog : QObject
{
    Dialog(Worker& w, RVModel& model) : worker(w)
    {
        const auto record = [&model](quint64 sn) { return model.getPMUbySN(sn); };
        connect(&w, &Worker::sigPrintToLogBlack, this, [this](const QString& t, bool) { lines << t; });
        connect(&w, &Worker::sigPrintToLogGreen, this, [this](const QString& t, bool) { lines << t; green << t; });
        connect(&w, &Worker::sigPrintToLogRed, this, [this](const QString& t, bool) { lines << t; red << t; });
        connect(&w, &Worker::sigQLabelSetText, this, [this](QLabel*, const QString& t) { labels << t; });
        connect(&w, &Worker::sigQProgressBarSetMaximum, this, [this](QProgressBar*, int m) { maximum = m; });
        connect(&w, &Worker::sigQProgressBarSetValue, this, [this](QProgressBar*, int v) { values << v; });
        connect(&w, &Worker::sigFixtureSucceeded, this, [this, record](quint64 sn) { succeeded << record(sn); });
        connect(&w, &Worker::sigFixtureFailed, this, [this, record](quint64 sn) { failed << record(sn); });
        connect(&w, &Worker::sigFixtureWrongChildCount, this, [this, record](quint64 sn) { wrongCount << record(sn); });
        connect(&w, &Worker::sigDoneWithWork, this, [this] { ++done; });
        connect(&w, &Worker::sigShowEnterPowerNumbersDialog, this, [this] {
            ++powerQuestions;
            if (!holdPowerQuestion && !heldPowerQuestions.contains(powerQuestions))
                worker.answerPowerNumbers(powerAnswers.isEmpty() ? QList<float>() : powerAnswers.takeFirst());
        });
        connect(&w, &Worker::sigShowFixtureCharacterizationSelectDialog, this,
                [this](const QString& text, quint32) {
                    characterizationQuestions << text;
                    worker.answerCharacterization(characterization.get());
                });
        connect(&w, &Worker::sigShowNeedCoordinationDialog, this, [this](const QString& nwid) {
            coordinationQuestions << nwid;
            worker.answerQuestion(coordinationAnswer);
        });
        connect(&w, &Worker::sigShowBifurcatedNetworkDialog, this, [this] {
            ++bifurcationQuestions;
            worker.answerQuestion(bifurcationAnswer,
                                  bifurcationShortPanIds.isEmpty() ? 0 : bifurcationShortPanIds.takeFirst());
        });
    }
    Worker& worker;
    QStringList lines, green, red, labels, characterizationQuestions, coordinationQuestions;
    int maximum = -1;
    QList<int> values;
    QList<PMU*> succeeded, failed, wrongCount;
    int done = 0;
    int powerQuestions = 0;
    bool holdPowerQuestion = false;
    QSet<int> heldPowerQuestions;  // by number, from 1
    int bifurcationQuestions = 0;
    int bifurcationAnswer = Worker::s_answerCancel;
    QList<quint16> bifurcationShortPanIds;  // one per question
    QList<QList<float>> powerAnswers;
    std::unique_ptr<FixtureCharacterization> characterization;
    int coordinationAnswer = Worker::s_answerNo;
};

// One lighting gateway, its fixtures and the map; the worker's waits run on a clock that
// steps on with every pause.
struct Site
{
    Site()
    {
        loadKxaTestCatalogue();
        clock.setFastPause(true);
        clock.setStepPerPause(50);
        gw.setClock(&clock);
        QObject::connect(&model, &RVModel::signalMapChanged, [this] { ++told; });
    }
    ~Site()
    {
        if (worker)
            KXWorker::stopAndDelete(worker.release());
        model.m_pmus.clear();
        qDeleteAll(pmus);
    }
    // An adapter fixture with DALI children of the given GTINs, ramps on, firmware 2.1.50.
    PMU_Remote* fixture(quint32 sn, const QList<quint64>& gtins, bool plain = true)
    {
        fwpeer::FixtureUnit& unit = gw.addUnit(sn);
        fwpeer::DaliBus bus;
        for (int i = 0; i < gtins.size(); ++i) {
            fwpeer::DaliChild c;
            c.setIdentity(gtins[i], 0x0102, 0x50000000u + quint32(i));
            bus.addChild(c);
        }
        unit.setDali(bus);
        unit.setPowerAnalysisResult(1000, 2000, 40000);
        auto* p = new PMU_Remote(sn, sn & 0xFFFF);
        p->setGateway(&gw);
        p->m_EEfwRevDate = kFirmware2150;
        p->m_isKXA = plain;
        p->m_networkId = QStringLiteral("A01");
        p->m_mapName = QStringLiteral("Fixture %1").arg(sn, 0, 16);
        p->m_EErampUpSpeed = 0x180;
        p->m_EErampDownSpeed = 0x200;
        pmus << p;
        model.m_pmus << p;
        return p;
    }
    fwpeer::FixtureUnit& unit(PMU* p) { return *gw.unit(p->m_EEsn); }
    QStringList texts(PMU* p) const { return gw.commandTexts(p->m_EEsn); }
    Worker& make(const QList<PMU*>& list, const QString& name = QStringLiteral("A01"))
    {
        worker = std::make_unique<Worker>(name, &gw, nullptr, nullptr, &model, list, nullptr);
        worker->setClock(&clock);
        dialog = std::make_unique<Dialog>(*worker, model);
        return *worker;
    }
    void start()
    {
        worker->start();
        worker->moveToThread(worker.get());
        QMetaObject::invokeMethod(worker.get(), "slotDoWork", Qt::QueuedConnection);
    }
    // Runs the worker to its end.
    bool run(const QList<PMU*>& list, const QString& name = QStringLiteral("A01"))
    {
        make(list, name);
        start();
        return finish();
    }
    bool finish()
    {
        const bool ended = fwtest::pumpUntil([this] { return dialog->done > 0; }, 60000);
        QCoreApplication::processEvents();
        return ended;
    }

    fwtest::OffsetClock clock;
    fwpeer::FakeGateway gw {Gateway::TypeTCPEmber, QStringLiteral("A01")};
    RVModel model;
    int told = 0;  // the map's change announcements
    QList<PMU*> pmus;
    std::unique_ptr<Worker> worker;
    std::unique_ptr<Dialog> dialog;
};

int count(const QStringList& texts, const QString& text)
{
    return int(texts.count(text));
}

// Another thread takes and gives back the network lock within a bounded time.
bool lockIsFree(const QString& nwid)
{
    auto taken = std::async(std::launch::async, [nwid] {
        const bool ok = NetworkLocker::Instance()->waitToJoin(nwid);
        if (ok)
            NetworkLocker::Instance()->releaseNetworkLock(nwid);
        return ok;
    });
    return taken.wait_for(std::chrono::seconds(5)) == std::future_status::ready && taken.get();
}

TEST(KXAEstimator, RegistersFromThePowerNumbers)
{
    EXPECT_FLOAT_EQ(Worker::myLog2(81920.0f), 16.321928f);
    const Worker::Estimator e = Worker::estimatorFor(1.0f, 2.0f, 10.0f, 100);
    EXPECT_EQ(e.p100Tenths, 100u);
    EXPECT_EQ(e.mantissa, 52429u);
    EXPECT_EQ(e.exponent, 16u);
    EXPECT_EQ(e.p0Tenths, 10u);
}

// 1.0, 2.0, 10.0 W and D = 100 reach the fixture as 0x2E = 100, 0x2F = 52429, 0x32 = 0x90,
// 0x35 = 10 before the second analysis; a second fixture of the same pass uses its own numbers.
TEST(KXAConfigurationThread, EstimatorIsWrittenFromEachFixturesOwnNumbers)
{
    Site s;
    PMU_Remote* a = s.fixture(0x0C000001, {kGtinUnknown});
    PMU_Remote* b = s.fixture(0x0C000002, {kGtinUnknown});
    for (PMU* p : {a, b})
        s.unit(p).setRegister(0x2D, "0064");
    s.make({a, b});
    s.dialog->powerAnswers = {{1.0f, 2.0f, 10.0f}, {2.0f, 4.0f, 30.0f}};
    s.start();
    ASSERT_TRUE(s.finish());

    EXPECT_EQ(s.dialog->powerQuestions, 2);
    const struct { PMU* p; QStringList writes; } cases[] = {
        {a, {"S002E 0064", "S002F CCCD", "S0032 0090", "S0035 000A", "S0030 0000", "S0031 0000", "S0033 0000",
             "S0034 0000", "!A"}},
        // 300 tenths, slope 2.6: 2^14 x 2.6 = 42598.4, exponent 14.
        {b, {"S002E 012C", "S002F A666", "S0032 008E", "S0035 0014", "S0030 0000", "S0031 0000", "S0033 0000",
             "S0034 0000", "!A"}},
    };
    for (const auto& c : cases) {
        const QStringList t = s.texts(c.p);
        const qsizetype at = t.indexOf("S002E " + c.writes[0].mid(6));
        ASSERT_GE(at, 0) << t.join(' ').toStdString();
        EXPECT_EQ(t.mid(at, c.writes.size()), c.writes);
        EXPECT_EQ(count(t, "!A"), 2);  // the first analysis, then the one with the estimator
        EXPECT_EQ(c.p->m_powerMeterMethod, 2);
        // Method 2 keeps its ramps: never switched off.
        EXPECT_EQ(count(t, "S0071 0000"), 0);
    }
    EXPECT_EQ(s.dialog->succeeded, (QList<PMU*>{a, b}));
    // Both records took what the run learned; the map was told once, at the run's end.
    EXPECT_EQ(s.told, 1);
    EXPECT_EQ(a->m_powerAt100, 40000u);
    EXPECT_EQ(s.dialog->values.last(), 8);
}

TEST(KXAConfigurationThread, GtinsGiveTheMethod)
{
    Site s;
    PMU_Remote* p = s.fixture(0x0C000010, {});
    Worker& w = s.make({p});
    const struct { const char* gtin; int method; const char* line; } cases[] = {
        {"4B5886000101", 0, "Found KX prefix (4B5886000101)"},
        {"00B5DC6BDD00", 1, "Found Philips Xitanium driver (00B5DC6BDD00)"},
        {"00B5DC6BE159", 1, "Found Philips Xitanium driver (00B5DC6BE159)"},
        {"000ABDE823FD", 3, "Found OSRAM GTIN (000ABDE823FD)"},
        {"03AFA3A2180F", 3, "Found OSRAM GTIN (03AFA3A2180F)"},
        {"123456789ABC", 2, "Found unknown prefix (123456789ABC)"},
        {"0A0B0C0D0E0F", 3, "Found Listed driver GTIN for 0A0B0C0D0E0F [3]"},
    };
    for (const auto& c : cases) {
        QString gtin = QString::fromLatin1(c.gtin);
        EXPECT_EQ(w.getPowerMeterMethod(gtin), c.method) << c.gtin;
    }
    QCoreApplication::processEvents();
    for (const auto& c : cases)
        EXPECT_EQ(count(s.dialog->lines, "A01: " + QString::fromLatin1(c.line)), 1) << c.line;
}

// The device-type scan of each child: FF walks the types, 33 is energy reporting, FE ends
// the child, any other type is asked again up to 64 times.
TEST(KXAConfigurationThread, DiiAScanOfTheChildren)
{
    const struct
    {
        const char* name;
        QList<QList<quint8>> types;  // per child
        QStringList queries;         // the DALI frames sent, child by child
        int compliant;
    } cases[] = {
        {"FF, then 33", {{0x06, 0x33}, {0x33}}, {"019900", "01a700", "01a700", "039900"}, 1},
        {"FF, then FE", {{0x06, 0x08}}, {"019900", "01a700", "01a700", "01a700"}, 0},
        {"one other type, 64 times", {{0x06}, {0x33}}, {}, 0},
        {"no answer stops the scan", {{}, {0x33}}, {"019900"}, 0},
    };
    for (const auto& c : cases) {
        Site s;
        PMU_Remote* p = s.fixture(0x0C000020, {});
        fwpeer::DaliBus bus;
        for (const auto& t : c.types) {
            fwpeer::DaliChild child;
            child.deviceTypes = t;
            bus.addChild(child);
        }
        s.unit(p).setDali(bus);
        s.unit(p).setRegister(0x68, "02");
        p->setDaliChildCount(quint8(c.types.size()));
        Worker& w = s.make({p});
        EXPECT_EQ(w.findIfDiiACompliant(w.copyOf(p->m_EEsn)), c.compliant) << c.name;
        QStringList frames;
        for (const QString& f : s.unit(p).dali().frames())
            frames << f.toLower();
        if (c.queries.isEmpty()) {
            QStringList expected;
            for (int i = 0; i < 64; ++i)
                expected << "019900";
            expected << "039900";
            EXPECT_EQ(frames, expected) << c.name;
        } else {
            EXPECT_EQ(frames, c.queries) << c.name;
        }
        // 0x68 is cleared for the scan and written back.
        const QStringList t = s.texts(p);
        EXPECT_EQ(t.first(), "G0068");
        EXPECT_EQ(t.mid(1, 1), QStringList{"S0068 00"});
        EXPECT_EQ(t.last(), "S0068 02") << c.name;
    }
}

// Fully DiiA compliant drivers keep method 4 whatever their GTINs say.
TEST(KXAConfigurationThread, CompliantDriversKeepMethodFour)
{
    Site s;
    PMU_Remote* p = s.fixture(0x0C000030, {kGtinXitanium});
    fwpeer::DaliBus bus = s.unit(p).dali();
    bus.childRef(0).deviceTypes = {0x06, 0x33};
    s.unit(p).setDali(bus);
    ASSERT_TRUE(s.run({p}));
    EXPECT_EQ(p->m_powerMeterMethod, 4);
    EXPECT_EQ(count(s.texts(p), "S007A 04"), 1);
    EXPECT_EQ(s.dialog->succeeded, QList<PMU*>{p});
}

// Replies that break the identification fail the fixture with their own line, once.
TEST(KXAConfigurationThread, BadChildRepliesFailTheFixture)
{
    const struct
    {
        const char* name;
        QList<quint64> gtins;
        const char* request;  // answered with the line below
        const char* reply;
        const char* red;
        bool zeroPower;
    } cases[] = {
        {"GTIN of 13 characters", {kGtinUnknown}, "YFF00000306", "YFF00000306: 0011223344501",
         "Error getting GTIN bytes 3-8 of child 0: (0011223344501)", false},
        {"GTIN of 15 characters", {kGtinUnknown}, "YFF00000306", "YFF00000306: 001122334455A01",
         "Error getting GTIN bytes 3-8 of child 0: (001122334455A01)", false},
        {"serial not hexadecimal", {kGtinUnknown}, "YFF00000b04", "YFF00000b04: 5000ZZ0001",
         "Error converting serial number of child 0: 5000ZZ0001", false},
        {"firmware not hexadecimal", {kGtinUnknown}, "YFF00000902", "YFF00000902: 0G0201",
         "Error converting firmware version of child 0: 0G0201", false},
        {"two product families", {kGtinKxCa, kGtinXitanium}, nullptr, nullptr,
         "This KXA contains more than one product family.", true},
    };
    for (const auto& c : cases) {
        Site s;
        PMU_Remote* p = s.fixture(0x0C000040, c.gtins);
        if (c.request)
            s.gw.script().reply(QString::fromLatin1(c.request), {QString::fromLatin1(c.reply)}, -1);
        ASSERT_TRUE(s.run({p})) << c.name;
        EXPECT_EQ(s.dialog->failed, QList<PMU*>{p}) << c.name;
        EXPECT_TRUE(s.dialog->succeeded.isEmpty()) << c.name;
        EXPECT_EQ(s.dialog->red.filter(QString::fromLatin1(c.red)).size(), 1) << c.name;
        EXPECT_EQ(count(s.texts(p), "!A"), 0) << c.name;
        const quint32 power = c.zeroPower ? 0u : 0xFFFFFFu;
        EXPECT_EQ(p->m_powerAt0, power) << c.name;
        EXPECT_EQ(p->m_powerAt100, power) << c.name;
        if (c.zeroPower) {
            EXPECT_EQ(s.dialog->red.filter("more than one product family").size(), 2) << c.name;
        }
    }
}

// 255 keeps the fixture enumerating; 17 children count as 16; an unknown expected count is
// taken from the enumeration, a known one that differs is reported and the children still read.
TEST(KXAConfigurationThread, EnumerationCounts)
{
    const struct
    {
        const char* name;
        int children;
        int busyPolls;
        quint8 expected;
        int counted;
        quint8 expectedAfter;
        bool wrongCount;
        const char* line;
    } cases[] = {
        {"255 for three polls", 1, 3, 1, 1, 1, false, "Found 1 DALI child"},
        {"17 children", 17, 0, 16, 16, 16, false, "Found 16 DALI children"},
        {"expected count unknown", 2, 0, 0, 2, 2, false, "Found 2 DALI children"},
        {"expected count differs", 1, 0, 2, 1, 2, true, "Found 1 DALI child, expected 2"},
    };
    for (const auto& c : cases) {
        fwtest::LogCapture log(1);
        Site s;
        PMU_Remote* p = s.fixture(0x0C000050, QList<quint64>(c.children, kGtinXitanium));
        p->m_expectedDaliChildCount = c.expected;
        s.unit(p).setEnumerationBusyPolls(c.busyPolls);
        ASSERT_TRUE(s.run({p})) << c.name;
        EXPECT_EQ(p->m_daliChildCount, c.counted) << c.name;
        EXPECT_EQ(p->m_numLightBars, quint32(c.counted)) << c.name;
        EXPECT_EQ(p->m_expectedDaliChildCount, c.expectedAfter) << c.name;
        EXPECT_EQ(s.dialog->lines.filter(QString::fromLatin1(c.line)).size(), 1) << c.name;
        EXPECT_EQ(s.dialog->wrongCount.size(), c.wrongCount ? 1 : 0) << c.name;
        EXPECT_EQ(s.dialog->succeeded, QList<PMU*>{p}) << c.name;
        // Every child's identity was read: serial, firmware and GTIN.
        const QStringList t = s.texts(p);
        EXPECT_EQ(t.filter("YFF").size(), 3 * c.counted) << c.name;

        // The enumeration polls: one read of 0x68 per 5 s of the clock until it is no longer 255.
        QList<qint64> polls;
        qint64 started = -1;
        for (const Cmd& cmd : s.gw.commands()) {
            if (cmd.text == "!Y")
                started = cmd.timeMs;
            if (cmd.text == "G0068" && started >= 0 && polls.size() < c.busyPolls + 1)
                polls << cmd.timeMs;
        }
        ASSERT_EQ(polls.size(), c.busyPolls + 1) << c.name;
        EXPECT_GE(polls.first() - started, Worker::s_enumerationPollMs) << c.name;
        for (int i = 1; i < polls.size(); ++i)
            EXPECT_GE(polls[i] - polls[i - 1], Worker::s_enumerationPollMs) << c.name;
        if (c.children == 17) {
            EXPECT_EQ(log.matchingUnquoted("reports too many children: 17").size(), 1);
        }
    }
}

// P0 = 10, P1 = 20, P100 = 20 mW: the strict order holds for a dimming fixture only; a
// measured 0 fails at once; "FFFFFFFF" keeps the fixture waiting.
TEST(KXAConfigurationThread, MeasuredPowerNumbers)
{
    const struct
    {
        const char* name;
        bool nonDimming;
        quint32 p0, p1, p100;
        int busyPolls;
        bool succeeds;
        const char* red;
    } cases[] = {
        {"dimming, P1 = P100", false, 10, 20, 20, 0, false, "Power numbers were inconsistent"},
        {"non-dimming, P1 = P100", true, 10, 20, 20, 0, true, nullptr},
        {"non-dimming, P0 not below", true, 20, 20, 30, 0, false, "Non Dimming Power numbers were still inconsistent"},
        {"zero", false, 0, 20, 30, 0, false, "Error checking Power Analysis 0"},
        {"not ready for two polls", false, 10, 20, 30, 2, true, nullptr},
    };
    for (const auto& c : cases) {
        Site s;
        PMU_Remote* p = s.fixture(0x0C000060, {kGtinXitanium});
        p->setNonDimming(c.nonDimming);
        s.unit(p).setPowerAnalysisResult(c.p0, c.p1, c.p100, c.busyPolls);
        ASSERT_TRUE(s.run({p})) << c.name;
        EXPECT_EQ(s.dialog->succeeded.size(), c.succeeds ? 1 : 0) << c.name;
        EXPECT_EQ(s.dialog->failed.size(), c.succeeds ? 0 : 1) << c.name;
        if (c.red) {
            EXPECT_EQ(s.dialog->red.filter(QString::fromLatin1(c.red)).size(), 1) << c.name;
        }
        // Ramps off for the analysis, written back whatever the outcome.
        const QStringList t = s.texts(p);
        EXPECT_EQ(t.filter(QRegularExpression("^S007[12] ")),
                  (QStringList{"S0071 0000", "S0072 0000", "S0071 0180", "S0072 0200"}))
            << c.name;
        EXPECT_EQ(p->m_EErampUpSpeed, 0x180u) << c.name;
        EXPECT_EQ(p->m_EErampDownSpeed, 0x200u) << c.name;
        EXPECT_EQ(t.filter("G0077").size(), 1 + c.busyPolls) << c.name;
        if (c.succeeds) {
            EXPECT_EQ(p->m_powerAt1, c.p1) << c.name;
            EXPECT_TRUE(p->m_flags & 0x20) << c.name;
            EXPECT_EQ(s.dialog->values.last(), 4) << c.name;
        } else {
            EXPECT_EQ(p->m_powerAt0, 0xFFFFFFu) << c.name;
        }
    }
}

// A ramp write whose answer never comes may have been taken: the fixture fails, and both
// ramps are written back.
TEST(KXAConfigurationThread, UnansweredRampWriteIsWrittenBack)
{
    for (const char* write : {"S0071 0000", "S0072 0000"}) {
        Site s;
        PMU_Remote* p = s.fixture(0x0C000062, {kGtinXitanium});
        s.unit(p).setRegister(0x71, "0180");
        s.unit(p).setRegister(0x72, "0200");
        s.gw.script().silence(write);
        ASSERT_TRUE(s.run({p})) << write;
        EXPECT_EQ(s.dialog->failed, QList<PMU*>{p}) << write;
        EXPECT_EQ(s.unit(p).registers().value(0x71), "0180") << write;
        EXPECT_EQ(s.unit(p).registers().value(0x72), "0200") << write;
        EXPECT_EQ(p->m_EErampUpSpeed, 0x180u) << write;
        EXPECT_EQ(p->m_EErampDownSpeed, 0x200u) << write;
    }
}

// Cancel while the worker waits on a poll or for an answer: the run ends at once, no further
// fixture command but the ramps written back, and the network lock is free.
TEST(KXAConfigurationThread, CancelDuringEachWait)
{
    enum Wait { Enumeration, PowerPoll, Question };
    for (Wait wait : {Enumeration, PowerPoll, Question}) {
        Site s;
        // x is analysing with its ramps off while y is in the wait.
        PMU_Remote* x = s.fixture(0x0C000070, {kGtinXitanium});
        PMU_Remote* y = s.fixture(0x0C000071, {wait == Question ? kGtinUnknown : kGtinXitanium});
        s.unit(x).setPowerAnalysisResult(10, 20, 30, 1000000);
        s.unit(y).setEnumerationBusyPolls(wait == Enumeration ? 1000000 : 3);
        s.make({x, y});
        s.dialog->holdPowerQuestion = true;
        // The worker sits in the poll's reply while the test cancels.
        if (wait == Enumeration)
            s.gw.script().delay("G0068", 500, -1);
        if (wait == PowerPoll)
            s.gw.script().delay("G0077", 500, -1);
        s.start();
        const auto xAnalysing = [&] { return s.texts(x).contains("!A"); };
        const auto inWait = [&] {
            switch (wait) {
            case Enumeration:
                return xAnalysing() && s.texts(y).mid(s.texts(y).indexOf("!Y")).contains("G0068");
            case PowerPoll:
                return s.texts(x).contains("G0077");
            case Question:
                return xAnalysing() && s.dialog->powerQuestions == 1;
            }
            return false;
        };
        ASSERT_TRUE(fwtest::pumpUntil(inWait, 60000)) << wait;
        const int before = int(s.gw.commands().size());
        s.worker->cancel();
        ASSERT_TRUE(s.finish()) << wait;

        EXPECT_EQ(s.dialog->done, 1) << wait;
        // Each fixture whose ramps are off gets them back, and nothing else is sent.
        QStringList expected;
        for (PMU* p : {x, y}) {
            if (s.texts(p).contains("S0071 0000")) {
                expected << QString::number(p->m_EEsn, 16) + " S0071 0180" << QString::number(p->m_EEsn, 16) + " S0072 0200";
                EXPECT_EQ(p->m_EErampUpSpeed, 0x180u);
                EXPECT_EQ(p->m_EErampDownSpeed, 0x200u);
            }
        }
        EXPECT_TRUE(expected.contains("c000070 S0071 0180")) << wait;
        QStringList after;
        for (const Cmd& c : s.gw.commands().mid(before))
            if (c.kind == Cmd::Device)
                after << QString::number(c.sn, 16) + " " + c.text;
        after.sort();
        expected.sort();
        EXPECT_EQ(after.join(", ").toStdString(), expected.join(", ").toStdString()) << wait;
        EXPECT_EQ(s.gw.commands().last().kind, Cmd::Leave);
        EXPECT_TRUE(s.dialog->succeeded.isEmpty()) << wait;
        EXPECT_TRUE(s.dialog->failed.isEmpty()) << wait;
        EXPECT_TRUE(lockIsFree("A01")) << wait;
    }
}

// No fixtures: the label with 0 remaining, a maximum of 0, the join, one empty pass, the end.
TEST(KXAConfigurationThread, EmptyListJoinsAndEnds)
{
    Site s;
    ASSERT_TRUE(s.run({}));
    EXPECT_EQ(s.dialog->labels, (QStringList{"A01: 0 remaining", "A01: 0 remaining"}));
    EXPECT_EQ(s.dialog->maximum, 0);
    EXPECT_EQ(s.dialog->values, (QList<int>{0, 0}));
    QList<Cmd::Kind> kinds;
    for (const Cmd& c : s.gw.commands())
        kinds << c.kind;
    EXPECT_EQ(kinds, (QList<Cmd::Kind>{Cmd::Join, Cmd::Leave}));
    EXPECT_EQ(s.dialog->done, 1);
    EXPECT_EQ(s.told, 0);  // nothing changed
    EXPECT_TRUE(lockIsFree("A01"));
}

// A fixture failing its first step is reported once and not tried again.
TEST(KXAConfigurationThread, FailureInTheFirstStepIsFinal)
{
    Site s;
    PMU_Remote* qpm = s.fixture(0x0C000080, {kGtinXitanium}, false);
    qpm->m_isQPM = true;
    PMU_Remote* other = s.fixture(0x0C000081, {kGtinXitanium});
    s.gw.script().silence("G009C", -1);
    ASSERT_TRUE(s.run({qpm, other}));
    EXPECT_EQ(s.dialog->failed, QList<PMU*>{qpm});
    EXPECT_EQ(s.texts(qpm), QStringList{"G009C"});
    EXPECT_EQ(s.dialog->red.filter("Error communicating with fixture").size(), 1);
    EXPECT_EQ(s.dialog->succeeded, QList<PMU*>{other});
    EXPECT_EQ(s.dialog->red.first(), "0C000080/A01: Error communicating with fixture");
}

// The gateway's join: retried 2 s apart on the worker's clock until cancel; a network id
// the lock refuses is not retried and fails the fixtures once.
TEST(KXAConfigurationThread, GatewayJoinRetriesAndRefusals)
{
    {
        Site s;
        s.gw.refuseJoin("A01");
        PMU_Remote* p = s.fixture(0x0C000090, {kGtinXitanium});
        s.make({p});
        s.start();
        const auto attempts = [&] {
            QList<qint64> t;
            for (const Cmd& c : s.gw.commands())
                if (c.kind == Cmd::JoinRefused)
                    t << c.timeMs;
            return t;
        };
        ASSERT_TRUE(fwtest::pumpUntil([&] { return attempts().size() >= 21; }, 30000));
        s.worker->cancel();
        ASSERT_TRUE(s.finish());
        const QList<qint64> t = attempts();
        // Seven attempts a round (six as router, one as coordinator), then a pause.
        EXPECT_GE(t[7] - t[6], Worker::s_joinRetryMs);
        EXPECT_GE(t[14] - t[13], Worker::s_joinRetryMs);
        EXPECT_GE(s.dialog->red.filter("ERROR: Unable to join Gateway").size(), 3);
        EXPECT_TRUE(s.dialog->failed.isEmpty());
        EXPECT_TRUE(s.texts(p).isEmpty());
        EXPECT_TRUE(lockIsFree("A01"));
    }
    {
        Site s;
        PMU_Remote* a = s.fixture(0x0C000091, {kGtinXitanium});
        PMU_Remote* b = s.fixture(0x0C000092, {kGtinXitanium});
        ASSERT_TRUE(s.run({a, b}, "Q42"));
        EXPECT_EQ(s.dialog->red, QStringList{"Q42: ERROR: Bogus network ID Q42"});
        EXPECT_EQ(s.dialog->failed, (QList<PMU*>{a, b}));
        EXPECT_TRUE(s.gw.commands().isEmpty());
    }
}

// A bifurcated network reported to a gateway's worker: Cancel ends the run without results;
// Ok on a gateway that is no EZSP host cannot pick a segment and ends it too. The lock is free.
TEST(KXAConfigurationThread, GatewayOnABifurcatedNetwork)
{
    const struct { const char* name; int answer; const char* red; } cases[] = {
        {"cancel", Worker::s_answerCancel, "A01: ERROR: User opted NOT to join a bifurcated network."},
        {"ok", Worker::s_answerOk, "A01: Couldn't join: wrong type of gateway"},
    };
    for (const auto& c : cases) {
        Site s;
        s.gw.bifurcate("A01");
        PMU_Remote* p = s.fixture(0x0C000120, {kGtinXitanium});
        s.make({p});
        s.dialog->bifurcationAnswer = c.answer;
        s.start();
        ASSERT_TRUE(s.finish()) << c.name;
        EXPECT_EQ(s.dialog->bifurcationQuestions, 1) << c.name;
        EXPECT_EQ(s.dialog->red, QStringList{c.red}) << c.name;
        EXPECT_TRUE(s.dialog->failed.isEmpty()) << c.name;
        EXPECT_TRUE(s.dialog->succeeded.isEmpty()) << c.name;
        EXPECT_TRUE(s.texts(p).isEmpty()) << c.name;
        EXPECT_TRUE(lockIsFree("A01")) << c.name;
    }
}

// Every child a characterizable adapter driver: the user's characterization goes to the
// drivers; an empty answer writes none.
TEST(KXAConfigurationThread, CharacterizationQuestion)
{
    for (bool chosen : {true, false}) {
        Site s;
        PMU_Remote* p = s.fixture(0x0C0000A0, {kGtinKxCa, kGtinKxCa});
        s.make({p});
        if (chosen)
            s.dialog->characterization = std::make_unique<FixtureCharacterization>(
                QUuid::createUuid(), "Warm", QList<int> {1, 2, 3, 4, 5, 6, 7, 8, 9}, 12);
        s.start();
        ASSERT_TRUE(s.finish());
        EXPECT_EQ(s.dialog->characterizationQuestions, QStringList{"Fixture: Fixture c0000a0 (0C0000A0)"});
        EXPECT_EQ(p->m_powerMeterMethod, 0);
        const QStringList t = s.texts(p);
        if (chosen) {
            EXPECT_EQ(p->m_fixtureCharacterizationUuid, s.dialog->characterization->m_uuid);
            EXPECT_EQ(s.unit(p).daliChild(1).curve(), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
            EXPECT_EQ(s.unit(p).daliChild(0).minLevel, 12);
            EXPECT_EQ(s.dialog->lines.filter("Wrote characterization data").size(), 1);
        } else {
            EXPECT_TRUE(p->m_fixtureCharacterizationUuid.isNull());
            EXPECT_EQ(s.dialog->red.filter("Failed to find a valid characterization").size(), 1);
            EXPECT_TRUE(t.filter("YFE").isEmpty());
        }
        EXPECT_EQ(s.dialog->succeeded, QList<PMU*>{p});
    }
}

// KXA-V firmware below 2.1.44 is measured by the short procedure at full level and ends at
// once with P0 = 1 and P1 = 2 mW; 2.1.44 build 0 has the fixture analyse as usual.
TEST(KXAConfigurationThread, OldKXAVFirmwareProcedure)
{
    const struct { const char* name; quint64 firmware; bool old; } cases[] = {
        {"2.1.43", 2ull << 40 | 1ull << 32 | 43ull << 24 | 0xFFFFFF, true},
        {"2.1.44 build 0", 2ull << 40 | 1ull << 32 | 44ull << 24, false},
    };
    for (const auto& c : cases) {
        Site s;
        PMU_Remote* p = s.fixture(0x0C0000E0, {}, false);
        p->m_isKXAV = true;
        p->m_EEfwRevDate = c.firmware;
        p->m_EEminDim = 0x4000;
        s.unit(p).setRegister(0x1F, "1234");
        s.unit(p).setRegister(0x26, "0100");
        s.unit(p).setRegister(0x27, "0200");
        ASSERT_TRUE(s.run({p})) << c.name;
        EXPECT_EQ(s.dialog->succeeded, QList<PMU*>{p}) << c.name;
        EXPECT_EQ(p->m_powerMeterMethod, 0) << c.name;
        const QStringList t = s.texts(p);
        EXPECT_TRUE(t.filter("YFF").isEmpty()) << c.name;  // no enumeration
        EXPECT_EQ(t.filter("S0071 ").size(), 2) << c.name;  // off, then back
        if (c.old) {
            EXPECT_EQ(t.filter(QRegularExpression("^S002[67] ")),
                      (QStringList{"S0026 0000", "S0027 0000", "S0026 0100", "S0027 0200"}))
                << c.name;
            EXPECT_EQ(count(t, "!A"), 0) << c.name;
            EXPECT_EQ(p->m_powerAt0, 1u);
            EXPECT_EQ(p->m_powerAt1, 2u);
            EXPECT_EQ(p->m_powerAt100, 0x1234u);
        } else {
            EXPECT_EQ(count(t, "!A"), 1) << c.name;
            EXPECT_EQ(p->m_powerAt100, 40000u) << c.name;
        }
        EXPECT_EQ(s.dialog->values.last(), 4) << c.name;
    }
}

// A fixture still enumerating or analysing after 10 s per fixture + 240 s fails as timed out.
TEST(KXAConfigurationThread, PhaseTimeOuts)
{
    const struct { const char* name; bool enumeration; const char* red; const char* started; } cases[] = {
        {"enumeration", true, "Enumeration failed: timed out", "!Y"},
        {"power analysis", false, "Power analysis failed: timed out", "!A"},
    };
    for (const auto& c : cases) {
        Site s;
        s.clock.standStill();  // the phase's times on the pauses alone
        PMU_Remote* p = s.fixture(0x0C0000F0, {kGtinXitanium});
        if (c.enumeration)
            s.unit(p).setEnumerationBusyPolls(1000000);
        else
            s.unit(p).setPowerAnalysisResult(10, 20, 30, 1000000);
        ASSERT_TRUE(s.run({p})) << c.name;
        EXPECT_EQ(s.dialog->failed, QList<PMU*>{p}) << c.name;
        EXPECT_EQ(s.dialog->red.filter(QString::fromLatin1(c.red)).size(), 1) << c.name;
        const QString poll = c.enumeration ? "G0068" : "G0077";
        qint64 started = -1;
        qint64 lastPoll = -1;
        for (const Cmd& cmd : s.gw.commands()) {
            if (cmd.text == QString::fromLatin1(c.started) && started < 0)
                started = cmd.timeMs;
            if (cmd.text == poll)
                lastPoll = cmd.timeMs;
        }
        // Polled until the time-out, which fell 250 s after the phase began; a poll due in the
        // pass that reaches it still runs, since its answer could end the phase.
        const qint64 limit = Worker::s_timeoutBaseMs + Worker::s_timeoutPerFixtureMs;
        const qint64 pollMs = c.enumeration ? Worker::s_enumerationPollMs : Worker::s_powerPollMs;
        EXPECT_GE(lastPoll - started, limit - pollMs) << c.name;
        EXPECT_LE(lastPoll - started, limit) << c.name;
        EXPECT_GE(s.clock.steadyMs() - started, limit) << c.name;
        // Failed: its ramps are back.
        EXPECT_EQ(p->m_EErampUpSpeed, 0x180u) << c.name;
    }
}

// A gateway's worker takes the nearest fixture first; the USB worker and a gateway the map
// lacks keep the order given.
TEST(KXAConfigurationThread, FixtureOrder)
{
    Site s;
    auto* record = new fwpeer::FakeGateway(Gateway::TypeTCPEmber, QStringLiteral("A01"));
    record->m_sn = 0x77;
    record->setX(100);
    record->setY(100);
    s.model.m_gateways.append(record);
    PMU_Remote* far = s.fixture(0x0C000101, {});
    PMU_Remote* near = s.fixture(0x0C000102, {});
    PMU_Remote* tie = s.fixture(0x0C000103, {});
    far->setX(400);
    near->setX(110);
    tie->setX(110);
    for (PMU* p : {far, near, tie})
        p->setY(100);
    const QList<PMU*> given {far, near, tie};
    const QList<quint64> asGiven {far->m_EEsn, near->m_EEsn, tie->m_EEsn};
    s.gw.m_sn = 0x77;
    EXPECT_EQ(Worker(QStringLiteral("A01"), &s.gw, nullptr, nullptr, &s.model, given, nullptr).remaining(),
              (QList<quint64>{near->m_EEsn, tie->m_EEsn, far->m_EEsn}));
    EXPECT_EQ(Worker(QStringLiteral("USB"), &s.gw, nullptr, nullptr, &s.model, given, nullptr).remaining(), asGiven);
    s.gw.m_sn = 0x78;
    EXPECT_EQ(Worker(QStringLiteral("A01"), &s.gw, nullptr, nullptr, &s.model, given, nullptr).remaining(), asGiven);
    s.model.m_gateways.removeAll(record);
    delete record;
}

// The dialog's side of the contract, by signal and slot names.
class StandInDialog : public QObject
{
    Q_OBJECT

public:
    QStringList black;
    QStringList labels;
    int maximum = -1;
    int done = 0;
    QList<quint64> succeeded;

signals:
    void sigDoWork();

public slots:
    void update_page_threadDoneWithWork() { ++done; }
    void printToLogBlack(QString text, bool) { black << text; }
    void printToLogGreen(QString, bool) {}
    void printToLogRed(QString, bool) {}
    void qLabelSetText(QLabel*, QString text) { labels << text; }
    void qProgressBarSetMaximum(QProgressBar*, int m) { maximum = m; }
    void qProgressBarSetValue(QProgressBar*, int) {}
    void slotFixtureSucceeded(quint64 sn) { succeeded << sn; }
    void slotFixtureFailed(quint64) {}
    void slotFixtureWrongChildCount(quint64) {}
    void slotShowNeedCoordinationDialog(QString) {}
    void slotShowBifurcatedNetworkDialog() {}
    void slotShowFixtureCharacterizationSelectDialog(const QString&, const quint32) {}
    void slotShowEnterPowerNumbersDialog() {}
};

TEST(KXAConfigurationThread, ConnectsToTheDialogByName)
{
    fwtest::LogCapture log(1);
    Site s;
    PMU_Remote* p = s.fixture(0x0C000110, {kGtinXitanium});
    StandInDialog d;
    auto* w = new Worker(QStringLiteral("A01"), &s.gw, nullptr, nullptr, &s.model, {p}, &d);
    w->setClock(&s.clock);
    EXPECT_TRUE(log.matching("QObject::connect").isEmpty()) << log.lines().join('\n').toStdString();
    w->start();
    w->moveToThread(w);
    emit d.sigDoWork();
    EXPECT_TRUE(fwtest::pumpUntil([&] { return d.done == 1; }, 60000));
    EXPECT_EQ(d.succeeded, QList<quint64>{p->m_EEsn});
    EXPECT_EQ(d.labels.first(), "A01: 1 remaining");
    EXPECT_EQ(d.maximum, 4);
    EXPECT_TRUE(d.black.contains("0C000110/A01: Begin Enumeration"));
    KXWorker::stopAndDelete(w);
}

// The shared USB adapter over a simulated radio coprocessor; its fixtures are
// fixed-power adapters, which take the user's numbers and the estimator.
class KXAUsbWorker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadKxaTestCatalogue();
        clock.setFastPause(true);
        clock.setStepPerPause(50);
        gwClock.setFastPause(true);
        gg->setClock(&clock);
        DiscoveryAgent::setPortLister([this] { return fwtest::adapterListing(peer); });
        DiscoveryAgent::setUsbGatewaySetup([this](Gateway_USB_Ember* g) {
            g->setClock(&gwClock);
            g->serialThread()->setClock(&gwClock);
        });
        for (const char* nwid : {"A01", "B02"})
            onAir(nwid, 0x0100);
        adapter = gg->getGateway(nullptr, false);
        ASSERT_NE(adapter, nullptr);
        // Silent fixtures cost no long waits.
        adapter->m_deviceCommandTimeout = 500;
        adapter->m_textCommandTimeout = 500;
    }
    void TearDown() override
    {
        if (worker)
            KXWorker::stopAndDelete(worker.release());
        model.m_pmus.clear();
        qDeleteAll(pmus);
        // A joined adapter's leave ends before the peers and the clocks go.
        EXPECT_TRUE(fwtest::releaseSharedAdapter());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DiscoveryAgent::setPortLister({});
        DiscoveryAgent::setUsbGatewaySetup({});
        gg->setClock(nullptr);
    }
    void onAir(const char* nwid, quint16 shortPan)
    {
        const QString id = QString::fromLatin1(nwid);
        peer.core().addNetwork({RVNetwork::panidFromNwid(id), shortPan,
                                quint8(std::countr_zero(RVNetwork::chmaskFromNwid(id))), -50});
    }
    PMU_Remote* fixture(quint32 sn, quint16 address, const char* nwid)
    {
        fwpeer::FixtureUnit& unit = peer.core().addFixture(sn, address);
        unit.setPowerAnalysisResult(10, 20, 30);
        auto* p = new PMU_Remote(sn, address);
        p->setGateway(adapter);
        p->m_EEfwRevDate = kFirmware2150;
        p->m_isDaliKind15 = true;
        p->m_networkId = QString::fromLatin1(nwid);
        pmus << p;
        model.m_pmus << p;
        return p;
    }
    void start(const QList<PMU*>& list)
    {
        worker = std::make_unique<Worker>(QStringLiteral("USB"), adapter, nullptr, nullptr, &model, list, nullptr);
        worker->setClock(&clock);
        dialog = std::make_unique<Dialog>(*worker, model);
        dialog->powerAnswers = QList<QList<float>>(list.size(), {1.0f, 2.0f, 10.0f});
        worker->start();
        worker->moveToThread(worker.get());
        QMetaObject::invokeMethod(worker.get(), "slotDoWork", Qt::QueuedConnection);
    }
    bool finish() { return fwtest::pumpUntil([this] { return dialog->done > 0; }, 120000); }
    // The networks the coprocessor was told to join, in order.
    QStringList joins() const
    {
        QStringList out;
        for (const QByteArray& frame : peer.core().requests()) {
            if (fwpeer::EzspCoprocessor::frameIdOf(frame) != 0x1F)
                continue;
            const QByteArray p = fwpeer::EzspCoprocessor::parametersOf(frame);
            quint64 xp = 0;
            for (int i = 0; i < 8 && 1 + i < p.size(); ++i)
                xp |= quint64(quint8(p[1 + i])) << (8 * i);
            for (const char* nwid : {"A01", "B02"})
                if (xp == RVNetwork::panidFromNwid(QString::fromLatin1(nwid)))
                    out << QString::fromLatin1(nwid);
        }
        return out;
    }
    // Whether another thread finds the lock taken (it gives up after a short wait).
    static bool lockIsHeld(const QString& nwid) { return fwtest::networkLockIsHeld(nwid); }

    fwtest::OffsetClock clock;
    fwtest::OffsetClock gwClock;
    fwpeer::RadioCoprocessorPty peer;
    GlobalGateway* gg = GlobalGateway::Instance();
    EmberGateway* adapter = nullptr;
    RVModel model;
    QList<PMU*> pmus;
    std::unique_ptr<Worker> worker;
    std::unique_ptr<Dialog> dialog;
};

// Fixtures on A, A, B: A is joined once for the first two; for the third the adapter gives
// A's lock back and takes B's; a later pass moves it back to A.
TEST_F(KXAUsbWorker, FollowsTheFixturesNetworksUnderTheirLocks)
{
    PMU_Remote* a1 = fixture(0x0C0000B1, 0x1A01, "A01");
    PMU_Remote* a2 = fixture(0x0C0000B2, 0x1A02, "A01");
    PMU_Remote* b = fixture(0x0C0000B3, 0x1B01, "B02");
    start({a1, a2, b});
    dialog->heldPowerQuestions = {3};
    ASSERT_TRUE(fwtest::pumpUntil([&] { return dialog->powerQuestions == 3; }, 60000));
    // The third fixture's question is open: the adapter is on B under B's lock, A is free.
    EXPECT_EQ(joins(), (QStringList{"A01", "B02"}));
    EXPECT_EQ(adapter->getNetworkID(), "B02");
    EXPECT_TRUE(lockIsHeld("B02"));
    EXPECT_FALSE(lockIsHeld("A01"));
    EXPECT_EQ(peer.core().unitOf(0x0C0000B2)->requests().filter("!A").size(), 1);  // served on A's join
    worker->answerPowerNumbers({1.0f, 2.0f, 10.0f});
    // The first fixture's estimator step takes the adapter back to A; the cancel
    // comes once that join is through (a join cut short is not this test's case).
    ASSERT_TRUE(fwtest::pumpUntil(
        [&] { return joins().size() >= 3 && dialog->lines.filter("Wireless Adapter joined network A01").size() >= 2; },
        60000));
    worker->cancel();
    ASSERT_TRUE(finish());
    EXPECT_EQ(joins().mid(0, 3), (QStringList{"A01", "B02", "A01"}));
    EXPECT_EQ(dialog->lines.filter("0C0000B3/USB: Wireless Adapter joined network B02").size(), 1);
    EXPECT_FALSE(lockIsHeld("A01"));
    EXPECT_FALSE(lockIsHeld("B02"));
    // Left at the end; the coprocessor on its own thread may take the leave a moment after the report.
    EXPECT_TRUE(fwtest::pumpUntil([&] { return !peer.core().onNetwork(); }, 5000));
}

// A network nobody answers on: the user refuses its coordination once; the later fixture on
// it fails without a second question.
TEST_F(KXAUsbWorker, RefusedCoordinationIsNotAskedAgain)
{
    PMU_Remote* a1 = fixture(0x0C0000C1, 0x1C01, "C03");
    PMU_Remote* a2 = fixture(0x0C0000C2, 0x1C02, "C03");
    PMU_Remote* b = fixture(0x0C0000C3, 0x1B03, "B02");
    for (quint32 sn : {0x0C0000C1u, 0x0C0000C2u})
        peer.core().editNode(sn, [](fwpeer::EzspCoprocessor::RadioNode& n) { n.silent = true; });
    start({a1, a2, b});
    ASSERT_TRUE(finish());
    EXPECT_EQ(dialog->coordinationQuestions, QStringList{"C03"});
    EXPECT_EQ(dialog->red.filter("USB: ERROR: User opted NOT to coordinate network C03 with USB Wireless Adapter").size(), 1);
    EXPECT_GE(dialog->red.filter("USB: ERROR: Unable to join USB Wireless Adapter to network C03").size(), 1);
    EXPECT_EQ(dialog->failed, (QList<PMU*>{a1, a2}));
    EXPECT_EQ(dialog->succeeded, QList<PMU*>{b});
    EXPECT_FALSE(lockIsHeld("C03"));
}

// A bifurcated network whose chosen segment cannot be joined fails that fixture with the
// join's line; the next fixture asks and joins afresh.
TEST_F(KXAUsbWorker, FailedBifurcatedJoinFailsTheFixture)
{
    onAir("A01", 0x0200);  // a second segment of A01
    PMU_Remote* a1 = fixture(0x0C0000D1, 0x1D01, "A01");
    PMU_Remote* a2 = fixture(0x0C0000D2, 0x1D02, "A01");
    start({a1, a2});
    dialog->bifurcationAnswer = Worker::s_answerOk;
    dialog->bifurcationShortPanIds = {0x0999, 0x0200};  // on no segment, then the second one
    ASSERT_TRUE(finish());
    EXPECT_EQ(dialog->failed, QList<PMU*>{a1});
    EXPECT_EQ(dialog->red.filter("0C0000D1/USB: ERROR: Unable to join USB Wireless Adapter to network A01").size(), 1);
    EXPECT_EQ(dialog->bifurcationQuestions, 2);
    EXPECT_EQ(dialog->lines.filter("0C0000D2/USB: Wireless Adapter joined bifurcated network A01 (0200)").size(), 1);
    EXPECT_EQ(dialog->succeeded, QList<PMU*>{a2});
    EXPECT_TRUE(peer.core().unitOf(0x0C0000D1)->requests().filter("!A").isEmpty());
}

}  // namespace

#include "kxaconfigurationthread_test.moc"
