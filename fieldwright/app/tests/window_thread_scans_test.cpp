// The service tools' own exchanges with the shared adapter (the active scan, the ping's scan of
// every network, the terminal's typed command) beside the window: the adapter answering and
// silent, alone and while another run joins another network. The adapter's waits step its clock
// by at most 250 ms a beat of the window's thread (or after a second without one), so a wait on
// that thread shows as a gap of a second at least.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

#include "bodyworker.h"
#include "cooltermdialog.h"
#include "dialogdriver.h"
#include "embergateway.h"
#include "gapmeter.h"
#include "pingdialog.h"
#include "pmu_remote.h"
#include "radiosite.h"
#include "resumeafterrequest.h"
#include "rvmodel.h"
#include "scanactivenetworksdialog.h"
#include "workerkit.h"

namespace {

constexpr quint32 kSn = 0x00B70A01;
constexpr quint64 kFw = 0x020200170C01ull;
constexpr qint64 kMostLateMs = 250;

class WindowThreadScans : public fwtest::RadioSite
{
protected:
    void SetUp() override
    {
        RadioSite::SetUp();
        QSettings().remove(QStringLiteral("sortByRssi"));
        addFixture(kSn, kFw).setRegister(0x68, QStringLiteral("03"));
        pmu = new PMU_Remote(kSn, kSn & 0xFFFF);
        pmu->m_uuid = QUuid::createUuid();
        pmu->m_networkId = QStringLiteral("B07");
        pmu->m_EEfwRevDate = kFw;
        model.m_pmus.append(pmu);
        // The window's heartbeat, on the real clock, and the adapter's clock then.
        real.start();
        QObject::connect(&heart, &QTimer::timeout, [this] {
            beat = real.elapsed();
            atBeat = gwClock.offset();
        });
        heart.start(20);
    }
    void TearDown() override
    {
        heart.stop();
        freeTheClock();
        RadioSite::TearDown();
    }
    // At most 250 ms of the adapter's time a beat of the window's thread.
    void gateOnTheWindow()
    {
        beat = real.elapsed();
        atBeat = gwClock.offset();
        gwClock.setStepPerPause(50);
        gwClock.setStepGate([this] { return gwClock.offset() - atBeat < 250 || real.elapsed() - beat > 1000; });
    }
    // The adapter's waits in real time again, as the dialogs' set-up steps have them.
    void freeTheClock()
    {
        gwClock.setStepGate({});
        gwClock.setStepPerPause(0);
    }
    // Another run's join of C02 on a worker, begun: its first request is out.
    std::unique_ptr<fwtest::BodyWorker> joinBeside()
    {
        const qsizetype before = peer->received().size();
        auto run = std::make_unique<fwtest::BodyWorker>([this] {
            gg->joinNetwork(RVNetwork::panidFromNwid(QStringLiteral("C02")),
                            RVNetwork::chmaskFromNwid(QStringLiteral("C02")), false, false, false, 0, false);
        });
        run->start();
        EXPECT_TRUE(fwtest::pumpUntil([&] { return peer->received().size() > before; }, 20000))
            << "the other run's join sent nothing";
        return run;
    }
    // The text of a pane, plain or rich.
    static QString textOf(fwtest::DialogDriver& drive, const char* name)
    {
        QWidget* pane = drive.find(QString::fromLatin1(name));
        if (auto* plain = qobject_cast<QPlainTextEdit*>(pane))
            return plain->toPlainText();
        auto* rich = qobject_cast<QTextEdit*>(pane);
        return rich ? rich->toPlainText() : QString();
    }

    RVModel model;
    PMU_Remote* pmu = nullptr;
    QElapsedTimer real;
    std::atomic<qint64> beat {0};
    std::atomic<qint64> atBeat {0};
    QTimer heart;
};

// The sites of these tools' exchanges, each the press that starts it, its result as the user
// sees it, and its way out.
struct Site
{
    const char* name;
    std::function<std::unique_ptr<QDialog>()> make;
    // Brings the dialog to just before the press, the adapter answering; true then.
    std::function<bool(QDialog&, fwtest::DialogDriver&)> before;
    std::function<void(QDialog&, fwtest::DialogDriver&)> press;
    // The result shown, the adapter answering.
    std::function<bool(QDialog&, fwtest::DialogDriver&)> shown;
    // Cancel (Done, Escape) or the close.
    std::function<void(QDialog&, fwtest::DialogDriver&)> wayOut;
    const char* pane;  // where the result shows
};

}  // namespace

