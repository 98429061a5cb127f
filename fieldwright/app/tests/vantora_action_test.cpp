/*
 * Drives the main window's Vantora menu action from a fixture that rebuilds settings, prompts and
 * window for each opening. One test lets ScriptedPrompts record the dialog request; the other
 * installs the real dialog factory and applies a comparison inside the modal dialog. Both work on
 * the shared RVModel singleton, so teardown purges it before the next test.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <memory>

#include "appservices.h"
#include "appversion.h"
#include "dialogdriver.h"
#include "kxservices.h"
#include "mainwindow.h"
#include "pmu_remote.h"
#include "rvmodel.h"
#include "rvzone.h"
#include "scriptedprompts.h"
#include "vantoradialog.h"
#include "widgetdialogfactory.h"

namespace {

class VantoraAction : public ::testing::Test
{
protected:
    KXServicesScope servicesScope {appServices()};

    // Can be called repeatedly in one test. The access setting is written before the window is
    // built, and each call destroys the previous window, so pointers into it must be looked up
    // again.
    void open(bool access)
    {
        QSettings s;
        s.clear();
        s.setValue(QStringLiteral("firstRun"), QLatin1String(kAppVersion));
        s.setValue(QStringLiteral("editor_name"), QStringLiteral("Tester"));
        s.setValue(QStringLiteral("vantoraaccess"), access);
        MainWindow::s_appIsInitialized = false;
        QDir().mkpath(MainWindow::getDocumentsDirPath());
        // A leftover autosave from an earlier window must not be there when the new one starts.
        QFile::remove(MainWindow::generateAutoSaveFileName(QString()));
        w.reset();
        // Reset first, because assigning straight from make_unique would construct the new prompts
        // while the old ones still exist.
        prompts.reset();
        prompts = std::make_unique<ScriptedPrompts>();
        w = std::make_unique<MainWindow>();
        w->resetWindow();
    }
    void TearDown() override
    {
        w.reset();
        RVModel::Instance()->purge();
        // Runs pending deleteLater() deletions now, while the prompts still exist.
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

// The real dialog with the window as host: a patch applied to the open map marks
// the map modified and reaches its autosave copy.
TEST_F(VantoraAction, AppliedComparisonMarksTheMapModified)
{
    open(true);
    RVModel* map = RVModel::Instance();
    RVZone* zone = map->createNewZone();
    zone->m_networkId = QStringLiteral("A01");
    auto* lamp = new PMU_Remote;
    lamp->m_EEsn = 0x1234;
    lamp->m_mapName = QStringLiteral("Lamp old");
    lamp->m_networkId = QStringLiteral("A01");
    ASSERT_TRUE(map->addPMU(lamp, zone->m_uuid));
    QCoreApplication::processEvents();
    // Clears the flag after the setup edits, so a modified window at the end can be put down to
    // the applied patch.
    w->setWindowModified(false);
    const QString autosave = MainWindow::generateAutoSaveFileName(QString());
    // Copies still being written must finish before the removal, or one could recreate the file
    // and satisfy the later existence check.
    w->waitForAutoSaveCopies();
    QFile::remove(autosave);

    WidgetDialogFactory factory;
    DialogFactory::install(&factory);
    // A failed ASSERT in the lambda returns only from the lambda; this flag lets the test body
    // notice that the steps did not run to the end.
    bool applied = false;
    fwtest::whenModalShows([&](QWidget* shown) {
        auto* dialog = qobject_cast<VantoraDialog*>(shown);
        ASSERT_TRUE(dialog);
        // The platform's record of the same fixture, as a download leaves it.
        auto* platform = new PMU_Remote;
        // Same serial number as the lamp, 0x1234, with a different name, so the comparison is
        // expected to give exactly one row.
        platform->m_EEsn = 0x1234;
        platform->m_mapName = QStringLiteral("Lamp from Vantora");
        platform->m_EEname = platform->m_mapName;
        platform->m_networkId = QStringLiteral("A01");
        dialog->downloadedSet()->m_pmus.append(platform);
        dialog->actionQueue().append({VantoraDialog::ActionCompare, QString()});
        dialog->actionQueue().append({VantoraDialog::ActionShowComparison, QString()});
        fwtest::DialogDriver drive(dialog);
        auto* table = drive.find<QTableWidget>(QStringLiteral("tableWidget"));
        ASSERT_TRUE(fwtest::pumpUntil([&] { return table->rowCount() == 1 && dialog->actionQueue().isEmpty(); }, 5000));
        // Showing the comparison alone must leave the map unmodified; only applying it may set the
        // flag.
        EXPECT_FALSE(w->isWindowModified());
        emit drive.find<QPushButton>(QStringLiteral("applyFd_pushButton"))->pressed();
        applied = true;
    });
    w->findChild<QAction*>(QStringLiteral("actionConnectToVantora"))->trigger();
    // The local factory dies with this test, so the prompts are reinstalled before the next ASSERT
    // can return early.
    DialogFactory::install(prompts.get());
    ASSERT_TRUE(applied);
    EXPECT_EQ(lamp->m_mapName, QStringLiteral("Lamp from Vantora"));
    EXPECT_TRUE(w->isWindowModified());
    ASSERT_TRUE(fwtest::pumpUntil([&] { return QFile::exists(autosave); }, 5000));
    w->waitForAutoSaveCopies();
    QFile copy(autosave);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_TRUE(copy.readAll().contains("Lamp from Vantora"));
}
