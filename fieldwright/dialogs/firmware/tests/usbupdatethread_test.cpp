#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QProgressBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

#include "bodyworker.h"
#include "devicepause.h"
#include "firmwarepackage.h"
#include "firmwareupdatesteps.h"
#include "fixtureunitpty.h"
#include "offsetclock.h"
#include "platformmap.h"
#include "pmu_remote.h"
#include "pmu_usb.h"
#include "rvmodel.h"
#include "usbupdatethread.h"
#include "workerkit.h"

namespace {

using Steps = FirmwareUpdateSteps;

// One fixture on a simulated cable, reached under a link in a temporary folder so that it can
// come back under the same name after its processor restarted; a map record of the same serial.
struct Cable
{
    static constexpr quint32 s_sn = 0x71000001;
    static constexpr quint64 s_gen3 = 0x00030107;

    Cable() : peer(s_sn)
    {
        m_previousPause = DevicePause::setHandler([](int) {});
        QSettings().setValue("logLevel", g_kxlibDebugLevel);
        EXPECT_FALSE(platformmap_load_fixtures_file(FW_SOURCE_DIR "/fieldwright/resources/fixtures.xml"));
        clock.setFastPause(true);
        clock.setStepPerPause(100);
        package = packageOpenZip(QStringLiteral(FW_TEST_DIR "/data/fixture.zip"));
        EXPECT_NE(package, nullptr);
        for (int i = 0; package && i < package->count; ++i)
            if (package->images[i].code == 0x1234 && !strcmp(package->images[i].type, "live"))
                image = &package->images[i];
        EXPECT_NE(image, nullptr);
        const QStringList v = QString::fromUtf8(image->version).split('.');
        newVersion = v.value(0).toUInt() << 16 | v.value(1).toUInt() << 8 | v.value(2).toUInt();

        link = dir.filePath("ttyFixture");
        EXPECT_TRUE(peer.linkAs(link));
        fwpeer::FixtureUnit& unit = peer.unit();
        unit.setClock([this] { return clock.steadyMs(); });
        unit.setRegister(0x41, "00001234");
        unit.setVersionAfterBootload(newVersion);

        record = new PMU_Remote(s_sn, 0x0001);
        model.m_pmus.append(record);
    }
    ~Cable()
    {
        packageCleanup(package);
        DevicePause::setHandler(m_previousPause);
    }
    // The wizard's part: the fixture found on the cable, the worker made with it.
    std::unique_ptr<USBUpdateThread> worker()
    {
        auto* transport = new PMU_USB(link);
        transport->setTimeoutMs(2000);
        bool real = false;
        fwtest::runOnAWorker([&] { real = transport->isRealPMUAtPort(); });
        EXPECT_TRUE(real);
        transport->m_EEprodCode = s_gen3;
        transport->prodCodeWasUpdated();
        transport->setTimeoutMs(s_timeoutMs);
        auto w = std::make_unique<USBUpdateThread>(Steps::FW_PIC_LIVE, newVersion, QString::fromUtf8(image->version),
                                                   package, image, &bar, &log, &model, transport);
        w->setClock(&clock);
        w->setTransportOpener([this](const QString& port) {
            std::lock_guard lock(m_lock);
            opened << port;
            openedAtMs = clock.steadyMs();
            auto* t = new PMU_USB(port);
            t->setTimeoutMs(s_timeoutMs);
            return t;
        });
        const auto add = [this](char colour) {
            return [this, colour](QTextEdit* view, const QString& t, bool) {
                std::lock_guard lock(m_lock);
                EXPECT_EQ(view, &log);
                lines << QString(colour) + ' ' + t;
                if (t.endsWith("Waiting for bootload"))
                    waitingAtMs = clock.steadyMs();
            };
        };
        const auto direct = Qt::DirectConnection;
        QObject::connect(w.get(), &USBUpdateThread::sigPrintToLogBlack, w.get(), add('b'), direct);
        QObject::connect(w.get(), &USBUpdateThread::sigPrintToLogGreen, w.get(), add('g'), direct);
        QObject::connect(w.get(), &USBUpdateThread::sigPrintToLogRed, w.get(), add('r'), direct);
        QObject::connect(w.get(), &USBUpdateThread::sigQProgressBarSetValue, w.get(),
                         [this](QProgressBar*, int v) { lastProgress = v; }, direct);
        QObject::connect(w.get(), &USBUpdateThread::sigMapChanged, w.get(), [this] { ++mapChanges; }, direct);
        return w;
    }
    // Runs the worker to its end; its current transport goes with it.
    bool run(USBUpdateThread& w)
    {
        w.start();
        const bool ended = fwtest::waitForWorkerEnd(w, 60000);
        if (!ended) {
            w.cancel();
            fwtest::waitForWorkerEnd(w, 10000);
        }
        QCoreApplication::processEvents();
        return ended;
    }
    QString all() const { return lines.join('\n'); }
    QString line(char colour, const QString& text) const { return QString(colour) + " 71000001 " + text; }

