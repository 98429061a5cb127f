// The demonstration window's join of its own adapter beside the window: the adapter answering
// and silent, to its end and closed half-way. The adapter's waits step its clock by at most
// 250 ms a beat of the window's thread (or after a second without one), so a wait on that
// thread shows as a gap of a second at least.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>

#include <atomic>
#include <bit>
#include <memory>

#include "demowindow.h"
#include "dialogdriver.h"
#include "discoveryagent.h"
#include "gapmeter.h"
#include "gateway_usb_ember.h"
#include "globalgateway.h"
#include "kxworker.h"
#include "logcapture.h"
#include "offsetclock.h"
#include "radiocoprocessorpty.h"
#include "resumeafterrequest.h"
#include "rvnetwork.h"
#include "scriptedprompts.h"
#include "serialthread_ember.h"
#include "workerkit.h"

using fwpeer::RadioCoprocessorPty;

namespace {

constexpr qint64 kMostLateMs = 250;
constexpr quint16 kLeaveFrame = 0x20;

class WindowThreadDemo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings().clear();
        gwClock.setFastPause(true);
        gwClock.paceAtOnce();
        DiscoveryAgent::setPortLister([this] {
            QList<DiscoveryAgent::UsbPort> ports;
            if (peer && peer->isOpen() && QFile::exists(peer->slavePath()))
                ports.append({peer->slavePath(), peer->slavePath(), QStringLiteral("adapter"), true, 0x1A86, true, 0x7523});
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
        window.reset();
        KXWorker::finishHandedOff();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DiscoveryAgent::setPortLister({});
        DiscoveryAgent::setUsbGatewaySetup({});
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
    // The adapter's pace at once again, its answers in real time, as the set-up steps have them.
    void freeTheClock()
    {
        gwClock.setStepGate({});
        gwClock.paceAtOnce();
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

    fwtest::LogCapture log {1000};
    fwtest::OffsetClock clock;
    fwtest::CurrentClockScope clockScope {&clock};
    fwtest::OffsetClock gwClock;
    std::unique_ptr<RadioCoprocessorPty> peer;
    ScriptedPrompts prompts;
    std::unique_ptr<DemoWindow> window;
    QElapsedTimer real;
    std::atomic<qint64> beat {0};
    std::atomic<qint64> atBeat {0};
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
