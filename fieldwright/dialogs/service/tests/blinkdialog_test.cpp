#include <gtest/gtest.h>

#include <QCheckBox>
#include <QScopeGuard>
#include <QGraphicsScene>
#include <QPushButton>
#include <QTimer>

#include <atomic>

#include "blinkdialog.h"
#include "heldrecord.h"
#include "rvmodel.h"
#include "bodyworker.h"
#include "dialogdriver.h"
#include "embergateway.h"
#include "fixtureregisters.h"
#include "mapitemfixture.h"
#include "pmu_remote.h"
#include "radiosite.h"

namespace {

constexpr quint64 s_fw114 = 0x010104170C01ull;
constexpr quint64 s_fw113 = 0x010103170C01ull;

QString sn8(quint32 sn)
{
    return QStringLiteral("%1").arg(sn, 8, 16, QLatin1Char('0')).toUpper();
}

class Blink : public fwtest::RadioSite
{
protected:
    void SetUp() override
    {
        RadioSite::SetUp();
        gwClock.paceAtOnce();  // the joins run on workers
    }
    // A map record with its item in the scene, on B07.
    PMU_Remote* fixture(quint32 sn, double x, double y)
    {
        auto* p = new PMU_Remote(sn, sn & 0xFFFF);
        p->m_networkId = QStringLiteral("B07");
        p->m_mapItem = new MapItemFixture(sn);
        p->m_mapItem->setPlacement(p);
        scene.addItem(p->m_mapItem);
        p->setX(x);
        p->setY(y);
        records.emplace_back(p);
        pmus << p;
        return p;
    }
    // Starts a run with "Blink Once" and waits for its end on its worker.
    void blinkOnce(BlinkDialog& d, fwtest::DialogDriver& drive)
    {
        drive.find<QCheckBox>("blinkOnce_checkBox")->setChecked(true);
        d.show();
        ASSERT_TRUE(drive.click("action_pushButton"));
        ASSERT_TRUE(runEnds(drive));
        EXPECT_TRUE(d.isStopped());
        EXPECT_EQ(drive.text("action_pushButton"), QStringLiteral("Blink"));
    }
    QStringList writes(quint32 sn) const { return requests(sn, QStringLiteral("S")); }
    // The run's end: its button reads "Blink" again.
    static bool runEnds(fwtest::DialogDriver& drive, int ms = 20000)
    {
        return fwtest::pumpUntil([&] { return drive.text("action_pushButton") == QStringLiteral("Blink"); }, ms);
    }
    // A join of C02 by another holder, from a worker as a run's.
    void otherHolderJoinsC02()
    {
        const QString c02 = QStringLiteral("C02");
        KXResult joined = KXResult::Failure;
        ASSERT_TRUE(fwtest::offWindow([&] {
            joined = gg->joinNetwork(RVNetwork::panidFromNwid(c02), RVNetwork::chmaskFromNwid(c02), false, false,
                                     false, 0, false);
        }));
        ASSERT_EQ(joined, KXResult::Success);
    }

