#include "blinker.h"

#include "embergateway.h"
#include "kxclock.h"
#include "pmu.h"

namespace {

constexpr int kRetryMs = 250;
constexpr int kBlinkModeMs = 1000;
// Firmware 1.1.4 has the blink mode of register 73.
constexpr quint64 kBlinkModeFirmware = 0x10104000000ull;
constexpr unsigned long kBlinkModeRegister = 73;
constexpr unsigned long kLevelSourceRegister = 41;
constexpr unsigned long kActiveLevelRegister = 38;
constexpr unsigned long kInactiveLevelRegister = 39;
// The hardware off value, the dark half when the minimum level is not used.
constexpr unsigned long kHardwareOff = 0x8001;

}  // namespace

Blinker::Blinker(std::shared_ptr<EmberGateway> gateway, PMU* fixture, bool useMinimumLevel, int halfPeriodMs,
                 QObject* parent)
    : KXWorker(parent), m_gateway(std::move(gateway)), m_fixture(fixture), m_useMinimumLevel(useMinimumLevel),
      m_halfPeriodMs(halfPeriodMs)
{
}

Blinker::~Blinker()
{
    // Its owner hands a running blinker to stopAndDelete; one deleted while running
    // still has its run on the members that go right after.
    if (isRunning() && !stop(s_stopMs))
        wait();
}

void Blinker::updateStateMachine(KXResult result)
{
    const int previous = m_state.load();
    const int next = result.isSuccess() ? Blinking : previous == ReadingSettings ? CannotCommunicate : CommunicationLost;
    if (next == previous)
        return;
    m_state = next;
    switch (next) {
    case Blinking: emit sigStatus(true, tr("Blinking fixture"), false); break;
    case CannotCommunicate: emit sigStatus(false, tr("Can't communicate with fixture"), false); break;
    default: emit sigStatus(false, tr("Lost communication with fixture"), false); break;
    }
}

bool Blinker::sleepMs(int ms)
{
    return KXWorker::devicePause(clock(), ms) && !isCancelled();
}

template <typename Write>
bool Blinker::writeRetried(Write write, bool updateBefore)
{
    KXResult result = KXResult::Success;
    for (;;) {
        if (updateBefore)
            updateStateMachine(result);
        result = write();
        if (result.isSuccess())
            return true;
        if (result == KXResult::UsbDisconnected)
            return false;
        yieldCurrentThread();
        sleepMs(kRetryMs);
        if (!updateBefore)
            updateStateMachine(result);
        if (isCancelled())
            return false;
    }
}

void Blinker::run()
{
    m_fixture->setGateway(m_gateway.get());
    m_state = ReadingSettings;
    emit sigStatus(false, tr("Reading settings from fixture"), false);

    for (;;) {
        if (isCancelled())
            return;
        const KXResult result = m_fixture->fromPhysicalFixtureSimple();
        if (result.isSuccess())
            break;
        if (result == KXResult::UsbDisconnected)
            return;
        yieldCurrentThread();
        sleepMs(kRetryMs);
        updateStateMachine(result);
    }
    updateStateMachine(KXResult::Success);
    // A stop that came during the read leaves the fixture untouched.
    if (isCancelled())
        return;

    const unsigned long dark = m_useMinimumLevel ? (unsigned long)m_fixture->m_EEminDim : kHardwareOff;

    if (m_fixture->m_EEfwRevDate >= kBlinkModeFirmware) {
        KXDebug(800, Q_FUNC_INFO) << "Fixture supports blink mode";
        do {
            m_fixture->setRegister(kBlinkModeRegister, QStringLiteral("020004"));
            sleepMs(kBlinkModeMs);
        } while (!isCancelled());
        // The end of the blink mode goes out with the stop set: a clean-up, which the adapter
        // sends for a stopped run, its reply (not looked at) awaited at most to the stop's bound.
        const StopDeadlineScope toItsEnd;
        m_fixture->setRegister(kBlinkModeRegister, QStringLiteral("000000"));
        return;
    }

    KXDebug(100, Q_FUNC_INFO) << "Fixture does not support blink mode";
    if (isCancelled())
        return;
    unsigned long level = 0;  // the bright half first: 100 %
    for (;;) {
        if (!writeRetried([&] { return m_fixture->setRegister(kLevelSourceRegister, 5, true); }, false))
            return;
        updateStateMachine(KXResult::Success);
        if (isCancelled())
            return;
        if (!writeRetried([&] { return m_fixture->setRegister(kActiveLevelRegister, level, false); }, false))
            return;
        if (!writeRetried([&] { return m_fixture->setRegister(kInactiveLevelRegister, level, false); }, true))
            return;
        if (!writeRetried([&] { return m_fixture->setRegister(kLevelSourceRegister, 1, true); }, false))
            return;
        updateStateMachine(KXResult::Success);
        level = level == 0 ? dark : 0;
        sleepMs(m_halfPeriodMs);
        if (isCancelled())
            return;
    }
}
