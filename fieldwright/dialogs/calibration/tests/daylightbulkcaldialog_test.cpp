#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <atomic>
#include <chrono>

#include "bodyworker.h"
#include "daylightbulkcaldialog.h"
#include "daylightbulkcaldialog_form.h"
#include "daylightbulkcalsite.h"
#include "daylightbulkcalthread.h"
#include "dialoganswer.h"
#include "dialogdriver.h"
#include "gapmeter.h"
#include "gatewaydiscovery.h"
#include "heldrecord.h"
#include "logcapture.h"
#include "networklocker.h"
#include "threadgate.h"

namespace {

// Calls back when the watched widget gets a child.
class ChildWatch : public QObject
{
public:
    explicit ChildWatch(std::function<void()> f) : m_f(std::move(f)) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::ChildAdded)
            m_f();
        return false;
    }

private:
    std::function<void()> m_f;
};

// Whether another thread gets the network's lock at once (and gives it back).
bool lockIsFree(const QString& nwid)
{
    std::atomic<int> got {-1};
    fwtest::BodyWorker probe([&] {
        got = NetworkLocker::Instance()->waitToJoin(nwid) ? 1 : 0;
        if (got == 1)
            NetworkLocker::Instance()->releaseNetworkLock(nwid);
    });
    probe.start();
    return fwtest::pumpUntil([&] { return got.load() != -1; }, 2000) && got.load() == 1;
}

// How the user ends a running calibration.
enum class Way { Escape, Cancel, Close };

void endBy(DaylightBulkCalDialog& d, Way way)
{
    switch (way) {
    case Way::Escape: QTest::keyClick(&d, Qt::Key_Escape); break;
    case Way::Cancel: fwtest::DialogDriver(&d).click(QStringLiteral("update_cancel_pushButton")); break;
    case Way::Close: d.close(); break;
    }
}

class BulkCalDialogTest : public fwtest::BulkCalSite
{
protected:
    std::unique_ptr<DaylightBulkCalDialog> open(const QList<PMU*>& selected = {}, double factor = 2.0)
    {
        QList<QUuid> uuids;
        for (PMU* p : selected)
            uuids << p->m_uuid;
        auto d = std::make_unique<DaylightBulkCalDialog>(&model, uuids, &scene, factor);
        d->show();
        return d;
    }
    static QString log(DaylightBulkCalDialog& d) { return d.ui->update_log_textEdit->toPlainText(); }
    // Next on the choose and review pages.
    static void start(DaylightBulkCalDialog& d)
    {
        fwtest::DialogDriver drive(&d);
        ASSERT_TRUE(drive.click(QStringLiteral("choose_next_pushButton")));
        ASSERT_TRUE(drive.click(QStringLiteral("review_next_pushButton")));
    }
    bool finished(DaylightBulkCalDialog& d, int ms = 30000)
    {
        return fwtest::moveClockUntil(
            clock, [&] { return d.ui->update_next_pushButton->isEnabled() && d.m_job == 4; }, 100, ms);
    }
    static QStringList names(const QList<PMU*>& list)
    {
        QStringList out;
        for (PMU* p : list)
            out << p->m_mapName;
        out.sort();
        return out;
    }
};

TEST_F(BulkCalDialogTest, ChoosePageListsGreysMismatchedRowsAndReviews)
{
    RVZone* z = network(QStringLiteral("A01"), 0xA1);
    PMU* a = fixture(z, 0x0A100001, 0, 0);
    PMU* moved = fixture(z, 0x0A100002, 50, 0);
    moved->m_networkId = QStringLiteral("B02");
    auto d = open({a});
    fwtest::DialogDriver drive(d.get());
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Automatic Daylight Harvesting Calibration"));
    EXPECT_EQ(drive.text(QStringLiteral("header_text_label")), QStringLiteral("Choose Fixtures"));
    QTableWidget* table = d->ui->choose_light_tableWidget;
    ASSERT_EQ(table->rowCount(), 2);
    for (int r = 0; r < 2; ++r) {
        const bool grey = table->item(r, 1)->text() == moved->getEESNStr();
        EXPECT_EQ(bool(table->item(r, 0)->flags() & Qt::ItemIsSelectable), !grey);
        EXPECT_EQ(table->item(r, 0)->toolTip().isEmpty(), !grey);
        EXPECT_EQ(table->item(r, 0)->font().italic(), grey);
    }
    EXPECT_EQ(d->targets(), QList<PMU*> {a});
    EXPECT_EQ(drive.text(QStringLiteral("choose_summary_label")), QStringLiteral("1 Fixture selected"));
    d->ui->choose_zone_radioButton->setChecked(true);
    EXPECT_EQ(drive.text(QStringLiteral("choose_summary_label")), QStringLiteral("2 Fixtures selected"));
    d->ui->choose_dimToOff_checkBox->setChecked(true);
    drive.screenshot(QStringLiteral("daylightbulkcal_choose"));
    ASSERT_TRUE(drive.click(QStringLiteral("choose_next_pushButton")));
    EXPECT_EQ(drive.text(QStringLiteral("review_calibrate_label")),
              QStringLiteral("About to calibrate Daylight Harvesting for 2 fixtures."));
    EXPECT_EQ(drive.text(QStringLiteral("review_dim_label")), QStringLiteral("Fixtures will be allowed to Dim To Off."));
    EXPECT_EQ(drive.text(QStringLiteral("review_enable_label")),
              QStringLiteral("Daylight Harvesting will be enabled once calibration is complete."));
    drive.screenshot(QStringLiteral("daylightbulkcal_review"));
}

