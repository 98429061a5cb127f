// Power analysis and the estimator: ramps off, the fixture measures P0, P1
// and P100 and the worker polls them; drivers that cannot measure get the
// user's numbers, from which the worker programs the fixture's estimator
// before a second analysis. Old KXA-V firmware has its own short procedure.

#include "kxaconfigurationthread.h"

#include <QLocale>

#include <cmath>

#include "kxafixture.h"

namespace {

constexpr quint32 s_powerValuesValid = 0x20;
constexpr quint32 s_unset = 0xFFFFFF;
// 2.1.44 build 0 in the firmware version encoding.
constexpr quint64 s_firstNormalKXAVFirmware = 2ull << 40 | 1ull << 32 | 44ull << 24;
constexpr int s_rampPauseMs = 200;
constexpr int s_pollReadPauseMs = 100;
constexpr int s_afterStartPauseMs = 100;
constexpr int s_startFailedPauseMs = 500;
constexpr int s_minDimPauseMs = 400;
constexpr int s_qpmLevelPauseMs = 10000;
constexpr int s_oldFirmwareMeasureMs = 7000;

bool isKXAV(const PMU* p)
{
    return p->m_isKXAV || p->m_isKXAV_S_01;
}

bool takesUserNumbers(const PMU* p)
{
    return p->m_isDaliKind15 || (p->m_isQPM && p->m_qpmIs010V);
}

}  // namespace

float KXAConfigurationThread::myLog2(float x)
{
    return std::log(x) / 0.6931472f;
}

KXAConfigurationThread::Estimator KXAConfigurationThread::estimatorFor(float w0, float w1, float w100,
                                                                       quint32 minDimLevel)
{
    Estimator e;
    const float a = 10.0f * w100;
    const float slope = (a - 10.0f * w1) / float(minDimLevel);
    const float l = myLog2(65536.0f / slope);
    const double whole = std::floor(double(l));
    e.exponent = l < 0 ? 0 : quint32(whole);
    e.mantissa = quint32(std::llround(std::ldexp(1.0, int(whole)) * double(slope)));
    e.p100Tenths = quint32(a);
    e.p0Tenths = quint32(10.0f * w0);
    return e;
}

void KXAConfigurationThread::restoreRamps()
{
    KXAFixture* p = m_pmu;
    if (!p || !m_rampsOff.contains(p) || !m_savedRampUp.contains(p))
        return;
    m_rampsOff.remove(p);
    // Clean-up: runs on after a stop, each write bounded by its time-out, for at most
    // s_finishMs after the stop, however many fixtures are left to restore.
    StopDeadlineScope scope;
    const quint32 up = m_savedRampUp.value(p);
    const quint32 down = m_savedRampDown.value(p, 0);
    // Past the deadline nothing more is sent.
    const bool upBack = !scope.expired() && p->setRegister(0x71, up, false).isSuccess();
    if (upBack)
        p->m_EErampUpSpeed = up;
    else
        printToLogRed(tr("Failed to restore ramp up speed"));
    pauseMs(s_rampPauseMs);
    const bool downBack = !scope.expired() && p->setRegister(0x72, down, false).isSuccess();
    if (downBack)
        p->m_EErampDownSpeed = down;
    else
        printToLogRed(tr("Failed to restore ramp down speed"));
    pauseMs(s_rampPauseMs);
    if (!upBack || !downBack)
        reportRampsLeft(p);
}

void KXAConfigurationThread::reportRampsLeft(KXAFixture* p)
{
    // The record keeps what the run last knew the fixture to hold, and is to be verified.
    p->m_tbv = true;
    const QString text = tr("%1 is left with ramp up speed %2 and ramp down speed %3 (not written back: %4 and %5)")
                             .arg(p->getEESNStr())
                             .arg(p->m_EErampUpSpeed, 4, 16, QLatin1Char('0'))
                             .arg(p->m_EErampDownSpeed, 4, 16, QLatin1Char('0'))
                             .arg(m_savedRampUp.value(p), 4, 16, QLatin1Char('0'))
                             .arg(m_savedRampDown.value(p, 0), 4, 16, QLatin1Char('0'));
    KXDebug(1, Q_FUNC_INFO) << text;
    printToLogRed(text);
    m_rampsLeft << p->getEESNStr();
}

