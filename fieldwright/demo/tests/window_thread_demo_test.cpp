// The demonstration window's exchanges with its own adapter and the fixture behind it, beside the
// window: the join, the fixture's reads and writes, the calibration, the leave at quit; the
// adapter answering and silent, to its end and closed half-way. The adapter's waits step its
// clock by at most 250 ms a beat of the window's thread (or after a second without one), so a
// wait on that thread shows as a gap of a second at least.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include <atomic>
#include <bit>
#include <functional>
#include <memory>

#include "democatalogue.h"
#include "demowindow.h"
#include "dialogdriver.h"
#include "discoveryagent.h"
#include "fixtureunitpty.h"
#include "gapmeter.h"
#include "gateway_usb_ember.h"
#include "globalgateway.h"
#include "kxworker.h"
#include "logcapture.h"
#include "offsetclock.h"
#include "pmu.h"
#include "radiocoprocessorpty.h"
#include "resumeafterrequest.h"
#include "rvnetwork.h"
#include "scriptedprompts.h"
#include "serialthread_ember.h"
#include "shortaddresscache.h"
#include "workerkit.h"

using fwpeer::RadioCoprocessorPty;

namespace {

constexpr qint64 kMostLateMs = 250;
constexpr quint16 kLeaveFrame = 0x20;
constexpr quint32 kSn = 0x1A2B3C4D;
constexpr quint32 kCableSn = 0x0C0FFEE1;

class WindowThreadDemo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings().clear();
        ASSERT_TRUE(catalogue.load());
        // The calibration's settling waits pass on the window's clock at once.
        clock.setFastPause(true);
        clock.setStepPerPause(100);
        gwClock.setFastPause(true);
        gwClock.paceAtOnce();
        DiscoveryAgent::setPortLister([this] {
            QList<DiscoveryAgent::UsbPort> ports;
            if (peer && peer->isOpen() && QFile::exists(peer->slavePath()))
                ports.append({peer->slavePath(), peer->slavePath(), QStringLiteral("adapter"), true, 0x1A86, true, 0x7523});
            if (cable && cable->isOpen() && QFile::exists(cable->slavePath()))
                ports.append({cable->slavePath(), cable->slavePath(), QStringLiteral("cable"), true, 0x0403, true, 0x6001});
            return ports;
        });
        DiscoveryAgent::setUsbGatewaySetup([this](Gateway_USB_Ember* g) {
            g->setClock(&gwClock);
            g->serialThread()->setClock(&gwClock);
        });
        // The window's heartbeat, on the real clock, and the adapter's clock then.
        real.start();
        QObject::connect(&heart, &QTimer::timeout, [this] {
            beat = real.elapsed();
            atBeat = gwClock.offset();
            atWindowBeat = clock.offset();
        });
        heart.start(20);
    }
    void TearDown() override
    {
        heart.stop();
        freeTheClock();
        if (HasFailure())
            for (const QString& line : log.lines())
                std::printf("log| %s\n", qPrintable(line));
        drive.reset();
        window.reset();
        KXWorker::finishHandedOff();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DiscoveryAgent::setPortLister({});
        DiscoveryAgent::setUsbGatewaySetup({});
        ShortAddressCache::Instance()->removeAddressForSN(kSn);
        catalogue.restore();
        QSettings().clear();
    }
    // At most 250 ms of the adapter's time a beat of the window's thread.
    void gateOnTheWindow()
    {
        beat = real.elapsed();
        atBeat = gwClock.offset();
        gwClock.setStepPerPause(50);
        gwClock.setStepAnswerWaits(true);
        gwClock.setStepGate([this] { return gwClock.offset() - atBeat < 250 || real.elapsed() - beat > 1000; });
    }
    // The same for the waits on the window's clock (a fixture on a cable): its answers are
    // awaited on that clock too.
    void gateTheWindowsClock()
    {
        atWindowBeat = clock.offset();
        clock.setStepPerPause(50);
        clock.setStepAnswerWaits(true);
        clock.setStepGate([this] { return clock.offset() - atWindowBeat < 250 || real.elapsed() - beat > 1000; });
    }
    // The adapter's pace at once again, its answers in real time, as the set-up steps have them.
    void freeTheClock()
    {
        gwClock.setStepGate({});
        gwClock.paceAtOnce();
        clock.setStepGate({});
        clock.setStepAnswerWaits(false);
        clock.setStepPerPause(100);
    }
    // Presses "Join..." and chooses A01 in tabletop mode.
    void pressJoin(fwtest::DialogDriver& drive)
    {
        fwtest::whenModalShows([](QWidget* modal) {
            fwtest::DialogDriver d(modal);
            d.click(QStringLiteral("m_specificNetworkRadioButton"));
            d.choose(QStringLiteral("m_networkGroupComboBox"), QStringLiteral("A"));
            d.choose(QStringLiteral("m_networkFreqComboBox"), QStringLiteral("01"));
            d.setChecked(QStringLiteral("m_tabletopCheckBox"), true);
            d.find<QDialogButtonBox>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
        });
        ASSERT_TRUE(drive.click(QStringLiteral("m_joinButton")));
    }

    // A fresh peer with A01 on the air and a Gen2 fixture (daylight harvesting, dim ramps, an
    // active level of 50 %) behind it, and a fresh window joined to A01 with that fixture selected,
    // in automatic mode.
    void joinAndSelect()
    {
        peer = std::make_unique<RadioCoprocessorPty>();
        const QString nwid = QStringLiteral("A01");
        peer->core().addNetwork({RVNetwork::panidFromNwid(nwid), 0x0101,
                                 quint8(std::countr_zero(RVNetwork::chmaskFromNwid(nwid))), -50});
        unit = &peer->core().addFixture(kSn, quint16(kSn & 0xFFFF));
        unit->setRegister(0x0001, QStringLiteral("00020103"));
        unit->setRegister(0x0008, QStringLiteral("2053"));
        unit->setAmbientByTemporaryLevel([](quint16 level) { return level == 0 ? 50000 : level == 0x4001 ? 10000 : 30000; });
        window = std::make_unique<DemoWindow>();
        drive = std::make_unique<fwtest::DialogDriver>(window.get());
        window->show();
        ASSERT_TRUE(fwtest::pumpUntil([this] { return !window->isSearching(); }, 20000));
        ASSERT_EQ(window->state(), DemoWindow::GATEWAY_CONNECTED);
        pressJoin(*drive);
        ASSERT_TRUE(fwtest::pumpUntil([this] { return !window->isMoving(); }, 20000));
        ASSERT_EQ(window->state(), DemoWindow::JOINED_AS_ROUTER);
        fwtest::whenModalShows([](QWidget* modal) {
            fwtest::DialogDriver d(modal);
            d.type(QStringLiteral("m_snLineEdit"), QStringLiteral("1A2B3C4D"));
            d.click(QStringLiteral("m_connectButton"));
        });
        ASSERT_TRUE(drive->click(QStringLiteral("m_selectFixtureButton")));
        ASSERT_TRUE(settled());
        ASSERT_NE(window->pmu(), nullptr);
        ASSERT_EQ(drive->find<QSlider>(QStringLiteral("m_activeSlider"))->value(), 50);
    }
    // The presses of the fixture have ended.
    bool settled(int ms = 20000)
    {
        return fwtest::pumpUntil([this] { return !window->isFixtureBusy(); }, ms);
    }
    QString status() const { return drive->find<QStatusBar>(QStringLiteral("m_statusBar"))->currentMessage(); }
    void endWindow()
    {
        peer->setPaused(false);
        freeTheClock();
        drive.reset();
        window.reset();
        EXPECT_TRUE(KXWorker::finishHandedOff());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        unit = nullptr;
        peer.reset();
        cable.reset();
        ShortAddressCache::Instance()->removeAddressForSN(kSn);
        prompts.asked.clear();
        log.clear();
    }

    fwtest::LogCapture log {1000};
    fwtest::OffsetClock clock;
    fwtest::CurrentClockScope clockScope {&clock};
    fwtest::OffsetClock gwClock;
    std::unique_ptr<RadioCoprocessorPty> peer;
    ScriptedPrompts prompts;
    std::unique_ptr<DemoWindow> window;
    std::unique_ptr<fwtest::DialogDriver> drive;
    fwpeer::FixtureUnit* unit = nullptr;
    fwtest::DemoCatalogue catalogue;
    QElapsedTimer real;
    std::atomic<qint64> beat {0};
    std::atomic<qint64> atBeat {0};
    std::atomic<qint64> atWindowBeat {0};
    std::unique_ptr<fwpeer::FixtureUnitPty> cable;
    QTimer heart;
};

}  // namespace

