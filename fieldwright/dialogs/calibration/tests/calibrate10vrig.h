#pragma once
// An adapter fixture on the fake gateway with one 0-10 V fixture behind DALI
// child 0: its power follows the output level and the adapter's ambient
// sensor sees its light. The worker's waits run on a fast test clock.

#include <QMutex>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>

#include "calibrate10vthread.h"
#include "fakegateway.h"
#include "fixtureunit.h"
#include "offsetclock.h"
#include "pmu_remote.h"
#include "workerkit.h"

namespace fwtest {

// The rig's clock; with holdWarmup set, a worker's warm-up stands still and ends only at a
// stop, so a test meets the warm-up however fast the run before it went.
struct Calibrate10vClock : OffsetClock
{
    void pause(int ms) override
    {
        const auto* w = dynamic_cast<const Calibrate10vThread*>(QThread::currentThread());
        if (holdWarmup && w && w->job == Calibrate10vThread::Wait_for_Warmup)
            QThread::yieldCurrentThread();
        else
            OffsetClock::pause(ms);
    }
    std::atomic<bool> holdWarmup {false};
};

struct Calibrate10vRig
{
    static constexpr quint32 s_serial = 0x0C000042;

    // The registers the run changes and puts back, with their first values.
    static QList<std::pair<quint32, QString>> firstRegisters()
    {
        return {{0x05, QStringLiteral("FFFF")}, {0x60, QStringLiteral("FF")}, {0x68, QStringLiteral("03")},
                {0x71, QStringLiteral("0100")}, {0x72, QStringLiteral("0200")}};
    }

    Calibrate10vRig() : record(s_serial, 1)
    {
        clock.setFastPause(true);
        clock.setStepPerPause(100);
        unit = &gw.addUnit(s_serial);
        fitOut(*unit);
        record.setGateway(&gw);
        fitOut(record);
    }

    // The fixture's power (0.1 W) at an output level: 2 W to 63.4 W over the range.
    static quint16 powerAt(quint16 level) { return quint16(20 + level * 6 / 10); }
    // The adapter's sensor in a dark room; the fixture's light reaches it steeply at the bottom.
    static quint32 ambientAt(quint16 level, int) { return level == 0 ? 100u : quint32(45000 + 6150 * level / 1023); }

    // The adapter unit with its 0-10 V fixture, wherever the unit is reached.
    static void fitOut(fwpeer::FixtureUnit& unit)
    {
        fwpeer::DaliChild gear;
        gear.fadeTime = 2;
        gear.powerCurve = powerAt;
        unit.addDaliChild(gear);
        unit.setAmbientSensor(0, ambientAt);
        for (const auto& [reg, value] : firstRegisters())
            unit.setRegister(reg, value);
    }
    static void fitOut(PMU_Remote& record)
    {
        record.m_EEfwRevDate = 0x02011E000000ull;
        record.m_isKXA = true;
        record.setDaliChildCount(1);
        record.m_daliChildProdCode[0] = 0x86000001ull;
    }

    QString registerValue(quint32 reg) const { return unit->registerValue(reg); }

    Calibrate10vClock clock;
    CurrentClockScope clockScope {&clock};
    fwpeer::FakeGateway gw;
    fwpeer::FixtureUnit* unit = nullptr;
    PMU_Remote record;
};

}  // namespace fwtest