KXResult KXAConfigurationThread::getPowerNumbers()
{
    KXAFixture* p = m_pmu;
    KXDebug(100, Q_FUNC_INFO) << "Requesting power numbers";
    {
        std::lock_guard lock(m_answerLock);
        m_powerNumbers.clear();
    }
    // A question like the others (ask): none for a stopped run.
    const int answered = ask([this] { emit sigShowEnterPowerNumbersDialog(); }, {s_answerNumbers});
    if (isCancelled())
        return KXResult::Failure;  // no result for the fixture: the run is ending
    QList<float> numbers;
    {
        std::lock_guard lock(m_answerLock);
        if (answered == s_answerNumbers)
            numbers = m_powerNumbers;
    }
    if (numbers.size() != 3) {
        printToLogRed(tr("Failed to get power numbers. You will need to re-configure this fixture for proper power "
                         "analysis."));
        failFixture(p);
        return KXResult::Failure;
    }
    KXDebug(100, Q_FUNC_INFO) << "Got power numbers" << numbers;
    p->m_powerAt0 = quint32(1000.0f * numbers[0]);
    p->m_powerAt1 = quint32(1000.0f * numbers[1]);
    p->m_powerAt100 = quint32(1000.0f * numbers[2]);
    p->m_flags |= s_powerValuesValid;
    m_fixturePowerNumbers.insert(p, numbers);
    return KXResult::Success;
}