// The join, the adapter answering and silent, to its end and with the window closed (hidden, as
// the switch to the commissioning window does) while it works. A 50 ms timer on the window's
// thread is never more than 250 ms late, the close is taken at once and its worker ends within
// the workers' bound, the adapter left off the network; to its end, answering, the window shows
// the network joined as before; silent, the join fails naming the silent adapter.
TEST_F(WindowThreadDemo, TheJoinKeepsTheWindowAnswering)
{
    for (const bool silent : {false, true}) {
        for (const bool closed : {false, true}) {
            SCOPED_TRACE(QStringLiteral("the adapter %1, %2")
                             .arg(silent ? QStringLiteral("silent") : QStringLiteral("answering"),
                                  closed ? QStringLiteral("closed while it works") : QStringLiteral("to its end"))
                             .toStdString());
            prompts.asked.clear();
            peer = std::make_unique<RadioCoprocessorPty>();
            const QString nwid = QStringLiteral("A01");
            peer->core().addNetwork({RVNetwork::panidFromNwid(nwid), 0x0101,
                                     quint8(std::countr_zero(RVNetwork::chmaskFromNwid(nwid))), -50});
            window = std::make_unique<DemoWindow>();
            fwtest::DialogDriver drive(window.get());
            window->show();
            ASSERT_TRUE(fwtest::pumpUntil([this] { return !window->isSearching(); }, 20000));
            ASSERT_EQ(window->state(), DemoWindow::GATEWAY_CONNECTED);
            gateOnTheWindow();
            if (silent)
                peer->setPaused(true);
            const qsizetype before = peer->received().size();
            fwtest::GapMeter gaps;
            pressJoin(drive);
            if (closed) {
                // Its first request is out, then the window goes.
                EXPECT_TRUE(fwtest::pumpUntil([&] { return peer->received().size() > before; }, 20000));
                QElapsedTimer taken;
                taken.start();
                window->hide();
                EXPECT_LE(taken.elapsed(), kMostLateMs) << "the close was not taken at once";
                EXPECT_FALSE(window->isVisible());
                fwtest::pumpUntil([] { return false; }, 300);
            } else {
                EXPECT_TRUE(fwtest::pumpUntil([&] { return !window->isMoving(); }, 120000)) << "the join never ended";
            }
            gaps.stop();
            EXPECT_LE(gaps.longestMissMs(), kMostLateMs) << "the window's thread stood still";

            const QString label = drive.text(QStringLiteral("m_networkStatusLabel"));
            if (closed) {
                // Nothing more of the join reaches the window once it has closed.
                EXPECT_TRUE(prompts.asked.isEmpty());
                EXPECT_EQ(window->state(), DemoWindow::NO_GATEWAY);
                EXPECT_EQ(label, QStringLiteral("Wireless Adapter Connected"));
                fwpeer::ResumeAfterRequest answerAgain(*peer);
                EXPECT_TRUE(KXWorker::finishHandedOff()) << "a worker outlived the workers' bound";
                answerAgain.stop();
                peer->setPaused(false);
                freeTheClock();
                EXPECT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 30000));
                EXPECT_FALSE(peer->core().onNetwork()) << "the adapter was left on the network";
                // Shown again, the window can join again.
                window->show();
                EXPECT_TRUE(fwtest::pumpUntil([this] { return !window->isSearching(); }, 20000));
                EXPECT_TRUE(drive.isEnabled(QStringLiteral("m_joinButton")));
            } else if (!silent) {
                EXPECT_EQ(window->state(), DemoWindow::JOINED_AS_ROUTER);
                EXPECT_EQ(label, QStringLiteral("Joined A01 (Tabletop Mode)"));
                EXPECT_EQ(drive.text(QStringLiteral("m_joinButton")), QStringLiteral("Leave"));
                EXPECT_TRUE(drive.isEnabled(QStringLiteral("m_selectFixtureButton")));
                EXPECT_TRUE(prompts.asked.isEmpty());
            } else {
                // No network formed on an adapter that does not answer.
                EXPECT_EQ(log.matchingUnquoted(QStringLiteral("as a coordinator")).size(), 0);
                EXPECT_EQ(window->state(), DemoWindow::GATEWAY_CONNECTED);
                ASSERT_EQ(prompts.asked.size(), 1);
                EXPECT_EQ(prompts.asked[0].title, QStringLiteral("Join Failed"));
                EXPECT_EQ(prompts.asked[0].text, GlobalGateway::silentAdapterText());
                EXPECT_EQ(drive.find<QStatusBar>(QStringLiteral("m_statusBar"))->currentMessage(),
                          GlobalGateway::silentAdapterText());
                // The network status does not call the silent adapter connected.
                EXPECT_EQ(label, GlobalGateway::silentAdapterText());
                EXPECT_FALSE(drive.isEnabled(QStringLiteral("m_selectFixtureButton")));
                EXPECT_TRUE(drive.isEnabled(QStringLiteral("m_joinButton")));
            }
            peer->setPaused(false);
            freeTheClock();
            window.reset();
            EXPECT_TRUE(KXWorker::finishHandedOff());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            peer.reset();
            log.clear();
        }
    }
}

