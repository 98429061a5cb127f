#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QStatusBar>
#include <QSignalSpy>
#include <QTimer>
#include <QToolBar>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

#include "bodyworker.h"
#include "editwindowtest.h"
#include "kxworker.h"
#include "kxdebug.h"
#include "logcapture.h"
#include "mainwindow.h"
#include "mainwindowform.h"
#include "offsetclock.h"
#include "pmu_remote.h"
#include "rvmodel.h"
#include "scriptedprompts.h"
#include "testhome.h"
#include "threadgate.h"
#include "windowsysteminput.h"
#include "workerkit.h"

namespace {

constexpr quint64 kSn = 0x0A5B0001;

// The scripted prompts, with something done while the file chooser is up.
class ChooserPrompts : public ScriptedPrompts
{
public:
    QString chooseFile(QWidget* parent, const FileRequest& request) override
    {
        if (whileChoosing)
            std::exchange(whileChoosing, {})();
        return ScriptedPrompts::chooseFile(parent, request);
    }
    std::function<void()> whileChoosing;
};

// The window over the one map, a fixture on A01 in it, saved: nothing to ask about.
class LateDelivery : public EditWindowTest<ChooserPrompts>
{
protected:
    void SetUp() override
    {
        EditWindowTest::SetUp();
        dir = QString::fromStdString(fwtest::freshDir("late").string());
        QUuid zone;
        ASSERT_TRUE(model->createRVZone(zone));
        auto* p = new PMU_Remote();
        p->m_EEsn = kSn;
        p->m_mapName = QStringLiteral("F1");
        p->m_networkId = QStringLiteral("A01");
        ASSERT_TRUE(model->addPMU(p, zone, true));
        site = dir + QStringLiteral("/site.map");
        ASSERT_TRUE(w->saveFile(site));
        QCoreApplication::processEvents();
        w->waitForAutoSaveCopies();
        ASSERT_FALSE(w->isWindowModified());
    }
    void TearDown() override
    {
        // No worker of a case outlives it.
        KXWorker::finishHandedOff();
        EditWindowTest::TearDown();
    }

    // A worker whose dialog has gone: handed off, it delivers the fixture's move to the factory
    // network once released, as a late device answer does: by serial number, to the map it began on.
    // hold: what the worker waits in instead of the release (one that ignores its stop).
    QPointer<fwtest::BodyWorker> handOff(std::function<void()> hold = {})
    {
        RVModel* m = model;
        const quint64 map = m->mapId();
        auto* worker = new fwtest::BodyWorker([this, m, map, hold] {
            QDeadlineTimer limit(20000);
            if (hold)
                hold();
            while (!hold && !release && !limit.hasExpired())
                QThread::msleep(1);
            QMetaObject::invokeMethod(
                m,
                [this, m, map] {
                    if (m->mapId() != map) {
                        ++dropped;
                        return;
                    }
                    ++applied;
                    if (PMU* p = m->getPMUbySN(kSn))
                        p->m_networkId = QStringLiteral("FFF");
                    m->announceChange(map);
                },
                Qt::QueuedConnection);
        });
        worker->start();
        EXPECT_TRUE(fwtest::pumpUntil([&] { return worker->isRunning(); }));
        KXWorker::stopAndDelete(worker, 0);
        return worker;
    }
    // The device answers after ticks of the window's 50 ms timer.
    void answerAfterTicks(QTimer& timer, int ticks)
    {
        timer.setInterval(50);
        QObject::connect(&timer, &QTimer::timeout, [this, ticks] {
            if (++ticked == ticks)
                release = true;
        });
        timer.start();
    }

    QString dir, site;
    std::atomic<bool> release {false};
    int ticked = 0;
    int applied = 0, dropped = 0;
};

}  // namespace