// For each site: the adapter answering and silent, alone and beside another run's join of
// another network. A 50 ms timer on the window's thread is never more than 250 ms late, the way
// out is taken at once and its worker ends within the workers' bound; with the adapter
// answering, the site's result is shown as before.
TEST_F(WindowThreadScans, TheToolsExchangesKeepTheWindowAnswering)
{
    fwtest::OffsetClock& timers = dlgClock;
    const auto pane = [](fwtest::DialogDriver& drive, const char* name) { return textOf(drive, name); };
    const QList<Site> sites = {
        {"scan for active networks",
         [] { return std::make_unique<ScanActiveNetworksDialog>(); },
         [](QDialog&, fwtest::DialogDriver&) { return true; },
         [&timers](QDialog&, fwtest::DialogDriver&) {
             // The opening's first scan: 50 ms to the press, 100 ms to the scan.
             fwtest::moveClock(timers, 50);
             fwtest::moveClock(timers, 100);
         },
         [pane](QDialog&, fwtest::DialogDriver& drive) {
             return pane(drive, "textEdit") == QStringLiteral("B07 [0100]\nB07E [0100]\nC02 [0100]\n");
         },
         [](QDialog&, fwtest::DialogDriver& drive) { drive.click(QStringLiteral("done_pushButton")); }, "textEdit"},
        {"ping, find on any network",
         [this] { return std::make_unique<PingDialog>(QList<PMU*> {pmu}, QList<Sensor_Remote*> {}); },
         [](QDialog&, fwtest::DialogDriver& drive) {
             return drive.setChecked(QStringLiteral("anyNetwork_checkBox"), true);
         },
         [](QDialog&, fwtest::DialogDriver& drive) { drive.click(QStringLiteral("pingFixture_pushButton")); },
         [pane](QDialog&, fwtest::DialogDriver& drive) {
             const QString text = pane(drive, "results_textEdit");
             return text.contains(QStringLiteral("Fixture 00B70A01 succeeded")) && text.endsWith(QStringLiteral("Done"));
         },
         [](QDialog&, fwtest::DialogDriver& drive) { drive.click(QStringLiteral("done_pushButton")); },
         "results_textEdit"},
        {"terminal, a typed command",
         [this] { return std::make_unique<CoolTermDialog>(QList<QUuid> {pmu->m_uuid}, &model); },
         [](QDialog& d, fwtest::DialogDriver& drive) {
             drive.click(QStringLiteral("connectWirelessly_pushButton"));
             return fwtest::pumpUntil([&] { return static_cast<CoolTermDialog&>(d).isConnected(); }, 20000);
         },
         [](QDialog&, fwtest::DialogDriver& drive) {
             drive.find<QLineEdit>(QStringLiteral("command_lineEdit"))->setText(QStringLiteral("g0068"));
             drive.click(QStringLiteral("sendCommand_pushButton"));
         },
         [pane](QDialog&, fwtest::DialogDriver& drive) {
             return pane(drive, "results_textEdit").endsWith(QStringLiteral("G0068\nG0068: 03"));
         },
         [](QDialog& d, fwtest::DialogDriver&) { QTest::keyClick(&d, Qt::Key_Escape); }, "results_textEdit"},
    };
    for (const Site& site : sites) {
        for (const bool silent : {false, true}) {
            for (const bool beside : {false, true}) {
                SCOPED_TRACE(QStringLiteral("%1, the adapter %2%3")
                                 .arg(QLatin1String(site.name), silent ? QStringLiteral("silent") : QStringLiteral("answering"),
                                      beside ? QStringLiteral(", beside another run's join") : QString())
                                 .toStdString());
                peer->setPaused(false);
                ASSERT_NE(gg->getGateway(nullptr, false), nullptr);
                std::unique_ptr<QDialog> d = site.make();
                fwtest::DialogDriver drive(d.get());
                d->show();
                QCoreApplication::processEvents();
                ASSERT_TRUE(site.before(*d, drive)) << textOf(drive, site.pane).toStdString();
                gateOnTheWindow();
                if (silent)
                    peer->setPaused(true);
                std::unique_ptr<fwtest::BodyWorker> other = beside ? joinBeside() : nullptr;
                const qsizetype before = peer->received().size();
                fwtest::GapMeter gaps;
                site.press(*d, drive);
                if (silent) {
                    // The dialog shows that it works; alone, its own request is out. The adapter's
                    // time passes at the window's pace.
                    EXPECT_TRUE(fwtest::pumpUntil([&] { return d->cursor().shape() == Qt::BusyCursor; }, 20000))
                        << "the dialog did not show that it works";
                    if (!beside) {
                        EXPECT_TRUE(fwtest::pumpUntil([&] { return peer->received().size() > before; }, 20000));
                    }
                } else {
                    EXPECT_TRUE(fwtest::pumpUntil([&] { return site.shown(*d, drive); }, 60000))
                        << "no result shown: " << textOf(drive, site.pane).toStdString();
                }
                fwtest::pumpUntil([] { return false; }, 300);
                site.wayOut(*d, drive);
                EXPECT_FALSE(d->isVisible()) << "the way out was not taken at once";
                fwtest::pumpUntil([] { return false; }, 100);
                gaps.stop();
                EXPECT_LE(gaps.longestMissMs(), kMostLateMs) << "the window's thread stood still";

                d.reset();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                {
                    fwpeer::ResumeAfterRequest answerAgain(*peer);
                    EXPECT_TRUE(KXWorker::finishHandedOff()) << "a worker outlived the workers' bound";
                    answerAgain.stop();
                }
                peer->setPaused(false);
                if (other) {
                    other->cancel();
                    EXPECT_TRUE(other->stop(20000));
                }
                freeTheClock();
                EXPECT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 30000));
                if (std::shared_ptr<EmberGateway> held = gg->holdGateway()) {
                    fwtest::BodyWorker leave([held] { held->leaveNetwork(); });
                    leave.start();
                    EXPECT_TRUE(fwtest::pumpUntil([&] { return leave.isFinished(); }, 20000));
                }
            }
        }
    }
}