TEST_F(BulkCalDialogTest, NeighboursByGridRowAndSingleFixture)
{
    RVZone* z = network(QStringLiteral("A01"), 0xA1);
    QList<PMU*> grid;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            grid << fixture(z, 0x0A200000 + y * 10 + x, x * 50, y * 50);
    auto d = open();
    PMU* target = grid[4 * 10 + 4];
    QList<PMU*> block;
    for (int y = 2; y <= 6; ++y)
        for (int x = 2; x <= 6; ++x)
            if (grid[y * 10 + x] != target)
                block << grid[y * 10 + x];
    EXPECT_EQ(names(d->pmusNearby({target}, model.m_pmus)), names(block));
    d.reset();

    // A row of ten: the middle one's neighbours are two steps either side.
    for (PMU* p : grid)
        delete p;
    model.m_pmus.clear();
    QList<PMU*> row;
    for (int x = 0; x < 10; ++x)
        row << fixture(z, 0x0A300000 + x, x * 50, 100);
    d = open();
    EXPECT_EQ(names(d->pmusNearby({row[4]}, model.m_pmus)), names({row[2], row[3], row[5], row[6]}));
    d.reset();

    for (PMU* p : row)
        delete p;
    model.m_pmus.clear();
    PMU* only = fixture(z, 0x0A400000, 10, 10);
    d = open();
    fwtest::LogCapture capture(800);
    EXPECT_TRUE(d->pmusNearby({only}, model.m_pmus).isEmpty());
    for (const QString& line : capture.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("nan"), Qt::CaseInsensitive) ||
                     line.contains(QStringLiteral("inf"), Qt::CaseInsensitive))
            << qPrintable(line);
}

TEST_F(BulkCalDialogTest, TwoStaticGatewaysRunAllFourPhases)
{
    RVZone* za = network(QStringLiteral("A01"), 0xA1);
    RVZone* zb = network(QStringLiteral("B02"), 0xB2);
    PMU* t1 = fixture(za, 0x0A100001, 0, 0);
    PMU* t2 = fixture(zb, 0x0A100002, 50, 0);
    PMU* n1 = fixture(za, 0x0A100003, 100, 0);
    auto d = open({t1, t2});
    // The overall label as the first worker row is made: what phase 1 ended with.
    QStringList phase1;
    ChildWatch watch([&] { phase1 << d->ui->update_total_label->text(); });
    d->ui->update_page->installEventFilter(&watch);
    start(*d);
    ASSERT_TRUE(fwtest::moveClockUntil(clock, [&] { return !d->m_workers.isEmpty(); }, 100, 10000)) << qPrintable(log(*d));
    ASSERT_TRUE(finished(*d)) << qPrintable(log(*d));
    const QString text = log(*d);
    EXPECT_TRUE(module.udpRequests().isEmpty());
    EXPECT_EQ(d->m_workers.size(), 2);
    for (const char* line : {"Phase 2/4: Disabling Sensors", "Phase 3/4: Calibrating Fixtures",
                             "Phase 4/4: Re-enabling Sensors", "Bulk Daylight Harvesting Calibration Complete"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(line))) << line << "\n" << qPrintable(text);
    EXPECT_FALSE(text.contains(QStringLiteral("did NOT complete")));
    EXPECT_FALSE(text.contains(QStringLiteral("Discovering Gateways [")));
    ASSERT_FALSE(phase1.isEmpty());
    EXPECT_EQ(phase1.first(), QStringLiteral("Phase 1/4: Discovered Static Gateways: 2"));
    EXPECT_TRUE(d->neighbours().contains(n1));
    EXPECT_EQ(names(d->calibrated()), names({t1, t2}));
    // The near targets of the other gateway are in each other's lock lists, in serial order.
    EXPECT_EQ(t1->m_nearbyPMUs, (QList<PMU*> {t1, t2}));
    EXPECT_EQ(t2->m_nearbyPMUs, (QList<PMU*> {t1, t2}));
    EXPECT_EQ(unit(t1->m_EEsn).registerValue(0x48), QStringLiteral("05"));
    EXPECT_EQ(unit(n1->m_EEsn).registerValue(0x48), QStringLiteral("05"));
    EXPECT_TRUE(commandsTo(n1->m_EEsn).filter(QStringLiteral("S005C")).isEmpty());
    EXPECT_FALSE(d->ui->update_retry_pushButton->isEnabled());
    fwtest::DialogDriver(d.get()).screenshot(QStringLiteral("daylightbulkcal_update"));
    // The zones of the calibrated fixtures have daylight harvesting off: one question for both.
    za->m_flags &= ~quint32(RVZone::DaylightHarvesting);
    zb->m_flags &= ~quint32(RVZone::DaylightHarvesting);
    prompts.answers << QMessageBox::Yes;
    ASSERT_TRUE(fwtest::DialogDriver(d.get()).click(QStringLiteral("update_next_pushButton")));
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].title, QStringLiteral("Zone DH Disabled"));
    EXPECT_EQ(prompts.asked[0].text,
              QStringLiteral("Daylight Harvesting is disabled for 2 zones that contain newly calibrated fixtures. Would "
                             "you like to enable it for those zones now?"));
    EXPECT_TRUE(za->m_flags & RVZone::DaylightHarvesting);
    EXPECT_TRUE(zb->m_flags & RVZone::DaylightHarvesting);
    EXPECT_EQ(fwtest::DialogDriver(d.get()).text(QStringLiteral("header_text_label")), QStringLiteral("Re-enabling Sensors"));
    fwtest::DialogDriver(d.get()).screenshot(QStringLiteral("daylightbulkcal_cleanup"));
    ASSERT_TRUE(fwtest::DialogDriver(d.get()).click(QStringLiteral("cleanup_done_pushButton")));
    EXPECT_EQ(d->result(), QDialog::Accepted);
}

