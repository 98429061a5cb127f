// The modeless add-fixtures wizard's discovery beside the window: its rounds' requests never on
// the window's thread, Stop Discovering taken whenever it comes, a silent adapter ending the
// rounds, its join beside the scans of other dialogs, and a modal run waiting for its network.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTimer>

#include <functional>
#include <memory>

#include "addfixturesdialog.h"
#include "addfixturesdialog_form.h"
#include "addsensordialog.h"
#include "closework.h"
#include "dialogdriver.h"
#include "embergateway.h"
#include "fixtureregisters.h"
#include "gapmeter.h"
#include "globalgateway.h"
#include "kxworker.h"
#include "networklocker.h"
#include "pmu_remote.h"
#include "radiosite.h"
#include "recordinghost.h"
#include "registerdialog.h"
#include "resethost.h"
#include "rvmodel.h"
#include "rvzone.h"
#include "scanactivenetworksdialog.h"

namespace {

const QString kB07 = QStringLiteral("B07");
constexpr int kWindowMs = 3073;  // the adapter's window of a round with the default parameters
constexpr int kPauseMs = 1000;   // the page's pause between rounds

// The wizard on its discovery page over the shared adapter, the map holding B07; no fixture
// answers, so its rounds go on until something ends them.
class WindowThreadWizard : public fwtest::RadioSite
{
protected:
    void SetUp() override
    {
        RadioSite::SetUp();
        QSettings().clear();
        model.createRVNetwork(kB07);
    }
    void TearDown() override
    {
        // Closed as the user closes it: its leave runs off the window's thread.
        peer->setPaused(false);
        if (wizard)
            wizard->reject();
        KXWorker::finishHandedOff();
        wizard.reset();
        RadioSite::TearDown();
        model.purge();
        QSettings().clear();
    }
    void openOnB07()
    {
        if (!wizard) {
            wizard = std::make_unique<AddFixturesDialog>(&model, false, host, nullptr);
            drive = std::make_unique<fwtest::DialogDriver>(wizard.get());
        }
        wizard->show();
        ASSERT_TRUE(drive->setChecked(QStringLiteral("sharedIntro_discover_radioButton"), true));
        ASSERT_TRUE(drive->click(QStringLiteral("sharedIntro_next_pushButton")));
        ASSERT_TRUE(drive->choose(QStringLiteral("discover_network_comboBox"), kB07));
    }
    // The discover button pressed, and its step 100 ms later.
    void press()
    {
        ASSERT_TRUE(drive->click(QStringLiteral("discover_pushButton")));
        fwtest::moveClock(dlgClock, 100);
    }
    // Discover on B07 until its first round's request has been answered: its window runs.
    void discoverUntilFirstWindow()
    {
        openOnB07();
        const int before = roundsAsked();
        const qsizetype sent = broadcasts().size();
        press();
        ASSERT_TRUE(fwtest::pumpUntil([&] { return !wizard->m_join && roundsAsked() == before + 1; }, 30000));
        ASSERT_TRUE(fwtest::pumpUntil([&] { return broadcasts().size() > sent; }, 10000));
        ASSERT_TRUE(peer->waitUntilAcknowledged(5000));
        QCoreApplication::processEvents();
    }
    // Rounds the adapter was asked for so far.
    int roundsAsked() const { return int(log.matching(QStringLiteral("---------- discoverPMUs ----------")).size()); }
    QString status() const { return wizard->ui()->discover_status_label->text(); }
    QString button() const { return drive->text(QStringLiteral("discover_pushButton")); }
    // Both clocks on by stepMs at each look, the window's events running between, until done()
    // or ms of real time.
    bool runClocksUntil(const std::function<bool()>& done, int ms = 30000, qint64 stepMs = 100)
    {
        return fwtest::pumpUntil(
            [&] {
                if (done())
                    return true;
                gwClock.advance(stepMs);
                dlgClock.advance(stepMs);
                return false;
            },
            ms);
    }
    // Both clocks on by ms.
    void runClocks(qint64 ms)
    {
        const qint64 until = gwClock.offset() + ms;
        runClocksUntil([&] { return gwClock.offset() >= until; });
    }