    // Long enough for a loaded machine, short enough for a fixture that never answers.
    static constexpr int s_timeoutMs = 1000;
    fwtest::OffsetClock clock;
    QTemporaryDir dir;
    QString link;
    fwpeer::FixtureUnitPty peer;
    RVModel model;
    PMU_Remote* record = nullptr;
    firmware_package* package = nullptr;
    firmware_image* image = nullptr;
    unsigned newVersion = 0;
    QProgressBar bar;
    QTextEdit log;
    QStringList lines;
    QStringList opened;
    qint64 openedAtMs = -1;
    qint64 waitingAtMs = -1;
    std::atomic<int> lastProgress {0};
    std::atomic<int> mapChanges {0};

private:
    std::mutex m_lock;
    DevicePause::Handler m_previousPause = nullptr;
};

}  // namespace

TEST(USBUpdateThread, AfterThePicBootloadTheSameNameIsOpenedAgainAndTheVersionChecked)
{
    Cable c;
    c.peer.setRestartOnProcessorBootload(true);
    auto w = c.worker();
    ASSERT_TRUE(c.run(*w)) << c.all().toStdString();

    EXPECT_TRUE(w->m_updateSucceeded) << c.all().toStdString();
    EXPECT_EQ(c.peer.unit().bootloadRequests(), QStringList {"!B"});
    // The unit hung up and came back on a fresh terminal; the worker opened the link's name
    // once the restart wait (60 s for an EZSP radio) was over.
    EXPECT_EQ(c.peer.terminals(), 2);
    EXPECT_EQ(c.opened, QStringList {c.link});
    EXPECT_GE(c.openedAtMs - c.waitingAtMs, 60000);
    const QStringList after = c.peer.unit().requests().mid(c.peer.unit().requests().lastIndexOf("!B"));
    EXPECT_TRUE(after.contains("G0000")) << after.join(' ').toStdString();
    EXPECT_TRUE(c.lines.contains(c.line('b', "New firmware version: 2.2.5 (2023-12-01)"))) << c.all().toStdString();
    EXPECT_EQ(c.lines.last(), c.line('g', "Firmware update complete"));
    // Mirrored into the map's record, on the GUI thread, and marked for verify.
    EXPECT_EQ(c.record->m_EEfwRevDate, 0x020205170C01ull);
    EXPECT_TRUE(c.record->m_tbv);
    EXPECT_GE(c.mapChanges.load(), 1);
}

TEST(USBUpdateThread, AFixtureThatNeverComesBackFailsButIsMarkedForVerify)
{
    Cable c;
    c.peer.setRestartOnProcessorBootload(false);
    auto w = c.worker();
    ASSERT_TRUE(c.run(*w)) << c.all().toStdString();

    EXPECT_FALSE(w->m_updateSucceeded);
    EXPECT_EQ(c.opened, QStringList {c.link});
    EXPECT_TRUE(c.lines.contains(c.line('r', "Unable to reconnect to fixture"))) << c.all().toStdString();
    EXPECT_FALSE(c.lines.contains(c.line('g', "Firmware update complete")));
    EXPECT_EQ(c.lastProgress.load(), 9999);
    EXPECT_TRUE(c.record->m_tbv);
}

