/*
 * Measures a 0-10 V fixture on a worker thread, as a state machine that run() drives through job.
 * Each step talks to the fixture through the worker's own copy and moves the job on with setJob; a
 * failure or a stop leads to Cleanup instead. The early steps save and zero the settings that
 * would disturb a reading, pick a sensor gain, warm the fixture up and read its limits; the later
 * ones search a hardware level for each power target, fit the curve and wait for the dialog's
 * save. Marks set along the way tell cleanup() what to put back. The dialog steers the run through
 * flags and hears from it through signals.
 */
#include "calibrate10vthread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>

#include "fixturecharacterization.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "fixtureunitcopy.h"
#include "pmu_remote.h"
#include "rvmodel.h"

namespace {

constexpr unsigned long kManualLevel = 0x0005;
// Written, this register takes the gain step; read, it gives the ambient level (see validateGain).
constexpr unsigned long kAmbient = 0x0059;
constexpr unsigned long kLedOverride = 0x0060;
constexpr unsigned long kLightBars = 0x0068;
constexpr unsigned long kRampUp = 0x0071;
constexpr unsigned long kRampDown = 0x0072;

// Counts all tries, the first included. Each failed one is followed by a pause of 1 s, so a silent
// fixture holds up a call for at least 5 s.
constexpr int kRetries = 5;

QString watts(float w)
{
    return QString::number(double(w), 'g', 6);
}

// Pads to two digits but does not cut: 5 gives "05", 12 gives "0c" and 300 would give "12c".
QString twoHex(quint64 v)
{
    return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0'));
}

}  // namespace

class Calibrate10vThread::Unit : public FixtureUnitCopy
{
public:
    using FixtureUnitCopy::FixtureUnitCopy;
};

Calibrate10vThread::Calibrate10vThread(const PMU* fixture, Gateway* gateway, MapNodeChange map, QObject* parent)
    : KXWorker(parent), m_map(std::move(map))
{
    if (!fixture)
        return;
    m_fixture = std::make_unique<Unit>(*fixture, gateway);
    // The serial is the way back to the map's record in deliver(); no pointer to the record is
    // kept, as it may leave the map during the run.
    m_serial = fixture->m_EEsn;
}

// Defined here, where Unit is a complete type, as destroying the owned copy needs.
Calibrate10vThread::~Calibrate10vThread() = default;

QString Calibrate10vThread::jobName(JOB job)
{
    // Indexed by the value of JOB, so a new job needs its name at the same position, with Done
    // staying last as the upper bound.
    static const char* const names[] = {"Prepare", "Validate", "Wait_for_Warmup", "Get_Boundaries",
                                        "Find_Min_Power", "Post_Min_Power_Steps", "Cleanup", "Done"};
    const int i = int(job);
    return i >= 0 && i <= int(Done) ? QString::fromLatin1(names[i]) : QStringLiteral("?");
}

void Calibrate10vThread::setJob(JOB next)
{
    // Compare-and-set: a Cleanup set by the dialog at the same moment wins over
    // the step moving on, so a stop is never lost.
    JOB current = job.load();
    // Done is final and Cleanup gives way only to Done. A failed exchange reloads current, so the
    // test runs again on the new value: if the dialog sets Cleanup while prepare() asks for
    // Validate, the next round sees Cleanup and returns.
    do {
        if (current == Done || (current == Cleanup && next != Done))
            return;
    } while (!job.compare_exchange_weak(current, next));
    KXDebug(100, Q_FUNC_INFO) << jobName(next);
}

// Does nothing once the job is Cleanup or Done, so a late stop can neither restart a restore nor
// revive a finished run.
void Calibrate10vThread::moveToCleanup()
{
    JOB current = job.load();
    do {
        if (current == Cleanup || current == Done)
            return;
    } while (!job.compare_exchange_weak(current, Cleanup));
}

// Both halves are needed: the flag ends the step under way at its next check, and the job keeps
// that step's own setJob from moving on.
void Calibrate10vThread::requestStop()
{
    stopRequested = true;
    moveToCleanup();
}

void Calibrate10vThread::failWithMessage(const QString& message)
{
    // The stop comes before the signal, so the job has already left the measuring steps when the
    // dialog hears of the failure. The caller still has to return by itself.
    requestStop();
    emit sigFailWithMessage(message);
}