// The fixture's presses, through the window's adapter, the adapter answering and silent, to
// their end and with the window hidden while the first exchange is out (held: the reply, if
// any, comes after the close). A 50 ms timer on the window's thread is never more than 250 ms
// late; the close is taken at once, the press continues no further (nothing more reaches the
// fixture but the one request out then, nothing is shown or asked) and its worker ends within
// the workers' bound; to its end, answering, the window shows the result as before; silent, the
// failure as before.
TEST_F(WindowThreadDemo, TheFixturesPressesKeepTheWindowAnswering)
{
    struct Press
    {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> press;
        // To its end: the result, answering or silent.
        std::function<void(bool silent)> shown;
        // A fixture on a cable instead of the one on the air: silent after its first write, or
        // the answer to that write held.
        bool onCable = false;
    };
    const auto toManual = [this] {
        drive->find<QTabWidget>(QStringLiteral("m_modeTabWidget"))->setCurrentIndex(0);
        ASSERT_TRUE(settled());
    };
    const QList<Press> presses = {
        {"automatic mode's reads (the tab change)", toManual,
         [this] { drive->find<QTabWidget>(QStringLiteral("m_modeTabWidget"))->setCurrentIndex(1); },
         [this](bool silent) {
             EXPECT_EQ(drive->text(QStringLiteral("m_activeLabel")), silent ? QStringLiteral("100%") : QStringLiteral("50%"));
             EXPECT_EQ(log.matchingUnquoted(QStringLiteral("getRegister 8 failed")).size(), silent ? 1 : 0);
         }},
        {"a manual level's writes (the slider)", toManual,
         [this] { drive->find<QSlider>(QStringLiteral("m_manualSlider"))->setValue(40); },
         [this](bool silent) {
             EXPECT_EQ(drive->text(QStringLiteral("m_dimmingValueLabel")), silent ? QStringLiteral("100%") : QStringLiteral("40%"));
             EXPECT_EQ(log.matching(QStringLiteral("setRegister PMU_LIGHT_TEMPORARY_ACTIVE_LEVEL failed")).size(),
                       silent ? 1 : 0);
         }},
        {"a ramp's read and write", {},
         [this] { drive->choose(QStringLiteral("rampUpComboBox"), QStringLiteral("1 Minute")); },
         [this](bool silent) {
             EXPECT_EQ(status(), silent ? QStringLiteral("Can't set ramp up speed register")
                                          : QStringLiteral("Ramp up speed set to 60"));
         }},
        {"the daylight calibration", {},
         [this] { ASSERT_TRUE(drive->click(QStringLiteral("m_daylightButton"))); },
         [this](bool silent) {
             if (silent) {
                 ASSERT_EQ(prompts.asked.size(), 1);
                 EXPECT_EQ(prompts.asked[0].text, QStringLiteral("Failed to read the ambient light sensor."));
             } else {
                 EXPECT_TRUE(prompts.asked.isEmpty());
                 EXPECT_EQ(status(), QStringLiteral("Daylight calibration complete"));
                 EXPECT_EQ(unit->registerValue(0x5C), QStringLiteral("009C"));
             }
             EXPECT_TRUE(drive->isEnabled(QStringLiteral("m_daylightButton")));
         }},
        {"the reset of a fixture on its cable",
         [this] {
             cable = std::make_unique<fwpeer::FixtureUnitPty>(kCableSn);
             cable->unit().setRegister(0x0001, QStringLiteral("00020103"));
         },
         [this] {
             prompts.answers = {QMessageBox::Ok};
             window->findChild<QAction*>(QStringLiteral("actionReset"))->trigger();
         },
         [this](bool silent) {
             if (silent) {
                 // Silent from the request after its first write on.
                 EXPECT_EQ(status(), QStringLiteral("Setting inactive level... failed"));
                 EXPECT_EQ(prompts.titles(), QStringList {QStringLiteral("Confirm Reset")});
             } else {
                 EXPECT_EQ(prompts.titles(), (QStringList {QStringLiteral("Confirm Reset"), QStringLiteral("Reset Complete")}));
                 EXPECT_EQ(cable->unit().requests().last(), QStringLiteral("!N1"));
             }
         },
         true},
    };
    for (const Press& p : presses) {
        for (const bool silent : {false, true}) {
            for (const bool closed : {false, true}) {
                SCOPED_TRACE(QStringLiteral("%1; the adapter %2, %3")
                                 .arg(QLatin1String(p.name),
                                      silent ? QStringLiteral("silent") : QStringLiteral("answering"),
                                      closed ? QStringLiteral("closed while it works") : QStringLiteral("to its end"))
                                 .toStdString());
                joinAndSelect();
                if (HasFatalFailure())
                    return;
                if (p.prepare)
                    p.prepare();
                if (HasFatalFailure())
                    return;
                prompts.asked.clear();
                log.clear();
                gateOnTheWindow();
                const qsizetype before = peer->received().size();
                const auto requests = [&] { return p.onCable ? cable->unit().requests() : unit->requests(); };
                // Out, unanswered (or its answer held).
                const auto out = [&] {
                    if (p.onCable)
                        return requests().contains(QStringLiteral("S0008 0000"));
                    return peer->received().size() > before;
                };
                if (p.onCable) {
                    gateTheWindowsClock();
                    fwpeer::FixtureUnitScript* script = &cable->script();
                    if (silent)
                        cable->unit().setRequestHook([script](const QString& request) {
                            if (request.startsWith(QLatin1String("S0008")))
                                script->silence(QString(), -1);
                        });
                    else if (closed)
                        script->delay(QStringLiteral("S0008"), 500);
                } else if (silent || closed) {
                    peer->setPaused(true);
                }
                fwtest::GapMeter gaps;
                p.press();
                if (closed) {
                    // Its first request is out, unanswered; then the window goes (hidden, as the
                    // switch does: a close is the quit, which hands a manual fixture back).
                    EXPECT_TRUE(fwtest::pumpUntil(out, 20000));
                    const qsizetype reached = requests().size();
                    const qsizetype askedBefore = prompts.asked.size();
                    QElapsedTimer taken;
                    taken.start();
                    window->hide();
                    EXPECT_LE(taken.elapsed(), kMostLateMs) << "the close was not taken at once";
                    EXPECT_FALSE(window->isVisible());
                    fwtest::pumpUntil([] { return false; }, 300);
                    gaps.stop();
                    if (!silent)
                        peer->setPaused(false);  // the reply comes after the close
                    EXPECT_TRUE(KXWorker::finishHandedOff()) << "a worker outlived the workers' bound";
                    peer->setPaused(false);
                    freeTheClock();
                    fwtest::pumpUntil([] { return false; }, 300);
                    const QStringList after = requests().mid(reached);
                    EXPECT_LE(after.size(), 1) << "the press went on after the close: "
                                               << qPrintable(after.join(QLatin1Char('|')));
                    EXPECT_EQ(prompts.asked.size(), askedBefore) << "the press asked after the close";
                } else {
                    EXPECT_TRUE(fwtest::pumpUntil(
                        [this] { return !window->isFixtureBusy() && !window->isSearchingCables() && !window->isResetting(); },
                        120000))
                        << "the press never ended";
                    gaps.stop();
                    p.shown(silent);
                }
                EXPECT_LE(gaps.longestMissMs(), kMostLateMs) << "the window's thread stood still";
                if (p.onCable)
                    cable->unit().setRequestHook({});
                endWindow();
            }
        }
    }
}