    QGraphicsScene scene;  // before the records: they delete their items first
    std::vector<std::unique_ptr<PMU_Remote>> records;
    QList<PMU*> pmus;
};

TEST_F(Blink, GeometricOrder)
{
    struct Case
    {
        const char* what;
        QList<QPointF> at;
        QList<int> order;
    };
    const QList<Case> cases = {
        {"row wider than high: by x", {{300, 10}, {100, 12}, {200, 11}}, {1, 2, 0}},
        {"column: by y", {{10, 300}, {12, 100}, {11, 200}}, {1, 2, 0}},
        {"row at negative x", {{-300, 5}, {-100, 5}, {-200, 5}}, {0, 2, 1}},
        {"column at negative x: by y", {{-1000, 0}, {-1001, 100}, {-999, 200}}, {0, 1, 2}},
        {"beyond 65535", {{70000, 90000}, {70010, 80000}}, {1, 0}},
        {"square: y then x", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, {0, 2, 3, 1}},
        {"one place: selection order", {{5, 5}, {5, 5}}, {0, 1}},
    };
    for (const Case& c : cases) {
        pmus.clear();
        for (int i = 0; i < c.at.size(); ++i)
            fixture(0x0B000000 + quint32(i), c.at[i].x(), c.at[i].y());
        const QList<PMU*> selected = pmus;
        QList<PMU*> sorted = pmus;
        BlinkDialog::sortFixturesGeometrically(sorted);
        QList<int> order;
        for (PMU* p : sorted)
            order << int(selected.indexOf(p));
        EXPECT_EQ(order, c.order) << c.what;
    }
    BlinkDialog d(pmus);
    EXPECT_EQ(d.fixtures().first(), pmus.first());  // sorted when built
}

// Fixtures of the map, one of which left it while the dialog was open: Blink passes it over;
// with none left, Blink says so and sends nothing.
TEST_F(Blink, AFixtureThatLeftTheMapIsPassedOverAndNoneLeftIsSaid)
{
    RVModel model;
    for (quint32 sn : {0x0A5B0001u, 0x0A5B0002u}) {
        addFixture(sn, s_fw114);
        fixture(sn, sn & 0xF, 0);
    }
    model.m_pmus = pmus;
    const auto unmap = qScopeGuard([&] { model.m_pmus.clear(); });
    BlinkDialog d(&model, pmus);
    fwtest::DialogDriver drive(&d);
    model.m_pmus.removeAll(pmus[0]);
    blinkOnce(d, drive);
    EXPECT_EQ(writes(0x0A5B0001), QStringList());
    EXPECT_EQ(writes(0x0A5B0002), QStringList {"S0049 020004"});
    EXPECT_EQ(d.fixtures(), QList<PMU*> {pmus[1]});

    model.m_pmus.clear();
    ASSERT_TRUE(drive.click("action_pushButton"));
    EXPECT_EQ(drive.text("status_label"), heldRecordGoneText(QStringLiteral("fixture")));
    EXPECT_FALSE(drive.isEnabled("action_pushButton"));
    EXPECT_EQ(writes(0x0A5B0002), QStringList {"S0049 020004"});
}

// Firmware 1.1.4: one "020004" to register 0x49 with "Blink Once", then "Ready".
TEST_F(Blink, IdentificationModeOnce)
{
    addFixture(0x0A5B1234, s_fw114);
    PMU* p = fixture(0x0A5B1234, 0, 0);
    BlinkDialog d(pmus);
    fwtest::DialogDriver drive(&d);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Blink Fixtures"));
    EXPECT_EQ(drive.text("status_label"), QStringLiteral("Ready"));
    drive.screenshot(QStringLiteral("blinkdialog"));
    const qint64 start = dlgClock.steadyMs();
    blinkOnce(d, drive);
    EXPECT_EQ(writes(0x0A5B1234), QStringList {"S0049 020004"});
    EXPECT_EQ(drive.text("status_label"), QStringLiteral("Ready"));
    EXPECT_GE(dlgClock.steadyMs() - start, 3000);  // the three 1-second waits
    EXPECT_FALSE(p->m_mapItem->isSelected());
    EXPECT_EQ(log.matching(QStringLiteral("Joined network B07")).size(), 1);
}

// The close leaves the network of the dialog's own join, unless another holder joined since:
// then it sends no leave and that join stays.
TEST_F(Blink, TheCloseLeavesOnlyItsOwnJoin)
{
    addFixture(0x0A5B1234, s_fw114);
    fixture(0x0A5B1234, 0, 0);
    for (const bool otherJoins : {false, true}) {
        SCOPED_TRACE(otherJoins ? "another holder joined C02 after the blink" : "nothing moved the adapter since");
        int leaves = 0;
        {
            BlinkDialog d(pmus);
            fwtest::DialogDriver drive(&d);
            blinkOnce(d, drive);
            ASSERT_TRUE(peer->core().onNetwork());
            if (otherJoins)
                otherHolderJoinsC02();
            leaves = frames(s_leaveFrame);
        }
        ASSERT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 20000));
        QCoreApplication::processEvents();
        EXPECT_EQ(frames(s_leaveFrame), leaves + (otherJoins ? 0 : 1));
        EXPECT_EQ(peer->core().onNetwork(), otherJoins);
        if (otherJoins) {
            KXResult left = KXResult::Failure;
            ASSERT_TRUE(fwtest::offWindow([&] { left = gg->holdGateway()->leaveNetwork(); }));
            ASSERT_EQ(left, KXResult::Success);
        }
    }
}

// Older firmware: three 2-second overrides to the contrast level, then a 1-second time-out.
TEST_F(Blink, OlderFirmwareBlinksByOverrides)
{
    const QList<std::pair<const char*, const char*>> contrasts = {{"1000", "8001"}, {"5000", "0000"}, {"8001", "0000"}};
    fwpeer::FixtureUnit& u = addFixture(0x0A5B1234, s_fw113);
    fixture(0x0A5B1234, 0, 0);
    for (const auto& [level, contrast] : contrasts) {
        u.setRegister(PMU_CURRENT_LIGHT_LEVEL, QString::fromLatin1(level));
        const int before = int(writes(0x0A5B1234).size());
        BlinkDialog d(pmus);
        fwtest::DialogDriver drive(&d);
        const qint64 start = dlgClock.steadyMs();
        blinkOnce(d, drive);
        const QString c = QString::fromLatin1(contrast);
        const QStringList cycle = {"S0029 00000001", "S0026 " + c, "S0027 " + c};
        EXPECT_EQ(writes(0x0A5B1234).mid(before), cycle + cycle + cycle + QStringList {"S0029 00000001"}) << level;
        EXPECT_GE(dlgClock.steadyMs() - start, 6000) << level;
        EXPECT_EQ(drive.text("status_label"), QStringLiteral("Ready"));
    }
}

