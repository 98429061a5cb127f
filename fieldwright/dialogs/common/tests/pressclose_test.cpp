#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPointer>
#include <QSlider>

#include <atomic>
#include <memory>

#include "bodyworker.h"
#include "closework.h"
#include "gateway_usb_ember.h"
#include "kxworker.h"
#include "offsetclock.h"
#include "radiocoprocessorpty.h"
#include "serialthread_ember.h"
#include "workerkit.h"

using fwpeer::RadioCoprocessorPty;

namespace {

// A press's window and a device it writes to: an adapter of its own over a simulated
// coprocessor (not the shared one, which the window's thread never talks to).
class PressClose : public ::testing::Test
{
protected:
    void SetUp() override
    {
        adapter = std::make_unique<Gateway_USB_Ember>(peer.slavePath(), 115200, false);
        adapter->setClock(&clock);
        adapter->serialThread()->setClock(&clock);
        // The test's own probe, off the window's thread as every exchange is.
        bool real = false;
        fwtest::runOnAWorker([&] { real = adapter->isRealGateway(); });
        ASSERT_TRUE(real);
        window = std::make_unique<QDialog>();
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        EXPECT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 10000));
    }
    int requests() const { return int(peer.core().requests().size()); }
    // One frame to the device, from the worker.
    std::function<void()> frame()
    {
        return [a = adapter.get()] {
            quint16 id = 0;
            a->ezspGetNodeId(id);
        };
    }

    fwtest::OffsetClock clock;
    RadioCoprocessorPty peer;
    std::unique_ptr<Gateway_USB_Ember> adapter;
    std::unique_ptr<QDialog> window;
};

// The ways a press's window goes while the press works.
const struct
{
    const char* name;
    void (*shut)(std::unique_ptr<QDialog>& window, std::unique_ptr<QWidget>& owner);
} s_shuts[] = {
    {"closed", [](std::unique_ptr<QDialog>& w, std::unique_ptr<QWidget>&) { w->close(); }},
    {"hidden by the program", [](std::unique_ptr<QDialog>& w, std::unique_ptr<QWidget>&) { w->hide(); }},
    // As a dialog the program hides for a step of another and brings back: the hide ended it.
    {"hidden and shown again", [](std::unique_ptr<QDialog>& w, std::unique_ptr<QWidget>&) {
         w->hide();
         w->show();
     }},
    {"its owner deleted", [](std::unique_ptr<QDialog>&, std::unique_ptr<QWidget>& owner) { owner.reset(); }},
};

// The press's window closes, is hidden, or its owner goes while the worker works: its stop flag
// is set, it is handed off (the window waits for nothing), what it keeps lives until its end,
// and then never runs.
TEST_F(PressClose, AShutWindowStopsItsPressAndHandsItOffAndThenNeverRuns)
{
    for (const auto& s : s_shuts) {
        SCOPED_TRACE(s.name);
        window->show();
        auto owner = std::make_unique<QWidget>(window.get());
        std::atomic<bool> working {false};
        std::atomic<bool> stopped {false};
        std::atomic<bool> release {false};
        int thens = 0;
        auto keep = std::make_shared<int>(0);
        const std::weak_ptr<int> kept = keep;
        const QPointer<PressWork> press = PressWork::startThen(
            owner.get(), QStringLiteral("press"),
            [&] {
                working = true;
                // Ends at its stop flag (bounded: the test fails, not hangs, without it).
                KXWorker::current()->waitUntil([] { return false; }, 10000, 10);
                stopped = KXWorker::currentCancelled();
                while (!release)
                    QThread::yieldCurrentThread();
            },
            [&] { ++thens; }, std::move(keep));
        ASSERT_TRUE(press);
        ASSERT_TRUE(fwtest::pumpUntil([&] { return working.load(); }));
        s.shut(window, owner);
        EXPECT_TRUE(fwtest::pumpUntil([&] { return stopped.load(); }, 10000)) << "the worker was not stopped";
        // Handed off: the window's thread goes on while the worker has not ended yet.
        EXPECT_TRUE(fwtest::pumpUntil([&] { return KXWorker::handedOffAlive() == 1; }));
        EXPECT_FALSE(kept.expired());
        release = true;
        EXPECT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 10000));
        EXPECT_TRUE(kept.expired());
        EXPECT_TRUE(press.isNull());
        EXPECT_EQ(thens, 0);
    }
}

// The work ends in the very turn its window closes (its end queued before the close): then does
// not run, whichever way the window went.
TEST_F(PressClose, AnEndQueuedBeforeItsWindowsCloseRunsNoThen)
{
    for (const auto& s : s_shuts) {
        SCOPED_TRACE(s.name);
        window->show();
        auto owner = std::make_unique<QWidget>(window.get());
        int thens = 0;
        const QPointer<PressWork> press =
            PressWork::startThen(owner.get(), QStringLiteral("press"), frame(), [&] { ++thens; });
        ASSERT_TRUE(press);
        // Ended, its end queued to this thread, whose events have not run since.
        ASSERT_TRUE(press->wait(QDeadlineTimer(10000)));
        s.shut(window, owner);
        EXPECT_TRUE(fwtest::pumpUntil([&] { return press.isNull() && KXWorker::handedOffAlive() == 0; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(thens, 0);
    }
}

// A press on a window already hidden starts no work: no frame reaches the device.
TEST_F(PressClose, APressOnAHiddenWindowSendsNoFrame)
{
    window->hide();
    const int before = requests();
    int thens = 0;
    const QPointer<PressWork> press =
        PressWork::startThen(window.get(), QStringLiteral("press"), frame(), [&] { ++thens; });
    // Had it started, its work runs to its end before this thread's events do.
    if (press)
        press->wait(QDeadlineTimer(10000));
    EXPECT_TRUE(press.isNull());
    EXPECT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }));
    EXPECT_EQ(requests(), before);
    EXPECT_EQ(thens, 0);
}

// A slider's values written the latest winning: the dialog closes in the turn its write out
// ends, a newer value waiting; neither that value nor one set after the close goes out.
TEST_F(PressClose, ASlidersWriteAfterItsDialogsCloseIsNone)
{
    auto* slider = new QSlider(window.get());
    slider->setRange(0, 100);
    std::atomic<bool> hold {true};
    std::atomic<QThread*> writing {nullptr};
    QList<int> written;
    LatestValuePress press(window.get(), QStringLiteral("level"), [&](int value) {
        ValueWrite w;
        w.work = [&, f = frame()] {
            writing = QThread::currentThread();
            while (hold)
                QThread::yieldCurrentThread();
            f();
        };
        w.then = [&written, value] { written << value; };
        return w;
    });
    QObject::connect(slider, &QSlider::valueChanged, [&](int v) { press.set(v); });
    const int before = requests();
    slider->setValue(10);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return writing.load() != nullptr; }));
    slider->setValue(20);  // waits for the write out
    EXPECT_TRUE(press.isBusy());
    hold = false;
    ASSERT_TRUE(writing.load()->wait(QDeadlineTimer(10000)));
    window->close();
    slider->setValue(30);
    EXPECT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }));
    QCoreApplication::processEvents();
    slider->setValue(40);
    EXPECT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(requests(), before + 1) << "a write went out after the close";
    EXPECT_TRUE(written.isEmpty());
}

}  // namespace
