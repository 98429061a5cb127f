/*
 * Drives the 0-10v characterization dialog against a simulated fixture and checks what the user
 * reads, what the child holds and what the map and the saved file keep. Each dialog test starts
 * from an emptied characterization folder and one record listed in the model, with the wireless
 * join replaced by a switchable result. Tests click through a driver, step the rig's clock to
 * begin a run, then wait until the worker thread has brought the dialog to a known state. The
 * dialog is local to the test body, so it is gone before the rig, prompts and model it uses.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <numeric>

#include "calibrate10vdialog.h"
#include "calibrate10vrig.h"
#include "calibrate10vthread.h"
#include "dialogdriver.h"
#include "fixturecharacterization.h"
#include "heldrecord.h"
#include "rvmodel.h"
#include "rvrule.h"
#include "rvzone.h"
#include "scriptedprompts.h"

namespace {

using fwtest::Calibrate10vRig;

// The dialog over the rig: the fake gateway stands in for the joined adapter.
class RigDialog : public Calibrate10vDialog
{
public:
    using Calibrate10vDialog::Calibrate10vDialog;
    // Read at each join, so one dialog can fail first and succeed on Try Again.
    bool connects = true;

protected:
    // Calls back before returning, so the tests can check the join's outcome right after the clock
    // step, without waiting.
    void joinAndConnectWirelessly(std::function<void(bool)> then) override
    {
        if (!connects) {
            logMessage(QStringLiteral("Failed to join network %1").arg(fixture()->m_networkId), 1);
            return then(false);
        }
        logMessage(QStringLiteral("Fixture %1 connected").arg(fixture()->getEESNStr()), 0);
        then(true);
    }
};

// The colour is that of the line's first fragment and stays invalid for an empty line.
struct Line
{
    QString text;
    QColor colour;
};

QList<Line> logLines(const Calibrate10vDialog& d)
{
    QList<Line> lines;
    for (QTextBlock b = d.ui->log_textEdit->document()->begin(); b.isValid(); b = b.next()) {
        QColor c;
        // An empty block has no fragment to read. Text without a colour of its own reports black,
        // which is a valid colour, so only empty lines keep the invalid one.
        if (b.begin() != b.end())
            c = b.begin().fragment().charFormat().foreground().color();
        lines.append({b.text(), c});
    }
    return lines;
}

// Matches the whole line, and the first match wins: after a Try Again, a text logged by both runs
// gives the colour from the earlier one. An invalid colour means that no such line was found.
QColor colourOf(const Calibrate10vDialog& d, const QString& text)
{
    for (const Line& l : logLines(d))
        if (l.text == text)
            return l.colour;
    return QColor();
}

bool logged(const Calibrate10vDialog& d, const QString& text)
{
    return colourOf(d, text).isValid();
}

// Holds what a dialog test shares: the rig with its record, the scripted answers, the model and
// the count of map changes.
struct DialogRun : public ::testing::Test
{
    void SetUp() override
    {
        QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        // Files left by an earlier test could otherwise satisfy the checks that a save wrote its
        // file.
        QDir(FixtureCharacterization::getPathToUserFixtureConfigurations()).removeRecursively();
        rig.record.m_networkId = QStringLiteral("A07");
        // The record in the map, which takes what the run makes and learns of the fixture.
        model.m_pmus.append(&rig.record);
        QObject::connect(&model, &RVModel::signalMapChanged, [this] { ++told; });
    }
    // Does nothing for a test that has already taken the record out itself.
    void TearDown() override { model.m_pmus.removeAll(&rig.record); }
    void open(RigDialog& d) { d.show(); }
    // Begin (or Try Again) and the 100 ms until the run starts.
    void start(fwtest::DialogDriver& drive, const char* button = "begin_pushButton")
    {
        // The stop button also serves as Try Again, so a second run is started by passing its
        // name. A failed assertion here leaves only this helper; the calling test goes on with the
        // failure recorded.
        ASSERT_TRUE(drive.click(QString::fromLatin1(button)));
        fwtest::moveClock(rig.clock, 100);
    }
    bool waitFor(const std::function<bool()>& done) { return fwtest::pumpUntil(done, 60000); }

    // Declared before the model, so it is destroyed after it: the model's list points at the
    // record inside the rig.
    Calibrate10vRig rig;
    ScriptedPrompts prompts;
    RVModel model;
    int told = 0;  // the map's announces
};

}  // namespace

// Follows one complete run and compares its result in the file, the map, the record and the child.
// The typed name holds characters that a file name replaces, so the name shown and the file name
// must differ.
TEST_F(DialogRun, FullRunSavesWritesAndRestores)
{
    prompts.textAnswers = {QStringLiteral("a/b:c")};
    // The save's writes to the children (minimum level, curve) go out on the worker's thread.
    std::atomic<int> saveWrites {0};
    // Atomic because the hook runs on the thread that sends the command.
    std::atomic<int> onTheWindowsThread {0};
    rig.gw.setCommandHook([&](quint64, const QString& command) {
        // Only the minimum-level and curve writes are counted; the rest of the run's traffic
        // passes through uncounted.
        if (!command.startsWith(QLatin1String("Y012b02")) && !command.startsWith(QLatin1String("YFE0002")))
            return;
        ++saveWrites;
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            ++onTheWindowsThread;
    });
    // Declared after the counters that the hook refers to, so the dialog goes first when the test
    // ends.
    RigDialog d(&model, &rig.record);
    fwtest::DialogDriver drive(&d);
    open(d);
    EXPECT_EQ(d.windowTitle(), "Characterize 0-10v Fixture");
    EXPECT_EQ(drive.find<QComboBox>("child_comboBox")->count(), 1);
    EXPECT_FALSE(d.ui->manualControl_widget->isVisible());
    EXPECT_TRUE(d.ui->time_label->text().isEmpty());
    drive.screenshot("calibrate10v_intro");
    start(drive);
    EXPECT_EQ(d.ui->stackedWidget->currentIndex(), 1);
    // The manual controls appear when the worker has reached the step that needs the user's
    // minimum.
    ASSERT_TRUE(waitFor([&] { return d.ui->manualControl_widget->isVisible(); }));

    // The user's minimum: Dimmer stops at 0, then up to 3; each level is written on a worker.
    const auto written = [&] { return waitFor([&] { return !d.isWritingLevel(); }); };
    ASSERT_TRUE(drive.click("dimmer_pushButton"));
    ASSERT_TRUE(written());
    EXPECT_EQ(drive.text("brightness_label"), "0");
    // Taken once the first write has finished, so any growth in the count can only come from the
    // second click.
    const int frames = int(rig.unit->dali().frames().size());
    ASSERT_TRUE(drive.click("dimmer_pushButton"));
    ASSERT_TRUE(written());
    EXPECT_EQ(int(rig.unit->dali().frames().size()), frames);  // nothing sent below 0
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(drive.click("brighter_pushButton"));
        ASSERT_TRUE(written());
    }
    EXPECT_EQ(drive.text("brightness_label"), "3");
    // The label shows what the dialog believes; this checks what arrived at the child.
    EXPECT_EQ(rig.unit->daliChild(0).level, 3);
    drive.screenshot("calibrate10v_minimum");
    ASSERT_TRUE(drive.click("finished_pushButton"));
    EXPECT_FALSE(d.ui->manualControl_widget->isVisible());

    ASSERT_TRUE(waitFor([&] { return d.isDone(); }));
    EXPECT_EQ(drive.text("stop_pushButton"), "Done");
    EXPECT_EQ(d.worker(), nullptr);
    EXPECT_EQ(colourOf(d, "Characterization complete"), QColor(0, 128, 0));
    EXPECT_TRUE(logged(d, "Characterization saved as: a/b:c in file a_b_c"));
    EXPECT_EQ(colourOf(d, "Wrote min dim to all children"), QColor(Qt::black));
    EXPECT_EQ(colourOf(d, "Wrote characterization data to fixture"), QColor(Qt::black));
    ASSERT_EQ(prompts.texts.size(), 1);
    EXPECT_EQ(prompts.texts[0].title, "Characterization Name");
    EXPECT_EQ(prompts.texts[0].label, "Please enter a name for this fixture characterization:");

    // The file, read back.
    const QString path = FixtureCharacterization::getPathToUserFixtureConfigurations() + "/a_b_c";
    QFile f(path);
    // The file is read first as plain XML and later through fromFile, so a mistake shared by
    // writer and reader cannot hide a change of format.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(&f));
    const QDomElement root = doc.documentElement();
    EXPECT_EQ(root.tagName(), "KXFC");
    EXPECT_EQ(root.attribute("version"), "1");
    // Only the suffix is compared, because the time itself differs with each run.
    EXPECT_TRUE(root.attribute("timestamp").endsWith("Z-00:00")) << root.attribute("timestamp").toStdString();
    const QStringList values =
        root.firstChildElement("FixtureCharacterization").firstChildElement("curve").text().split(", ");
    // Nine curve values and a tenth that is their sum. A curve of 1 to 9, for example, would end
    // in 45.
    ASSERT_EQ(values.size(), 10);
    qint64 sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += values[i].toLongLong();
    EXPECT_EQ(values[9].toLongLong(), sum);
    QList<FixtureCharacterization*> read;
    ASSERT_TRUE(FixtureCharacterization::fromFile(path, read));
    ASSERT_EQ(read.size(), 1);
    // Takes over the object that was read, so it is deleted when the test ends.
    std::unique_ptr<FixtureCharacterization> fc(read[0]);
    EXPECT_EQ(fc->m_name, "a/b:c");

    // The minimum dim the fit computed from the measurement file.
    Calibrate10vThread refit(nullptr, nullptr);
    ASSERT_TRUE(refit.findPolynomialFit());
    EXPECT_EQ(fc->m_mindim, refit.minDim);
    // Rebuilds the stored order: the first members of all the pairs, then the second members of
    // pairs 1 to 4. With five pairs (a0,b0) to (a4,b4) that gives a0 a1 a2 a3 a4 b1 b2 b3 b4, the
    // nine values of the file; b0 is left out.
    QList<int> curve;
    for (const auto& p : refit.scaledCoefficients)
        curve << p.first;
    for (int i = 1; i < 5; ++i)
        curve << refit.scaledCoefficients[i].second;
    EXPECT_EQ(fc->m_curve, curve);

    // The map got the same characterization and the fixture refers to it; the child holds it.
    ASSERT_EQ(model.m_fixtureCharacterizations.size(), 1);
    EXPECT_TRUE(*model.m_fixtureCharacterizations[0] == *fc);
    EXPECT_EQ(rig.record.m_fixtureCharacterizationUuid, fc->m_uuid);
    // The save adds a characterization and changes the record's reference, yet the map is
    // announced once.
    EXPECT_EQ(told, 1);
    EXPECT_EQ(rig.unit->daliChild(0).curve(), curve);
    EXPECT_EQ(int(rig.unit->daliChild(0).minLevel), refit.minDim);
    EXPECT_EQ(rig.record.m_EEDaliDimCurve, curve);
    EXPECT_EQ(rig.record.m_EEDaliMinDim, refit.minDim);
    // Without this the next check would pass even if no write had been seen at all.
    EXPECT_GT(saveWrites.load(), 0);
    EXPECT_EQ(onTheWindowsThread.load(), 0) << "the save's writes went out on the window's thread";
    EXPECT_FALSE(d.isSaving());
    EXPECT_NE(d.cursor().shape(), Qt::BusyCursor);

    // The run changes the fixture's settings while it measures; at the end each of these registers
    // must read as it did at first.
    for (const auto& [reg, value] : Calibrate10vRig::firstRegisters())
        EXPECT_EQ(rig.registerValue(reg), value) << std::hex << reg;
    EXPECT_EQ(rig.unit->daliChild(0).fadeTime, 2);
    drive.screenshot("calibrate10v_done");

    ASSERT_TRUE(drive.click("stop_pushButton"));  // Done closes
    EXPECT_FALSE(d.isVisible());
}

// Failed child writes are red; the map keeps the new reference while the
// record keeps what the child holds, so the fixture needs a sync.
TEST_F(DialogRun, FailedChildWritesLeaveTheFixtureToSync)
{
    RVZone* zone = model.createNewZone();
    auto* rule = new RVRule();
    model.m_rules.append(rule);
    zone->m_ruleUuid = rule->m_uuid;
    zone->m_networkId = "A07";
    rig.record.m_zoneId = zone->m_zoneId;
    // Equal names, so that a difference between them cannot account for the state checked at the
    // end.
    rig.record.m_EEname = rig.record.m_mapName = "F1";
    // Recognisable old values: if the record wrongly took over the new minimum or curve, the
    // comparisons below would show it.
    rig.record.m_EEDaliMinDim = 7;
    rig.record.m_EEDaliDimCurve = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    rig.gw.script().silence("Y012b02", -1);  // store the DTR as minimum level
    rig.gw.script().silence("YFE0002", -1);  // the curve's memory-bank writes

    prompts.textAnswers = {QStringLiteral("Curve")};
    RigDialog d(&model, &rig.record);
    fwtest::DialogDriver drive(&d);
    open(d);
    start(drive);
    ASSERT_TRUE(waitFor([&] { return d.ui->manualControl_widget->isVisible(); }));
    ASSERT_TRUE(drive.click("finished_pushButton"));
    // Failed child writes still end in Done, not Try Again, since the characterization itself was
    // made and saved.
    ASSERT_TRUE(waitFor([&] { return d.isDone(); }));

    EXPECT_EQ(colourOf(d, "Communication failure (setting min dim.) Please try again."), QColor(Qt::red));
    EXPECT_EQ(colourOf(d, "Communication failure (writing characterization data to fixture.) Please try again."),
              QColor(Qt::red));
    EXPECT_EQ(colourOf(d, "Characterization saved as: Curve in file Curve"), QColor(Qt::black));
    ASSERT_EQ(model.m_fixtureCharacterizations.size(), 1);
    FixtureCharacterization* fc = model.m_fixtureCharacterizations[0];
    EXPECT_EQ(rig.record.m_fixtureCharacterizationUuid, fc->m_uuid);
    // The record describes what the child holds, and the child took neither write, so the old
    // values must stay.
    EXPECT_EQ(rig.record.m_EEDaliMinDim, 7);
    EXPECT_EQ(rig.record.m_EEDaliDimCurve, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(rig.record.getCommState(&model), 2);
    EXPECT_TRUE(QFile::exists(FixtureCharacterization::getPathToUserFixtureConfigurations() + "/Curve"));
}

// The record left the map while the dialog was open: Begin says so and joins nothing.
TEST_F(DialogRun, BeginAfterTheRecordLeftTheMapSaysItIsGoneAndJoinsNothing)
{
    RigDialog d(&model, &rig.record);
    fwtest::DialogDriver drive(&d);
    open(d);
    // Only the map's list changes; the rig still owns the record, so the dialog's pointer stays
    // valid.
    model.m_pmus.removeAll(&rig.record);
    start(drive);
    ASSERT_TRUE(waitFor([&] { return drive.text("stop_pushButton") == "Try Again"; }));
    EXPECT_TRUE(logged(d, heldRecordGoneText(QStringLiteral("fixture"))));
    EXPECT_FALSE(logged(d, "Beginning calibration"));
    EXPECT_EQ(d.worker(), nullptr);
}

// Stop during the warm-up restores and offers Try Again; the next run completes.
TEST_F(DialogRun, StopThenTryAgain)
{
    prompts.textAnswers = {QStringLiteral("Second")};
    // Keeps the warm-up from ending, so that Stop is sure to fall within it.
    rig.clock.holdWarmup = true;
    RigDialog d(&model, &rig.record);
    fwtest::DialogDriver drive(&d);
    open(d);
    start(drive);
    ASSERT_TRUE(waitFor([&] { return d.ui->time_label->text().startsWith("Time Remaining:"); }));
    ASSERT_TRUE(drive.click("stop_pushButton"));
    // Logged by the click itself, so it needs no wait, unlike the lines below, which are read once
    // the worker is gone.
    EXPECT_EQ(colourOf(d, "User canceled"), QColor(Qt::red));
    ASSERT_TRUE(waitFor([&] { return d.worker() == nullptr; }));
    EXPECT_EQ(drive.text("stop_pushButton"), "Try Again");
    EXPECT_EQ(colourOf(d, "Calibration did not complete"), QColor(Qt::red));
    EXPECT_TRUE(logged(d, "Restored fade time to 2"));
    EXPECT_EQ(rig.unit->daliChild(0).level, 0);

    // Cleared before the next run, which would otherwise be held in its warm-up too.
    rig.clock.holdWarmup = false;
    start(drive, "stop_pushButton");
    EXPECT_EQ(drive.text("stop_pushButton"), "Stop");
    ASSERT_TRUE(waitFor([&] { return d.ui->manualControl_widget->isVisible(); }));
    ASSERT_TRUE(drive.click("finished_pushButton"));
    ASSERT_TRUE(waitFor([&] { return d.isDone(); }));
    EXPECT_EQ(colourOf(d, "Characterization complete"), QColor(0, 128, 0));
    EXPECT_EQ(drive.text("stop_pushButton"), "Done");
}

// Cancel on page 2 closes only after the worker has restored the fixture.
TEST_F(DialogRun, CancelDuringRunClosesAfterRestoring)
{
    RigDialog d(&model, &rig.record);
    fwtest::DialogDriver drive(&d);
    open(d);
    start(drive);
    ASSERT_TRUE(waitFor([&] { return d.ui->manualControl_widget->isVisible(); }));
    ASSERT_TRUE(drive.click("cancel2_pushButton"));
    // Only the closing is waited for. Finding the restoring lines directly afterwards shows that
    // the dialog did not close ahead of them.
    ASSERT_TRUE(waitFor([&] { return !d.isVisible(); }));
    EXPECT_TRUE(logged(d, "Set manual light level back to 0xFFFF"));
    EXPECT_TRUE(logged(d, "Restored fade time to 2"));
    EXPECT_EQ(d.worker(), nullptr);
    for (const auto& [reg, value] : Calibrate10vRig::firstRegisters())
        EXPECT_EQ(rig.registerValue(reg), value) << std::hex << reg;
}

// A failed join leaves the buttons as for a run not running: Try Again joins again at once,
// and Cancel closes.
TEST_F(DialogRun, AFailedJoinLeavesTheButtonsForARunNotRunning)
{
    RigDialog d(&model, &rig.record);
    d.connects = false;
    fwtest::DialogDriver drive(&d);
    open(d);
    start(drive);
    // No wait is needed, because the replaced join reports its failure at once.
    EXPECT_EQ(d.worker(), nullptr);
    EXPECT_EQ(colourOf(d, "Failed to join network A07"), QColor(Qt::red));
    EXPECT_FALSE(d.isRunning());
    EXPECT_EQ(drive.text("stop_pushButton"), "Try Again");
    d.connects = true;
    start(drive, "stop_pushButton");
    EXPECT_TRUE(logged(d, "Fixture 0C000042 connected"));
    EXPECT_TRUE(d.isRunning());
    EXPECT_NE(d.worker(), nullptr);
    EXPECT_EQ(drive.text("stop_pushButton"), "Stop");
    // A worker exists by now, so this Cancel has to restore the fixture before the dialog closes.
    ASSERT_TRUE(drive.click("cancel2_pushButton"));
    ASSERT_TRUE(waitFor([&] { return !d.isVisible(); }));
    for (const auto& [reg, value] : Calibrate10vRig::firstRegisters())
        EXPECT_EQ(rig.registerValue(reg), value) << std::hex << reg;
}

// Escape, Cancel or a close in each phase of a run, the worker held in a device exchange of
// that phase until the user has acted: the dialog closes once the fixture is put back, within
// the workers' bound of test-clock time; in the restoring phase it closes at once and the
// restoring goes on.
struct EndCase
{
    // The phase to interrupt. The test also compares it by order against Find_Min_Power, so the
    // order of the enumerators matters here.
    Calibrate10vThread::JOB job;
    enum Way { Escape, Cancel, Close } way;
};

// Takes its setup from DialogRun; the second base only adds GetParam, since the test base already
// comes in through the first.
class DialogEnd : public DialogRun, public ::testing::WithParamInterface<EndCase>
{
};

// The hook blocks the worker at its first command in the chosen phase, the test then acts as the
// user, and only after that lets the worker go on. This makes the action land in that phase
// whatever the thread timing.
TEST_P(DialogEnd, RestoresTheFixtureAndClosesWithinTheBound)
{
    const EndCase c = GetParam();
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
    std::atomic<bool> reached {false};
    rig.gw.setCommandHook([&](quint64, const QString&) {
        // The minimum-power step holds itself: it waits for the user.
        auto* w = qobject_cast<Calibrate10vThread*>(KXWorker::current());
        // The exchange must come last: it uses up the single hold, and evaluated earlier it would
        // be spent on a command of another phase. Commands sent outside a calibration worker, such
        // as other writes, pass because the cast gives null.
        if (c.job == Calibrate10vThread::Find_Min_Power || !w || w->job.load() != c.job || reached.exchange(true))
            return;
        std::unique_lock l(lock);
        // The flag is tested before and after sleeping, so an early release or a spurious wake-up
        // does no harm. The ten-second limit lets the worker go on if a failed assertion ends the
        // test before release.
        opened.wait_for(l, std::chrono::seconds(10), [&] { return open; });
    });
    const auto release = [&] {
        {
            // Setting the flag under the lock keeps the worker from missing it between its test of
            // the flag and its sleep.
            std::lock_guard l(lock);
            open = true;
        }
        opened.notify_all();
    };
    RigDialog d(&model, &rig.record);
    fwtest::DialogDriver drive(&d);
    d.show();
    ASSERT_TRUE(drive.click("begin_pushButton"));
    fwtest::moveClock(rig.clock, 100);
    ASSERT_NE(d.worker(), nullptr);
    // The minimum-power step waits for the user; from there the run goes on, or is stopped.
    using T = Calibrate10vThread;
    // Each of these lines reads as "where the case needs it": the left side is true when the step
    // does not apply. For Find_Min_Power only the first waits, for the manual controls; the two
    // clicks are skipped, and so is the wait for the hold, which the hook never makes in that
    // phase.
    ASSERT_TRUE(c.job < T::Find_Min_Power || waitFor([&] { return d.ui->manualControl_widget->isVisible(); }));
    ASSERT_TRUE(c.job != T::Post_Min_Power_Steps || drive.click("finished_pushButton"));
    ASSERT_TRUE(c.job != T::Cleanup || drive.click("stop_pushButton"));
    ASSERT_TRUE(c.job == T::Find_Min_Power || waitFor([&] { return reached.load(); }));
    // Taken on the test clock just before the action, so the bound below covers only what follows
    // it.
    const qint64 pressed = rig.clock.offset();
    switch (c.way) {
    case EndCase::Escape: QTest::keyClick(&d, Qt::Key_Escape); break;
    case EndCase::Cancel: ASSERT_TRUE(drive.click("cancel2_pushButton")); break;
    case EndCase::Close: d.close(); break;
    }
    // Checked before the release: in the restoring phase the dialog must be gone while its worker
    // is still held.
    EXPECT_TRUE(c.job != T::Cleanup || !d.isVisible());
    release();
    // Both conditions are needed, because in the restoring phase the dialog is hidden before the
    // worker has finished, and the registers are settled only once it has.
    ASSERT_TRUE(waitFor([&] { return !d.isVisible() && d.worker() == nullptr; }));
    EXPECT_LE(rig.clock.offset() - pressed, KXWorker::s_stopMs + 100);
    // All three ways of leaving must give the same result.
    EXPECT_EQ(d.result(), QDialog::Rejected);
    for (const auto& [reg, value] : Calibrate10vRig::firstRegisters())
        EXPECT_EQ(rig.registerValue(reg), value) << std::hex << reg;
    EXPECT_EQ(rig.unit->daliChild(0).level, 0);
    EXPECT_EQ(rig.unit->daliChild(0).fadeTime, 2);
}

// Nine cases over seven phases; the warm-up and the minimum-power step are each left in two ways.
// Not every phase is paired with every way.
INSTANTIATE_TEST_SUITE_P(
    EachPhase, DialogEnd,
    ::testing::Values(EndCase {Calibrate10vThread::Prepare, EndCase::Escape},
                      EndCase {Calibrate10vThread::Validate, EndCase::Close},
                      EndCase {Calibrate10vThread::Wait_for_Warmup, EndCase::Cancel},
                      EndCase {Calibrate10vThread::Wait_for_Warmup, EndCase::Escape},
                      EndCase {Calibrate10vThread::Get_Boundaries, EndCase::Close},
                      EndCase {Calibrate10vThread::Find_Min_Power, EndCase::Escape},
                      EndCase {Calibrate10vThread::Find_Min_Power, EndCase::Cancel},
                      EndCase {Calibrate10vThread::Post_Min_Power_Steps, EndCase::Escape},
                      EndCase {Calibrate10vThread::Cleanup, EndCase::Close}));

// Each replaced character becomes one underscore and runs are not merged: the six between x and y
// give six underscores. Spaces and dots are kept.
TEST(Calibrate10vDialog, FileNameOfATypedName)
{
    EXPECT_EQ(Calibrate10vDialog::fileNameFor("a/b:c"), "a_b_c");
    EXPECT_EQ(Calibrate10vDialog::fileNameFor("x?<>\\*|y"), "x______y");
    EXPECT_EQ(Calibrate10vDialog::fileNameFor("Plain name.v2"), "Plain name.v2");
}
