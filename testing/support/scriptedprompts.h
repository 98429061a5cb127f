#pragma once
// Answers the prompt layer and the dialog factory from a script, and keeps
// every request, so that no test waits for a person. Held (holdMs), each box
// stays up as a person reading it keeps it: a loop of its own runs, as a modal
// box's does, while the test clock moves on by holdMs and real time by at most
// realHoldMs. FW_HOLD_PROMPTS_MS (and FW_HOLD_PROMPTS_REAL_MS) hold every box;
// there every test that installs no clock of its own runs on a RunningClock,
// so that the hold moves the windows' bounds on real time too, and a box
// answered while a bound of the windows that was running when it went up
// has neither fired nor stopped fails the test.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "dialogfactory.h"
#include "mapeditor.h"
#include "promptasker.h"
#include "prompts.h"

namespace fwtest {
class OffsetClock;
}

class ScriptedPrompts : public Prompts, public DialogFactory
{
public:
    ScriptedPrompts()
    {
        Prompts::install(this);
        DialogFactory::install(this);
    }
    ~ScriptedPrompts() override;

    QMessageBox::StandardButton ask(QWidget* parent, const PromptRequest& request) override
    {
        // Not shown: its asker waits no more.
        if (PromptAsker::withdrawnNow())
            return QMessageBox::NoButton;
        asked << request;
        // A box whose window went while it was up is gone unanswered.
        if (!hold(parent, request.title))
            return QMessageBox::NoButton;
        if (!answers.isEmpty())
            return answers.takeFirst();
        return request.defaultButton != QMessageBox::NoButton ? request.defaultButton : QMessageBox::Ok;
    }
    QString chooseFile(QWidget* parent, const FileRequest& request) override
    {
        files << request;
        if (!hold(parent, request.caption))
            return {};
        return paths.isEmpty() ? QString() : paths.takeFirst();
    }

    int runSelectDemoMode(QWidget* parent) override
    {
        dialogs << QStringLiteral("SelectDemoMode");
        if (!hold(parent))
            return 0;
        return demoChoice;
    }
    void runReleaseNotes(QWidget* parent) override
    {
        dialogs << QStringLiteral("ReleaseNotes");
        hold(parent);
    }
    bool runRegistration(QWidget* parent, MapEditor& editor) override
    {
        dialogs << QStringLiteral("Registration");
        shownEditors << editor.m_name + QLatin1Char('|') + editor.m_email;
        if (!hold(parent))
            return false;
        editor.m_name = editorName;
        return !editorName.isEmpty();
    }

    void runMapInfo(QWidget* parent, MapEditor* editor) override
    {
        dialogs << (editor ? QStringLiteral("MapInfo:") + editor->m_name : QStringLiteral("MapInfo"));
        hold(parent);
    }

    bool runPreferences(QWidget* parent) override
    {
        dialogs << QStringLiteral("Preferences");
        if (!hold(parent))
            return false;
        if (preferences)
            preferences();
        return preferencesAccepted;
    }
    bool runTemplateType(QWidget* parent, int& type, int& format) override
    {
        dialogs << QStringLiteral("TemplateType");
        if (!hold(parent))
            return false;
        type = templateType;
        format = templateFormat;
        return templateAccepted;
    }
    void runCompareMap(QWidget* parent, const QString& path, RVModel*, DialogHost&, MapGraphicsScene*) override
    {
        dialogs << QStringLiteral("CompareMap:") + path;
        if (!hold(parent))
            return;
        if (compareMap)
            compareMap();
    }
    void runRuvela(QWidget* parent, RVModel*, const QString& path) override
    {
        dialogs << QStringLiteral("Ruvela:") + path;
        if (!hold(parent))
            return;
        if (ruvela)
            ruvela();
    }
    void runVantora(QWidget* parent, RVModel* model, DialogHost& host) override
    {
        dialogs << QStringLiteral("Vantora");
        vantoraParent = parent;
        vantoraModel = model;
        vantoraHost = &host;
        hold(parent);
    }
    // The workers' mid-run questions: the segment chooser closes with bifurcationResult
    // (accepted: on row bifurcationRow of its list), the characterization chooser with
    // characterizationChosen and characterizationForAll, confirmed when that is not -1.
    int runBifurcation(BifurcationDialog* dialog) override;
    bool runChooseFixtureCharacterization(QWidget* parent, const QString& fixtureDescription, quint32 prodCode,
                                          const QList<FixtureCharacterization*>& choices, int& chosen,
                                          bool& applyToAll) override;
    QString askText(QWidget* parent, const TextRequest& request, bool* ok) override
    {
        texts << request;
        const bool given = hold(parent, request.title) && !textAnswers.isEmpty();
        if (ok)
            *ok = given;
        return given ? textAnswers.takeFirst() : QString();
    }

