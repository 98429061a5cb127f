#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>

#include <atomic>
#include <memory>

#include "bodyworker.h"
#include "editwindowtest.h"
#include "kxworker.h"
#include "mainwindow.h"
#include "pmu_remote.h"
#include "rvmodel.h"
#include "scriptedprompts.h"
#include "testhome.h"
#include "workerkit.h"

namespace {

constexpr quint64 kSn = 0x0A5B0001;

// The window over the one map, a fixture on A01 in it, saved: nothing to ask about.
class LateDelivery : public EditWindowTest<ScriptedPrompts>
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
    QPointer<fwtest::BodyWorker> handOff()
    {
        RVModel* m = model;
        const quint64 map = m->mapId();
        auto* worker = new fwtest::BodyWorker([this, m, map] {
            QDeadlineTimer limit(20000);
            while (!release && !limit.hasExpired())
                QThread::msleep(1);
            QMetaObject::invokeMethod(
                m,
                [m, map] {
                    if (m->mapId() != map)
                        return;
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