// What a worker delivers after its dialog has gone is a change of the map like a dialog's:
// the window is marked modified and the copy written.
TEST_F(LateDelivery, AChangeAfterTheDialogHasGoneMarksTheMapAndIsCopied)
{
    const QString copy = MainWindow::generateAutoSaveFileName(site);
    QFile::remove(copy);
    handOff();
    release = true;
    ASSERT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }));
    QCoreApplication::processEvents();
    w->waitForAutoSaveCopies();
    EXPECT_TRUE(w->isWindowModified());
    ASSERT_TRUE(QFile::exists(copy));
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("FFF"));
}

// Quit, New and Delete with such a worker still running wait for it, the window answering and
// the status line saying so; what it delivers is in what the save question covers.
TEST_F(LateDelivery, QuitNewAndDeleteWaitForItAndAskAboutItsChange)
{
    for (const char* way : {"quit", "new", "delete"}) {
        SCOPED_TRACE(way);
        release = false;
        ticked = 0;
        // The fixture back on A01, saved.
        if (!model->getPMUbySN(kSn))
            w->loadFile(site, false);
        PMU* p = model->getPMUbySN(kSn);
        ASSERT_NE(p, nullptr);
        p->m_networkId = QStringLiteral("A01");
        ASSERT_TRUE(w->saveFile(site));
        QCoreApplication::processEvents();
        w->waitForAutoSaveCopies();
        ASSERT_FALSE(w->isWindowModified());
        prompts->asked.clear();
        QPointer<fwtest::BodyWorker> worker = handOff();
        QTimer device;
        answerAfterTicks(device, 3);
        QStringList said;
        QObject scope;
        QObject::connect(w->statusBar(), &QStatusBar::messageChanged, &scope,
                         [&said](const QString& text) { said << text; });
        if (std::string(way) == "quit") {
            QCloseEvent quit;
            QCoreApplication::sendEvent(w.get(), &quit);
            EXPECT_TRUE(quit.isAccepted());
        } else if (std::string(way) == "new") {
            w->on_actionNew_triggered();
        } else {
            // Nothing is selected: confirmed, nothing is deleted, but the records are awaited.
            prompts->answers = {QMessageBox::Ok};
            w->on_actionDelete_triggered();
        }
        EXPECT_TRUE(worker.isNull()) << "it did not wait for the worker";
        EXPECT_GE(ticked, 3) << "the window stood still";
        EXPECT_TRUE(said.contains(QStringLiteral("Finishing the device work of 1 closed dialog(s)...")))
            << said.join(QLatin1Char('|')).toStdString();
        if (std::string(way) == "delete") {
            EXPECT_TRUE(w->isWindowModified());
            continue;
        }
        // Asked about the late change, and saved with it (Save is the default answer).
        ASSERT_EQ(prompts->asked.size(), 1);
        EXPECT_EQ(prompts->asked[0].text, QStringLiteral("The map has been modified.\nDo you want to save your changes?"));
        QFile f(site);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().contains("FFF"));
    }
}