// Gateways with DHCP addresses are looked for by a broadcast every 2 seconds until all have
// answered; Cancel before any worker exists closes the dialog.
TEST_F(BulkCalDialogTest, DiscoveryRepeatsEveryTwoSecondsUntilEveryGatewayAnswers)
{
    RVZone* za = network(QStringLiteral("A01"), 0x00A1A1A1, true);
    RVZone* zb = network(QStringLiteral("B02"), 0x00B2B2B2, true);
    module.setSerialNumber(0x00A1A1A1);
    PMU* t1 = fixture(za, 0x0A100001, 0, 0);
    fixture(zb, 0x0A100002, 500, 500);
    auto d = open({t1});
    // Both networks are needed: the target's, and the other fixture's as its neighbour.
    start(*d);
    ASSERT_TRUE(fwtest::moveClockUntil(
        clock, [&] { return log(*d).contains(QStringLiteral("Ethernet Gateway 00a1a1a1 at 127.0.0.1 on A01")); }, 100,
        10000))
        << qPrintable(log(*d));
    EXPECT_EQ(d->ui->update_total_label->text(), QStringLiteral("Phase 1/4: Discovering Gateways [1 remaining]"));
    const auto queries = [&] {
        int n = 0;
        for (const QByteArray& q : module.udpRequests())
            if (q == QByteArray("Pyxo") + QByteArray(8, '\0'))
                ++n;
        return n;
    };
    ASSERT_GE(queries(), 1);
    // The rounds on the clock: 2 seconds apart, each one a broadcast.
    auto* discovery = d->findChild<GatewayDiscovery*>();
    ASSERT_TRUE(discovery);
    QList<qint64> at;
    QObject::connect(discovery, &GatewayDiscovery::sigRound, d.get(), [&] { at << clock.offset(); });
    const int before = queries();
    fwtest::moveClock(clock, 3 * 2000);
    ASSERT_EQ(at.size(), 3);
    EXPECT_EQ(at[1] - at[0], 2000);
    EXPECT_EQ(at[2] - at[1], 2000);
    EXPECT_TRUE(fwtest::pumpUntil([&] { return queries() >= before + 3; }, 5000));
    EXPECT_TRUE(d->m_workers.isEmpty());
    ASSERT_TRUE(fwtest::DialogDriver(d.get()).click(QStringLiteral("update_cancel_pushButton")));
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_FALSE(d->isVisible());
}

// Cancel during the calibrations: every sensor gets its own saved setting back, and Retry
// calibrates only the targets left.
TEST_F(BulkCalDialogTest, CancelInPhase3RestoresSavedDimmingAndRetryTakesTheRest)
{
    RVZone* za = network(QStringLiteral("A01"), 0xA1);
    RVZone* zb = network(QStringLiteral("B02"), 0xB2);
    PMU* t1 = fixture(za, 0x0A100001, 0, 0);
    PMU* t2 = fixture(zb, 0x0A100002, 50, 0);
    PMU* on = fixture(za, 0x0A100003, 100, 0, "05");
    PMU* off = fixture(zb, 0x0A100004, 0, 50, "00");
    // T1's first reading holds its worker until the test has pressed Cancel.
    fwtest::ThreadGate gate;
    std::atomic<bool> reading {false};
    hook = [&](quint32 sn, quint16) {
        if (sn == t1->m_EEsn && !reading.exchange(true))
            gate.hold();
    };
    auto d = open({t1, t2});
    start(*d);
    ASSERT_TRUE(fwtest::moveClockUntil(clock, [&] { return gate.reached(); }, 100, 20000)) << qPrintable(log(*d));
    ASSERT_EQ(d->m_job, 2);
    ASSERT_TRUE(fwtest::DialogDriver(d.get()).click(QStringLiteral("update_cancel_pushButton")));
    gate.open();
    ASSERT_TRUE(finished(*d)) << qPrintable(log(*d));
    const QString text = log(*d);
    EXPECT_TRUE(text.contains(QStringLiteral("CANCELED BY USER")));
    EXPECT_TRUE(text.contains(QStringLiteral("Phase 4/4: Re-enabling Sensors")));
    EXPECT_TRUE(text.contains(QStringLiteral("Bulk Daylight Harvesting Calibration did NOT complete.")));
    EXPECT_TRUE(d->targets().contains(t1));
    EXPECT_EQ(unit(on->m_EEsn).registerValue(0x48), QStringLiteral("05"));
    EXPECT_EQ(unit(off->m_EEsn).registerValue(0x48), QStringLiteral("00"));
    EXPECT_EQ(unit(t1->m_EEsn).registerValue(0x48), QStringLiteral("05"));
    EXPECT_EQ(unit(on->m_EEsn).registerValue(0x71), QStringLiteral("0100"));
    EXPECT_EQ(unit(on->m_EEsn).registerValue(0x29), QStringLiteral("00000000"));
    ASSERT_TRUE(d->ui->update_retry_pushButton->isEnabled());

    const QList<PMU*> left = d->targets();
    // The retry's own gateway objects only.
    made.clear();
    hook = nullptr;
    ASSERT_TRUE(fwtest::DialogDriver(d.get()).click(QStringLiteral("update_retry_pushButton")));
    ASSERT_TRUE(finished(*d)) << qPrintable(log(*d));
    for (PMU* p : {t1, t2, on, off}) {
        const int calibrations = int(commandsTo(p->m_EEsn).filter(QStringLiteral("S005C")).size());
        EXPECT_EQ(calibrations, left.contains(p) ? 1 : 0) << p->getEESNStr().toStdString();
    }
    EXPECT_TRUE(d->targets().isEmpty());
    EXPECT_TRUE(log(*d).endsWith(QStringLiteral("Bulk Daylight Harvesting Calibration Complete")));
    EXPECT_EQ(unit(off->m_EEsn).registerValue(0x48), QStringLiteral("00"));
    fwtest::DialogDriver(d.get()).screenshot(QStringLiteral("daylightbulkcal_retry"));
}

