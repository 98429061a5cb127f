/*
 * Runs the 0-10 V calibration worker against a rig of record, gateway, unit and clock, and checks
 * what it measures, logs, writes to its file and puts back. WorkerRun plays the dialog's part: it
 * answers the worker's signals inside the emit and collects log and countdown texts for the test
 * to read once the worker has ended. A test that runs the worker prepares the rig first, then
 * makes the WorkerRun, sets its callbacks and calls runToEnd(). The last two tests never start the
 * thread and call its job and search methods directly.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTextStream>

#include "calibrate10vrig.h"
#include "calibrate10vthread.h"
#include "fixturecharacterization.h"

namespace {

using fwtest::Calibrate10vRig;

// The worker with a stand-in for its dialog: every signal is taken on the
// worker's thread; the minimum is picked at a level and the save is acknowledged.
struct WorkerRun
{
    explicit WorkerRun(Calibrate10vRig& rig, int pickLevel = 3) : rig(rig), worker(&rig.record, &rig.gw)
    {
        QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        // Set before start(), so that the worker has the rig's clock from its first step.
        worker.setClock(&rig.clock);
        worker.child = 0;
        auto* w = &worker;
        // The thread object lives in the thread that made it, so automatic connections would queue
        // these slots there. Direct ones run within the emit, and the flags they set are in place
        // when the emit returns.
        QObject::connect(w, &Calibrate10vThread::sigLogMessage, w,
                         [this](const QString& text, bool error) { add(error ? "red| " + text : text); },
                         Qt::DirectConnection);
        QObject::connect(w, &Calibrate10vThread::sigFailWithMessage, w,
                         [this](const QString& text) { add("fail| " + text); }, Qt::DirectConnection);
        QObject::connect(w, &Calibrate10vThread::sigTimeRemainingMessage, w,
                         [this](const QString& text) {
                             // The lock stays held while onCountdown runs and QMutex is not
                             // recursive, so a callback that calls log() or add() would deadlock.
                             QMutexLocker locker(&lock);
                             countdown << text;
                             if (onCountdown)
                                 onCountdown(text);
                         },
                         Qt::DirectConnection);
        QObject::connect(w, &Calibrate10vThread::sigShowFindMinPowerControls, w,
                         [this, pickLevel] {
                             // With onMinimum set, no level is picked and minPowerFound is left
                             // alone, so the callback itself has to end the worker's wait, for
                             // instance with requestStop().
                             if (onMinimum) {
                                 onMinimum();
                                 return;
                             }
                             QString reply;
                             worker.hardwareLevel = pickLevel;
                             // A plain rig would name the constructor's parameter, which this
                             // lambda does not capture.
                             this->rig.record.writeDaliHardwareLevel(0, quint16(pickLevel), reply);
                             worker.minPowerFound = true;
                         },
                         Qt::DirectConnection);
        QObject::connect(w, &Calibrate10vThread::sigReadyToSaveCharacterization, w,
                         [this] {
                             ++saves;
                             worker.characterizationSaved = true;
                         },
                         Qt::DirectConnection);
    }
    // The slots use lock, lines and the callbacks, which are declared after worker and so
    // destroyed before it. A worker still running, say after a timed-out run, must therefore be
    // stopped and waited for here.
    ~WorkerRun()
    {
        worker.requestStop();
        fwtest::waitForWorkerEnd(worker, 20000);
    }
    void add(const QString& line)
    {
        QMutexLocker locker(&lock);
        lines << line;
    }
    bool runToEnd()
    {
        worker.start();
        return fwtest::waitForWorkerEnd(worker, 60000);
    }
    QStringList log() const
    {
        QMutexLocker locker(&lock);
        return lines;
    }

    Calibrate10vRig& rig;
    Calibrate10vThread worker;
    mutable QMutex lock;
    QStringList lines;
    QStringList countdown;
    // Changed on the worker's thread without the lock, so read it only after the worker has ended.
    // The tests read countdown the same way.
    int saves = 0;
    // Assign both callbacks before runToEnd(): the worker's thread reads them, and the assignment
    // takes no lock.
    std::function<void()> onMinimum;
    std::function<void(const QString&)> onCountdown;
};

void expectRestored(const Calibrate10vRig& rig)
{
    // EXPECT goes on after a mismatch, so one run reports every register that was not put back, by
    // its hex address.
    for (const auto& [reg, value] : Calibrate10vRig::firstRegisters())
        EXPECT_EQ(rig.registerValue(reg), value) << std::hex << reg;
    EXPECT_EQ(rig.unit->daliChild(0).fadeTime, 2);
    EXPECT_EQ(rig.unit->daliChild(0).level, 0);
}

QStringList fileLines(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty list. The full run expects at least a header, so
    // its size check stops the test before first() is called.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines;
    QTextStream in(&f);
    while (!in.atEnd())
        lines << in.readLine();
    return lines;
}

}  // namespace

TEST(Calibrate10vThread, FullRunMeasuresFitsAndRestores)
{
    Calibrate10vRig rig;
    WorkerRun run(rig);
    ASSERT_TRUE(run.runToEnd());
    const QStringList log = run.log();
    EXPECT_TRUE(run.worker.levelsFound);
    EXPECT_TRUE(run.worker.fitFound);
    EXPECT_EQ(run.saves, 1);
    EXPECT_EQ(run.worker.job.load(), Calibrate10vThread::Done);
    EXPECT_GE(run.worker.minDim, 1);
    EXPECT_LE(run.worker.minDim, 256);
    EXPECT_EQ(run.worker.scaledCoefficients.size(), 5);
    EXPECT_TRUE(log.filter("red|").isEmpty()) << log.filter("red|").join('\n').toStdString();
    EXPECT_TRUE(log.filter("fail|").isEmpty());

    // Readings: full output 63.3 W, the user's level 3 at 2.1 W.
    EXPECT_FLOAT_EQ(run.worker.readings.powerMax, 63.3f);
    // By the rig's power formula, with integer division, level 3 draws 20 + 18 / 10 = 21 deciwatts
    // and level 1023 draws 20 + 6138 / 10 = 633.
    EXPECT_FLOAT_EQ(run.worker.readings.powerMin, 2.1f);
    EXPECT_EQ(run.worker.readings.ambientOff, 100u);
    // A single write means the first gain already gave a usable reading; the next test shows the
    // search going through all four.
    EXPECT_EQ(rig.unit->ambientGainWrites(), QList<int>{0});

    // One level per target, highest power first, after the header.
    const QStringList file = fileLines(Calibrate10vThread::measurementFilePath());
    ASSERT_EQ(file.size(), run.worker.targetLevels.size() + 1);
    EXPECT_EQ(file.first(), "calibration_0_10v");
    EXPECT_GT(file.at(1).toInt(), file.last().toInt());

    ASSERT_FALSE(run.countdown.isEmpty());
    EXPECT_EQ(run.countdown.first(), "Time Remaining: 5:00");
    EXPECT_EQ(run.countdown.value(1), "Time Remaining: 4:59");
    EXPECT_EQ(run.countdown.last(), QString());
    // One text a second from 5:00 down to 0:01 makes 300, and the empty text that ends the warm-up
    // makes 301.
    EXPECT_EQ(run.countdown.size(), 301);

    const QStringList order = {"Characterizing child 0", "Disabled status LEDs", "Preserved lightbar count (3)",
                               "Preserved ramp up speed: 0100", "Ambient level valid", "Scanning boundaries",
                               "Found levels", "Calculating polynomial fit", "Restoring initial state",
                               "Re-enabled status LEDs", "Restored lightbar count to 3",
                               "Restored ramp up speed to 0100", "Restored ramp down speed to 0200",
                               "Set manual light level back to 0xFFFF", "Restored fade time to 2"};
    // Each search starts where the last line was found, so the lines must come in this order, with
    // others allowed between them. A missing line leaves the position alone, and the rest are
    // still checked.
    qsizetype at = 0;
    for (const QString& line : order) {
        const qsizetype i = log.indexOf(line, at);
        EXPECT_GE(i, 0) << line.toStdString();
        at = i < 0 ? at : i;
    }
    EXPECT_EQ(log.last(), "Restored fade time to 2");
    expectRestored(rig);
}

// Too bright at every gain: no warm-up, Cleanup tries every marked restore
// even after one fails, and says last that the fixture needs a power cycle.
TEST(Calibrate10vThread, FailedRestoreGoesOnAndEndsRed)
{
    Calibrate10vRig rig;
    rig.unit->setAmbientSensor(0, [](quint16, int) { return 0xF000u; });
    // Register 0x68 holds the lightbar count, so this leaves unanswered the very write that would
    // put the preserved count of 3 back.
    rig.gw.script().silence("S0068 03");
    WorkerRun run(rig);
    ASSERT_TRUE(run.runToEnd());
    const QStringList log = run.log();
    EXPECT_EQ(rig.unit->ambientGainWrites(), (QList<int>{0, 1, 2, 3}));
    EXPECT_TRUE(log.contains("fail| Problem: Ambient level too bright for characterization"));
    EXPECT_TRUE(run.countdown.isEmpty());
    EXPECT_TRUE(log.contains("red| Communication error trying to restore lightbar count. Please try again."));
    for (const char* later : {"Restored ramp up speed to 0100", "Restored ramp down speed to 0200",
                              "Restored fade time to 2"})
        EXPECT_TRUE(log.contains(later)) << later;
    EXPECT_EQ(log.last(), "red| The fixture was not fully restored. Please power-cycle it to ensure normal operation.");
    // Checked one by one instead of through expectRestored(), since the restore of the lightbar
    // count got no answer.
    EXPECT_EQ(rig.registerValue(0x60), "FF");
    EXPECT_EQ(rig.registerValue(0x71), "0100");
    EXPECT_EQ(rig.unit->daliChild(0).fadeTime, 2);
}

TEST(Calibrate10vThread, EarlyFailuresRestoreWhatChanged)
{
    const struct
    {
        const char* what;
        std::function<void(Calibrate10vRig&)> setUp;
        QString failure;
        QStringList notDone;
    } cases[] = {
        {"no light bars", [](Calibrate10vRig& r) { r.unit->setRegister(0x68, "00"); },
         "Error: this fixture needs to go through the Configure Lighting Sensor process prior to characterization. "
         "It is reporting 0 light bars.",
         {"Restored lightbar count to 0"}},
        {"full output equals off", [](Calibrate10vRig& r) { r.unit->setAmbientSensor(0, [](quint16, int) { return 500u; }); },
         "No target levels could be computed", {"Searching for levels"}},
        {"off brighter than the minimum",
         [](Calibrate10vRig& r) { r.unit->setAmbientSensor(0, [](quint16 l, int) { return l == 0 ? 900u : 800u + l; }); },
         "Max/Min/Off values were inconsistent: [1823/803/900]. Please try again.", {"Searching for levels"}},
    };
    // In the second case off and full output both read 500, which leaves no span to place targets
    // in. In the third the sensor gives 900 at level 0, 800 + 3 = 803 at the picked level and 800
    // + 1023 = 1823 at full output, so off lies above the minimum.
    for (const auto& c : cases) {
        Calibrate10vRig rig;
        c.setUp(rig);
        WorkerRun run(rig);
        ASSERT_TRUE(run.runToEnd()) << c.what;
        const QStringList log = run.log();
        EXPECT_TRUE(log.contains("fail| " + c.failure)) << c.what << "\n" << log.join('\n').toStdString();
        EXPECT_TRUE(log.contains("Restoring initial state")) << c.what;
        EXPECT_TRUE(log.contains("Re-enabled status LEDs")) << c.what;
        // With no light bars reported, a count of 0 must not be written back; in the other cases
        // the run must end before the level search.
        for (const QString& line : c.notDone)
            EXPECT_FALSE(log.contains(line)) << c.what;
        EXPECT_TRUE(log.filter("red|").isEmpty()) << c.what;
        EXPECT_FALSE(run.worker.fitFound) << c.what;
        EXPECT_EQ(run.saves, 0) << c.what;
        EXPECT_EQ(rig.registerValue(0x60), "FF") << c.what;
    }
}

// The "skip" file shortens the warm-up only in support mode.
TEST(Calibrate10vThread, SkipFileCountsOnlyInSupportMode)
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    QDir().mkpath(desktop);
    QFile skip(desktop + "/skip");
    // The file stays empty: that it exists is enough to shorten the warm-up.
    ASSERT_TRUE(skip.open(QIODevice::WriteOnly));
    skip.close();
    const struct
    {
        bool support;
        const char* first;
    } cases[] = {{false, "Time Remaining: 5:00"}, {true, "Time Remaining: 0:03"}};
    for (const auto& c : cases) {
        QSettings().setValue("supportModeEnabled", c.support);
        Calibrate10vRig rig;
        WorkerRun run(rig);
        // Stopping at the first text spares the rest of the warm-up, as only the starting time
        // matters here.
        run.onCountdown = [&run](const QString&) { run.worker.requestStop(); };
        ASSERT_TRUE(run.runToEnd());
        ASSERT_FALSE(run.countdown.isEmpty());
        EXPECT_EQ(run.countdown.first(), c.first) << c.support;
        // Stopped during the warm-up: no empty text, straight to Cleanup.
        EXPECT_EQ(run.countdown.size(), 1);
        EXPECT_TRUE(run.log().contains("Restored fade time to 2"));
        expectRestored(rig);
    }
    // The setting and the file outlive this test; left in place together they would make the full
    // run start at 0:03 instead of 5:00.
    QSettings().remove("supportModeEnabled");
    QFile::remove(desktop + "/skip");
}

// A stop while the user picks the minimum still restores every marked item.
TEST(Calibrate10vThread, StopWhileWaitingForTheMinimumRestores)
{
    Calibrate10vRig rig;
    WorkerRun run(rig);
    // Replaces the pick, so minPowerFound is never set and only the stop can end the wait.
    run.onMinimum = [&run] { run.worker.requestStop(); };
    ASSERT_TRUE(run.runToEnd());
    const QStringList log = run.log();
    EXPECT_FALSE(log.contains("Searching for levels\nPlease wait: this could take as long as 15 minutes"));
    for (const char* line : {"Set hardware level to 0", "Set manual light level back to 0xFFFF", "Restored fade time to 2"})
        EXPECT_TRUE(log.contains(line)) << line;
    expectRestored(rig);
}

// Compare-and-set: the worker moving on never undoes a Cleanup the dialog set.
TEST(Calibrate10vThread, StopIsNeverLost)
{
    // The thread is never started, so it needs neither record nor gateway; only the job value is
    // exercised.
    Calibrate10vThread w(nullptr, nullptr);
    w.job = Calibrate10vThread::Validate;
    w.requestStop();
    w.setJob(Calibrate10vThread::Wait_for_Warmup);
    EXPECT_EQ(w.job.load(), Calibrate10vThread::Cleanup);
    w.setJob(Calibrate10vThread::Done);
    EXPECT_EQ(w.job.load(), Calibrate10vThread::Done);
    // Done is final: a late request for Cleanup must not reopen a finished job.
    w.moveToCleanup();
    EXPECT_EQ(w.job.load(), Calibrate10vThread::Done);
}

TEST(Calibrate10vThread, LevelSearchEnds)
{
    Calibrate10vRig rig;
    WorkerRun run(rig);
    Calibrate10vThread& w = run.worker;
    // A target above every reading: steps of ten from 511, 1021 applied last.
    EXPECT_EQ(w.level_search_max(1000.0f), 1023);
    // 511 + 51 * 10 = 1021, and another step would pass 1023. The search then returns 1023,
    // although the unit was last set to 1021.
    EXPECT_EQ(rig.unit->daliChild(0).level, 1021);
    // Level 511 already draws 20 + 306 = 326 deciwatts, well above 10 W, so the search ends on its
    // first step.
    EXPECT_EQ(w.level_search_max(10.0f), 511);
    // Power still above the target at level 0.
    EXPECT_EQ(w.level_search(3, 0.5f), 1);
    // Level 0 still draws 2.0 W, above the 0.5 W target. The result stops at 1 even though 0 was
    // the last level applied.
    EXPECT_EQ(rig.unit->daliChild(0).level, 0);
    // 20 + 6 L / 10 deciwatts: 5.0 W at level 50, 4.9 W at 49. The search stops at 49;
    // a target nearer 5.0 gives one less, a target nearer 4.9 keeps it.
    EXPECT_EQ(w.level_search(60, 4.98f), 48);
    // 4.93 is 0.03 from 4.9 but 0.07 from 5.0, so 49 stays; 4.98 is 0.02 from 5.0, hence the 48
    // above.
    EXPECT_EQ(w.level_search(60, 4.93f), 49);
}