// A worker that ignores its stop holds New only up to the workers' bound on the clock: then New
// goes on, the window answering all the while, and the status line and the log say so; what the
// worker delivers once it ends is for the map that closed, and dropped.
TEST_F(LateDelivery, AWorkerThatIgnoresItsStopHoldsTheRoadOnlyToItsBound)
{
    fwtest::LogCapture log(1);
    fwtest::OffsetClock clock;
    clock.standStill();
    fwtest::CurrentClockScope scope(&clock);
    fwtest::ThreadGate gate(std::chrono::seconds(30));
    QPointer<fwtest::BodyWorker> worker = handOff([&gate] { gate.hold(); });
    ASSERT_TRUE(fwtest::pumpUntil([&] { return gate.reached(); }));
    QStringList said;
    QObject::connect(w->statusBar(), &QStatusBar::messageChanged, w.get(),
                     [&said](const QString& text) { said << text; });
    QTimer device;
    device.setInterval(50);
    QObject::connect(&device, &QTimer::timeout, [&] {
        if (++ticked == 3)
            clock.advance(KXWorker::s_handedOffBoundMs);
    });
    device.start();
    const qint64 start = clock.steadyMs();
    w->on_actionNew_triggered();
    EXPECT_EQ(clock.steadyMs() - start, KXWorker::s_handedOffBoundMs);
    EXPECT_GE(ticked, 3) << "the window stood still";
    EXPECT_EQ(model->getPMUbySN(kSn), nullptr) << "New did not go on";
    const QString late =
        QStringLiteral("1 closed dialog(s) did not finish their device work in time; going on without them");
    ASSERT_GE(said.size(), 2) << said.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(said.mid(0, 2), (QStringList {QStringLiteral("Finishing the device work of 1 closed dialog(s)..."), late}));
    // The wait of the reset that follows does not wait for it again.
    EXPECT_EQ(said.count(QStringLiteral("Finishing the device work of 1 closed dialog(s)...")), 1);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("still running past their bound of 6000 ms, going on without them: "
                                                  "KXWorker"))
                  .size(),
              1);
    ASSERT_FALSE(worker.isNull());
    gate.open();
    EXPECT_TRUE(fwtest::pumpUntil([&] { return worker.isNull(); }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(dropped, 1);
    EXPECT_FALSE(w->isWindowModified());
}

namespace {

// The map changed and its copy written, a worker that ignores its stop handed off (held at the
// gate), and the next road's wait for it moved past the workers' bound at the device's third tick.
class DiscardedMap : public LateDelivery
{
protected:
    void SetUp() override
    {
        LateDelivery::SetUp();
        clock.standStill();
        model->getPMUbySN(kSn)->m_mapName = QStringLiteral("F2");
        w->autoSave();
        QCoreApplication::processEvents();
        w->waitForAutoSaveCopies();
        ASSERT_TRUE(QFile::exists(copy()));
        past = handOff([this] { gate.hold(); });
        ASSERT_TRUE(fwtest::pumpUntil([&] { return gate.reached(); }));
        device.setInterval(50);
        QObject::connect(&device, &QTimer::timeout, [this] {
            if (++ticked == 3)
                clock.advance(KXWorker::s_handedOffBoundMs);
        });
        device.start();
        prompts->asked.clear();
        prompts->answers = {QMessageBox::Discard};
    }
    void TearDown() override
    {
        // What the held worker delivers reaches this case, not the next.
        gate.open();
        fwtest::pumpUntil([this] { return past.isNull(); }, 10000);
        QCoreApplication::processEvents();
        LateDelivery::TearDown();
    }
    QString copy() const { return MainWindow::generateAutoSaveFileName(site); }
    QStringList titlesAsked() const
    {
        QStringList titles;
        for (const PromptRequest& r : std::as_const(prompts->asked))
            titles << r.title;
        return titles;
    }

    fwtest::OffsetClock clock;
    fwtest::CurrentClockScope scope {&clock};
    fwtest::ThreadGate gate {std::chrono::seconds(30)};
    QTimer device;
    QPointer<fwtest::BodyWorker> past;
};

}  // namespace

// Quit with Discard while a worker already past the workers' bound ends during the window's end
// (in its wait for another closed dialog's work): what it delivers is for the discarded map and
// dropped; no autosave copy is left, and the map's next open offers nothing back.
TEST_F(DiscardedMap, QuitTakesNoDeliveryDuringTheWindowsEnd)
{
    QCloseEvent quit;
    QCoreApplication::sendEvent(w.get(), &quit);
    device.stop();
    EXPECT_TRUE(quit.isAccepted());
    ASSERT_EQ(prompts->asked.size(), 1);
    ASSERT_FALSE(past.isNull()) << "the worker did not outlast the quit's wait";
    EXPECT_FALSE(QFile::exists(copy()));

    // The window's end waits for another closed dialog's work; meanwhile the first one ends.
    std::atomic<bool> lastGoes {false};
    auto* last = new fwtest::BodyWorker([&lastGoes] {
        QDeadlineTimer limit(20000);
        while (!lastGoes && !limit.hasExpired())
            QThread::msleep(1);
    });
    last->start();
    KXWorker::stopAndDelete(last, 0);
    QTimer end;
    QObject::connect(&end, &QTimer::timeout, [&] {
        gate.open();
        if (applied + dropped > 0)
            lastGoes = true;
    });
    end.start(10);
    w.reset();
    end.stop();
    EXPECT_TRUE(past.isNull());
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(dropped, 1);
    EXPECT_FALSE(QFile::exists(copy())) << "the discarded map's copy was written again";

    w = std::make_unique<MainWindow>();
    prompts->asked.clear();
    w->loadFile(site, false);
    EXPECT_FALSE(titlesAsked().contains(QStringLiteral("Using Auto-Save File")))
        << titlesAsked().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(w->isWindowModified());
    EXPECT_EQ(model->getPMUbySN(kSn)->m_networkId, QStringLiteral("A01"));
}

// Open's Discard, the same map chosen again: a worker past the workers' bound that ends while
// the file is chosen delivers to the discarded map; dropped, so the open offers nothing back.
TEST_F(DiscardedMap, OpenTakesNoDeliveryWhileTheFileIsChosen)
{
    prompts->paths = {site};
    prompts->whileChoosing = [&] {
        device.stop();
        EXPECT_FALSE(past.isNull()) << "the worker did not outlast the question's wait";
        gate.open();
        EXPECT_TRUE(fwtest::pumpUntil([&] { return applied + dropped > 0; }));
        QCoreApplication::processEvents();
        w->waitForAutoSaveCopies();
    };
    w->on_actionOpen_triggered();
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(dropped, 1);
    EXPECT_FALSE(titlesAsked().contains(QStringLiteral("Using Auto-Save File")))
        << titlesAsked().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(model->getPMUbySN(kSn)->m_mapName, QStringLiteral("F1"));
    EXPECT_FALSE(w->isWindowModified());
}

namespace {

// Runs the event loop, letting it block between looks, until done() or ms of real time.
bool idleUntil(const std::function<bool()>& done, int ms = 5000)
{
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    look.start(10);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    if (!done())
        loop.exec();
    return done();
}

}  // namespace

// The window manager's close during New's wait is taken once New has ended: one save question
// for the change the worker delivered, and its Discard leaves no autosave copy behind.
TEST_F(LateDelivery, ACloseDuringTheWaitIsTakenOnceAfterItAndADiscardIsADiscard)
{
    w->show();
    ASSERT_NE(w->windowHandle(), nullptr);
    QSignalSpy quitting(w.get(), &MainWindow::sigAboutToQuit);
    prompts->asked.clear();
    prompts->answers = {QMessageBox::Discard};
    QPointer<fwtest::BodyWorker> worker = handOff();
    QTimer device;
    device.setInterval(50);
    QObject::connect(&device, &QTimer::timeout, [&] {
        ++ticked;
        if (ticked == 1)
            QCoreApplication::postEvent(w->windowHandle(), new QCloseEvent);
        else if (ticked == 3)
            release = true;
    });
    device.start();
    w->on_actionNew_triggered();
    EXPECT_TRUE(worker.isNull());
    EXPECT_GE(ticked, 3);
    ASSERT_EQ(applied, 1);
    EXPECT_TRUE(w->isVisible()) << "the close was taken inside the wait";
    device.stop();
    EXPECT_TRUE(idleUntil([&] { return !w->isVisible(); })) << "the close was not taken after the wait";
    ASSERT_EQ(prompts->asked.size(), 1);
    EXPECT_EQ(prompts->asked[0].text, QStringLiteral("The map has been modified.\nDo you want to save your changes?"));
    EXPECT_EQ(quitting.count(), 1);
    w->waitForAutoSaveCopies();
    EXPECT_FALSE(QFile::exists(MainWindow::generateAutoSaveFileName(site)));
    EXPECT_FALSE(QFile::exists(autoSavePath()));
}

// Input during the wait waits for its end: a click on Open and the key of New do nothing until then.
TEST_F(LateDelivery, InputDuringTheWaitIsTakenAfterIt)
{
    w->show();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(fwtest::pumpUntil([&] { return w->isActiveWindow() && w->windowHandle()->isExposed(); }));
    QWidget* openButton = w->form()->toolBar->widgetForAction(w->form()->actionOpen);
    ASSERT_NE(openButton, nullptr);
    const QPointF at = QPointF(openButton->mapTo(w.get(), openButton->rect().center()));
    // Each action taken, with the workers still out then.
    QStringList taken;
    for (QAction* a : {w->form()->actionOpen, w->form()->actionNew})
        QObject::connect(a, &QAction::triggered, w.get(), [&taken, a] {
            taken << a->objectName() + QLatin1Char(' ') + QString::number(KXWorker::handedOffAlive());
        });
    // Delete with nothing selected, confirmed; Open and New then ask about the late change.
    prompts->answers = {QMessageBox::Ok, QMessageBox::Cancel, QMessageBox::Cancel};
    QPointer<fwtest::BodyWorker> worker = handOff();
    QTimer device;
    device.setInterval(50);
    // The input comes once the wait is under way (not while the confirmation is up), the
    // device's answer three ticks later.
    int queuedAt = -1;
    QObject::connect(&device, &QTimer::timeout, [&] {
        ++ticked;
        if (queuedAt < 0
            && w->statusBar()->currentMessage() == QStringLiteral("Finishing the device work of 1 closed dialog(s)...")) {
            fwtest::queueMouseClick(w->windowHandle(), at);
            fwtest::queueKeyClick(w->windowHandle(), Qt::Key_N, Qt::ControlModifier);
            queuedAt = ticked;
        } else if (queuedAt >= 0 && ticked == queuedAt + 3) {
            release = true;
        }
    });
    device.start();
    w->on_actionDelete_triggered();
    EXPECT_TRUE(worker.isNull());
    ASSERT_GE(queuedAt, 0) << "no wait was seen";
    EXPECT_TRUE(taken.isEmpty()) << "taken during the wait: " << taken.join(QLatin1Char('|')).toStdString();
    device.stop();
    EXPECT_TRUE(fwtest::pumpUntil([&] { return taken.size() == 2; }));
    // A held box runs a loop of its own, where the other may come first.
    taken.sort();
    EXPECT_EQ(taken, (QStringList {QStringLiteral("actionNew 0"), QStringLiteral("actionOpen 0")}));
}

// Open and Merge with a worker handed off while the file is chosen (a dialog closed meanwhile)
// wait for it before the map's records are replaced or added to: it delivers to the map it
// began on, and no road returns with it still out.
TEST_F(LateDelivery, OpenAndMergeWaitForAWorkerHandedOffWhileTheFileIsChosen)
{
    const QString other = dir + QStringLiteral("/other.map");
    ASSERT_TRUE(QFile::copy(site, other));
    for (const bool merge : {false, true}) {
        SCOPED_TRACE(merge ? "merge" : "open");
        // What the worker of the last round delivered is not offered back.
        w->waitForAutoSaveCopies();
        for (const QString& path : {site, other})
            QFile::remove(MainWindow::generateAutoSaveFileName(path));
        w->loadFile(site, false);
        ASSERT_FALSE(w->isWindowModified());
        applied = dropped = ticked = 0;
        release = false;
        QPointer<fwtest::BodyWorker> worker;
        prompts->whileChoosing = [&] { worker = handOff(); };
        prompts->paths = {other};
        QTimer device;
        answerAfterTicks(device, 3);
        if (merge)
            w->on_actionMerge_triggered();
        else
            w->on_actionOpen_triggered();
        EXPECT_TRUE(worker.isNull()) << "the road returned with the worker still out";
        EXPECT_EQ(applied, 1);
        EXPECT_EQ(dropped, 0);
        EXPECT_GE(ticked, 3) << "the window stood still";
        device.stop();
        release = true;
        KXWorker::finishHandedOff();
    }
}
