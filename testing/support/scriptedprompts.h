#pragma once
// Answers the prompt layer and the dialog factory from a script, and keeps
// every request, so that no test waits for a person.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "dialogfactory.h"
#include "mapeditor.h"
#include "prompts.h"

class ScriptedPrompts : public Prompts, public DialogFactory
{
public:
    ScriptedPrompts()
    {
        Prompts::install(this);
        DialogFactory::install(this);
    }
    ~ScriptedPrompts() override
    {
        Prompts::install(nullptr);
        DialogFactory::install(nullptr);
    }

    QMessageBox::StandardButton ask(QWidget*, const PromptRequest& request) override
    {
        asked << request;
        if (!answers.isEmpty())
            return answers.takeFirst();
        return request.defaultButton != QMessageBox::NoButton ? request.defaultButton : QMessageBox::Ok;
    }
    QString chooseFile(QWidget*, const FileRequest& request) override
    {
        files << request;
        return paths.isEmpty() ? QString() : paths.takeFirst();
    }

    int runSelectDemoMode(QWidget*) override
    {
        dialogs << QStringLiteral("SelectDemoMode");
        return demoChoice;
    }
    void runReleaseNotes(QWidget*) override { dialogs << QStringLiteral("ReleaseNotes"); }
    bool runRegistration(QWidget*, MapEditor& editor) override
    {
        dialogs << QStringLiteral("Registration");
        shownEditors << editor.m_name + QLatin1Char('|') + editor.m_email;
        editor.m_name = editorName;
        return !editorName.isEmpty();
    }

    void runMapInfo(QWidget*, MapEditor* editor) override
    {
        dialogs << (editor ? QStringLiteral("MapInfo:") + editor->m_name : QStringLiteral("MapInfo"));
    }

    bool runPreferences(QWidget*) override
    {
        dialogs << QStringLiteral("Preferences");
        if (preferences)
            preferences();
        return preferencesAccepted;
    }
    bool runTemplateType(QWidget*, int& type, int& format) override
    {
        dialogs << QStringLiteral("TemplateType");
        type = templateType;
        format = templateFormat;
        return templateAccepted;
    }
    void runCompareMap(QWidget*, const QString& path, RVModel*, DialogHost&, MapGraphicsScene*) override
    {
        dialogs << QStringLiteral("CompareMap:") + path;
        if (compareMap)
            compareMap();
    }
    void runRuvela(QWidget*, RVModel*, const QString& path) override
    {
        dialogs << QStringLiteral("Ruvela:") + path;
        if (ruvela)
            ruvela();
    }
    void runVantora(QWidget* parent, RVModel* model, DialogHost& host) override
    {
        dialogs << QStringLiteral("Vantora");
        vantoraParent = parent;
        vantoraModel = model;
        vantoraHost = &host;
    }
    QString askText(QWidget*, const TextRequest& request, bool* ok) override
    {
        texts << request;
        const bool given = !textAnswers.isEmpty();
        if (ok)
            *ok = given;
        return given ? textAnswers.takeFirst() : QString();
    }

    double askNumber(QWidget*, const NumberRequest& request, bool* ok) override
    {
        numbers << request;
        const bool given = !numberAnswers.isEmpty();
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
    int demoChoice = 2;
    int templateType = 0;
    int templateFormat = 0;
    bool templateAccepted = true;
    QString editorName;
};
