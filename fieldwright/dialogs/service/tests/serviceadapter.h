#pragma once
// The shared USB wireless adapter of the service tests: simulated radio
// coprocessors on pseudo-terminals listed as adapters, the waits on test
// clocks that step on; fixtures named in cables are listed as on a USB cable.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QWidget>

#include <bit>
#include <cstdio>
#include <memory>
#include <vector>

#include "adapterjoin.h"
#include "adapterseams.h"
#include "globalgateway.h"
#include "kxworker.h"
#include "logcapture.h"
#include "offsetclock.h"
#include "radioair.h"
#include "radiocoprocessorpty.h"
#include "rvnetwork.h"
#include "scriptedprompts.h"
#include "workerkit.h"

namespace fwtest {

// A later dialog's press for nwid through join, its window shown as a user's is: true once the
// join it made (or kept) is ready.
inline bool prepareJoin(AdapterJoin& join, QWidget& window, const QString& nwid)
{
    window.show();
    int ready = -1;
    if (!join.prepareThen(nwid, [&ready](bool ok) { ready = ok ? 1 : 0; }))
        return false;
    return pumpUntil([&ready] { return ready >= 0; }, 30000) && ready == 1;
}

class ServiceAdapterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clock.setFastPause(true);
        clock.setStepPerPause(50);
        gwClock.setFastPause(true);
        // Each open peer is listed as a wireless adapter.
        seams = std::make_unique<AdapterSeams>(
            [this] {
                QStringList paths;
                for (const auto& p : peers)
                    if (p->isOpen() && QFile::exists(p->slavePath()))
                        paths << p->slavePath();
                return paths;
            },
            &clock, &gwClock, [this] { return cables; });
    }
    void TearDown() override
    {
        // Workers handed off by a dialog end before the site they talk to goes.
        EXPECT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 30000))
            << "a worker handed off is still running";
        if (HasFailure())
            for (const QString& line : log.lines())
                std::printf("log| %s\n", qPrintable(line));
        seams.reset();
    }
    fwpeer::RadioCoprocessorPty& addBarePeer()
    {
        peers.push_back(std::make_unique<fwpeer::RadioCoprocessorPty>());
        return *peers.back();
    }
    // Runs events until the holder has let the unplugged adapter go.
    bool waitUntilReleased()
    {
        QElapsedTimer waited;
        waited.start();
        while (gg->holdGateway() && waited.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
        return !gg->holdGateway();
    }

    LogCapture log {1000};
    OffsetClock clock;
    OffsetClock gwClock;
    std::vector<std::unique_ptr<fwpeer::RadioCoprocessorPty>> peers;
    QStringList cables;  // device paths of fixtures on a cable; changed between runs
    std::unique_ptr<AdapterSeams> seams;
    ScriptedPrompts prompts;
    GlobalGateway* gg = GlobalGateway::Instance();
};

}  // namespace fwtest