void KXAConfigurationThread::beginPowerAnalysis()
{
    KXAFixture* p = m_pmu;
    if (!joinIfNecessary())
        return;
    m_didDeviceWork = true;
    printToLogBlack(tr("Begin Power Analysis"));

    if (p->m_powerMeterMethod != 2 && p->supportsDimRamp() && p->m_EErampUpSpeed + p->m_EErampDownSpeed != 0
        && !m_savedRampUp.contains(p)) {
        // Kept before the first write: a write whose answer never comes may have been taken.
        m_savedRampUp.insert(p, p->m_EErampUpSpeed);
        m_savedRampDown.insert(p, p->m_EErampDownSpeed);
        m_rampsOff.insert(p);
        // A write the stop cut short fails no fixture: the run's end writes the ramps back.
        if (!p->setRegister(0x71, 0, false).isSuccess()) {
            if (isCancelled())
                return;
            printToLogRed(tr("Error temporarily disabling ramp up"));
            failFixture(p);
            return;
        }
        p->m_EErampUpSpeed = 0;
        if (!pauseMs(s_rampPauseMs))
            return;
        if (!p->setRegister(0x72, 0, false).isSuccess()) {
            if (isCancelled())
                return;
            printToLogRed(tr("Error temporarily disabling ramp down"));
            failFixture(p);
            return;
        }
        p->m_EErampDownSpeed = 0;
    }
    if (!pauseMs(s_rampPauseMs))
        return;
    m_powerQueue.removeAll(p);

    if (isKXAV(p) && p->m_EEfwRevDate < s_firstNormalKXAVFirmware) {
        KXDebug(1, Q_FUNC_INFO) << "Special KXA-V FW < 2.1.44 Power Calibration hack for" << p->getEESNStr();
        if (!joinIfNecessary())
            return;
        unsigned long active = 0;
        unsigned long inactive = 0;
        if (!p->getRegister(0x26, active).isSuccess() || !p->getRegister(0x27, inactive).isSuccess()) {
            printToLogRed(tr("Error preparing KXA-V Power Analysis"));
            failFixture(p);
            return;
        }
        const unsigned long full = p->hwDimFromSwDim(100);
        KXResult r = p->setRegister(0x26, full, false);
        if (r.isSuccess())
            r = p->setRegister(0x27, full, false);
        KXDebug(100, Q_FUNC_INFO) << "Temporary active level to 100 for" << p->getEESNStr() << r.toString();
        if (!r.isSuccess()) {
            printToLogRed(tr("Error starting KXA-V Power Analysis"));
            failFixture(p);
            return;
        }
        if (!pauseMs(s_oldFirmwareMeasureMs))
            return;
        unsigned long measured = 0;
        if (!p->getRegister(0x1F, measured).isSuccess()) {
            printToLogRed(tr("Error reading KXA-V Power Analysis"));
            failFixture(p);
            return;
        }
        p->m_powerAt0 = 1;
        p->m_powerAt1 = 2;
        p->m_powerAt100 = quint32(measured);
        p->m_flags |= s_powerValuesValid;
        r = p->setRegister(0x26, active, false);
        if (r.isSuccess())
            r = p->setRegister(0x27, inactive, false);
        KXDebug(100, Q_FUNC_INFO) << "Restore temporary active level to" << active << "for" << p->getEESNStr()
                                  << r.toString();
        restoreRamps();
        addProgress(2);
        succeedFixture(p);
        return;
    }

    if (takesUserNumbers(p)) {
        // Without the numbers there is nothing to analyse: the fixture has failed, or the run ends.
        if (!getPowerNumbers().isSuccess()) {
            printToLogRed(tr("Error starting Power Analysis: 1"));
            return;
        }
    } else if (p->m_isQPM) {
        if (!p->setRegister(0x05, 0x8001, false).isSuccess()) {
            printToLogRed(tr("Error starting Power Analysis: 2"));
            failFixture(p);
            return;
        }
        if (!pauseMs(s_qpmLevelPauseMs))
            return;
    }
    if (!p->analyzePowerForKXA().isSuccess()) {
        pauseMs(s_startFailedPauseMs);
        printToLogRed(tr("Error starting Power Analysis"));
        failFixture(p);
        return;
    }
    pauseMs(s_afterStartPauseMs);
    if (p->m_powerMeterMethod == 2)
        m_estimatorList.append(p);
    m_analysing.append(p);
    startWaitTimersForFixture(p);
    addProgress(1);
}