QString Calibrate10vThread::measurementFilePath()
{
    return FixtureCharacterization::getPathToUserFixtureConfigurations() + QStringLiteral("/calibration_0_10v.txt");
}

void Calibrate10vThread::log(const QString& text, bool error)
{
    emit sigLogMessage(text, error);
}

std::array<Calibrate10vThread::Ramp, 2> Calibrate10vThread::ramps()
{
    // The entries point into the worker's own members, so what prepare() stores through this
    // temporary array is there for cleanup() to read through another one. Each ramp goes with its
    // register, kept text, mark and word for the log.
    return {{{kRampUp, &m_keptRampUp, &m_rampUpZeroed, "up"}, {kRampDown, &m_keptRampDown, &m_rampDownZeroed, "down"}}};
}

// Waits in slices of at most s_pollMs so that a stop is noticed soon, and returns false when cut
// short. Many callers ignore the result and test stopRequested afterwards.
bool Calibrate10vThread::pauseMs(int ms)
{
    KXClock* c = clock();
    const qint64 end = c->steadyMs() + ms;
    for (;;) {
        if (stopRequested || isCancelled())
            return false;
        // Counted from a fixed end, so slices that run long do not add up.
        const qint64 left = end - c->steadyMs();
        if (left <= 0)
            return true;
        c->pause(int(std::min<qint64>(left, s_pollMs)));
    }
}

// A failure here has already stopped the run and told the dialog, so the caller only has to
// return.
bool Calibrate10vThread::setLevel(int level)
{
    QString reply;
    if (m_fixture->writeDaliHardwareLevel(daliChild(), quint16(level), reply).isSuccess()) {
        log(QStringLiteral("Set hardware level to %1").arg(level));
        return true;
    }
    failWithMessage(QStringLiteral("Communication error trying to set hardware level to %1: %2. Please try again.")
                        .arg(level)
                        .arg(reply));
    return false;
}

// Unlike setLevel, this does not end the run when the writes fail: after the last try the search
// simply goes on. It also leaves successful writes out of the log.
void Calibrate10vThread::applyLevelWithRetries(int level)
{
    for (int attempt = 0; attempt < kRetries; ++attempt) {
        QString reply;
        if (m_fixture->writeDaliHardwareLevel(daliChild(), quint16(level), reply).isSuccess())
            return;
        pauseMs(1000);
    }
}

void Calibrate10vThread::readPowerWithRetries(float& power)
{
    for (int attempt = 0; attempt < kRetries; ++attempt) {
        QString reply;
        // Read into a local first, so after five failures power still holds the caller's last
        // value. In level_search that value is still above the target, and the loop takes one more
        // step down.
        float w = 0;
        if (m_fixture->dali_get_power_meter(daliChild(), w, reply).isSuccess()) {
            power = w;
            return;
        }
        pauseMs(1000);
    }
}

bool Calibrate10vThread::warmupSkipped() const
{
    // A support engineer's shortcut: it spoils the measurement, so it counts only in support mode.
    if (!QSettings().value(QStringLiteral("supportModeEnabled"), false).toBool())
        return false;
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Without the test for an empty path, "/skip" would be looked up in the root folder.
    return !desktop.isEmpty() && QFileInfo::exists(desktop + QStringLiteral("/skip"));
}

void Calibrate10vThread::run()
{
    if (stopRequested)
        log(QStringLiteral("User canceled"), true);
    // The job is read afresh each round. A step that returns with the job unchanged and no stop
    // asked is entered again, so a new step has to end in setJob or in a stop.
    while (job.load() != Done) {
        if (stopRequested)
            moveToCleanup();
        switch (job.load()) {
        case Prepare: prepare(); break;
        case Validate: validateGain(); break;
        case Wait_for_Warmup: waitForWarmup(); break;
        case Get_Boundaries: get_boundaries(); break;
        case Find_Min_Power: find_min_power(); break;
        case Post_Min_Power_Steps: postMinPowerSteps(); break;
        case Cleanup: {
            // The restore runs to its end after a stop (the dialog hands the worker off as it
            // closes), within the workers' bound.
            const StopDeadlineScope toTheEnd;
            cleanup();
            break;
        }
        case Done: break;
        }
    }
    // Comes after the restore, so the answer passed on is that of the last exchange, including
    // those of cleanup().
    deliver();
}