// A scan the adapter leaves unanswered says so as every dialog says it; one whose start the
// adapter answered and that never completed keeps its own time-out's text. The window answers
// meanwhile.
TEST_F(WindowThreadScans, AScanOnASilentAdapterNamesIt)
{
    struct Row
    {
        const char* name;
        std::function<void()> misbehave;
        QString said;
    };
    const QList<Row> rows = {
        {"the adapter silent", [this] { peer->setPaused(true); }, GlobalGateway::silentAdapterText()},
        {"the scan never completes", [this] { peer->core().setScanNeverCompletes(true); },
         QStringLiteral("Error returned from findNetwork: timeout")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        peer->setPaused(false);
        peer->core().setScanNeverCompletes(false);
        ASSERT_NE(gg->getGateway(nullptr, false), nullptr);
        ScanActiveNetworksDialog d;
        fwtest::DialogDriver drive(&d);
        d.show();
        gateOnTheWindow();
        row.misbehave();
        fwtest::GapMeter gaps;
        fwtest::moveClock(dlgClock, 50);
        fwtest::moveClock(dlgClock, 100);
        EXPECT_TRUE(fwtest::pumpUntil([&] { return drive.isEnabled(QStringLiteral("scan_pushButton")); }, 60000));
        gaps.stop();
        EXPECT_EQ(textOf(drive, "textEdit"), QStringLiteral("Starting scan:\n") + row.said);
        EXPECT_LE(gaps.longestMissMs(), kMostLateMs) << "the window's thread stood still";
        peer->setPaused(false);
        peer->core().setScanNeverCompletes(false);
        freeTheClock();
    }
}

// Commands typed while one runs wait their turn: each goes out once, in the order typed, its
// reply shown in that order, the roads held meanwhile; the window answers throughout.
TEST_F(WindowThreadScans, TypedCommandsRunOneAtATimeInTheOrderTyped)
{
    CoolTermDialog d({pmu->m_uuid}, &model);
    fwtest::DialogDriver drive(&d);
    d.show();
    drive.click(QStringLiteral("connectWirelessly_pushButton"));
    ASSERT_TRUE(fwtest::pumpUntil([&] { return d.isConnected(); }, 20000));
    const auto type = [&](const char* text) {
        drive.find<QLineEdit>(QStringLiteral("command_lineEdit"))->setText(QString::fromLatin1(text));
        drive.click(QStringLiteral("sendCommand_pushButton"));
    };
    // The adapter holds the first command's request, on a clock that stands, until all are typed.
    gwClock.setStepGate([] { return false; });
    peer->setPaused(true);
    const qsizetype before = peer->received().size();
    fwtest::GapMeter gaps;
    type("g0068");
    ASSERT_TRUE(fwtest::pumpUntil([&] { return peer->received().size() > before; }, 20000));
    type("s0068 04");
    type("g0068");
    EXPECT_TRUE(d.commandsPending());
    EXPECT_FALSE(drive.isEnabled(QStringLiteral("connectWirelessly_pushButton")));
    EXPECT_TRUE(drive.isEnabled(QStringLiteral("sendCommand_pushButton")));
    EXPECT_EQ(d.cursor().shape(), Qt::BusyCursor);
    peer->setPaused(false);
    const QString expected = QStringLiteral("G0068\nG0068: 03\nS0068 04\nS0068 04: 04\nG0068\nG0068: 04");
    EXPECT_TRUE(fwtest::pumpUntil([&] { return textOf(drive, "results_textEdit").endsWith(expected); }, 60000))
        << textOf(drive, "results_textEdit").toStdString();
    gaps.stop();
    EXPECT_LE(gaps.longestMissMs(), kMostLateMs) << "the window's thread stood still";
    EXPECT_EQ(peer->core().unitOf(kSn)->requests().filter(QStringLiteral("0068")),
              (QStringList {"G0068", "S0068 04", "G0068"}));
    EXPECT_TRUE(fwtest::pumpUntil([&] { return !d.commandsPending(); }, 20000));
    EXPECT_TRUE(drive.isEnabled(QStringLiteral("connectWirelessly_pushButton")));
    freeTheClock();
}