void KXAConfigurationThread::awaitPowerAnalysis()
{
    KXAFixture* p = m_pmu;
    if (isCancelled())
        return;
    const qint64 waited = waitElapsed(p);
    if (waited < 0) {
        KXDebug(1, Q_FUNC_INFO) << "2 Failed to find timer for fixture" << p->getEESNStr();
    } else if (waited >= s_powerPollMs) {
        // The USB adapter moves to the fixture's network only for a poll that is due.
        if (!joinIfNecessary() || isCancelled())
            return;
        restartWaitTimer(p);
        m_didDeviceWork = true;
        const struct
        {
            unsigned long reg;
            quint32* value;
            const char* error;
            const char* found;
            const char* name;
        } levels[3] = {
            {0x77, &p->m_powerAt0, "Error checking Power Analysis 0", "Power0 is %1 (%2W)", "PMU_POWER_METER_LEVEL_AT_OFF"},
            {0x78, &p->m_powerAt1, "Error checking Power Analysis Min", "Power1 is %1 (%2W)", "PMU_POWER_METER_LEVEL_AT_MIN"},
            {0x79, &p->m_powerAt100, "Error checking Power Analysis Max", "Power100 is %1 (%2W)",
             "PMU_POWER_METER_LEVEL_AT_MAX"},
        };
        bool ready = true;
        for (const auto& level : levels) {
            if (*level.value != s_unset)
                continue;
            QString text;
            const KXResult r = p->getRegister(level.reg, text);
            if (!pauseMs(s_pollReadPauseMs))
                return;
            if (!r.isSuccess()) {
                printToLogRed(tr(level.error));
                m_analysing.removeAll(p);
                failFixture(p);
                return;
            }
            if (text == QLatin1String("FFFFFFFF")) {
                ready = false;
                break;
            }
            bool ok = false;
            const qulonglong v = text.toULongLong(&ok, 16);
            if (!ok || v == 0 || v > 0xFFFFFFFFull) {
                printToLogRed(tr(level.error));
                KXDebug(1, Q_FUNC_INFO) << "Got bad value for" << level.name << text << p->getEESNStr();
                m_analysing.removeAll(p);
                failFixture(p);
                return;
            }
            printToLogGreen(tr(level.found).arg(text, QString::number(double(v) / 1000.0, 'g',
                                                                      QLocale::FloatingPointShortest)));
            *level.value = quint32(v);
            p->m_flags |= s_powerValuesValid;
            restartWaitTimer(p);
        }
        if (ready) {
            m_analysing.removeAll(p);
            const quint32 p0 = p->m_powerAt0;
            const quint32 p1 = p->m_powerAt1;
            const quint32 p100 = p->m_powerAt100;
            // A non-dimming fixture need only draw less at 0 than when lit.
            if (p->isNonDimming()) {
                if (!(p0 < p1 && p0 < p100)) {
                    printToLogRed(tr("Non Dimming Power numbers were still inconsistent"));
                    failFixture(p);
                    return;
                }
            } else if (!(p0 < p1 && p1 < p100)) {
                printToLogRed(tr("Power numbers were inconsistent"));
                failFixture(p);
                return;
            }
            restoreRamps();
            addProgress(1, false);  // sent with the pass's closing update
            succeedFixture(p);
            return;
        }
    }
    if (m_analysing.contains(p) && timedOut(p)) {
        printToLogRed(tr("Power analysis failed: timed out"));
        failFixture(p);
    }
}

void KXAConfigurationThread::beginEstimator()
{
    KXAFixture* p = m_pmu;
    if (!joinIfNecessary())
        return;
    m_didDeviceWork = true;
    unsigned long minDim = 0;
    const KXResult read = p->getRegister(0x2D, minDim);
    if (!pauseMs(s_minDimPauseMs))
        return;
    if (!read.isSuccess()) {
        printToLogRed(tr("Error reading pmu min dim value"));
        m_estimatorList.removeAll(p);
        m_analysing.removeAll(p);
        failFixture(p);
        return;
    }
    if (minDim == 0xFFFF)
        return;  // not set yet: asked again next pass

    const auto failed = [this, p] {
        KXDebug(1, Q_FUNC_INFO) << "Error setting power value for" << p->getEESNStr();
        m_estimatorList.removeAll(p);
        m_analysing.removeAll(p);
        failFixture(p);
    };
    // This fixture's own numbers, never another fixture's.
    const QList<float> n = m_fixturePowerNumbers.value(p);
    if (n.size() != 3 || minDim == 0 || !(n[2] > n[1])) {
        printToLogRed(tr("Power numbers were inconsistent"));
        failed();
        return;
    }
    const Estimator e = estimatorFor(n[0], n[1], n[2], quint32(minDim));
    const std::pair<unsigned long, quint32> writes[] = {
        {0x2E, e.p100Tenths}, {0x2F, e.mantissa}, {0x32, e.exponent | 0x80}, {0x35, e.p0Tenths},
        {0x30, 0},            {0x31, 0},          {0x33, 0},
    };
    for (const auto& [reg, value] : writes) {
        if (!p->setRegister(reg, value, false).isSuccess()) {
            failed();
            return;
        }
    }
    p->setRegister(0x34, 0, false);
    if (!p->analyzePowerForKXA().isSuccess()) {
        failed();
        return;
    }
    KXDebug(100, Q_FUNC_INFO) << "Second !A has been issued; P0, P1, and P100 numbers should be populated";
    m_estimatorList.removeAll(p);
}