void Calibrate10vThread::deliver()
{
    // The only field of the record the run's exchanges change: whether the fixture answered
    // the last of them (its item shows it). The map is told only when the record took a change.
    if (!m_fixture)
        return;
    const quint64 serial = m_serial;
    const qint32 state = m_fixture->m_lastCommandState;
    const char* const fn = Q_FUNC_INFO;
    // The lambda takes copies and never touches the worker, which may be gone by the time it runs.
    // fn is captured because Q_FUNC_INFO inside the lambda would name the lambda instead.
    m_map.postModel([serial, state, fn](RVModel& model) {
        PMU* record = model.getPMUbySN(serial);
        if (!record) {
            const QString sn = QStringLiteral("%1").arg(serial, 8, 16, QLatin1Char('0')).toUpper();
            KXDebug(100, fn)
                << QStringLiteral("The map has no record of fixture %1 any more; the run's last answer dropped").arg(sn);
            return false;
        }
        if (record->m_lastCommandState == state)
            return false;
        record->m_lastCommandState = state;
        return true;
    });
}

void Calibrate10vThread::prepare()
{
    log(QStringLiteral("Characterizing child %1").arg(child.load()));
    log(QStringLiteral("Preserving initial state"));
    QString reply;
    // Nothing has been changed yet, so a fixture that fails this read is left as it was. The data
    // read goes to the log only; cleanup() does not write it back.
    if (!m_fixture->readDaliMemoryBank(daliChild(), 2, 3, 14, reply).isSuccess()) {
        failWithMessage(
            QStringLiteral("Unable to read existing characterization data from fixture: %1. Please try again.").arg(reply));
        return;
    }
    log(QStringLiteral("Read existing characterization data from fixture: %1").arg(reply));

    if (stopRequested)
        return;
    if (!m_fixture->setRegister(kLedOverride, QStringLiteral("00")).isSuccess()) {
        failWithMessage(QStringLiteral("Communication error trying to disable status LEDs. Please try again."));
        return;
    }
    log(QStringLiteral("Disabled status LEDs"));
    // Set only once the write succeeded, as a restore is due only then. The old LED value is not
    // read; cleanup() writes FF.
    m_ledsOverridden = true;

    if (stopRequested)
        return;
    unsigned long bars = 0;
    if (!m_fixture->getRegister(kLightBars, bars).isSuccess()) {
        failWithMessage(QStringLiteral("Communication error trying to preserve lightbar count. Please try again."));
        return;
    }
    if (bars == 0) {
        failWithMessage(QStringLiteral("Error: this fixture needs to go through the Configure Lighting Sensor process "
                                       "prior to characterization. It is reporting 0 light bars."));
        return;
    }
    // Kept for cleanup() before the register is zeroed below; read afterwards, it would only give
    // back the zero.
    m_keptLightBars = int(bars);
    log(QStringLiteral("Preserved lightbar count (%1)").arg(m_keptLightBars));
    if (m_keptLightBars >= 1) {
        if (!m_fixture->setRegister(kLightBars, QStringLiteral("00")).isSuccess()) {
            failWithMessage(QStringLiteral("Communication error trying to zero lightbar count. Please try again."));
            return;
        }
        log(QStringLiteral("Zeroed lightbar count"));
        m_lightBarsZeroed = true;
    }

    for (const Ramp& r : ramps()) {
        const QString word = QString::fromLatin1(r.word);
        if (stopRequested)
            return;
        if (!m_fixture->getRegister(r.reg, *r.kept).isSuccess()) {
            failWithMessage(QStringLiteral("Communication error trying to preserve ramp %1 speed. Please try again.").arg(word));
            return;
        }
        // A ramp already at "0000" needs neither zeroing nor restoring and stays unmarked. Any
        // other speed is marked before the write that zeroes it, so cleanup() writes it back even
        // if that write reports a failure.
        if (*r.kept != QLatin1String("0000")) {
            log(QStringLiteral("Preserved ramp %1 speed: %2").arg(word, *r.kept));
            *r.mark = true;
        } else {
            log(QStringLiteral("Ramp %1 speed is zero").arg(word));
        }
        if (stopRequested)
            return;
        if (*r.mark && !m_fixture->setRegister(r.reg, 0, false).isSuccess()) {
            failWithMessage(QStringLiteral("Communication error trying to zero ramp %1 speed. Please try again.").arg(word));
            return;
        }
    }

    if (stopRequested)
        return;
    // With ramps and fade at zero the output follows a new level at once; otherwise the readings
    // taken 400 ms after a change could catch it still moving. The old fade time is not read, and
    // cleanup() sets a fixed 2.
    if (!m_fixture->writeDaliFadeTime(daliChild(), 0, reply).isSuccess()) {
        failWithMessage(QStringLiteral("Communication error trying to zero fade time. Please try again."));
        return;
    }
    log(QStringLiteral("Zeroed fade time"));
    m_fadeZeroed = true;
    if (stopRequested)
        return;
    setJob(Validate);
}