// A neighbour that never takes its re-enable: the run is not complete and Retry re-enables it.
TEST_F(BulkCalDialogTest, FailedReenableLeavesRetryThatRestoresTheSensor)
{
    RVZone* za = network(QStringLiteral("A01"), 0xA1);
    RVZone* zb = network(QStringLiteral("B02"), 0xB2);
    PMU* t1 = fixture(za, 0x0A100001, 0, 0);
    PMU* n = fixture(zb, 0x0A100002, 50, 0, "05");
    silenced.insert(QStringLiteral("B02"), QStringLiteral("S0029 00000000"));
    auto d = open({t1});
    start(*d);
    ASSERT_TRUE(finished(*d)) << qPrintable(log(*d));
    const QString text = log(*d);
    EXPECT_TRUE(text.contains(QStringLiteral("B02 ERROR: Failed to re-enable 1 sensor."))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Bulk Daylight Harvesting Calibration did NOT complete.")));
    EXPECT_FALSE(text.contains(QStringLiteral("Calibration Complete")));
    EXPECT_TRUE(d->targets().isEmpty());
    EXPECT_EQ(unit(n->m_EEsn).registerValue(0x48), QStringLiteral("00"));
    ASSERT_TRUE(d->ui->update_retry_pushButton->isEnabled());

    // The unit answers again; the living worker re-enables it with what it saved.
    for (const auto& g : made[0xB2])
        if (g)
            g->script().clear();
    ASSERT_TRUE(fwtest::DialogDriver(d.get()).click(QStringLiteral("update_retry_pushButton")));
    ASSERT_TRUE(finished(*d)) << qPrintable(log(*d));
    EXPECT_TRUE(log(*d).endsWith(QStringLiteral("Bulk Daylight Harvesting Calibration Complete")));
    EXPECT_EQ(unit(n->m_EEsn).registerValue(0x48), QStringLiteral("05"));
    EXPECT_EQ(unit(n->m_EEsn).registerValue(0x71), QStringLiteral("0100"));
    EXPECT_EQ(unit(n->m_EEsn).registerValue(0x72), QStringLiteral("0080"));
    EXPECT_FALSE(d->ui->update_retry_pushButton->isEnabled());
}

// Three neighbours gone dark, another gateway's worker still in phase 2: Escape closes the
// dialog only once all three have their settings back, within the workers' bound.
TEST_F(BulkCalDialogTest, EscapeInPhase2RestoresThreeDarkenedNeighbours)
{
    RVZone* za = network(QStringLiteral("A01"), 0xA1);
    RVZone* zb = network(QStringLiteral("B02"), 0xB2);
    PMU* t1 = fixture(za, 0x0A100001, 0, 0);
    const QList<PMU*> near {fixture(za, 0x0A100002, 50, 0), fixture(za, 0x0A100003, 0, 50),
                            fixture(za, 0x0A100004, 50, 50)};
    PMU* t2 = fixture(zb, 0x0A100005, 100, 100);
    fwtest::ThreadGate gate;
    commandHook = [&](quint32 sn, const QString& command) {
        if (sn == t2->m_EEsn && command.startsWith(QStringLiteral("G0048")) && !gate.reached())
            gate.hold();
    };
    auto d = open({t1, t2});
    start(*d);
    const auto dark = [&] {
        return std::all_of(near.begin(), near.end(),
                           [&](PMU* p) { return unit(p->m_EEsn).registerValue(0x48) == QStringLiteral("00"); });
    };
    ASSERT_TRUE(fwtest::moveClockUntil(clock, [&] { return gate.reached() && dark(); }, 100, 20000)) << qPrintable(log(*d));
    ASSERT_EQ(d->m_job, 1);
    ASSERT_EQ(names(d->neighbours()), names(near));
    const qint64 pressed = clock.offset();
    endBy(*d, Way::Escape);
    gate.open();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return !d->isVisible(); }, 20000)) << qPrintable(log(*d));
    EXPECT_LE(clock.offset() - pressed, KXWorker::s_stopMs + 100);
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_TRUE(log(*d).contains(QStringLiteral("Phase 4/4: Re-enabling Sensors")));
    for (PMU* p : near) {
        EXPECT_EQ(unit(p->m_EEsn).registerValue(0x48), QStringLiteral("05")) << qPrintable(p->m_mapName);
        EXPECT_EQ(unit(p->m_EEsn).registerValue(0x29), QStringLiteral("00000000")) << qPrintable(p->m_mapName);
        EXPECT_EQ(unit(p->m_EEsn).registerValue(0x71), QStringLiteral("0100")) << qPrintable(p->m_mapName);
        EXPECT_EQ(unit(p->m_EEsn).registerValue(0x72), QStringLiteral("0080")) << qPrintable(p->m_mapName);
    }
    fwtest::DialogDriver(d.get()).screenshot(QStringLiteral("daylightbulkcal_escape"));
}

// What met the run before the user's way out.
enum class Trouble {
    None,         // a clean run, held on a command of the phase
    Refused,      // a neighbour refused its ramp-down write after its mode and ramp-up were written
    Silent,       // that neighbour stopped answering at that write
    LinkLost,     // its gateway's link dropped at that write
    InTheSettle,  // the stop in the settle wait after a target took its temporary level
};

// Escape, Cancel or a close while a worker is busy in a phase; the worker is held on a
// command of that phase until the user has acted (or, in the settle wait, by the clock).
struct EndCase
{
    int job;  // 1 disabling, 2 calibrating, 3 re-enabling
    Way way;
    Trouble trouble = Trouble::None;
};

class BulkCalEndTest : public BulkCalDialogTest, public ::testing::WithParamInterface<EndCase>
{
};