// Of two, the one that does not answer is skipped with its text and stays selected.
TEST_F(Blink, UnreachableFixtureIsSkippedAndStaysSelected)
{
    addFixture(0x0A5B1234, s_fw114);
    addFixture(0x0B000002, s_fw114);
    scriptFor(0x0B000002)->reply(QStringLiteral("G0000"), {QStringLiteral("ERROR: 02")}, -1);
    PMU* reached = fixture(0x0A5B1234, 0, 0);
    PMU* skipped = fixture(0x0B000002, 100, 0);
    BlinkDialog d(pmus);
    fwtest::DialogDriver drive(&d);
    blinkOnce(d, drive);
    EXPECT_EQ(drive.text("status_label"), QStringLiteral("Unable to connect to fixture %1. Skipping.").arg(sn8(0x0B000002)));
    EXPECT_TRUE(skipped->m_mapItem->isSelected());
    EXPECT_FALSE(reached->m_mapItem->isSelected());
    EXPECT_EQ(writes(0x0A5B1234), QStringList {"S0049 020004"});
    EXPECT_TRUE(writes(0x0B000002).isEmpty());

    // Alone in the list: no " Skipping.".
    pmus = {skipped};
    BlinkDialog alone(pmus);
    fwtest::DialogDriver aloneDrive(&alone);
    blinkOnce(alone, aloneDrive);
    EXPECT_EQ(aloneDrive.text("status_label"), QStringLiteral("Unable to connect to fixture %1.").arg(sn8(0x0B000002)));
}

// The adapter unplugged in a repeating run: the run ends with the text and "Blink".
TEST_F(Blink, UnpluggedAdapterEndsTheRun)
{
    addFixture(0x0A5B1234, s_fw114);
    fixture(0x0A5B1234, 0, 0);
    BlinkDialog d(pmus);
    fwtest::DialogDriver drive(&d);
    d.show();
    QTimer watch;
    bool hungUp = false;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!hungUp && drive.text("status_label").startsWith(QStringLiteral("Blinking fixture 0A5B1234"))) {
            hungUp = true;
            peer->hangUp();
        }
    });
    watch.start(0);
    // Should the run never notice, one pass more ends it.
    QTimer::singleShot(60000, &d, [&] { drive.find<QCheckBox>("blinkOnce_checkBox")->setChecked(true); });
    ASSERT_TRUE(drive.click("action_pushButton"));
    ASSERT_TRUE(runEnds(drive, 90000));
    EXPECT_TRUE(hungUp);
    EXPECT_EQ(drive.text("status_label"), QStringLiteral("USB Wireless Adapter disconnected"));
    EXPECT_EQ(drive.text("action_pushButton"), QStringLiteral("Blink"));
    EXPECT_FALSE(drive.find<QCheckBox>("blinkOnce_checkBox")->isChecked());
    EXPECT_TRUE(d.isStopped());
}

}  // namespace

namespace {

// Stop during a repeating run: "Ready" at once, the run winds down, "Blink" again.
TEST_F(Blink, StopEndsARepeatingRun)
{
    addFixture(0x0A5B1234, s_fw114);
    fixture(0x0A5B1234, 0, 0);
    BlinkDialog d(pmus);
    fwtest::DialogDriver drive(&d);
    d.show();
    // The run's waits stand still from the second pass's write until Stop is pressed, so the
    // press lands in them however fast the worker runs.
    std::atomic<bool> stopped {false};
    dlgClock.setStepGate([&] { return stopped || writes(0x0A5B1234).size() < 2; });
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!stopped && writes(0x0A5B1234).size() >= 2 && drive.text("action_pushButton") == QStringLiteral("Stop")) {
            stopped = true;
            drive.click("action_pushButton");
        }
    });
    watch.start(0);
    ASSERT_TRUE(drive.click("action_pushButton"));
    ASSERT_TRUE(runEnds(drive));
    watch.stop();
    dlgClock.setStepGate({});
    EXPECT_EQ(writes(0x0A5B1234).size(), 2);  // the second pass was stopped in its waits
    EXPECT_EQ(drive.text("status_label"), QStringLiteral("Ready"));
    EXPECT_EQ(drive.text("action_pushButton"), QStringLiteral("Blink"));
    EXPECT_TRUE(d.isStopped());
}

}  // namespace
