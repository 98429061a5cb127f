#pragma once
// One fixture as a radio node behind the shared adapter on the simulated coprocessor, which
// hears network B07: the shared adapter's waits on ggClock, the adapter's own on gwClock, the
// dialogs' on clock.

#include <gtest/gtest.h>

#include <QString>

#include <cstdio>
#include <memory>

#include "adapterseams.h"
#include "logcapture.h"
#include "offsetclock.h"
#include "radioair.h"
#include "radiocoprocessorpty.h"
#include "rvmodel.h"
#include "scriptedprompts.h"
#include "shortaddresscache.h"
#include "workerkit.h"

namespace fwtest {

template <class AdapterClock>
class B07Site : public ::testing::Test
{
protected:
    static constexpr quint32 s_sn = 0x0A5B1234;

    explicit B07Site(int logLevel) : log(logLevel) {}

    void SetUp() override
    {
        ggClock.setStepPerPause(50);
        gwClock.setFastPause(true);
        gwClock.paceAtOnce();  // the joins run on workers
        ShortAddressCache::Instance()->removeAddressForSN(s_sn);
        seams = std::make_unique<AdapterSeams>([this] { return QStringList {adapter.slavePath()}; }, &ggClock,
                                               &gwClock);
        adapter.core().addNetwork(airOf(QStringLiteral("B07"), 0x0100));
        unit = &adapter.core().addFixture(s_sn, quint16(s_sn & 0xFFFF));
    }
    void TearDown() override
    {
        if (HasFailure())
            for (const QString& line : log.lines())
                std::printf("log| %s\n", qPrintable(line));
        seams.reset();
        ShortAddressCache::Instance()->removeAddressForSN(s_sn);
    }

    LogCapture log;
    OffsetClock clock;
    CurrentClockScope clockScope {&clock};
    OffsetClock ggClock;
    AdapterClock gwClock;
    fwpeer::RadioCoprocessorPty adapter;
    std::unique_ptr<AdapterSeams> seams;
    ScriptedPrompts prompts;
    RVModel model;
    fwpeer::FixtureUnit* unit = nullptr;  // the fixture, from SetUp on
};

}  // namespace fwtest
