#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QStatusBar>
#include <memory>

#include "appservices.h"
#include "appversion.h"
#include "kxservices.h"
#include "mapfiles.h"
#include "testhome.h"
#include "mainwindow.h"
#include "ruveladialog.h"
#include "rvmodel.h"
#include "scriptedprompts.h"

namespace {

class RuvelaAction : public ::testing::Test
{
protected:
    KXServicesScope servicesScope {appServices()};

    void SetUp() override
    {
        QSettings s;
        s.clear();
        s.setValue(QStringLiteral("firstRun"), QLatin1String(kAppVersion));
        s.setValue(QStringLiteral("editor_name"), QStringLiteral("Tester"));
        MainWindow::s_appIsInitialized = false;
        QDir().mkpath(MainWindow::getDocumentsDirPath());
        QFile::remove(MainWindow::generateAutoSaveFileName(QString()));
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

// The dialog runs over the open map's file, under the bulk-change flag; a
// modified map is offered for saving first, and Cancel opens nothing.
TEST_F(RuvelaAction, RunsAfterTheSaveQuestionUnderTheBulkChangeFlag)
{
    w->setCurrentFile(QStringLiteral("/maps/plan.map"));
    w->setWindowModified(true);
    prompts->answers = {QMessageBox::Cancel};
    w->on_actionConnectToRuvela_triggered();
    ASSERT_EQ(prompts->asked.size(), 1);
    EXPECT_EQ(prompts->asked[0].informativeText,
              QStringLiteral("If you download a map from Ruvela, your changes will be lost."));
    EXPECT_TRUE(prompts->dialogs.isEmpty());

    w->setWindowModified(false);
    bool bulkWhileShown = false;
    prompts->ruvela = [&] { bulkWhileShown = w->isBulkChange(); };
    w->on_actionConnectToRuvela_triggered();
    EXPECT_EQ(prompts->dialogs, QStringList{QStringLiteral("Ruvela:/maps/plan.map")});
    EXPECT_TRUE(bulkWhileShown);
    EXPECT_FALSE(w->isBulkChange());
}

// The dialog's four signals reach the window's slots of the same names.
TEST_F(RuvelaAction, DialogSignalsReachTheWindowByName)
{
    w->setCurrentFile(QStringLiteral("/maps/plan.map"));
    RuvelaDialog dialog(RVModel::Instance(), w->currentFile(), w.get());
    emit dialog.sigRVResumeTime(QDateTime::currentDateTime().addSecs(2 * 3600 + 600));
    emit dialog.sigRVPaused();
    w->updateFixtureCounts();
    auto* onSite = w->findChild<QLabel*>(QStringLiteral("onSiteLine_label"));
    ASSERT_TRUE(onSite);
    EXPECT_TRUE(onSite->text().startsWith(QStringLiteral("Ruvela Paused: 2h"))) << onSite->text().toStdString();
    EXPECT_FALSE(onSite->isHidden());
    emit dialog.sigRVResumed();
    w->updateFixtureCounts();
    EXPECT_TRUE(onSite->isHidden());
    emit dialog.sigRVMapDownloaded();
    EXPECT_TRUE(w->currentFile().isEmpty());
}

// A map downloaded while the dialog stays open: the count line shows the map read at the next
// turn of the dialog's loop, though the bulk change still holds, not the map that was open.
TEST_F(RuvelaAction, CountLineFollowsTheDownloadedMapUnderTheDialog)
{
    const QString dir = QString::fromStdString(fwtest::freshDir("download").string());
    const QString open = dir + QStringLiteral("/open.map"), served = dir + QStringLiteral("/served.map");
    ASSERT_TRUE(fwtest::writeMap(open, 1));
    ASSERT_TRUE(fwtest::writeMap(served, 3));
    QFile f(served);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray body = f.readAll();
    w->loadFile(open, false);
    auto* countLine = w->findChild<QLabel*>(QStringLiteral("countLine_label"));
    ASSERT_TRUE(countLine);
    ASSERT_TRUE(countLine->toolTip().startsWith(QStringLiteral("1 node "))) << countLine->toolTip().toStdString();

    QString shown;
    prompts->ruvela = [&] {
        // The dialog's download: its signal, then the read into the emptied map.
        RuvelaDialog dialog(RVModel::Instance(), w->currentFile(), w.get());
        RVModel::Instance()->openBytes(body, false, [&] { emit dialog.sigRVMapDownloaded(); });
        QCoreApplication::processEvents();
        shown = countLine->toolTip();
        EXPECT_TRUE(w->isBulkChange());
    };
    w->on_actionConnectToRuvela_triggered();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("3 nodes "))) << shown.toStdString();
}
