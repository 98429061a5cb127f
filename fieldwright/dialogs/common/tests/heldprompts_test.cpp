// The held prompts of the test kit: a box stays up past the bounds its windows
// run, on the clock each bound runs on, and one answered before a bound of its
// window passed is reported.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QListWidget>
#include <QWidget>

#include "bifurcationdialog.h"
#include "fixturecharacterization.h"
#include "kxclock.h"
#include "offsetclock.h"
#include "runningclock.h"
#include "scriptedprompts.h"
#include "workerkit.h"

namespace {

// A window with one bound running, as a request's time-out runs while its box is up.
struct Window
{
    explicit Window(KXClock* clock, int ms = 15000) : bound(clock->createTimer(&widget))
    {
        widget.setObjectName(QStringLiteral("window"));
        bound->setSingleShot(true);
        QObject::connect(bound, &KXClockTimer::timeout, &widget, [this] { ++timedOut; });
        bound->start(ms);
    }
    QWidget widget;
    KXClockTimer* bound;
    int timedOut = 0;
};

}  // namespace

// On real time, the running clock moves the window's bound past its end while the box is up.
TEST(HeldPrompts, ABoundOnRealTimeRunsOutUnderTheBox)
{
    fwtest::CurrentClockScope running(&fwtest::RunningClock::instance());
    ScriptedPrompts prompts;
    prompts.holdMs = 20000;
    Window window(KXClock::current());
    QElapsedTimer real;
    real.start();
    const qint64 before = KXClock::current()->steadyMs();
    EXPECT_EQ(Prompts::warning(&window.widget, QStringLiteral("Q"), QStringLiteral("Go on?"),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes),
              QMessageBox::Yes);
    EXPECT_EQ(window.timedOut, 1);
    EXPECT_GE(KXClock::current()->steadyMs() - before, 20000);
    EXPECT_LT(real.elapsed(), 10000);
    EXPECT_TRUE(prompts.answeredEarly.isEmpty()) << prompts.answeredEarly.join('\n').toStdString();

    // Without a hold nothing moves, and nothing is reported.
    prompts.holdMs = 0;
    window.bound->start(15000);
    Prompts::warning(&window.widget, QStringLiteral("Q"), QStringLiteral("Go on?"));
    EXPECT_EQ(window.timedOut, 1);
    EXPECT_TRUE(prompts.answeredEarly.isEmpty());
}

// A bound on a clock the hold does not move, or longer than the hold, is reported with the box.
TEST(HeldPrompts, ABoxAnsweredBeforeABoundOfItsWindowPassedIsReported)
{
    fwtest::OffsetClock moved;
    fwtest::CurrentClockScope current(&moved);
    ScriptedPrompts prompts;
    prompts.holdMs = 20000;
    Window onSystem(KXClock::system());
    Window longer(&moved, 30000);
    Window shorter(&moved);
    Prompts::warning(&shorter.widget, QStringLiteral("Actions Pending"), QStringLiteral("Go on?"));
    EXPECT_EQ(shorter.timedOut, 1);
    EXPECT_EQ(onSystem.timedOut, 0);
    ASSERT_EQ(prompts.answeredEarly.size(), 1);
    const QString early = prompts.answeredEarly[0];
    EXPECT_TRUE(early.startsWith(QStringLiteral("\"Actions Pending\": QWidget window ("))) << early.toStdString();
    EXPECT_TRUE(early.contains(QStringLiteral("window (15000 ms)"))) << early.toStdString();
    EXPECT_TRUE(early.contains(QStringLiteral("window (30000 ms)"))) << early.toStdString();
    EXPECT_EQ(early.count(QStringLiteral("ms)")), 2) << early.toStdString();
    prompts.answeredEarly.clear();
}

// The workers' mid-run questions are held as every box is, and answered as scripted.
TEST(HeldPrompts, TheWorkersMidRunQuestionsAreHeld)
{
    fwtest::OffsetClock clock;
    fwtest::CurrentClockScope current(&clock);
    ScriptedPrompts prompts;
    prompts.holdMs = 20000;
    Window window(&clock);

    auto* segments = new BifurcationDialog(&window.widget);
    segments->setNetworkList({QStringLiteral("0123456789abcdef,1a2b"), QStringLiteral("0123456789abcdef,3c4d")});
    segments->show();
    prompts.bifurcationResult = QDialog::Accepted;
    prompts.bifurcationRow = 1;
    EXPECT_EQ(DialogFactory::instance().runBifurcation(segments), QDialog::Accepted);
    EXPECT_EQ(segments->getNetworkStr(), QStringLiteral("0123456789abcdef,3c4d"));
    EXPECT_FALSE(segments->isVisible());
    EXPECT_EQ(window.timedOut, 1);
    EXPECT_EQ(prompts.heldClockMs, 20000);

    FixtureCharacterization a, b;
    const QList<FixtureCharacterization*> choices {&a, &b};
    int chosen = 7;
    bool forAll = true;
    window.bound->start(15000);
    EXPECT_FALSE(DialogFactory::instance().runChooseFixtureCharacterization(&window.widget, QStringLiteral("F1"), 0,
                                                                            choices, chosen, forAll));
    EXPECT_EQ(chosen, -1);
    EXPECT_FALSE(forAll);
    prompts.characterizationChosen = 1;
    prompts.characterizationForAll = true;
    EXPECT_TRUE(DialogFactory::instance().runChooseFixtureCharacterization(&window.widget, QStringLiteral("F2"), 0,
                                                                           choices, chosen, forAll));
    EXPECT_EQ(chosen, 1);
    EXPECT_TRUE(forAll);
    EXPECT_EQ(window.timedOut, 2);
    EXPECT_EQ(prompts.heldClockMs, 60000);
    EXPECT_EQ(prompts.dialogs, QStringList({QStringLiteral("Bifurcation"), QStringLiteral("ChooseFixtureCharacterization:F1"),
                                            QStringLiteral("ChooseFixtureCharacterization:F2")}));
    EXPECT_EQ(prompts.mostHeld, 1);
    EXPECT_TRUE(prompts.answeredEarly.isEmpty()) << prompts.answeredEarly.join('\n').toStdString();

    // A chooser whose window went while it was up is gone unanswered.
    auto* gone = new BifurcationDialog(&window.widget);
    gone->setNetworkList({QStringLiteral("0123456789abcdef,1a2b")});
    prompts.holdMs = 2000;
    window.bound->setSingleShot(false);
    window.bound->start(1000);
    QObject::connect(window.bound, &KXClockTimer::timeout, gone, [gone] { delete gone; });
    EXPECT_EQ(DialogFactory::instance().runBifurcation(gone), QDialog::Rejected);
}