void Calibrate10vThread::validateGain()
{
    log(QStringLiteral("Checking ambient level"));
    // Takes the first gain whose reading is below 0xF000 (61440). Readings of 65535 at gain 0,
    // 64000 at gain 1 and 30000 at gain 2 leave gain 2 set. The gain then stays for the rest of
    // the run, so the on, off and minimum readings share one scale.
    for (int gain = 0; gain < 4; ++gain) {
        if (stopRequested)
            return;
        if (!m_fixture->setRegister(kAmbient, twoHex(quint64(gain)).toUpper()).isSuccess()) {
            failWithMessage(QStringLiteral("Communication error trying set gain: %1. Please try again.").arg(gain));
            return;
        }
        // Gives the sensor time to read at the new gain. The result can be ignored because the
        // stop flag is tested right after.
        pauseMs(1000);
        if (stopRequested)
            return;
        unsigned long ambient = 0;
        if (!m_fixture->getRegister(kAmbient, ambient).isSuccess()) {
            failWithMessage(QStringLiteral("Communication error trying read level at gain: %1. Please try again.").arg(gain));
            return;
        }
        if (ambient < 0xF000) {
            log(QStringLiteral("Ambient level valid"));
            setJob(Wait_for_Warmup);
            return;
        }
        pauseMs(1000);
    }
    failWithMessage(QStringLiteral("Problem: Ambient level too bright for characterization"));
}

void Calibrate10vThread::waitForWarmup()
{
    int waitMs = s_warmupMs;
    if (warmupSkipped()) {
        waitMs = s_skipWarmupMs;
        KXDebug(1, Q_FUNC_INFO) << "Skipping wait";
    }
    if (!setLevel(1023))
        return;
    // The output stays forced from here on: a stop during the warm-up must put it back too.
    m_levelOverridden = true;
    log(waitMs == s_warmupMs ? QStringLiteral("Waiting 5 minutes for fixture power to stabilize")
                             : QStringLiteral("Waiting %1 seconds for fixture power to stabilize").arg(waitMs / 1000));
    KXClock* c = clock();
    // Taken after the level was set, so the whole wait is spent at full output.
    const qint64 start = c->steadyMs();
    // One countdown text per whole second passed: a poll rarely lands on the exact millisecond.
    qint64 shownSecond = -1;
    for (;;) {
        const qint64 elapsed = c->steadyMs() - start;
        if (elapsed >= waitMs)
            break;
        if (stopRequested || isCancelled())
            return;
        const qint64 second = elapsed / 1000;
        if (second > shownSecond) {
            shownSecond = second;
            // With a wait of 300000 ms and 61250 ms passed, second is 61 and 239 s remain, shown
            // as 3:59.
            const qint64 remaining = waitMs / 1000 - second;
            emit sigTimeRemainingMessage(QStringLiteral("Time Remaining: %1:%2")
                                             .arg(remaining / 60)
                                             .arg(remaining % 60, 2, 10, QLatin1Char('0')));
        }
        c->pause(100);
        yieldCurrentThread();
    }
    emit sigTimeRemainingMessage(QString());
    setJob(Get_Boundaries);
}

