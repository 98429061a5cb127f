#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <memory>

#include "appservices.h"
#include "appversion.h"
#include "kxservices.h"
#include "mainwindow.h"
#include "rvmodel.h"
#include "scriptedprompts.h"

namespace {

class VantoraAction : public ::testing::Test
{
protected:
    KXServicesScope servicesScope {appServices()};

    void open(bool access)
    {
        QSettings s;
        s.clear();
        s.setValue(QStringLiteral("firstRun"), QLatin1String(kAppVersion));
        s.setValue(QStringLiteral("editor_name"), QStringLiteral("Tester"));
        s.setValue(QStringLiteral("vantoraaccess"), access);
        MainWindow::s_appIsInitialized = false;
        QDir().mkpath(MainWindow::getDocumentsDirPath());
        QFile::remove(MainWindow::generateAutoSaveFileName(QString()));
        w.reset();
        prompts.reset();
        prompts = std::make_unique<ScriptedPrompts>();
        w = std::make_unique<MainWindow>();
        w->resetWindow();
    }
    void TearDown() override
    {
        w.reset();
        RVModel::Instance()->purge();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        prompts.reset();
    }

    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<MainWindow> w;
};

}  // namespace

// The menu entry, shown only with the access setting, runs the dialog over
// the open map with the window as parent.
TEST_F(VantoraAction, RunsTheDialogOverTheOpenMap)
{
    open(false);
    auto* action = w->findChild<QAction*>(QStringLiteral("actionConnectToVantora"));
    ASSERT_TRUE(action);
    EXPECT_FALSE(action->isVisible());

    open(true);
    action = w->findChild<QAction*>(QStringLiteral("actionConnectToVantora"));
    ASSERT_TRUE(action);
    EXPECT_TRUE(action->isVisible());
    action->trigger();
    EXPECT_EQ(prompts->dialogs, QStringList{QStringLiteral("Vantora")});
    EXPECT_EQ(prompts->vantoraModel, RVModel::Instance());
    EXPECT_EQ(prompts->vantoraParent, w.get());
    EXPECT_EQ(prompts->vantoraHost, static_cast<DialogHost*>(w.get()));
}
