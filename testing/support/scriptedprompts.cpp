#include "scriptedprompts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QListWidget>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "bifurcationdialog.h"
#include "offsetclock.h"
#include "runningclock.h"

namespace {

// The hold every box of a held run gets (FW_HOLD_PROMPTS_MS), or 0.
qint64 runHold()
{
    static const qint64 ms = [] {
        const char* value = std::getenv("FW_HOLD_PROMPTS_MS");
        char* end = nullptr;
        const long long v = value && *value ? std::strtoll(value, &end, 10) : 0;
        return end && *end == '\0' && v > 0 ? qint64(v) : qint64(0);
    }();
    return ms;
}

// In a held run, a test that installs no clock runs on the running clock, so that a
// held box moves the bounds its windows run on real time as well.
class HeldRunClock : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        if (KXClock::current() == KXClock::system())
            KXClock::setCurrent(&fwtest::RunningClock::instance());
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        if (KXClock::current() == &fwtest::RunningClock::instance())
            KXClock::setCurrent(nullptr);
    }
};

const bool s_heldRunClock = [] {
    if (runHold() > 0)
        ::testing::UnitTest::GetInstance()->listeners().Append(new HeldRunClock);
    return true;
}();

// A bound of a window running when a box went up, and whether it ran out or ended.
struct Bound
{
    QPointer<KXClockTimer> timer;
    QString name;
    int interval = 0;
    bool passed = false;
    QMetaObject::Connection fired;
};

QString boundName(const KXClockTimer* t)
{
    const QObject* owner = t->parent();
    QString name = owner ? QString::fromLatin1(owner->metaObject()->className()) : QStringLiteral("?");
    if (owner && !owner->objectName().isEmpty())
        name += QLatin1Char(' ') + owner->objectName();
    return name;
}

}  // namespace

ScriptedPrompts::~ScriptedPrompts()
{
    Prompts::install(nullptr);
    DialogFactory::install(nullptr);
    if (runHold() > 0 && holdMs >= runHold() && !answeredEarly.isEmpty())
        ADD_FAILURE() << "held boxes answered before a bound of their window passed:\n"
                      << answeredEarly.join(QLatin1Char('\n')).toStdString();
}

int ScriptedPrompts::runBifurcation(BifurcationDialog* dialog)
{
    if (PromptAsker::withdrawnNow())
        return QDialog::Rejected;
    dialogs << QStringLiteral("Bifurcation");
    const QPointer<BifurcationDialog> shown(dialog);
    if (!hold(dialog, QStringLiteral("Bifurcation")) || !shown)
        return QDialog::Rejected;
    if (bifurcationResult == QDialog::Accepted && bifurcationRow < dialog->ui->listWidget->count())
        dialog->ui->listWidget->setCurrentRow(bifurcationRow);
    dialog->done(bifurcationResult);
    return bifurcationResult;
}

bool ScriptedPrompts::runChooseFixtureCharacterization(QWidget* parent, const QString& fixtureDescription, quint32,
                                                       const QList<FixtureCharacterization*>& choices, int& chosen,
                                                       bool& applyToAll)
{
    dialogs << QStringLiteral("ChooseFixtureCharacterization:") + fixtureDescription;
    chosen = -1;
    applyToAll = false;
    if (!hold(parent, QStringLiteral("ChooseFixtureCharacterization")))
        return false;
    if (characterizationChosen < 0 || characterizationChosen >= choices.size())
        return false;
    chosen = characterizationChosen;
    applyToAll = characterizationForAll;
    return true;
}

qint64 ScriptedPrompts::envMs(const char* name, qint64 otherwise)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return otherwise;
    char* end = nullptr;
    const long long ms = std::strtoll(value, &end, 10);
    return end && *end == '\0' && ms >= 0 ? qint64(ms) : otherwise;
}

bool ScriptedPrompts::hold(QWidget* parent, const QString& what)
{
    const qint64 realMs = realHoldMs >= 0 ? realHoldMs : std::min(holdMs, kHeldRealCapMs);
    if (holdMs <= 0 && realMs <= 0 && !heldUntil)
        return true;
    fwtest::OffsetClock* offsetClock =
        heldClock ? heldClock : dynamic_cast<fwtest::OffsetClock*>(KXClock::current());
    fwtest::RunningClock* runningClock =
        offsetClock ? nullptr : dynamic_cast<fwtest::RunningClock*>(KXClock::current());
    const std::function<void(qint64)> advance = [offsetClock, runningClock](qint64 by) {
        if (offsetClock)
            offsetClock->advance(by);
        else if (runningClock)
            runningClock->advance(by);
    };
    const bool clock = offsetClock || runningClock;
    const QPointer<QWidget> window(parent);
    const int level = ++holding;
    mostHeld = std::max(mostHeld, holding);
    ++heldBoxes;

    // The windows' bounds running now: each must fire or stop before the box is answered.
    std::vector<Bound> bounds;
    for (QWidget* top : QApplication::topLevelWidgets())
        for (KXClockTimer* t : top->findChildren<KXClockTimer*>())
            if (t->isActive())
                bounds.push_back({t, boundName(t), t->interval(), false, {}});
    for (Bound& b : bounds)
        b.fired = QObject::connect(b.timer, &KXClockTimer::timeout, b.timer, [&b] { b.passed = true; });
    const auto see = [&bounds] {
        for (Bound& b : bounds)
            if (!b.timer || !b.timer->isActive())
                b.passed = true;
    };

    // A loop of its own, one level down, as a modal box's exec() runs: what was
    // deleted later from the handler that asked is not deleted under it.
    QEventLoop loop;
    QElapsedTimer real;
    real.start();
    qint64 moved = clock ? 0 : holdMs;
    QTimer step;
    QObject::connect(&step, &QTimer::timeout, &loop, [&] {
        if ((parent && !window) || PromptAsker::withdrawnNow()) {
            loop.quit();
            return;
        }
        see();
        // A box asked meanwhile moves the clock while it is up.
        if (holding != level)
            return;
        if (moved < holdMs) {
            const qint64 by = std::min(kHoldStepMs, holdMs - moved);
            moved += by;
            heldClockMs += by;
            advance(by);
            see();
            return;
        }
        const bool seen = !heldUntil || heldUntil() || real.elapsed() >= realMs + kHeldUntilMs;
        if (real.elapsed() >= realMs && seen)
            loop.quit();
        else
            step.setInterval(5);
    });
    step.start(0);
    loop.exec();
    --holding;
    see();
    const bool gone = (parent && !window) || PromptAsker::withdrawnNow();
    QStringList running;
    for (Bound& b : bounds) {
        QObject::disconnect(b.fired);
        if (!b.passed)
            running << QStringLiteral("%1 (%2 ms)").arg(b.name).arg(b.interval);
    }
    // A box gone with its window was not answered.
    if (!running.isEmpty() && !gone)
        answeredEarly << QStringLiteral("\"%1\": ").arg(what) + running.join(QStringLiteral(", "));
    return !gone;
}