// Reads full output first, while the fixture is still warm from the wait, then darkness. ambientOn
// and ambientOff become the two ends of the scale that create_target_levels divides into 254
// steps.
void Calibrate10vThread::get_boundaries()
{
    log(QStringLiteral("Scanning boundaries"));
    if (!setLevel(1023))
        return;
    m_levelOverridden = true;
    // Power is read 2 s after the level was set and the ambient sensor another 800 ms later, so
    // both see a settled output.
    pauseMs(2000);
    if (stopRequested)
        return;
    QString reply;
    if (!m_fixture->dali_get_power_meter(daliChild(), readings.powerMax, reply).isSuccess()) {
        failWithMessage(QStringLiteral("Communication failure (getting DALI power meter): %1. Please try again.")
                            .arg(watts(readings.powerMax)));
        return;
    }
    log(QStringLiteral("Got DALI power meter: %1").arg(watts(readings.powerMax)));

    pauseMs(800);
    unsigned long ambient = 0;
    if (!m_fixture->getRegister(kAmbient, ambient).isSuccess()) {
        failWithMessage(QStringLiteral("Communication failure (gettting ambient value for max). Please try again."));
        return;
    }
    readings.ambientOn = ambient;
    log(QStringLiteral("Got ambient sensor on value: %1").arg(readings.ambientOn));

    if (!setLevel(0))
        return;
    if (stopRequested)
        return;
    // prepare() left the light bar count at zero. It is raised to 1 just for the write of the
    // manual level and zeroed again before the dark reading. m_lightBarsZeroed stays set
    // throughout, so a stop between these writes still gets the kept count restored.
    if (!m_fixture->setRegister(kLightBars, QStringLiteral("01")).isSuccess()) {
        failWithMessage(QStringLiteral("Communication failure (setting number of light bars to 1.) Please try again."));
        return;
    }
    if (!m_fixture->setRegister(kManualLevel, 0x8001, false).isSuccess()) {
        failWithMessage(QStringLiteral("Communication failure (setting pmu light level to 0.) Please try again."));
        return;
    }
    m_manualLevelForced = true;
    if (!m_fixture->setRegister(kLightBars, QStringLiteral("00")).isSuccess()) {
        failWithMessage(QStringLiteral("Communication failure (setting number of light bars to 0.) Please try again."));
        return;
    }
    // The dark reading is the baseline for every later ambient comparison, so the light gets 2 s
    // to go out first.
    pauseMs(2000);
    if (!m_fixture->getRegister(kAmbient, ambient).isSuccess()) {
        failWithMessage(QStringLiteral("Communication failure (getting ambient value for off.) Please try again."));
        return;
    }
    readings.ambientOff = ambient;
    log(QStringLiteral("Got ambient sensor off value: %1").arg(readings.ambientOff));
    if (stopRequested)
        return;
    setJob(Find_Min_Power);
}

void Calibrate10vThread::find_min_power()
{
    pauseMs(400);
    hardwareLevel = 1;
    if (!setLevel(1))
        return;
    if (stopRequested)
        return;
    // Cleared before the signal shows the controls. Cleared afterwards, it could wipe out a quick
    // press of Finished, and the wait below would not end.
    minPowerFound = false;
    emit sigShowFindMinPowerControls();
    // The dialog sends the Brighter and Dimmer levels itself meanwhile. The wait for the
    // user looks at the flags in real time, not in steps of the clock.
    while (!minPowerFound && !stopRequested && !isCancelled())
        waitMs(s_pollMs);
    if (stopRequested)
        return;

    QString reply;
    // Measured at whatever level the user left the fixture on; this power becomes the lowest
    // target of the search.
    if (!m_fixture->dali_get_power_meter(daliChild(), readings.powerMin, reply).isSuccess()) {
        failWithMessage(QStringLiteral("Communication failure (getting DALI power meter: %1.) Please try again.")
                            .arg(watts(readings.powerMin)));
        return;
    }
    if (stopRequested)
        return;
    pauseMs(800);
    unsigned long ambient = 0;
    if (!m_fixture->getRegister(kAmbient, ambient).isSuccess()) {
        failWithMessage(QStringLiteral("Communication failure (getting ambient value for min.) Please try again."));
        return;
    }
    readings.ambientMin = ambient;
    log(QStringLiteral("Got ambient sensor min value: %1").arg(readings.ambientMin));
    const Readings& r = readings;
    // create_target_levels casts ambientOn - ambientOff to an unsigned type, so a negative
    // difference would turn into a huge step. Readings of 1000/900/950 fail here because the
    // minimum is darker than off. Equal readings pass and are caught later by the empty target
    // list.
    if (!(r.ambientOn >= r.ambientMin && r.ambientMin >= r.ambientOff)) {
        failWithMessage(QStringLiteral("Max/Min/Off values were inconsistent: [%1/%2/%3]. Please try again.")
                            .arg(r.ambientOn)
                            .arg(r.ambientMin)
                            .arg(r.ambientOff));
        return;
    }
    if (stopRequested)
        return;
    setJob(Post_Min_Power_Steps);
}