    double askNumber(QWidget* parent, const NumberRequest& request, bool* ok) override
    {
        numbers << request;
        const bool given = hold(parent, request.title) && !numberAnswers.isEmpty();
        if (ok)
            *ok = given;
        return given ? numberAnswers.takeFirst() : request.value;
    }

    QStringList titles() const
    {
        QStringList t;
        for (const PromptRequest& r : asked)
            t << r.title;
        return t;
    }

    // Keeps the box up as a person reading it would: runs a loop of its own
    // while the test clock (heldClock, else the current clock when it is a test
    // clock) moves on by holdMs in steps, and real time by at most realHoldMs.
    // False when parent was given and went while the box was up, or its asker withdrew
    // (PromptAsker): then the box closes at once.
    // what: the box's title or name, for the report of a box answered early.
    bool hold(QWidget* parent, const QString& what = QString());
    // How long the test clock moves per step of a hold.
    static constexpr qint64 kHoldStepMs = 100;

    qint64 holdMs = envMs("FW_HOLD_PROMPTS_MS", 0);
    // Real time each box stays up (-1: as holdMs, at most kHeldRealCapMs).
    qint64 realHoldMs = envMs("FW_HOLD_PROMPTS_REAL_MS", -1);
    static constexpr qint64 kHeldRealCapMs = 50;
    fwtest::OffsetClock* heldClock = nullptr;
    // When set, a held box also stays up until it answers true (at most kHeldUntilMs of
    // real time more): what the test waits to see happen while the box is up.
    std::function<bool()> heldUntil;
    static constexpr qint64 kHeldUntilMs = 10000;
    // Boxes up now (a box asked while another is held counts twice).
    int holding = 0;
    // The greatest number of boxes that were up at once.
    int mostHeld = 0;
    // How far the holds have moved the test clock in all.
    qint64 heldClockMs = 0;
    // Boxes answered while a bound of the windows running when they went up had neither
    // fired nor stopped, each with that bound. Under FW_HOLD_PROMPTS_MS, with the hold
    // it gives, any left here when the prompts go fail the test.
    QStringList answeredEarly;
    // Boxes held.
    int heldBoxes = 0;

    QList<PromptRequest> asked;
    QList<QMessageBox::StandardButton> answers;
    QList<FileRequest> files;
    QStringList paths;
    QStringList dialogs;
    QStringList shownEditors;
    // What the preferences dialog changes before it is accepted or not.
    std::function<void()> preferences;
    bool preferencesAccepted = true;
    // What runs while the compare-map dialog would be shown.
    std::function<void()> compareMap;
    // What runs while the on-site server dialog would be shown.
    std::function<void()> ruvela;
    QWidget* vantoraParent = nullptr;
    RVModel* vantoraModel = nullptr;
    DialogHost* vantoraHost = nullptr;
    QList<TextRequest> texts;
    QStringList textAnswers;
    QList<NumberRequest> numbers;
    QList<double> numberAnswers;
    int bifurcationResult = 0;
    int bifurcationRow = 0;
    int characterizationChosen = -1;
    bool characterizationForAll = false;
    int demoChoice = 2;
    int templateType = 0;
    int templateFormat = 0;
    bool templateAccepted = true;
    QString editorName;

private:
    static qint64 envMs(const char* name, qint64 otherwise);
};
