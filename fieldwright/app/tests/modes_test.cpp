/*
 * Checks the toolbar pictures and the switching between the commissioning window and the tabletop
 * demonstration. The fixture connects both windows' switch signals to one lambda that calls
 * KXApplication::changeApplicationModes, so a triggered menu action runs the same path from either
 * side. Tests then look at which window is visible, the stored appMode and the reminders recorded
 * by the scripted prompts.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QToolBar>
#include <QWidgetAction>
#include <memory>

#include "appservices.h"
#include "appversion.h"
#include "demowindow.h"
#include "dialogdriver.h"
#include "kxapplication.h"
#include "kxservices.h"
#include "mainwindow.h"
#include "mainwindowform.h"
#include "rvmodel.h"
#include "scriptedprompts.h"

namespace {

// The two top-level windows as the program makes them, the commissioning
// window shown, their switch signals on the application's switch.
class ModesTest : public ::testing::Test
{
protected:
    // As a member it exists before SetUp runs, and being declared first it is destroyed after the
    // windows and prompts.
    KXServicesScope servicesScope {appServices()};

    void SetUp() override
    {
        // Settings outlive a test run, so they are cleared and given fixed values before the
        // windows are built.
        QSettings s;
        s.clear();
        s.setValue(QStringLiteral("firstRun"), QLatin1String(kAppVersion));
        s.setValue(QStringLiteral("editor_name"), QStringLiteral("Tester"));
        s.setValue(QStringLiteral("checkForUpdates"), false);
        // This flag is static and would carry over from a window made by an earlier test in the
        // same process.
        MainWindow::s_appIsInitialized = false;
        QFile::remove(MainWindow::generateAutoSaveFileName(QString()));
        prompts = std::make_unique<ScriptedPrompts>();
        demo = std::make_unique<DemoWindow>();
        main = std::make_unique<MainWindow>();
        // The window pointers are fetched when the signal arrives. The two told flags belong to
        // the fixture, so they last across all switches of one test.
        auto change = [this] { KXApplication::changeApplicationModes(demo.get(), main.get(), toldDemo, toldMain); };
        QObject::connect(demo.get(), &DemoWindow::sigChangeApplicationModes, demo.get(), change);
        QObject::connect(main.get(), &MainWindow::sigChangeApplicationModes, main.get(), change);
        main->show();
        main->checkForMapToLoad();
    }
    void TearDown() override
    {
        // The windows go before the model is emptied and before the prompts. Deferred deletions
        // are sent explicitly because no event loop runs between tests to carry them out.
        main.reset();
        demo.reset();
        RVModel::Instance()->purge();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        prompts.reset();
    }

    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<DemoWindow> demo;
    std::unique_ptr<MainWindow> main;
    bool toldDemo = false;
    bool toldMain = false;
};

}  // namespace

TEST_F(ModesTest, TheToolbarShowsAPictureForEveryAction)
{
    QToolBar* bar = main->form()->toolBar;
    int pictures = 0;
    for (QAction* a : bar->actions()) {
        // Separators, hidden actions and actions that bring their own widget need no picture.
        if (a->isSeparator() || !a->isVisible() || qobject_cast<QWidgetAction*>(a))
            continue;
        EXPECT_FALSE(a->icon().pixmap(bar->iconSize()).isNull()) << qPrintable(a->objectName());
        ++pictures;
    }
    // Guards against a loop that skipped everything and so checked nothing.
    EXPECT_GE(pictures, 10);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(main->viewModeButton(i)->icon().pixmap(16).isNull()) << "view mode " << i;
    EXPECT_FALSE(main->windowIcon().pixmap(32).isNull());
    EXPECT_FALSE(fwtest::saveScreenshot(main.get(), QStringLiteral("fieldwright-start")).isEmpty());
}

TEST_F(ModesTest, SwitchToTheDemonstrationAndBack)
{
    main->form()->actionSwitchToTabletopDemo->trigger();
    EXPECT_FALSE(main->isVisible());
    EXPECT_TRUE(demo->isVisible());
    // A new QSettings object reads the stored mode: 1 for the demonstration, 0 after switching
    // back.
    EXPECT_EQ(QSettings().value(QStringLiteral("appMode")).toInt(), 1);
    EXPECT_EQ(prompts->titles(), QStringList {QStringLiteral("Reminder")});
    EXPECT_FALSE(fwtest::saveScreenshot(demo.get(), QStringLiteral("tabletop-demo")).isEmpty());

    fwtest::DialogDriver driver(demo.get());
    QAction* toFieldwright = driver.find<QAction>(QStringLiteral("actionSwitchToFieldwright"));
    ASSERT_NE(toFieldwright, nullptr);
    toFieldwright->trigger();
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(demo->isVisible());
    EXPECT_EQ(QSettings().value(QStringLiteral("appMode")).toInt(), 0);
    EXPECT_EQ(prompts->titles().size(), 2);

    // Each way's reminder comes once.
    main->form()->actionSwitchToTabletopDemo->trigger();
    QAction* back = driver.find<QAction>(QStringLiteral("actionSwitchToFieldwright"));
    ASSERT_NE(back, nullptr);
    back->trigger();
    EXPECT_TRUE(main->isVisible());
    // Four switches have been made, but the last two added no reminder, so the count stays at 2.
    EXPECT_EQ(prompts->titles().size(), 2);
}