void Calibrate10vThread::postMinPowerSteps()
{
    levelsFound = false;
    fitFound = false;
    create_target_levels();
    if (targetLevels.isEmpty()) {
        // Full output, minimum and off read alike: nothing to search for.
        failWithMessage(QStringLiteral("No target levels could be computed"));
        return;
    }
    // Leaves its result in the measurement file, which findPolynomialFit() reads back. On false
    // the failure or stop has been dealt with inside, and the job only has to end in Cleanup.
    levelsFound = levels_search();
    if (levelsFound) {
        fitFound = findPolynomialFit();
        if (!fitFound)
            KXDebug(1, Q_FUNC_INFO) << "Bug: findPolynomialFit returned false";
    }
    if (fitFound) {
        // Cleared before the signal for the same reason as minPowerFound: a save that ended
        // quickly must not be forgotten.
        characterizationSaved = false;
        emit sigReadyToSaveCharacterization();
        while (!characterizationSaved && !stopRequested && !isCancelled()) {
            // The exchange takes a request exactly once. The loop goes on after the write until
            // characterizationSaved is set, so the dialog can ask for another save if this one
            // failed.
            if (m_saveRequested.exchange(false))
                writeCharacterization();
            else
                pauseMs(s_pollMs);
        }
        if (stopRequested)
            return;
    }
    setJob(Cleanup);
}

// The values are stored before the flag, since the worker reads them as soon as it has taken the
// flag. The worker clears the flag before it writes, so this must not be called again until that
// write has ended.
void Calibrate10vThread::requestSave(const QList<int>& curve, int minDim)
{
    m_saveCurve = curve;
    m_saveMinDim = minDim;
    m_saveRequested = true;
}

void Calibrate10vThread::writeCharacterization()
{
    if (!m_fixture)
        return;
    // The dialog's Stop and Cancel end the exchange at once.
    const StopFlagScope stops(stopRequested);
    // Each write is logged as it ends; one a stop ended ends the save without a word.
    const auto logged = [this](bool written, const char* done, const char* failed) {
        // False means stopped, not failed. A failed write is logged and still returns true, so the
        // curve is tried even when the minimum dim was not written.
        if (stopRequested)
            return false;
        log(QString::fromLatin1(written ? done : failed), !written);
        return true;
    };
    const bool minDimWritten = m_fixture->writeAllDaliChildrenMinDim(m_saveMinDim, false);
    if (!logged(minDimWritten, "Wrote min dim to all children",
                "Communication failure (setting min dim.) Please try again."))
        return;
    const bool curveWritten = m_fixture->writeAllDaliChildrenCurve(m_saveCurve, false);
    if (!logged(curveWritten, "Wrote characterization data to fixture",
                "Communication failure (writing characterization data to fixture.) Please try again."))
        return;
    // Sent after failed writes too, with the two flags telling which ones succeeded; only a stop
    // suppresses it. The values are those the worker's copy holds after the writes.
    emit sigCharacterizationWritten(minDimWritten, m_fixture->m_EEDaliMinDim, curveWritten, m_fixture->m_EEDaliDimCurve);
}

