/*
 * Drives the window's Compare Map action from the file choice to the changed map. ScriptedPrompts
 * answers the file choice and, in the first two tests, takes the place of the dialog and records
 * its call. The last test installs a WidgetDialogFactory for one run of the action, so the real
 * dialog works on the shared RVModel instance, which the fixture purges after each test.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTableWidget>
#include <memory>

#include "appservices.h"
#include "appversion.h"
#include "dialogdriver.h"
#include "kxservices.h"
#include "mainwindow.h"
#include "rvmodel.h"
#include "scriptedprompts.h"
#include "testhome.h"
#include "widgetdialogfactory.h"

namespace {

class CompareMapAction : public ::testing::Test
{
protected:
    KXServicesScope servicesScope {appServices()};

    void SetUp() override
    {
        QSettings s;
        s.clear();
        s.setValue(QStringLiteral("firstRun"), QLatin1String(kAppVersion));
        s.setValue(QStringLiteral("editor_name"), QStringLiteral("Tester"));
        // Static, so a window of an earlier test could otherwise leave its value to this one.
        MainWindow::s_appIsInitialized = false;
        QDir().mkpath(MainWindow::getDocumentsDirPath());
        QFile::remove(MainWindow::generateAutoSaveFileName(QString()));
        prompts = std::make_unique<ScriptedPrompts>();
        w = std::make_unique<MainWindow>();
        w->resetWindow();
    }
    void TearDown() override
    {
        // The window goes before the model is purged and the prompts after both. Deferred deletes
        // wait for an event loop, so they are delivered here instead of running into the next
        // test.
        w.reset();
        RVModel::Instance()->purge();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        prompts.reset();
    }

    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<MainWindow> w;
};

const QString kComparisonMap = QStringLiteral(FW_SOURCE_DIR "/fieldwright/dialogs/exchange/tests/data/base.map");

}  // namespace

TEST_F(CompareMapAction, CancelledFileChoiceOpensNothing)
{
    // No path was scripted, which counts as a cancelled choice.
    w->on_actionCompareMap_triggered();
    ASSERT_EQ(prompts->files.size(), 1);
    EXPECT_EQ(prompts->files[0].mode, FileRequest::Open);
    EXPECT_EQ(prompts->files[0].caption, QStringLiteral("Select Map"));
    EXPECT_TRUE(prompts->files[0].dir.endsWith(QStringLiteral("/dummy.txt")));
    EXPECT_TRUE(prompts->files[0].filter.isEmpty());
    EXPECT_TRUE(prompts->dialogs.isEmpty());
}

// An autosave copy stands for its map; the bulk-change flag is set while the dialog runs.
TEST_F(CompareMapAction, ChosenFileIsComparedUnderTheBulkChangeFlag)
{
    prompts->paths = {QStringLiteral("/maps/plan~~.mapautosave")};
    bool bulkWhileShown = false;
    prompts->compareMap = [&] { bulkWhileShown = w->isBulkChange(); };
    w->on_actionCompareMap_triggered();
    EXPECT_EQ(prompts->dialogs, QStringList{QStringLiteral("CompareMap:/maps/plan.map")});
    EXPECT_TRUE(bulkWhileShown);
    EXPECT_FALSE(w->isBulkChange());
}

// The real dialog over the open map: an applied row reaches the map and the window.
TEST_F(CompareMapAction, RealDialogAppliesToTheOpenMap)
{
    // Only the dialogs change hands: the file choice still comes from the script.
    WidgetDialogFactory factory;
    DialogFactory::install(&factory);
    prompts->paths = {kComparisonMap};
    // Stays -1 if no dialog shows, which fails the row check.
    int rows = -1;
    // Set up before the trigger, which does not return until the modal dialog has closed.
    fwtest::whenModalShows([&rows](QWidget* shown) {
        fwtest::DialogDriver drive(shown);
        // The first run comes 10 ms after the dialog is made.
        fwtest::pumpUntil([&] { return drive.find<QTableWidget>(QStringLiteral("tableWidget"))->rowCount() > 0; },
                          5000);
        rows = drive.find<QTableWidget>(QStringLiteral("tableWidget"))->rowCount();
        drive.click(QStringLiteral("applyFd_pushButton"));
    });
    w->on_actionCompareMap_triggered();
    // Put back before the checks and before the local factory is destroyed.
    DialogFactory::install(prompts.get());
    // Rows of every compared kind; the network A01 the open map lacks is among them.
    EXPECT_GE(rows, 3);
    EXPECT_NE(RVModel::Instance()->getRVNetworkByNwid(QStringLiteral("A01")), nullptr);
    EXPECT_TRUE(w->isWindowModified());
    EXPECT_FALSE(w->isBulkChange());
}