TEST_P(BulkCalEndTest, RestoresEverySensorAndClosesWithinTheBound)
{
    const EndCase c = GetParam();
    RVZone* za = network(QStringLiteral("A01"), 0xA1);
    RVZone* zb = network(QStringLiteral("B02"), 0xB2);
    PMU* t1 = fixture(za, 0x0A100001, 0, 0);
    PMU* n1 = fixture(za, 0x0A100002, 50, 0);
    PMU* off = fixture(zb, 0x0A100003, 0, 50, "00");
    PMU* t2 = fixture(zb, 0x0A100004, 50, 50);
    // The command each phase starts a fixture with.
    const struct
    {
        PMU* at;
        const char* command;
    } holds[] = {{t2, "G0048"}, {t1, "G0059"}, {n1, "S0029 00000000"}};
    // What the run may change and must put back, as the units hold it before the run.
    std::map<PMU*, QStringList> before;
    const QList<quint32> kept {0x48, 0x71, 0x72};
    for (PMU* p : {t1, n1, off, t2})
        for (quint32 reg : kept)
            before[p] << unit(p->m_EEsn).registerValue(reg);
    const QString rampsDownOff = QStringLiteral("S0072 0000");
    if (c.trouble == Trouble::Refused || c.trouble == Trouble::Silent || c.trouble == Trouble::LinkLost) {
        auto script = std::make_shared<fwpeer::FixtureUnitScript>();
        if (c.trouble == Trouble::Refused)
            script->reply(rampsDownOff, {QStringLiteral("ERROR: 01")}, -1);
        else if (c.trouble == Trouble::Silent)
            script->silence(rampsDownOff, -1);
        else
            script->disconnect(rampsDownOff);
        unitScripts[n1->m_EEsn] = script;
    }
    fwtest::ThreadGate gate;
    std::atomic<bool> settling {false};
    std::atomic<bool> pressed {false};
    if (c.trouble == Trouble::InTheSettle) {
        // Once T1 took its first temporary level of the phase (its second of the run), the
        // clock stands until the way out.
        commandHook = [&](quint32 sn, const QString& command) {
            if (sn == t1->m_EEsn && command.startsWith(QStringLiteral("S0026 "))
                && commandsTo(sn).filter(QStringLiteral("S0026 ")).size() >= 2)
                settling = true;
        };
        // A worker the way out stopped steps on; the others stand until it has been taken.
        clock.setStepGate([&] { return !settling || pressed || KXWorker::currentCancelled(); });
    } else {
        commandHook = [&, hold = holds[c.job - 1]](quint32 sn, const QString& command) {
            if (sn == hold.at->m_EEsn && command.startsWith(QString::fromLatin1(hold.command)) && !gate.reached())
                gate.hold();
        };
    }
    auto d = open({t1, t2});
    start(*d);
    if (c.trouble == Trouble::InTheSettle) {
        ASSERT_TRUE(fwtest::moveClockUntil(clock, [&] { return settling.load(); }, 100, 20000)) << qPrintable(log(*d));
    } else {
        ASSERT_TRUE(fwtest::moveClockUntil(clock, [&] { return gate.reached(); }, 100, 20000)) << qPrintable(log(*d));
        if (c.trouble != Trouble::None) {
            ASSERT_TRUE(fwtest::pumpUntil([&] {
                return commandsTo(n1->m_EEsn).contains(rampsDownOff)
                       && log(*d).contains(QStringLiteral("Failed to disable sensor"));
            }, 20000)) << qPrintable(log(*d));
        }
    }
    ASSERT_EQ(d->m_job, c.job);
    const qint64 pressedAt = clock.offset();
    endBy(*d, c.way);
    pressed = true;
    gate.open();
    if (c.way == Way::Cancel) {
        ASSERT_TRUE(fwtest::moveClockUntil(clock, [&] { return d->m_job == 4; }, 100, 20000)) << qPrintable(log(*d));
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(log(*d).contains(QStringLiteral("CANCELED BY USER")));
    } else {
        ASSERT_TRUE(fwtest::pumpUntil([&] { return !d->isVisible(); }, 20000)) << qPrintable(log(*d));
        EXPECT_LE(clock.offset() - pressedAt, KXWorker::s_stopMs + 100) << qPrintable(log(*d));
        EXPECT_EQ(d->result(), QDialog::Rejected);
    }
    EXPECT_FALSE(gate.timedOut());
    // Every setting back, and no temporary level left holding.
    const QString held = QStringLiteral("%1").arg(DaylightBulkCalThread::s_temporaryTimeout, 8, 16, QLatin1Char('0'));
    for (PMU* p : {t1, n1, off, t2}) {
        QStringList now;
        for (quint32 reg : kept)
            now << unit(p->m_EEsn).registerValue(reg);
        EXPECT_EQ(now, before[p]) << qPrintable(p->m_mapName) << "\n" << qPrintable(log(*d));
        EXPECT_NE(unit(p->m_EEsn).registerValue(0x29).toLower(), held) << qPrintable(p->m_mapName);
    }
    // Once the dialog is gone, no record keeps a gateway of the run and no network its lock.
    d.reset();
    clock.setStepGate({});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (PMU* p : {t1, n1, off, t2})
        EXPECT_EQ(p->m_gateway, nullptr) << qPrintable(p->m_mapName);
    for (const char* nwid : {"A01", "B02"})
        EXPECT_TRUE(lockIsFree(QString::fromLatin1(nwid))) << nwid;
}

INSTANTIATE_TEST_SUITE_P(EachPhase, BulkCalEndTest,
                         ::testing::Values(EndCase {1, Way::Escape}, EndCase {1, Way::Cancel}, EndCase {1, Way::Close},
                                           EndCase {2, Way::Escape}, EndCase {2, Way::Cancel}, EndCase {2, Way::Close},
                                           EndCase {3, Way::Escape}, EndCase {3, Way::Close},
                                           EndCase {1, Way::Escape, Trouble::Refused},
                                           EndCase {1, Way::Cancel, Trouble::Refused},
                                           EndCase {1, Way::Close, Trouble::Refused},
                                           EndCase {1, Way::Escape, Trouble::Silent},
                                           EndCase {1, Way::Cancel, Trouble::Silent},
                                           EndCase {1, Way::Close, Trouble::Silent},
                                           EndCase {1, Way::Escape, Trouble::LinkLost},
                                           EndCase {1, Way::Cancel, Trouble::LinkLost},
                                           EndCase {1, Way::Close, Trouble::LinkLost},
                                           EndCase {2, Way::Escape, Trouble::InTheSettle},
                                           EndCase {2, Way::Cancel, Trouble::InTheSettle},
                                           EndCase {2, Way::Close, Trouble::InTheSettle}));