// A box opened while a register read of the window's is out, its reply held: through the prompt
// layer, and as a dialog of its own run with exec() from a timer. The box neither holds the
// read's end nor is held by it: the read's result (here the ramp's write it leads to, and its
// status) is shown while the box is still up, and the box closes when it is seen.
TEST_F(WindowThreadDemo, ABoxOpenedDuringAReadNeitherHoldsItsEndNorIsHeldByIt)
{
    for (const bool throughPrompts : {true, false}) {
        SCOPED_TRACE(throughPrompts ? "through the prompt layer" : "a dialog run with exec()");
        joinAndSelect();
        if (HasFatalFailure())
            return;
        peer->setPaused(true);
        const qsizetype before = peer->received().size();
        const QString result = QStringLiteral("Ramp up speed set to 60");
        bool opened = false;
        bool shownWhileUp = false;
        bool closedByItself = false;
        // Up until the result is seen, at most ten seconds.
        const auto whileUp = [&] {
            peer->setPaused(false);
            shownWhileUp = shownWhileUp || status() == result;
            return shownWhileUp;
        };
        QTimer opener;
        QObject::connect(&opener, &QTimer::timeout, [&] {
            if (opened || peer->received().size() <= before)
                return;
            // The read is out, its reply held: the box goes up.
            opened = true;
            if (throughPrompts) {
                prompts.heldUntil = whileUp;
                Prompts::information(window.get(), QStringLiteral("A box"), QStringLiteral("Up meanwhile."));
                prompts.heldUntil = {};
                return;
            }
            QDialog box(window.get());
            QDeadlineTimer limit(10000);
            QTimer check;
            QObject::connect(&check, &QTimer::timeout, [&] {
                if (whileUp() || limit.hasExpired())
                    box.accept();
            });
            check.start(5);
            box.exec();
            closedByItself = !shownWhileUp;
        });
        opener.start(0);
        drive->choose(QStringLiteral("rampUpComboBox"), QStringLiteral("1 Minute"));
        EXPECT_TRUE(fwtest::pumpUntil([&] { return opened; }, 20000)) << "the read never went out";
        opener.stop();
        EXPECT_TRUE(settled());
        EXPECT_TRUE(shownWhileUp) << "the read's end waited for the box";
        EXPECT_FALSE(closedByItself);
        EXPECT_EQ(status(), result);
        endWindow();
    }
}