    RVModel model;
    fwtest::RecordingHost host;
    std::unique_ptr<AddFixturesDialog> wizard;
    std::unique_ptr<fwtest::DialogDriver> drive;
};

}  // namespace

// The wizard discovering on B07, then the adapter silent, over a minute of the adapter's clock:
// the window never more than 250 ms late; the round the adapter does not answer ends the
// discovery with the silent adapter's text, no round after it, the network's lock back.
TEST_F(WindowThreadWizard, ASilentAdapterEndsTheRoundsAndTheWindowAnswersThroughout)
{
    fwtest::GapMeter gaps;
    discoverUntilFirstWindow();
    ASSERT_EQ(status(), QStringLiteral("Discovering fixtures..."));
    peer->setPaused(true);
    const qint64 silentAt = gwClock.offset();
    const QString silent = GlobalGateway::silentAdapterText();
    EXPECT_TRUE(runClocksUntil([&] { return status() == silent && gwClock.offset() - silentAt >= 60000; }, 60000))
        << qPrintable(status());
    gaps.stop();
    EXPECT_LE(gaps.longestMissMs(), 250) << "the window's thread stood still";
    EXPECT_EQ(status(), silent);
    EXPECT_EQ(wizard->ui()->discover_status_label->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(button(), QStringLiteral("Discover"));
    EXPECT_EQ(roundsAsked(), 2) << "rounds went on after the one the adapter did not answer";
    EXPECT_FALSE(wizard->m_discovering);
    EXPECT_TRUE(fwtest::networkLockIsFree(kB07));
}

// Stop Discovering pressed at each moment of a round: while its request is out (the adapter
// paused until after the press), in the adapter's window, and in the page's pause before the
// next round. Each ends the discovery: the button offers Discover, no round is asked for after
// the press however long the clocks run, and the network's lock is back (a request out keeps it
// until its worker has ended).
TEST_F(WindowThreadWizard, StopDiscoveringEndsTheDiscoveryWhenEverItIsPressed)
{
    enum class Moment { Request, Window, Pause };
    const struct
    {
        const char* name;
        Moment moment;
    } rows[] = {
        {"during a round's request", Moment::Request},
        {"in the round's window", Moment::Window},
        {"in the pause between rounds", Moment::Pause},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fwtest::GapMeter gaps;
        discoverUntilFirstWindow();
        if (row.moment == Moment::Request) {
            // The next round's request goes out to a paused adapter and waits for its answer.
            peer->setPaused(true);
            const int asked = roundsAsked();
            ASSERT_TRUE(runClocksUntil([&] { return roundsAsked() == asked + 1; }, 10000));
        } else if (row.moment == Moment::Pause) {
            fwtest::moveClock(gwClock, kWindowMs);
            ASSERT_TRUE(fwtest::pumpUntil([&] { return wizard->m_discoverWaitTimer->isActive(); }, 10000));
            fwtest::moveClock(dlgClock, kPauseMs / 2);
        }
        ASSERT_EQ(button(), QStringLiteral("Stop Discovering"));
        const int asked = roundsAsked();
        QObject watch;
        bool heldAtItsEnd = true;
        if (row.moment == Moment::Request) {
            ASSERT_TRUE(PressWork::isRunning(wizard->m_roundPress));
            QObject::connect(wizard->m_roundPress, &QObject::destroyed, &watch,
                             [&] { heldAtItsEnd = NetworkLocker::Instance()->isHeld(kB07); });
        }
        press();
        peer->setPaused(false);
        runClocks(3 * (kWindowMs + kPauseMs));
        EXPECT_EQ(roundsAsked(), asked) << "a round was asked for after the stop";
        EXPECT_TRUE(heldAtItsEnd) << "the lock went back before the round's worker ended";
        EXPECT_EQ(button(), QStringLiteral("Discover"));
        EXPECT_FALSE(wizard->m_discovering);
        EXPECT_EQ(wizard->m_join, nullptr);
        EXPECT_TRUE(drive->isEnabled(QStringLiteral("discover_network_comboBox")));
        EXPECT_TRUE(fwtest::networkLockIsFree(kB07));
        gaps.stop();
        EXPECT_LE(gaps.longestMissMs(), 250) << "the window's thread stood still";
    }
}

// The modeless wizard's Discover join on B07 while Add Sensor's Scan for Networks and the Scan for
// Active Networks dialog scan: the window never more than 250 ms late, both scans' results
// shown, and the wizard's join goes on to its rounds on B07.
TEST_F(WindowThreadWizard, TheWizardsJoinBesideTwoScansOfOtherDialogs)
{
    fwtest::GapMeter gaps;
    openOnB07();
    const qsizetype received = peer->received().size();
    press();
    // The join's first request is out: the scans come while it runs.
    ASSERT_TRUE(fwtest::pumpUntil([&] { return peer->received().size() > received; }, 10000));
    ASSERT_NE(wizard->m_join, nullptr);

    AddSensorDialog sensor(4, &model, host);
    fwtest::DialogDriver driveSensor(&sensor);
    sensor.show();
    ASSERT_TRUE(driveSensor.setChecked(QStringLiteral("discover_radioButton"), true));
    ASSERT_TRUE(driveSensor.click(QStringLiteral("method_next_pushButton")));
    ASSERT_TRUE(driveSensor.click(QStringLiteral("scanNetworks_pushButton")));
    fwtest::moveClock(dlgClock, 100);

    ScanActiveNetworksDialog scan;
    fwtest::DialogDriver driveScan(&scan);
    scan.show();
    fwtest::moveClock(dlgClock, 50);
    fwtest::moveClock(dlgClock, 100);

    auto* pane = driveScan.find<QPlainTextEdit>(QStringLiteral("textEdit"));
    EXPECT_TRUE(fwtest::pumpUntil(
        [&] {
            return driveSensor.text(QStringLiteral("status_label")).startsWith(QStringLiteral("Scanning found"))
                   && pane->toPlainText().contains(QStringLiteral("C02"));
        },
        30000))
        << qPrintable(driveSensor.text(QStringLiteral("status_label"))) << " | " << qPrintable(pane->toPlainText());
    for (const char* nwid : {"B07", "C02"})
        EXPECT_TRUE(pane->toPlainText().contains(QString::fromLatin1(nwid))) << nwid;

    // The wizard's join was not broken: it went on to its rounds on B07, holding B07's lock.
    EXPECT_TRUE(fwtest::pumpUntil([&] { return !wizard->m_join && roundsAsked() >= 1; }, 30000));
    EXPECT_EQ(status(), QStringLiteral("Discovering fixtures..."));
    EXPECT_EQ(button(), QStringLiteral("Stop Discovering"));
    EXPECT_EQ(gg->holdGateway()->getNetworkID(), kB07);
    EXPECT_FALSE(fwtest::networkLockIsFree(kB07, 300)) << "the wizard keeps its lock while it runs";
    gaps.stop();
    EXPECT_LE(gaps.longestMissMs(), 250) << "the window's thread stood still";
    scan.reject();
    sensor.reject();
}

// The wizard discovering on B07, where nothing answers its rounds, and Read Fixture Info opened
// modally over it on a fixture of B07 (one the rounds do not find): the info's run waits for B07
// only until the wizard's round ends (no round is asked for after it began to wait), the
// wizard's page says why its discovery ended, and the info reads the fixture while still open.
TEST_F(WindowThreadWizard, AModalRunWaitingForTheDiscoverysNetworkGetsItAtTheRoundsEnd)
{
    constexpr quint32 kSn = 0x0A5B1234;
    fwpeer::FixtureUnit& u = addFixture(kSn, (2ull << 40) | (1ull << 32));
    // Not a fixture to the discovery's request: only a node of that kind answers "F".
    ASSERT_TRUE(peer->core().editNode(kSn, [](fwpeer::EzspCoprocessor::RadioNode& n) { n.kindMask = 0x80000000; }));
    u.setRegister(0x49, QStringLiteral("000000"));
    for (quint32 r = 0x03; r <= 0x15; ++r)
        u.setRegister(r, QStringLiteral("0000"));
    u.setRegister(PMU_TEMPERATURE, QStringLiteral("14C0"));
    QUuid zone;
    model.createRVZone(zone);
    model.getRVZonebyUUID(zone)->m_networkId = kB07;
    auto* pmu = new PMU_Remote(kSn, kSn & 0xFFFF);
    pmu->m_networkId = kB07;
    pmu->m_zoneId = model.getRVZonebyUUID(zone)->m_zoneId;
    model.m_pmus.append(pmu);
    QList<PMU*> pmus {pmu};

    discoverUntilFirstWindow();
    ASSERT_EQ(status(), QStringLiteral("Discovering fixtures..."));
    RegisterDialog info(&pmus);
    fwtest::DialogDriver driveInfo(&info);
    const QString taken = QStringLiteral("B07 taken by another run");
    bool waited = false;
    bool gaveWay = false;
    bool read = false;
    int askedAtWait = -1;
    int askedAtWay = -1;
    QTimer::singleShot(0, &info, [&] {
        // In the info's own modal loop, as the window runs it: the wizard's Stop is out of reach.
        const auto infoStatus = [&] { return driveInfo.text(QStringLiteral("status_label")); };
        if (driveInfo.click(QStringLiteral("readRegisters_pushButton"))) {
            fwtest::moveClock(dlgClock, 100);
            waited = fwtest::pumpUntil(
                [&] { return infoStatus() == QStringLiteral("B07 is in use by another run; waiting"); }, 10000);
            askedAtWait = roundsAsked();
            // The round out ends (its window, the pause after it): the wizard gives B07 up there.
            const qint64 until = gwClock.offset() + 2 * (kWindowMs + kPauseMs);
            gaveWay = runClocksUntil([&] { return status() == taken || gwClock.offset() >= until; }, 30000, 50)
                      && status() == taken;
            askedAtWay = roundsAsked();
            read = gaveWay && runClocksUntil(
                [&] {
                    return driveInfo.text(QStringLiteral("lightSerial_label")) == QStringLiteral("0A5B1234")
                           && driveInfo.isEnabled(QStringLiteral("readRegisters_pushButton"));
                },
                30000, 50);
        }
        info.done(QDialog::Rejected);
    });
    info.exec();
    EXPECT_TRUE(waited) << "the info's run did not wait for the wizard's network";
    EXPECT_TRUE(gaveWay) << "the wizard kept B07 past its round: " << qPrintable(status());
    EXPECT_EQ(askedAtWay, askedAtWait) << "the wizard asked for a round while the info's run waited";
    EXPECT_TRUE(read) << "the info's run did not go on: " << qPrintable(driveInfo.text("status_label"));
    EXPECT_EQ(roundsAsked(), askedAtWait) << "the wizard asked for a round after it gave B07 up";
    EXPECT_EQ(status(), taken);
    EXPECT_EQ(wizard->ui()->discover_status_label->palette().color(QPalette::Active, QPalette::WindowText),
              QColor(Qt::red));
    EXPECT_EQ(button(), QStringLiteral("Discover"));
    EXPECT_FALSE(wizard->m_discovering);
    EXPECT_TRUE(KXWorker::finishHandedOff());
    EXPECT_TRUE(fwtest::networkLockIsFree(kB07));
}