// A worker held in a device exchange past the bound: the dialog closes at the bound and its
// destruction does not wait; the worker ends later with its gateway and lets go of its fixtures.
TEST_F(BulkCalDialogTest, WorkerThatIgnoresItsStopDoesNotHoldTheClose)
{
    RVZone* za = network(QStringLiteral("A01"), 0xA1);
    PMU* t1 = fixture(za, 0x0A100001, 0, 0);
    PMU* n1 = fixture(za, 0x0A100002, 50, 0);
    fwtest::ThreadGate gate;
    hook = [&](quint32 sn, quint16) {
        if (sn == t1->m_EEsn && !gate.reached())
            gate.hold();
    };
    auto d = open({t1});
    start(*d);
    ASSERT_TRUE(fwtest::moveClockUntil(clock, [&] { return gate.reached(); }, 100, 20000)) << qPrintable(log(*d));
    ASSERT_EQ(d->m_workers.size(), 1);
    QPointer<DaylightBulkCalThread> worker = d->m_workers.first();
    const qint64 pressed = clock.offset();
    endBy(*d, Way::Escape);
    EXPECT_TRUE(d->isVisible());
    fwtest::moveClock(clock, KXWorker::s_stopMs);
    EXPECT_FALSE(d->isVisible());
    EXPECT_LE(clock.offset() - pressed, KXWorker::s_stopMs + 100);
    d.reset();
    EXPECT_FALSE(gate.timedOut()) << "the dialog's end waited for the held worker";
    EXPECT_FALSE(worker.isNull());
    gate.open();
    EXPECT_TRUE(fwtest::pumpUntil([&] { return worker.isNull(); }, 20000));
    EXPECT_EQ(t1->m_gateway, nullptr);
    EXPECT_EQ(n1->m_gateway, nullptr);
}

// A worker handed off in a device exchange, then its map closed as File > New closes it and a
// new map made with records of the same serial numbers, the device answering meanwhile: the close
// waits for the worker, what it changed reached its own map and was announced there, and no
// record of the new map changes.
TEST_F(BulkCalDialogTest, HandedOffWorkerDeliversToItsOwnMapOnly)
{
    RVZone* za = network(QStringLiteral("A01"), 0xA1);
    PMU* t1 = fixture(za, 0x0A100001, 0, 0);
    PMU* n1 = fixture(za, 0x0A100002, 50, 0);
    fwtest::ThreadGate gate;
    std::atomic<quint32> heldSn {0};
    // Held at the write whose answer changes the record.
    commandHook = [&](quint32 sn, const QString& command) {
        if (command == QLatin1String("S0048 00") && !gate.reached()) {
            heldSn = sn;
            gate.hold();
        }
    };
    for (PMU* p : {t1, n1})
        p->setEEDaylightHarvestingEnabled(true);
    auto d = open({t1});
    start(*d);
    ASSERT_TRUE(fwtest::moveClockUntil(clock, [&] { return gate.reached(); }, 100, 20000)) << qPrintable(log(*d));
    PMU* held = model.getPMUbySN(heldSn.load());
    ASSERT_NE(held, nullptr);
    endBy(*d, Way::Escape);
    fwtest::moveClock(clock, KXWorker::s_stopMs);
    ASSERT_FALSE(d->isVisible());
    int announced = 0;
    QObject::connect(&model, &RVModel::signalMapChanged, &model, [&] { ++announced; });
    d.reset();
    ASSERT_EQ(KXWorker::handedOffAlive(), 1);
    // The close waits; the unit answers while it does.
    QObject context;
    QMetaObject::invokeMethod(&context, [&] { gate.open(); }, Qt::QueuedConnection);
    KXWorker::finishHandedOff();
    EXPECT_EQ(KXWorker::handedOffAlive(), 0);
    EXPECT_FALSE(held->getEEDaylightHarvestingEnabled()) << "the answered write is not in its map";
    EXPECT_GE(announced, 1) << "the map was not told of the worker's change";
    ASSERT_TRUE(model.purge());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The next map, with records of the same numbers.
    QList<PMU*> next;
    for (const quint32 sn : {0x0A100001u, 0x0A100002u}) {
        auto* p = new PMU_Remote(sn, sn & 0xFFFF);
        p->m_EEsn = sn;
        p->m_EErampUpSpeed = 0x100;
        p->m_EErampDownSpeed = 0x80;
        p->setEEDaylightHarvestingEnabled(true);
        model.m_pmus.append(p);
        next << p;
    }
    const int announcedBefore = announced;
    QCoreApplication::sendPostedEvents();
    fwtest::moveClock(clock, KXWorker::s_stopMs);
    for (PMU* p : std::as_const(next)) {
        EXPECT_TRUE(p->getEEDaylightHarvestingEnabled()) << qPrintable(p->getEESNStr());
        EXPECT_EQ(p->m_EErampUpSpeed, 0x100u) << qPrintable(p->getEESNStr());
        EXPECT_EQ(p->m_EErampDownSpeed, 0x80u) << qPrintable(p->getEESNStr());
        EXPECT_EQ(p->m_gateway, nullptr) << qPrintable(p->getEESNStr());
        EXPECT_FALSE(p->ambientSensorCalibrated()) << qPrintable(p->getEESNStr());
    }
    EXPECT_EQ(announced, announcedBefore);
    EXPECT_FALSE(gate.timedOut());
}

// What becomes of the held fixture's record while its handed-off worker waits for the unit.
enum class RecordFate {
    Kept,
    Deleted,   // deleted as Replace Fixture deletes the replaced record
    Replaced,  // deleted, and a new record of the same serial number added to the map
};

class BulkCalHandOffTest : public BulkCalDialogTest, public ::testing::WithParamInterface<RecordFate>
{
};