// Quit while the adapter's leave is held: the quit returns at once (no wait of its own for the
// leave), the window stays up and answering, saying so, until the leave has ended; the leave goes
// out from a worker and is counted, as the shared adapter's leaves are, until its port is closed;
// answered later, it leaves the network and the window closes.
TEST_F(WindowThreadDemo, QuitDuringAHeldLeaveKeepsTheWindowAnsweringToItsEnd)
{
    joinAndSelect();
    ASSERT_FALSE(HasFatalFailure());
    gateOnTheWindow();
    peer->setPaused(true);
    const qsizetype before = peer->received().size();
    fwtest::GapMeter gaps;
    QElapsedTimer taken;
    taken.start();
    window->slotAboutToQuit();
    EXPECT_LE(taken.elapsed(), kMostLateMs) << "the quit waited for the leave";
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isQuitting());
    EXPECT_EQ(status(), QStringLiteral("Leaving network..."));
    EXPECT_EQ(Gateway_USB_Ember::leavingCount(), 1) << "the leave is not counted";
    EXPECT_TRUE(fwtest::pumpUntil([&] { return peer->received().size() > before; }, 20000)) << "no leave went out";
    // Closed again meanwhile: the quit under way is the one.
    window->close();
    EXPECT_TRUE(window->isVisible());
    gaps.stop();
    EXPECT_LE(gaps.longestMissMs(), kMostLateMs) << "the window's thread stood still";
    EXPECT_EQ(Gateway_USB_Ember::leavingCount(), 1);
    peer->setPaused(false);
    freeTheClock();
    EXPECT_TRUE(fwtest::pumpUntil([this] { return !window->isVisible(); }, 20000)) << "the window never closed";
    EXPECT_TRUE(KXWorker::finishHandedOff());
    EXPECT_EQ(Gateway_USB_Ember::leavingCount(), 0);
    EXPECT_EQ(peer->core().frameIds().count(kLeaveFrame), 1);
    EXPECT_FALSE(peer->core().onNetwork());
    EXPECT_TRUE(prompts.asked.isEmpty());
    endWindow();
}