// What the worker learned reaches the map once it is delivered, whether or not its dialog is
// still there: the map is told; a map closed before the delivery (by a close that did not wait
// for the worker) takes nothing, and the next map's fixture of that serial is not changed.
TEST(USBUpdateThread, WhatTheRunLearnedIsAChangeOfTheMapItBeganOn)
{
    for (const bool closedMeanwhile : {false, true}) {
        SCOPED_TRACE(closedMeanwhile ? "map closed meanwhile" : "map still open");
        Cable c;
        c.peer.setRestartOnProcessorBootload(true);
        auto w = c.worker();
        w->start();
        // Nothing is delivered while the run goes on: this thread runs no events meanwhile.
        ASSERT_TRUE(w->wait(QDeadlineTimer(60000))) << c.all().toStdString();
        ASSERT_TRUE(w->m_updateSucceeded) << c.all().toStdString();
        PMU_Remote* next = c.record;
        if (closedMeanwhile) {
            c.model.purge();
            next = new PMU_Remote(Cable::s_sn, 0x0001);
            c.model.m_pmus.append(next);
        }
        const quint64 before = next->m_EEfwRevDate;
        QSignalSpy told(&c.model, &RVModel::signalMapChanged);
        w.reset();
        QCoreApplication::processEvents();
        if (closedMeanwhile) {
            EXPECT_EQ(next->m_EEfwRevDate, before);
            EXPECT_FALSE(next->m_tbv);
            EXPECT_EQ(told.count(), 0);
        } else {
            EXPECT_EQ(next->m_EEfwRevDate, 0x020205170C01ull);
            EXPECT_TRUE(next->m_tbv);
            EXPECT_GE(told.count(), 1) << "the map was not told";
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(USBUpdateThread, AChecksumReadThatFailsEndsTheUpdateWithItsResult)
{
    Cable c;
    // The unit refuses the read (a silent one would keep the port waiting its full minute).
    c.peer.script().reply("C0000004B", {"ERROR: 05"});
    auto w = c.worker();
    ASSERT_TRUE(c.run(*w)) << c.all().toStdString();

    EXPECT_FALSE(w->m_updateSucceeded);
    const QString expected =
        QStringLiteral("Error %1 getting CRC from fixture.").arg(KXResult(KXResult::Failure).toString());
    EXPECT_EQ(c.lines.last(), c.line('r', expected)) << c.all().toStdString();
    EXPECT_TRUE(c.peer.unit().bootloadRequests().isEmpty());
    EXPECT_TRUE(c.opened.isEmpty());
    EXPECT_FALSE(c.record->m_tbv);
    EXPECT_EQ(c.mapChanges.load(), 0);
}

// A worker whose fixture's port open hangs after the processor's bootload, whatever its stop
// flag says, is left to end on its own: the wizard lets go of the package meanwhile, and the
// transport the worker opens then goes with the worker.
TEST(USBUpdateThread, AWorkerLeftToEndOnItsOwnKeepsWhatItsRunUses)
{
    Cable c;
    c.peer.setRestartOnProcessorBootload(true);
    std::unique_ptr<USBUpdateThread> w = c.worker();
    std::shared_ptr<firmware_package> shared(std::exchange(c.package, nullptr), packageCleanup);
    w->holdPackage(shared);
    std::mutex gate;
    std::condition_variable changed;
    bool opening = false;
    bool answer = false;
    QPointer<PMU_USB> reopened;
    w->setTransportOpener([&](const QString& port) {
        std::unique_lock lock(gate);
        opening = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::minutes(1), [&] { return answer; });
        auto* t = new PMU_USB(port);
        t->setTimeoutMs(Cable::s_timeoutMs);
        reopened = t;
        return t;
    });
    w->start();
    ASSERT_TRUE(fwtest::pumpUntil(
        [&] {
            std::lock_guard lock(gate);
            return opening;
        },
        60000))
        << c.all().toStdString();
    QPointer<USBUpdateThread> left = w.release();
    KXWorker::stopAndDelete(left, 0);
    ASSERT_FALSE(left.isNull());
    EXPECT_TRUE(left->isCancelled());
    shared.reset();
    {
        std::lock_guard lock(gate);
        answer = true;
    }
    changed.notify_all();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return left.isNull(); }, 30000)) << c.all().toStdString();
    EXPECT_TRUE(reopened.isNull());
    // The image went in before the stop: the map's record is to be verified.
    EXPECT_TRUE(c.record->m_tbv);
}