// A worker handed off in the write whose answer changes its fixture's record; the record then
// kept, deleted or replaced on this thread, and the unit answering: the worker reads no record
// of the map, its change reaches the record of its serial number or is dropped with its log
// line, and the map is told once when the change was applied, never when it was dropped.
TEST_P(BulkCalHandOffTest, ChangeReachesTheRecordOfItsSerialNumberOrIsDropped)
{
    const RecordFate fate = GetParam();
    RVZone* za = network(QStringLiteral("A01"), 0xA1);
    PMU* t1 = fixture(za, 0x0A100001, 0, 0);
    PMU* n1 = fixture(za, 0x0A100002, 50, 0);
    fwtest::ThreadGate gate;
    std::atomic<quint32> heldSn {0};
    commandHook = [&](quint32 sn, const QString& command) {
        if (command == QLatin1String("S0048 00") && !gate.reached()) {
            heldSn = sn;
            gate.hold();
        }
    };
    for (PMU* p : {t1, n1})
        p->setEEDaylightHarvestingEnabled(true);
    auto d = open({t1});
    start(*d);
    ASSERT_TRUE(fwtest::moveClockUntil(clock, [&] { return gate.reached(); }, 100, 20000)) << qPrintable(log(*d));
    endBy(*d, Way::Escape);
    fwtest::moveClock(clock, KXWorker::s_stopMs);
    ASSERT_FALSE(d->isVisible());
    d.reset();
    ASSERT_EQ(KXWorker::handedOffAlive(), 1);
    const quint64 sn = heldSn.load();
    PMU* record = model.getPMUbySN(sn);
    ASSERT_NE(record, nullptr);
    if (fate != RecordFate::Kept) {
        ASSERT_TRUE(model.deletePMU(record->m_uuid));
        record = nullptr;
    }
    if (fate == RecordFate::Replaced) {
        record = new PMU_Remote(sn, sn & 0xFFFF);
        record->m_EEsn = sn;
        record->setEEDaylightHarvestingEnabled(true);
        ASSERT_TRUE(model.addPMU(record, za->m_uuid));
    }
    int announced = 0;
    QObject::connect(&model, &RVModel::signalMapChanged, &model, [&] { ++announced; });
    fwtest::LogCapture cap(100);
    QObject context;
    QMetaObject::invokeMethod(&context, [&] { gate.open(); }, Qt::QueuedConnection);
    KXWorker::finishHandedOff();
    EXPECT_EQ(KXWorker::handedOffAlive(), 0);
    EXPECT_FALSE(gate.timedOut());
    const QString dropped = QStringLiteral("The map has no record of node %1 any more; change dropped")
                                .arg(QString::number(sn, 16).rightJustified(8, QLatin1Char('0')).toUpper());
    if (fate == RecordFate::Deleted) {
        EXPECT_EQ(cap.matching(dropped).size(), 1) << qPrintable(cap.lines().join('\n'));
        EXPECT_EQ(announced, 0) << "the map was told of a change it did not take";
    } else {
        EXPECT_FALSE(record->getEEDaylightHarvestingEnabled()) << "the answered write is not in the record";
        EXPECT_TRUE(cap.matching(dropped).isEmpty()) << qPrintable(cap.lines().join('\n'));
        EXPECT_EQ(announced, 1);
    }
    for (PMU* p : std::as_const(model.m_pmus))
        EXPECT_EQ(p->m_gateway, nullptr) << qPrintable(p->getEESNStr());
}

INSTANTIATE_TEST_SUITE_P(EachFate, BulkCalHandOffTest,
                         ::testing::Values(RecordFate::Kept, RecordFate::Deleted, RecordFate::Replaced));

// The calibration closed while both its gateways are slow to answer their leave (a second each,
// the gateway's own time): each worker leaves on its own thread, and the window answers meanwhile.
TEST_F(BulkCalDialogTest, SlowLeavesAtTheCloseHoldNoWindow)
{
    PMU* t1 = fixture(network(QStringLiteral("A01"), 0xA1), 0x0A100001, 0, 0);
    PMU* t2 = fixture(network(QStringLiteral("B02"), 0xB2), 0x0A100002, 100, 100);
    auto d = open({t1, t2});
    start(*d);
    ASSERT_TRUE(finished(*d)) << qPrintable(log(*d));
    ASSERT_EQ(d->m_workers.size(), 2);
    fwtest::ThreadGate slow(std::chrono::milliseconds(1000));
    std::atomic<int> leaving {0};
    leaveHook = [&](const QString&) {
        ++leaving;
        slow.hold();
    };
    fwtest::DialogDriver drive(d.get());
    ASSERT_TRUE(drive.click(QStringLiteral("update_next_pushButton")));
    fwtest::GapMeter gaps;
    ASSERT_TRUE(drive.click(QStringLiteral("cleanup_done_pushButton")));
    EXPECT_EQ(d->result(), QDialog::Accepted);
    d.reset();
    EXPECT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 20000));
    gaps.stop();
    EXPECT_EQ(leaving.load(), 2);
    EXPECT_LE(gaps.longestMissMs(), 250);
    for (const char* nwid : {"A01", "B02"})
        EXPECT_TRUE(lockIsFree(QString::fromLatin1(nwid))) << nwid;
}

// A bifurcation question of a worker whose gateway is not an EZSP gateway is answered at once.
TEST_F(BulkCalDialogTest, BifurcationQuestionOfANonEzspGatewayIsAnswered)
{
    RVZone* za = network(QStringLiteral("A01"), 0xA1);
    fixture(za, 0x0A100001, 0, 0);
    auto d = open();
    fwpeer::FakeGateway plain(Gateway::TypeEther, QStringLiteral("A01"));
    DaylightBulkCalThread w(QStringLiteral("A01"), &plain, nullptr, nullptr, &model, {}, {}, false, true, d.get());
    ASSERT_FALSE(plain.isEmberGateway());
    emit w.sigShowBifurcatedNetworkDialog();
    EXPECT_EQ(w.lastAnswer(), int(DialogAnswer::Ok));
    EXPECT_TRUE(prompts.asked.isEmpty());
}

}  // namespace

// When the map's road deletes a target and a neighbour under the open dialog.
enum class Moment {
    Choosing,     // on the choose page: the neighbour is not taken yet
    Reviewing,    // on the review page
    Disabling,    // the worker in a disable exchange with the other target
    Calibrating,  // the worker reading the gone target's own sensor
};

class BulkCalGoneTest : public BulkCalDialogTest, public ::testing::WithParamInterface<Moment>
{
};

