/*
 * Drives the main window through loading, autosaving, merging, saving, closing, tool switching and
 * start-up, and checks what the user would be asked, what the shared model holds and what the
 * settings keep. In most tests a scripted prompt object records every question and supplies the
 * answer, so no real dialog blocks the run; the last test uses real widgets and a timer that types
 * into them. State passes between window, tests and runs through the persistent settings, static
 * members of the window class, the model singleton and files on disk. These outlive a window, so
 * they are reset before a test builds one, and settings or files a start-up should see must be
 * written before that.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsItem>
#include <QPushButton>
#include <QSettings>
#include <QToolBar>
#include <QUndoStack>
#include <memory>

#include "appservices.h"
#include "appversion.h"
#include "kxservices.h"
#include "dataview.h"
#include "logcapture.h"
#include "mainwindow.h"
#include "mainwindowform.h"
#include "mapbackgroundimage.h"
#include "mapfiles.h"
#include "mapgraphicsscene.h"
#include "rvzone.h"
#include "scriptedprompts.h"
#include "testhome.h"
#include "widgetdialogfactory.h"

namespace {

// The ASSERT leaves this helper alone, not the calling test, which runs on with the failure
// recorded. The file is closed when f goes out of scope, so the bytes are written out before a
// caller loads the path.
void writeText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// Base for the tests that answer prompts by script. SetUp gives a known starting state but no
// window; the first call of window() builds it, and TearDown takes it down before the model is
// emptied.
class MainWindowTest : public ::testing::Test
{
protected:
    // A member rather than a local of SetUp, so the services exist before SetUp runs and last
    // until after TearDown. Being declared first, it is also destroyed after the other members.
    KXServicesScope servicesScope{appServices()};

    void SetUp() override
    {
        QSettings s;
        s.clear();
        // A stored version equal to the running one keeps the release notes away, and a stored
        // editor name keeps the identity prompt away. Tests that want those prompts remove the
        // keys again.
        s.setValue(QStringLiteral("firstRun"), QLatin1String(kAppVersion));
        s.setValue(QStringLiteral("editor_name"), QStringLiteral("Tester"));
        // Statics keep their values from one test to the next in the same process, so a start-up
        // done by an earlier test would otherwise carry over into this one.
        MainWindow::s_appIsInitialized = false;
        MainWindow::s_macLaunchMapStr.clear();
        // A leftover untitled autosave would be recovered by checkForMapToLoad and bring
        // unexpected fixtures and a prompt into a later test.
        QFile::remove(MainWindow::generateAutoSaveFileName(QString()));
        dir = QString::fromStdString(fwtest::freshDir("maps").string());
        prompts = std::make_unique<ScriptedPrompts>();
    }
    void TearDown() override
    {
        // The order matters: the window goes first, while the model and the prompts it may use
        // still exist. Deferred deletes are then delivered by hand, because no event loop runs
        // between tests to do it, and the prompts go last.
        w.reset();
        RVModel::Instance()->purge();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        prompts.reset();
    }
    // Building on first use lets a test store settings or write files that the constructor or the
    // first load will read. A test that changes settings after its first call here changes them
    // under a living window.
    MainWindow& window()
    {
        if (!w)
            w = std::make_unique<MainWindow>();
        return *w;
    }
    QString path(const char* name) const { return dir + QLatin1Char('/') + QLatin1String(name); }
    // Counts in the model singleton, not in the window, so it shows what a load really left
    // behind, whatever the title or file name says.
    int fixtures() const { return int(RVModel::Instance()->m_pmus.size()); }

    QString dir;
    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<MainWindow> w;
};

}  // namespace

// A lower-case ".map" ending is replaced: "/d/site.map" gives "/d/site~.mapautosave". Other names
// are kept whole and get the ending added, including "UP.MAP", since the match is case-sensitive,
// and a name that is already an autosave, which gains a second "~".
TEST(AutosaveNames, FollowTheMapPath)
{
    EXPECT_EQ(MainWindow::generateAutoSaveFileName(QStringLiteral("/d/site.map")),
              QStringLiteral("/d/site~.mapautosave"));
    EXPECT_EQ(MainWindow::generateAutoSaveFileName(QStringLiteral("/d/plan.xml")),
              QStringLiteral("/d/plan.xml~.mapautosave"));
    EXPECT_EQ(MainWindow::generateAutoSaveFileName(QStringLiteral("/d/x~.mapautosave")),
              QStringLiteral("/d/x~~.mapautosave"));
    EXPECT_EQ(MainWindow::generateAutoSaveFileName(QStringLiteral("/d/UP.MAP")),
              QStringLiteral("/d/UP.MAP~.mapautosave"));
    // An empty path stands for the untitled map, whose copy lives in the documents directory. The
    // start-up tests rely on this same name to plant or remove that copy.
    EXPECT_EQ(MainWindow::generateAutoSaveFileName(QString()),
              MainWindow::getDocumentsDirPath() + QStringLiteral("/KX Fieldwright Map~.mapautosave"));
}

TEST_F(MainWindowTest, FutureVersionGivesErrorAndAnUntitledMap)
{
    const QString future = path("future.map");
    writeText(future, "<!DOCTYPE KXML>\n<KXML version=\"99\"/>\n");
    window().loadFile(future, false);
    // ASSERT rather than EXPECT, because the next lines index the first entry and must not run on
    // an empty list.
    ASSERT_EQ(prompts->asked.size(), 1);
    EXPECT_EQ(prompts->asked[0].title, QStringLiteral("ERROR"));
    EXPECT_EQ(prompts->asked[0].text,
              QStringLiteral("\"%1\" was created with a future version of Fieldwright or Ruvela").arg(future));
    EXPECT_TRUE(window().currentFile().isEmpty());
    EXPECT_TRUE(window().windowTitle().contains(QStringLiteral("New Map")));
    // The flag must be down after a refused load too; left set, the next start would take it for a
    // crash and skip the last map, as CrashedLoadStartsFromANewMap shows.
    EXPECT_FALSE(QSettings().value(QStringLiteral("crashedLoadingMap")).toBool());
}

TEST_F(MainWindowTest, LoadErrorsStopOrGoOn)
{
    struct Case
    {
        QByteArray text;
        QString message;
        // True when loading goes on after the message, so the window takes the file's name; false
        // when the file is refused and the map stays untitled.
        bool named;
    };
    const QList<Case> cases = {
        {"", QStringLiteral("\"%1\" is not a valid Map file"), false},
        {"<KXML version=\"13\"><Foo/></KXML>", QStringLiteral("There was unknown content in \"%1\""), true},
    };
    for (const Case& c : cases) {
        prompts->asked.clear();
        const QString file = path("case.map");
        writeText(file, c.text);
        // Both cases use the same path, so the window is made untitled first; otherwise a name
        // left by an earlier load could pass for the result of this one.
        window().resetWindow();
        window().loadFile(file, false);
        ASSERT_EQ(prompts->asked.size(), 1) << c.text.constData();
        EXPECT_EQ(prompts->asked[0].text, c.message.arg(file));
        EXPECT_EQ(window().currentFile().isEmpty(), !c.named);
    }
    prompts->asked.clear();
    window().loadFile(path("missing.map"), false);
    ASSERT_EQ(prompts->asked.size(), 1);
    EXPECT_EQ(prompts->asked[0].text, QStringLiteral("Cannot read file \"%1\"").arg(path("missing.map")));

    // A refused file's box names the cause below its line.
    const QString folder = path("folder.map");
    // A directory with a map's name exists but can't be loaded, so it must give the "not a valid
    // Map file" text with a cause, unlike the missing path above, which gives "Cannot read file".
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString otherRoot = path("other.map");
    // Well-formed and with a version accepted elsewhere, so the lower-case element name is the
    // sole reason for refusal: XML names are case-sensitive.
    writeText(otherRoot, "<kxml version=\"13\"/>");
    const struct
    {
        QString file;
        QString cause;
    } refused[] = {
        {folder, QStringLiteral("not a regular file: %1").arg(folder)},
        {otherRoot, QStringLiteral("the document element is \"kxml\", not KXML")},
    };
    for (const auto& c : refused) {
        prompts->asked.clear();
        window().loadFile(c.file, false);
        ASSERT_EQ(prompts->asked.size(), 1) << c.file.toStdString();
        EXPECT_EQ(prompts->asked[0].text, QStringLiteral("\"%1\" is not a valid Map file").arg(c.file));
        EXPECT_EQ(prompts->asked[0].informativeText.toStdString(), c.cause.toStdString());
    }
}

TEST_F(MainWindowTest, CrashedLoadStartsFromANewMap)
{
    const QString last = path("last.map");
    ASSERT_TRUE(fwtest::writeMap(last, 3));
    // The two candidates hold different counts, 3 in the last map and 2 in the untitled autosave.
    // Finding 0 fixtures later proves that neither was loaded.
    ASSERT_TRUE(fwtest::writeMap(MainWindow::generateAutoSaveFileName(QString()), 2));
    QSettings().setValue(QStringLiteral("openMap"), last);
    QSettings().setValue(QStringLiteral("crashedLoadingMap"), true);
    fwtest::LogCapture log(1);
    window().checkForMapToLoad();
    EXPECT_EQ(log.matching(QStringLiteral("Fieldwright appears to have crashed loading the last map it tried.")).size(),
              1);
    EXPECT_EQ(fixtures(), 0);
    EXPECT_TRUE(window().currentFile().isEmpty());
    // The crash is reported in the log alone; the user gets no question at start-up.
    EXPECT_TRUE(prompts->asked.isEmpty());
    EXPECT_TRUE(MainWindow::s_appIsInitialized);
}

TEST_F(MainWindowTest, StartRecoversTheUntitledAutosave)
{
    ASSERT_TRUE(fwtest::writeMap(MainWindow::generateAutoSaveFileName(QString()), 4));
    window().checkForMapToLoad();
    EXPECT_EQ(prompts->titles(), QStringList{QStringLiteral("Using Auto-Save File")});
    EXPECT_EQ(fixtures(), 4);
    EXPECT_TRUE(window().currentFile().isEmpty());
    // Recovered content has no file of its own yet, so the window must count as modified;
    // otherwise closing could drop the four fixtures without asking.
    EXPECT_TRUE(window().isWindowModified());
}

TEST_F(MainWindowTest, StartReopensTheLastMap)
{
    const QString last = path("last.map");
    ASSERT_TRUE(fwtest::writeMap(last, 3));
    QSettings().setValue(QStringLiteral("openMap"), last);
    window().checkForMapToLoad();
    EXPECT_EQ(fixtures(), 3);
    EXPECT_EQ(window().currentFile(), last);
    EXPECT_EQ(window().recentMaps(), QStringList{last});
    EXPECT_FALSE(window().isWindowModified());
    EXPECT_TRUE(prompts->asked.isEmpty());
    // The fixtures' items, beside the scene's own border lines and resize handles.
    const QList<QGraphicsItem*> items = window().scene()->items();
    EXPECT_EQ(std::count_if(items.begin(), items.end(),
                            [](QGraphicsItem* i) { return i->type() == QGraphicsItem::UserType + 4; }),
              3);
}

// A file the system asked to open before start-up wins over the last map,
// once; coming back from the demonstration window keeps the open map.
TEST_F(MainWindowTest, LaunchPathIsOpenedOnceAndTheMapIsSetUpOnce)
{
    const QString last = path("last.map");
    const QString asked = path("asked.map");
    ASSERT_TRUE(fwtest::writeMap(last, 3));
    ASSERT_TRUE(fwtest::writeMap(asked, 5));
    QSettings().setValue(QStringLiteral("openMap"), last);
    // Set before checkForMapToLoad, which takes the path and empties the string. The counts tell
    // the files apart: 5 fixtures for the asked map, 3 for the last one.
    MainWindow::s_macLaunchMapStr = asked;
    window().checkForMapToLoad();
    EXPECT_EQ(fixtures(), 5);
    EXPECT_EQ(window().currentFile(), asked);
    EXPECT_TRUE(MainWindow::s_macLaunchMapStr.isEmpty());

    window().autoSave();  // a change, then the switch back from the demonstration
    window().checkForMapToLoad();
    EXPECT_EQ(window().currentFile(), asked);
    // A plain load leaves the window unmodified, as StartReopensTheLastMap checks, so the
    // surviving flag shows that the second call loaded nothing again.
    EXPECT_TRUE(window().isWindowModified());
    EXPECT_TRUE(prompts->asked.isEmpty());
}

// The map holds 2 fixtures and its autosave 6, so the count tells which was read. With checking
// on, the copy's content comes in under the map's own name and counts as modified; with it off,
// the map itself is read and stays unmodified.
TEST_F(MainWindowTest, NamedAutosaveCopyIsOfferedWhenItsMapOpens)
{
    const QString a = path("a.map");
    ASSERT_TRUE(fwtest::writeMap(a, 2));
    ASSERT_TRUE(fwtest::writeMap(MainWindow::generateAutoSaveFileName(a), 6));
    for (const bool check : {true, false}) {
        prompts->asked.clear();
        QSettings().setValue(QStringLiteral("checkForAutosave"), check);
        window().resetWindow();
        window().loadFile(a, false);
        EXPECT_EQ(prompts->titles(), check ? QStringList{QStringLiteral("Using Auto-Save File")} : QStringList{});
        EXPECT_EQ(fixtures(), check ? 6 : 2);
        EXPECT_EQ(window().currentFile(), a);
        EXPECT_TRUE(window().windowTitle().contains(QStringLiteral("a.map")));
        EXPECT_EQ(window().isWindowModified(), check);
    }
}

TEST_F(MainWindowTest, FailedMergeKeepsTheMapAndItsBackground)
{
    const QString a = path("a.map");
    ASSERT_TRUE(fwtest::writeMap(a, 2));
    window().loadFile(a, false);
    RVModel* m = RVModel::Instance();
    auto* image = new MapBackgroundImage(RVModel::getNextId());
    m->m_backgroundImages.append(image);
    const QString bad = path("bad.map");
    writeText(bad, "<KXML version=\"99\"/>");
    // Taken after the append, so the count includes the added image and would reveal a failed
    // merge that dropped it.
    const qsizetype images = m->m_backgroundImages.size();
    // The second argument asks for a merge. The same bad version in a plain load ends in an
    // untitled map; here the open map, its name and its 2 fixtures must stay.
    window().loadFile(bad, true);
    EXPECT_EQ(prompts->titles(), QStringList{QStringLiteral("ERROR")});
    EXPECT_EQ(m->m_backgroundImages.size(), images);
    EXPECT_EQ(window().currentFile(), a);
    EXPECT_EQ(fixtures(), 2);
}

// The result tells the caller whether to go on: true when nothing needs saving or the user
// discards, false when the user cancels the question or the file name. The flags pick the
// informative text: the first gives the merging line, the third the Ruvela download line.
TEST_F(MainWindowTest, SaveQuestionOffersSaveDiscardAndCancel)
{
    window().setCurrentFile(QString());
    EXPECT_TRUE(window().saveIfNecessary(false, false, false, false));  // not modified: no question
    EXPECT_TRUE(prompts->asked.isEmpty());

    const QString autosave = MainWindow::generateAutoSaveFileName(QString());
    window().autoSave();
    QCoreApplication::processEvents();  // the copy is taken at the end of the turn
    // Processing events gets the copy started and this waits for it to finish, so the existence
    // check below doesn't race with the writing.
    window().waitForAutoSaveCopies();
    ASSERT_TRUE(QFile::exists(autosave));
    prompts->answers = {QMessageBox::Cancel};
    EXPECT_FALSE(window().saveIfNecessary(true, false, false, false));
    ASSERT_EQ(prompts->asked.size(), 1);
    // A reference into the list of questions, valid until another one is appended and the list may
    // move its storage. The later checks therefore read last() afresh.
    const PromptRequest& r = prompts->asked[0];
    EXPECT_EQ(r.text, QStringLiteral("The map has been modified.\nDo you want to save your changes?"));
    EXPECT_EQ(r.informativeText, QStringLiteral("It would be safer to save the map before merging."));
    EXPECT_EQ(r.defaultButton, QMessageBox::Save);
    ASSERT_EQ(r.shortcuts.size(), 1);
    EXPECT_EQ(r.shortcuts[0].first, QMessageBox::Discard);
    EXPECT_EQ(r.shortcuts[0].second, QKeySequence(QStringLiteral("Ctrl+D")));
    EXPECT_FALSE(window().isModalDialogActive());

    prompts->answers = {QMessageBox::Discard};
    EXPECT_TRUE(window().saveIfNecessary(false, false, false, true));
    EXPECT_EQ(prompts->asked.last().informativeText, QStringLiteral("Your changes will be lost if you don't save them."));
    // Discarding must also remove the autosave, or the next start would bring back the changes the
    // user gave up. It clears the modified state too, so a new change is needed before the
    // question can come again.
    EXPECT_FALSE(QFile::exists(autosave));
    EXPECT_FALSE(window().isWindowModified());

    // Save on an untitled map asks for a name; cancelling that keeps the map.
    window().autoSave();
    prompts->answers = {QMessageBox::Save};
    EXPECT_FALSE(window().saveIfNecessary(false, false, true, false));
    EXPECT_EQ(prompts->asked.last().informativeText,
              QStringLiteral("If you download a map from Ruvela, your changes will be lost."));
    // One file dialog was opened and gave no name, which is what turns the Save answer into a
    // false result.
    EXPECT_EQ(prompts->files.size(), 1);
}

TEST_F(MainWindowTest, ViewportsKeepFiveFilesOldestGoesFirst)
{
    for (int i = 0; i < 6; ++i) {
        const QString file = dir + QStringLiteral("/m%1.map").arg(i);
        ASSERT_TRUE(fwtest::writeMap(file, 1));
        window().resetWindow();
        window().loadFile(file, false);
        // Must come before the next resetWindow, since an untitled map leaves no entry. Six files,
        // m0 to m5, pass through here; the sixth pushes the size past five and m0 drops out.
        window().preserveCurrentMapStatus();
    }
    // Held by reference, so the size check after the untitled call below sees the live container
    // and not an earlier copy.
    const auto& vp = window().viewports();
    EXPECT_EQ(vp.size(), 5);
    EXPECT_FALSE(vp.contains(dir + QStringLiteral("/m0.map")));
    EXPECT_TRUE(vp.contains(dir + QStringLiteral("/m5.map")));
    window().resetWindow();
    window().preserveCurrentMapStatus();  // untitled: nothing kept
    EXPECT_EQ(vp.size(), 5);
}

TEST_F(MainWindowTest, SettingsReadWithTheirDefaultsAndWrittenAtClose)
{
    {
        QSettings s;
        s.setValue(QStringLiteral("toolbarStyle"), 2);
        s.setValue(QStringLiteral("useTelegesisOnly"), true);
        s.beginWriteArray(QStringLiteral("viewports"), 1);
        s.setArrayIndex(0);
        s.setValue(QStringLiteral("file"), QStringLiteral("/x/a.map"));
        // Text that is no number must give the default z of 1.0 rather than 0. The entry has no
        // targetX at all, which covers the other way to a default, 16.0.
        s.setValue(QStringLiteral("z"), QStringLiteral("not a number"));
        s.endArray();
    }
    Ui_MainWindow* ui = window().form();
    EXPECT_EQ(ui->toolBar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    // The stored value 2 is Qt's text-beside-icon style, which none of these three actions stands
    // for, so none may be checked.
    EXPECT_FALSE(ui->actionIconOnly->isChecked() || ui->actionTextOnly->isChecked() ||
                 ui->actionIconAndText->isChecked());
    ASSERT_TRUE(window().viewports().contains(QStringLiteral("/x/a.map")));
    EXPECT_EQ(window().viewports().value(QStringLiteral("/x/a.map")).z, 1.0);
    EXPECT_EQ(window().viewports().value(QStringLiteral("/x/a.map")).targetX, 16.0);

    QCloseEvent close;
    // sendEvent delivers the event before it returns, so the settings can be read back at once,
    // without running the event loop.
    QCoreApplication::sendEvent(&window(), &close);
    EXPECT_TRUE(close.isAccepted());
    QSettings s;
    EXPECT_FALSE(s.value(QStringLiteral("useTelegesisOnly")).toBool());
    EXPECT_EQ(s.value(QStringLiteral("toolbarStyle")).toInt(), 2);
    EXPECT_TRUE(s.contains(QStringLiteral("windowGeometry")));
    EXPECT_TRUE(s.contains(QStringLiteral("pmuTableColState")));
}

TEST_F(MainWindowTest, FirstShowOfAVersionShowsTheReleaseNotes)
{
    // Undoes what SetUp stored, so the window meets both a new version and an unknown editor.
    QSettings().remove(QStringLiteral("firstRun"));
    QSettings().remove(QStringLiteral("editor_name"));
    window().show();
    // The prompts come from the event queue after the show, so events must be processed before the
    // recorded dialogs are read.
    QCoreApplication::processEvents();
    // Only the release notes may appear here, although the editor name is missing as well: the
    // identity prompt waits for a later show.
    EXPECT_EQ(prompts->dialogs, QStringList{QStringLiteral("ReleaseNotes")});
    EXPECT_EQ(QSettings().value(QStringLiteral("firstRun")).toString(), QLatin1String(kAppVersion));
    EXPECT_TRUE(QSettings().value(QStringLiteral("showdriverwarning")).toBool());

    // The next shows ask for the editor's identity, once per run.
    prompts->editorName = QStringLiteral("Ada");
    window().show();
    QCoreApplication::processEvents();
    window().show();
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts->dialogs, (QStringList{QStringLiteral("ReleaseNotes"), QStringLiteral("Registration")}));
    MapEditor editor;
    RVModel::Instance()->getMapEditor(editor);
    EXPECT_EQ(editor.m_name, QStringLiteral("Ada"));
}

TEST_F(MainWindowTest, StoredEditorWithoutEmailTakesTheDefault)
{
    window().show();
    QCoreApplication::processEvents();
    MapEditor editor;
    RVModel::Instance()->getMapEditor(editor);
    EXPECT_EQ(editor.m_name, QStringLiteral("Tester"));
    // SetUp stores a name but no e-mail, so the stored name is used, the gap is filled with the
    // default, and no dialog is raised for it.
    EXPECT_EQ(editor.m_email, MapEditor::s_default);
    EXPECT_TRUE(prompts->dialogs.isEmpty());
}

TEST_F(MainWindowTest, NewMapHidesTheOptionalTabs)
{
    DataView* dv = window().dataView();
    EXPECT_TRUE(dv->setTabHidden(DataView::MetersTab, false));
    window().on_actionNew_triggered();
    // The return value tells whether the call changed the tab's state: true when shown above,
    // false here because the new map had hidden it.
    EXPECT_FALSE(dv->setTabHidden(DataView::MetersTab, true));  // already hidden
    QStringList row;
    // tabAt gives a negative value past the last visible tab, which ends the loop without needing
    // a count.
    for (int i = 0; dv->tabAt(i) >= 0; ++i)
        row << DataView::tabTitle(dv->tabAt(i));
    EXPECT_EQ(row, (QStringList{"Fixtures", "Sensors", "Zones", "Networks", "Lighting Gateways", "Groups"}));
}

TEST_F(MainWindowTest, CloseWhileRuvelaIsPausedAsksFromElevenMinutes)
{
    struct Case
    {
        int minutes;
        QString text;
    };
    // The 10-minute case has to come last: its close is accepted, while the No answers before it
    // keep the window open for the next round.
    const QList<Case> cases = {
        {30, QStringLiteral("Ruvela is paused for 30 more minutes. Are you sure you want to quit without restarting "
                            "Ruvela?")},
        {90, QStringLiteral("Ruvela is paused for 1h 30m more. Are you sure you want to quit without restarting "
                            "Ruvela?")},
        {10, QString()},
    };
    window().slotRVPaused();
    for (const Case& c : cases) {
        prompts->asked.clear();
        prompts->answers = {QMessageBox::No};
        // A few seconds more, so that the whole minutes are the ones asked about.
        window().slotRVResumeTime(QDateTime::currentDateTime().addSecs(c.minutes * 60 + 5));
        QCloseEvent close;
        QCoreApplication::sendEvent(&window(), &close);
        if (c.text.isEmpty()) {
            EXPECT_TRUE(prompts->asked.isEmpty());
            EXPECT_TRUE(close.isAccepted());
        } else {
            ASSERT_EQ(prompts->asked.size(), 1);
            EXPECT_EQ(prompts->asked[0].title, QStringLiteral("Resume Ruvela?"));
            EXPECT_EQ(prompts->asked[0].text, c.text);
            EXPECT_EQ(prompts->asked[0].defaultButton, QMessageBox::No);
            EXPECT_FALSE(close.isAccepted());
        }
    }
    // Ends the paused state before TearDown, so the window isn't destroyed while it still counts
    // Ruvela as paused.
    window().slotRVResumed();
}

// The tool actions reach the scene through the undo stack; the scene's tool shows as the checked action.
TEST_F(MainWindowTest, ToolActionsDriveTheSceneAndFollowIt)
{
    Ui_MainWindow* ui = window().form();
    MapGraphicsScene* scene = window().scene();
    EXPECT_EQ(scene->tool(), MapGraphicsScene::MoveTool);
    EXPECT_EQ(window().undoStack()->count(), 0);
    ui->actionLineTool->trigger();
    EXPECT_EQ(scene->tool(), MapGraphicsScene::LineTool);
    ASSERT_EQ(window().undoStack()->count(), 1);
    EXPECT_EQ(window().undoStack()->text(0), QStringLiteral("Change Tool"));
    // Holding the space bar lends the pan tool and releasing it gives back the line tool, not the
    // default one.
    emit window().sigSpecialKeyPressed(Qt::Key_Space);
    EXPECT_EQ(scene->tool(), MapGraphicsScene::PanTool);
    emit window().sigSpecialKeyReleased(Qt::Key_Space);
    EXPECT_TRUE(ui->actionLineTool->isChecked());
    // A single undo leads from the line tool straight to the move tool, so the passing switch to
    // panning left no undo step of its own.
    window().undoStack()->undo();
    EXPECT_EQ(scene->tool(), MapGraphicsScene::MoveTool);
    EXPECT_TRUE(ui->actionMoveTool->isChecked());
}

// The second start of a version with the last map raising a warning and no
// editor identity yet: the warning and then the identity prompt, each shown
// alone and active, each taking the keys typed while it is shown. The real
// boxes and dialogs answer; keys go where a keyboard sends them, to the
// focus widget of the active window.
TEST(StartupPrompts, ComeOneAfterAnotherEachTakingItsKeys)
{
    KXServicesScope servicesScope{appServices()};
    // Real dialogs replace the scripted ones, which is why this test doesn't use the fixture and
    // repeats its resets by hand.
    WidgetDialogFactory dialogs;
    DialogFactory::install(&dialogs);
    // Clears the installed pointer on every way out of the test. Declared after the factory, it is
    // destroyed first, so the pointer is gone before the object it points to.
    struct Uninstall
    {
        ~Uninstall() { DialogFactory::install(nullptr); }
    } uninstall;
    const QString dir = QString::fromStdString(fwtest::freshDir("startup").string());
    const QString map = dir + QStringLiteral("/unknown.map");
    // Unknown content warns but lets the load go on, so the first prompt comes up and the window
    // still ends with this file's name.
    writeText(map, "<KXML version=\"13\"><Foo/></KXML>");
    QSettings s;
    s.clear();
    s.setValue(QStringLiteral("firstRun"), QLatin1String(kAppVersion));
    s.setValue(QStringLiteral("checkForUpdates"), false);
    s.setValue(QStringLiteral("openMap"), map);
    MainWindow::s_appIsInitialized = false;
    MainWindow::s_macLaunchMapStr.clear();
    QFile::remove(MainWindow::generateAutoSaveFileName(QString()));

    // What is typed into each prompt, in the order they come.
    const QList<QByteArray> typing = {"\r", "Test Engineer\r"};
    QStringList shown;
    // QPointer turns null when its widget is deleted, so a second dialog allocated at the same
    // address isn't mistaken for one already served.
    QList<QPointer<QWidget>> seen;
    QTimer typist;
    typist.setInterval(5);
    QDeadlineTimer deadline(20000);
    // Modal dialogs run an event loop of their own, in which this timer keeps firing, so the
    // typing reaches a prompt even while the code that opened it is still waiting.
    QObject::connect(&typist, &QTimer::timeout, [&] {
        // A person types into the prompt that has the focus.
        QWidget* modal = QApplication::activeModalWidget();
        if (deadline.hasExpired()) {
            // Nothing to type into: the prompts go, the test ends and says what it saw.
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            return;
        }
        // Waits for a prompt that is also the active window, since keys go to its focus widget.
        // The size test keeps the index into typing in range if a third prompt turns up.
        if (!modal || QApplication::activeWindow() != modal || seen.contains(modal) || seen.size() >= typing.size())
            return;
        // Recorded before typing: the keys may run further events and bring the timer back in
        // here, and the same prompt must not be typed into twice.
        seen << modal;
        shown << (qobject_cast<QMessageBox*>(modal) ? QStringLiteral("box ") + modal->windowTitle()
                                                    : modal->objectName());
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : modal;
        for (char key : typing[seen.size() - 1]) {
            if (key == '\r')
                QTest::keyClick(target, Qt::Key_Return);
            else
                QTest::keyClick(target, key);
        }
    });
    // Started before the window is shown, because a prompt raised by the calls below may not
    // return until something answers it.
    typist.start();

    auto w = std::make_unique<MainWindow>();
    w->show();
    w->checkForMapToLoad();
    // Two prompts seen isn't enough, as the second may still be open; the loop also waits until no
    // modal dialog is left, or until the 20 seconds are over.
    while (!deadline.hasExpired() && (shown.size() < 2 || QApplication::activeModalWidget()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // After a timeout, the typist needs further turns to reject what is still open, so it is
    // stopped after this loop and not before.
    while (QApplication::activeModalWidget())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    typist.stop();

    EXPECT_EQ(shown, (QStringList{QStringLiteral("box ERROR"), QStringLiteral("RegistrationDialog")}))
        << qPrintable(shown.join(QStringLiteral(", ")));
    EXPECT_EQ(QSettings().value(QStringLiteral("editor_name")).toString(), QStringLiteral("Test Engineer"))
        << qPrintable(QSettings().value(QStringLiteral("editor_name")).toString());
    EXPECT_EQ(w->currentFile(), map);
    // The same order as the fixture's TearDown: the window, then the model, then the deletes still
    // queued.
    w.reset();
    RVModel::Instance()->purge();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