bool Calibrate10vThread::levels_search()
{
    log(QStringLiteral("Searching for levels\nPlease wait: this could take as long as 15 minutes"));
    emit sigShowLevelsProgressControls(true);
    const QString folder = FixtureCharacterization::getPathToUserFixtureConfigurations();
    if (!QDir(folder).exists() && !FixtureCharacterization::createFolderForFixtureCharacterizations()) {
        log(QStringLiteral("Unable to find or create the directory to save the characterization."), true);
        failWithMessage(QStringLiteral("(%1)").arg(folder));
        return false;
    }
    QFile file(measurementFilePath());
    // Truncated, so no levels of an earlier run are left to be mixed into the fit.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Text)) {
        log(QStringLiteral("Failed to open file to write levels"), true);
        failWithMessage(QFileInfo(file).absoluteFilePath());
        KXDebug(1, Q_FUNC_INFO) << "file error" << int(file.error());
        return false;
    }
    QTextStream out(&file);
    out << "calibration_0_10v\n";
    emit sigUpdateLevelsProgress(0);
    int shown = 0;

    // Finds a starting level bright enough for the first target, because level_search can only go
    // down from there.
    int level = level_search_max(targetLevels.first());
    if (level == -1) {
        failWithMessage(QStringLiteral("Failed level_search_max"));
        return false;
    }
    const int n = int(targetLevels.size());
    for (int k = 1; k <= n; ++k) {
        // Counted as the search for target k starts, and sent only when the whole percent grows:
        // with 244 targets k = 1 and 2 give 0 and send nothing, k = 3 gives 1.
        const int percent = int(float(k) / float(n) * 100.0f);
        if (percent > shown) {
            shown = percent;
            emit sigUpdateLevelsProgress(percent);
        }
        // The targets fall, so each search starts from the level found for the one before and
        // usually needs only a few steps.
        level = level_search(level, targetLevels.at(k - 1));
        if (level == -1) {
            failWithMessage(QStringLiteral("Failed level_search"));
            return false;
        }
        if (stopRequested)
            return false;
        // One line for each target, brightest first. The fit derives the dim value from the
        // position of the line alone, so none may be left out or reordered.
        out << level << "\n";
    }
    // The text stream has its own buffer. Closing the file without the flush could lose the last
    // lines, and the fit reads the file straight afterwards.
    out.flush();
    file.close();
    emit sigShowLevelsProgressControls(false);
    log(QStringLiteral("Found levels"));
    return true;
}

// Climbs from 0x1FF (511) in steps of 10 until the power reaches the target. Overshooting does no
// harm, as level_search then comes down in single steps. Returns -1 on failure or stop.
int Calibrate10vThread::level_search_max(float target)
{
    if (!setLevel(0x1FF))
        return -1;
    pauseMs(400);
    QString reply;
    float power = 0;
    if (!m_fixture->dali_get_power_meter(daliChild(), power, reply).isSuccess()) {
        failWithMessage(QStringLiteral("Communication failure (getting DALI power meter: %1.) Please try again.")
                            .arg(watts(readings.powerMax)));
        return -1;
    }
    if (target <= power)
        return 0x1FF;
    int level = 0x1FF;
    do {
        // From 1014 on another step of 10 would pass 1023. The climb runs 511, 521, up to 1021 and
        // then returns 1023 without setting it; level_search writes its starting level itself.
        if (level > 1013) {
            KXDebug(100, Q_FUNC_INFO) << "level_search_max returning" << 1023;
            return 1023;
        }
        applyLevelWithRetries(level + 10);
        yieldCurrentThread();
        if (stopRequested)
            return -1;
        pauseMs(400);
        readPowerWithRetries(power);
        level += 10;
    } while (power < target);
    KXDebug(100, Q_FUNC_INFO) << "level_search_max returning" << level;
    return level;
}

int Calibrate10vThread::settleLevel(int lastLevel, float power, float previousPower, float target)
{
    // One less, as the shipped default curves were measured; new curves stay comparable.
    int level = lastLevel;
    // lastLevel is the first level at or below the target, and previousPower was read before that
    // step. For target 20.0 at level 500, power 19.8 after 20.1 compares 0.2 with 0.1 and gives
    // 499; power 19.95 after 20.2 gives 500.
    if ((target - power) > (previousPower - target))
        level = lastLevel - 1;
    return level <= 0 ? 0 : level;
}

// Walks down from start one level at a time until the power is no longer above the target, then
// lets settleLevel choose. Returns -1 on failure or stop. A failure to set or read the starting
// level ends the run, while the later steps use the retrying helpers.
int Calibrate10vThread::level_search(int start, float target)
{
    QString reply;
    if (!m_fixture->writeDaliHardwareLevel(daliChild(), quint16(start), reply).isSuccess()) {
        failWithMessage(QStringLiteral("Communication error trying to set hardware level to %1. Please try again.").arg(start));
        return -1;
    }
    pauseMs(400);
    float power = 0;
    if (!m_fixture->dali_get_power_meter(daliChild(), power, reply).isSuccess()) {
        failWithMessage(QStringLiteral("Communication failure (getting DALI power meter: %1.) Please try again.")
                            .arg(watts(readings.powerMax)));
        return -1;
    }
    int level = start;
    // If the first reading is already below the target the loop does not run and both powers are
    // equal, so settleLevel returns start - 1, or 0 for a start of 0.
    float previous = power;
    while (power > target) {
        // There is no level below 0 to try, so the search ends here with 1.
        if (level == 0)
            return 1;
        previous = power;
        --level;
        applyLevelWithRetries(level);
        pauseMs(400);
        yieldCurrentThread();
        if (stopRequested)
            return -1;
        readPowerWithRetries(power);
        KXDebug(700, Q_FUNC_INFO) << level << double(power) << double(target);
    }
    return settleLevel(level, power, previous, target);
}