// Nothing freed is read (the run's end, Next, Done and the close included), the user is told
// of each record gone, the rest of the run goes on, and every unit has its settings back.
TEST_P(BulkCalGoneTest, RecordDeletedUnderTheDialogIsToldAndTheRestGoesOn)
{
    const Moment moment = GetParam();
    RVZone* za = network(QStringLiteral("A01"), 0xA1);
    PMU* kept = fixture(za, 0x0A100001, 0, 0);
    PMU* target = fixture(za, 0x0A100002, 50, 0);
    PMU* neighbour = fixture(za, 0x0A100003, 100, 0);
    PMU* other = fixture(za, 0x0A100004, 0, 50);
    const quint32 goneSn = quint32(target->m_EEsn);
    const quint32 goneNeighbourSn = quint32(neighbour->m_EEsn);
    const QList<QUuid> gone {target->m_uuid, neighbour->m_uuid};
    const QStringList goneTexts {heldRecordGoneText(QStringLiteral("fixture ") + target->m_mapName),
                                 heldRecordGoneText(QStringLiteral("fixture ") + neighbour->m_mapName)};
    fwtest::ThreadGate gate;
    if (moment == Moment::Disabling)
        commandHook = [&, sn = quint32(kept->m_EEsn)](quint32 to, const QString& command) {
            if (to == sn && command.startsWith(QStringLiteral("G0048")) && !gate.reached())
                gate.hold();
        };
    if (moment == Moment::Calibrating)
        hook = [&](quint32 sn, quint16) {
            if (sn == goneSn && !gate.reached())
                gate.hold();
        };
    bool deleted = false;
    const auto deleteBoth = [&] {
        QTimer::singleShot(0, &model, [&] {
            for (const QUuid& uuid : gone)
                EXPECT_TRUE(model.deletePMU(uuid));
            deleted = true;
        });
        ASSERT_TRUE(fwtest::pumpUntil([&] { return deleted; }, 5000));
    };
    auto d = open({kept, target});
    fwtest::DialogDriver drive(d.get());
    ASSERT_EQ(d->targets().size(), 2);
    if (moment == Moment::Choosing) {
        deleteBoth();
        EXPECT_EQ(d->ui->choose_light_tableWidget->rowCount(), 2);
        EXPECT_EQ(drive.text(QStringLiteral("choose_summary_label")), QStringLiteral("1 Fixture selected"));
    }
    ASSERT_TRUE(drive.click(QStringLiteral("choose_next_pushButton")));
    if (moment == Moment::Reviewing) {
        deleteBoth();
        EXPECT_EQ(drive.text(QStringLiteral("review_calibrate_label")),
                  QStringLiteral("About to calibrate Daylight Harvesting for 1 fixture."));
    }
    ASSERT_TRUE(drive.click(QStringLiteral("review_next_pushButton")));
    if (moment == Moment::Disabling || moment == Moment::Calibrating) {
        ASSERT_TRUE(fwtest::moveClockUntil(clock, [&] { return gate.reached(); }, 100, 20000)) << qPrintable(log(*d));
        ASSERT_EQ(d->m_job, moment == Moment::Disabling ? 1 : 2);
        deleteBoth();
        gate.open();
    }
    ASSERT_TRUE(finished(*d)) << qPrintable(log(*d));
    const QString text = log(*d);

    // Told: in a box before the run (of the neighbour only once it was taken), in the log during it.
    QStringList boxes;
    for (const PromptRequest& r : std::as_const(prompts.asked))
        if (r.title == QStringLiteral("Deleted from the Map"))
            boxes << r.text;
    const bool inRun = moment == Moment::Disabling || moment == Moment::Calibrating;
    if (moment == Moment::Choosing)
        EXPECT_EQ(boxes, QStringList {goneTexts[0]});
    else if (moment == Moment::Reviewing)
        EXPECT_EQ(boxes, goneTexts);
    else
        EXPECT_TRUE(boxes.isEmpty());
    for (const QString& t : goneTexts)
        EXPECT_EQ(text.contains(t), inRun) << qPrintable(text);

    // The rest went on: the kept target calibrated, the gone one not, every sensor back.
    EXPECT_TRUE(text.endsWith(QStringLiteral("Bulk Daylight Harvesting Calibration Complete"))) << qPrintable(text);
    EXPECT_EQ(d->calibrated(), QList<PMU*> {kept});
    EXPECT_EQ(names(d->targets()), QStringList {});
    EXPECT_TRUE(d->neighbours().contains(other));
    EXPECT_EQ(commandsTo(quint32(kept->m_EEsn)).filter(QStringLiteral("S005C")).size(), 1);
    EXPECT_TRUE(commandsTo(goneSn).filter(QStringLiteral("S005C")).isEmpty());
    for (const quint32 sn : {quint32(kept->m_EEsn), goneSn, goneNeighbourSn, quint32(other->m_EEsn)}) {
        EXPECT_EQ(unit(sn).registerValue(0x48), QStringLiteral("05")) << std::hex << sn;
        EXPECT_EQ(unit(sn).registerValue(0x71), QStringLiteral("0100")) << std::hex << sn;
        EXPECT_EQ(unit(sn).registerValue(0x72), QStringLiteral("0080")) << std::hex << sn;
    }
    if (moment == Moment::Calibrating) {
        EXPECT_EQ(unit(goneSn).registerValue(0x29), QStringLiteral("00000000"));
    }

    ASSERT_TRUE(drive.click(QStringLiteral("update_next_pushButton")));
    ASSERT_TRUE(drive.click(QStringLiteral("cleanup_done_pushButton")));
    EXPECT_EQ(d->result(), QDialog::Accepted);
    d.reset();
    EXPECT_EQ(kept->m_gateway, nullptr);
    EXPECT_EQ(other->m_gateway, nullptr);
}

INSTANTIATE_TEST_SUITE_P(EachMoment, BulkCalGoneTest,
                         ::testing::Values(Moment::Choosing, Moment::Reviewing, Moment::Disabling,
                                           Moment::Calibrating));
