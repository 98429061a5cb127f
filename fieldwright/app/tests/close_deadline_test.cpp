#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QSettings>
#include <QTimer>

#include <atomic>
#include <memory>

#include "appservices.h"
#include "appversion.h"
#include "embergateway.h"
#include "kxservices.h"
#include "kxworker.h"
#include "mainwindow.h"
#include "manualcontroldialog.h"
#include "pmu_remote.h"
#include "radiosite.h"
#include "rvmodel.h"
#include "workerkit.h"

namespace {

constexpr quint32 kSn = 0x0A5B1234;
constexpr quint64 kFw = 0x020200170C01ull;  // has dim ramps

// A manual control on the shared adapter, where the workers, the dialog and the adapter wait on
// one clock: once the adapter is silent the clock stands still but for the steps of those waits,
// so that what a close leaves out is measured on the time it waits, on a fast machine or a slow one.
class CloseDeadline : public fwtest::RadioSite
{
protected:
    static constexpr qint64 s_beatMs = 250;

    void SetUp() override
    {
        RadioSite::SetUp();
        gwClock.paceAtOnce();  // the joins run on workers
        addFixture(kSn, kFw);
        pmu->m_networkId = QStringLiteral("B07");
        pmu->m_EEfwRevDate = kFw;
        pmu->m_EEminDim = 0x7000;
        pmu->m_EErampUpSpeed = 0x0100;
        pmu->m_EErampDownSpeed = 0x0080;
        pmu->setEEDaylightHarvestingEnabled(true);  // so that the close has restores to give back
        pmus << pmu;
        QSettings s;
        s.clear();
        s.setValue(QStringLiteral("firstRun"), QLatin1String(kAppVersion));
        s.setValue(QStringLiteral("checkForUpdates"), false);
        MainWindow::s_appIsInitialized = false;
    }
    void TearDown() override
    {
        gwClock.setStepGate({});
        gwClock.setStepPerPause(0);
        peer->setPaused(false);
        RadioSite::TearDown();
        QSettings().clear();
    }
    // The dialog connected to the fixture, then the adapter silent and the clock standing still.
    std::unique_ptr<ManualControlDialog> connectedThenSilent()
    {
        auto d = std::make_unique<ManualControlDialog>(&pmus, &model);
        d->show();
        fwtest::moveClock(gwClock, ManualControlDialog::s_startMs);
        if (!fwtest::pumpUntil([&] { return d->isConnected(); }, 30000) || !peer->core().onNetwork())
            return nullptr;
        peer->setPaused(true);
        gwClock.standStill();
        gwClock.setStepAnswerWaits(true);
        return d;
    }
    // The dialog closed on the silent adapter, then (quit) the window closed and gone and the
    // program's last wait, as its main runs them: every worker of the close is gone within the
    // bound a quit waits for and within one exchange's time-out, on the one clock from the
    // close, and none was left behind.
    void closeOnTheSilentAdapter(bool quit)
    {
        auto window = quit ? std::make_unique<MainWindow>() : nullptr;
        if (window)
            window->resetWindow();
        std::unique_ptr<ManualControlDialog> d = connectedThenSilent();
        ASSERT_NE(d, nullptr);
        const int exchangeMs = gg->holdGateway()->m_textCommandTimeout;
        // The waits' steps bring the clock at most a beat's worth past a tick of the window, where
        // the timers that fell due (the bound's) fire.
        std::atomic<qint64> beat {gwClock.offset()};
        gwClock.setStepGate([this, &beat] { return gwClock.offset() - beat.load() < s_beatMs; });
        QTimer due;
        QObject::connect(&due, &QTimer::timeout, [this, &beat] {
            beat = gwClock.offset();
            gwClock.advance(0);
        });
        due.start(5);
        const qint64 closedAt = gwClock.steadyMs();
        d->close();
        d.reset();
        if (window) {
            QCloseEvent close;
            QCoreApplication::sendEvent(window.get(), &close);
            EXPECT_TRUE(close.isAccepted());
            window.reset();
        }
        const bool ended = KXWorker::finishHandedOff();
        const qint64 took = gwClock.steadyMs() - closedAt;
        due.stop();
        gwClock.setStepGate({});
        EXPECT_TRUE(ended) << "went on without " << KXWorker::handedOffNames().join(", ").toStdString();
        EXPECT_EQ(KXWorker::handedOffAlive(), 0);
        EXPECT_LE(took, KXWorker::s_handedOffBoundMs);
        // Nor do they stand in front of the next run longer than one exchange would.
        EXPECT_LE(took, exchangeMs);
        // What the close left to the silent adapter goes out once it answers again.
        gwClock.setStepPerPause(0);
        peer->setPaused(false);
        EXPECT_TRUE(fwtest::pumpUntil([&] { return !peer->core().onNetwork(); }, 10000))
            << "the close's leave did not reach the adapter";
    }

    KXServicesScope servicesScope {appServices()};
    // After RadioSite's: the clock of the workers' bounds is the adapter's.
    fwtest::CurrentClockScope oneClock {&gwClock};
    RVModel model;
    PMU_Remote* pmu = [this] {
        auto* p = new PMU_Remote(kSn, kSn & 0xFFFF);
        model.m_pmus.append(p);
        return p;
    }();
    QList<PMU*> pmus;
};

}  // namespace

// A manual control connected, the adapter made silent, the dialog closed: its restores and the
// leave after them share one deadline from the close, so that they end within the bound the map's
// change waits for.
TEST_F(CloseDeadline, AManualControlsCloseOnASilentAdapterEndsWithinTheBound)
{
    closeOnTheSilentAdapter(false);
}

// The same with a quit right after the close: the window's wait and the program's last one end
// with the close's workers gone, none waiting out its bound.
TEST_F(CloseDeadline, AQuitRightAfterAManualControlsCloseOnASilentAdapterEndsWithinTheBound)
{
    closeOnTheSilentAdapter(true);
}