void Calibrate10vThread::cleanup()
{
    log(QStringLiteral("Restoring initial state"));
    // Every marked item is tried: one failure must not leave the rest changed.
    bool restored = true;
    const auto step = [&](bool& mark, const std::function<KXResult(QString&)>& action, const QString& success,
                          const QStringList& failure) {
        // Unmarked items are skipped, so after an early stop only what the run had changed is
        // written. A mark is cleared on success alone.
        if (!mark)
            return;
        QString reply;
        if (action(reply).isSuccess()) {
            mark = false;
            log(success);
            return;
        }
        restored = false;
        // %1 was filled in when the line was built, so arg() puts the fixture's reply into the %2
        // that is left.
        for (const QString& line : failure)
            log(line.contains(QLatin1String("%2")) ? line.arg(reply) : line, true);
    };

    step(m_ledsOverridden, [&](QString&) { return m_fixture->setRegister(kLedOverride, QStringLiteral("FF")); },
         QStringLiteral("Re-enabled status LEDs"),
         {QStringLiteral("Communication error trying to re-enable status LEDs. Please try again.")});
    const int bars = m_keptLightBars;
    // The step clears this local flag rather than the member, so the block below carries a success
    // over and forgets the kept count. A kept count of 2 is written as "02".
    bool barsMark = m_lightBarsZeroed && bars >= 1;
    step(barsMark, [&](QString&) { return m_fixture->setRegister(kLightBars, twoHex(quint64(bars))); },
         QStringLiteral("Restored lightbar count to %1").arg(bars),
         {QStringLiteral("Communication error trying to restore lightbar count. Please try again.")});
    if (m_lightBarsZeroed && !barsMark) {
        m_lightBarsZeroed = false;
        m_keptLightBars = -1;
    }
    for (const Ramp& r : ramps()) {
        const QString word = QString::fromLatin1(r.word);
        const QString text = *r.kept;
        step(*r.mark, [&](QString&) { return m_fixture->setRegister(r.reg, text); },
             QStringLiteral("Restored ramp %1 speed to %2").arg(word, text),
             {QStringLiteral("Communication error trying to restore ramp %1 speed. Please try again.").arg(word)});
        // The kept text goes once no restore is pending; after a failed restore it stays along
        // with its mark.
        if (!*r.mark)
            r.kept->clear();
    }
    step(m_levelOverridden, [&](QString& reply) { return m_fixture->writeDaliHardwareLevel(daliChild(), 0, reply); },
         QStringLiteral("Set hardware level to %1").arg(0),
         {QStringLiteral("Communication error trying to set hardware level to %1: %2. Please try again.").arg(0)});
    // Undoes the 0x8001 that get_boundaries() wrote. If it fails the level stays forced, hence the
    // second line about power-cycling.
    step(m_manualLevelForced, [&](QString&) { return m_fixture->setRegister(kManualLevel, 0xFFFF, false); },
         QStringLiteral("Set manual light level back to 0xFFFF"),
         {QStringLiteral("Communication error trying to set manual light level back to 0xFFFF."),
          QStringLiteral("You should power-cycle this fixture to ensure normal operation.")});
    step(m_fadeZeroed, [&](QString& reply) { return m_fixture->writeDaliFadeTime(daliChild(), 2, reply); },
         QStringLiteral("Restored fade time to 2"),
         {QStringLiteral("Communication error trying to restore fade time. Please try again.")});
    if (!restored)
        log(QStringLiteral("The fixture was not fully restored. Please power-cycle it to ensure normal operation."), true);
    // Set even when something could not be restored; otherwise run() would enter cleanup() again
    // and again.
    job = Done;
    KXDebug(100, Q_FUNC_INFO) << jobName(Done);
}