// Every way out with the fixture under manual control (the window's own close, the program's
// quit), the fixture answering and silent: the window stays until the fixture's hand-back and
// then the adapter's leave have ended, each within a bound of its own; a silent fixture uses its
// bound up and the leave still goes out after it; a failed hand-back is told in one box while the
// window still shows.
TEST_F(WindowThreadDemo, EveryWayOutHandsTheFixtureBackThenLeaves)
{
    const QStringList handBack = {QStringLiteral("S0029 00000001"), QStringLiteral("S002A 00"),
                                  QStringLiteral("S002B FFFF")};
    for (const bool byClose : {true, false}) {
        for (const bool silent : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1, the fixture %2")
                             .arg(byClose ? QStringLiteral("the window closed") : QStringLiteral("the program's quit"),
                                  silent ? QStringLiteral("silent") : QStringLiteral("answering"))
                             .toStdString());
            joinAndSelect();
            if (HasFatalFailure())
                return;
            drive->find<QTabWidget>(QStringLiteral("m_modeTabWidget"))->setCurrentIndex(0);
            ASSERT_TRUE(settled());
            ASSERT_TRUE(unit->requests().contains(QStringLiteral("S002A 01")));
            prompts.asked.clear();
            const qsizetype reached = unit->requests().size();
            const qsizetype sent = peer->received().size();
            bool upAtTheBox = false;
            prompts.heldUntil = [&] {
                upAtTheBox = window->isVisible();
                return true;
            };
            if (silent) {
                peer->core().editNode(kSn, [](fwpeer::EzspCoprocessor::RadioNode& n) { n.silent = true; });
                // The fixture's answer is awaited until the hand-back's bound ends it.
                gwClock.standStill();
                gwClock.setStepGate([] { return false; });
            }
            fwtest::GapMeter gaps;
            if (byClose)
                window->close();
            else
                window->slotAboutToQuit();
            EXPECT_TRUE(window->isVisible()) << "the window went before the fixture was handed back";
            if (silent) {
                EXPECT_TRUE(fwtest::pumpUntil([&] { return peer->received().size() > sent; }, 20000))
                    << "no hand-back went out";
                fwtest::pumpUntil([] { return false; }, 100);
                EXPECT_TRUE(window->isVisible());
                // The hand-back's bound passes.
                clock.advance(KXWorker::s_finishMs + 100);
                EXPECT_TRUE(fwtest::pumpUntil(
                    [&] { return log.matchingUnquoted(QStringLiteral("The fixture was not handed back")).size() == 1; },
                    20000));
                gwClock.setStepGate({});
            }
            EXPECT_TRUE(fwtest::pumpUntil([this] { return !window->isVisible(); }, 30000)) << "the window never closed";
            gaps.stop();
            EXPECT_LE(gaps.longestMissMs(), kMostLateMs) << "the window's thread stood still";
            prompts.heldUntil = {};
            if (silent) {
                EXPECT_EQ(prompts.titles(), QStringList {QStringLiteral("Network Error")});
                EXPECT_EQ(prompts.asked.value(0).text,
                          QStringLiteral("Error returning the fixture to automatic mode. Exiting anyway."));
                EXPECT_TRUE(upAtTheBox) << "the box came after the window went";
            } else {
                EXPECT_EQ(unit->requests().mid(reached), handBack);
                EXPECT_TRUE(prompts.asked.isEmpty());
            }
            EXPECT_EQ(peer->core().frameIds().count(kLeaveFrame), 1) << "the adapter did not leave";
            EXPECT_TRUE(log.matchingUnquoted(QStringLiteral("leaveNetwork returned")).isEmpty())
                << "the leave was cut by the hand-back's bound";
            EXPECT_FALSE(peer->core().onNetwork());
            EXPECT_TRUE(KXWorker::finishHandedOff());
            EXPECT_EQ(Gateway_USB_Ember::leavingCount(), 0);
            endWindow();
        }
    }
}
