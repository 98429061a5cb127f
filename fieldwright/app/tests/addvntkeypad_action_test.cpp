// The window's Add Vantora Keypad command with the real keypad dialog behind
// the factory: the dialog works on the open map and the window's crosshair,
// and its map changes reach the window.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <memory>

#include "addvntkeypaddialog.h"
#include "appservices.h"
#include "appversion.h"
#include "dialogdriver.h"
#include "kxservices.h"
#include "levkeypad.h"
#include "mainwindow.h"
#include "mapgraphicsscene.h"
#include "rvmodel.h"
#include "rvzone.h"
#include "scriptedprompts.h"
#include "widgetdialogfactory.h"

namespace {

// The scripted prompts, with the real keypad dialog behind the factory.
class RealKeypadDialog : public ScriptedPrompts
{
public:
    bool runAddVntKeypad(QWidget* parent, DialogHost& host) override { return real.runAddVntKeypad(parent, host); }

    WidgetDialogFactory real;
};

class AddVntKeypadAction : public ::testing::Test
{
protected:
    KXServicesScope servicesScope {appServices()};

    void SetUp() override
    {
        QSettings s;
        s.clear();
        s.setValue(QStringLiteral("firstRun"), QLatin1String(kAppVersion));
        s.setValue(QStringLiteral("editor_name"), QStringLiteral("Tester"));
        s.setValue(QStringLiteral("checkForUpdates"), false);
        MainWindow::s_appIsInitialized = false;
        QDir().mkpath(MainWindow::getDocumentsDirPath());
        QFile::remove(MainWindow::generateAutoSaveFileName(QString()));
        prompts = std::make_unique<RealKeypadDialog>();
        w = std::make_unique<MainWindow>();
        w->resetWindow();
        model = RVModel::Instance();
        QUuid uuid;
        ASSERT_TRUE(model->createRVZone(uuid));
        model->getRVZonebyUUID(uuid)->m_name = QStringLiteral("Lobby");
        w->setWindowModified(false);
    }
    void TearDown() override
    {
        w.reset();
        RVModel::Instance()->purge();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        prompts.reset();
    }

    std::unique_ptr<RealKeypadDialog> prompts;
    std::unique_ptr<MainWindow> w;
    RVModel* model = nullptr;
};

}  // namespace

// Program Later from a typed serial number: the keypad lands on the open map
// at the window's crosshair, the crosshair steps on, and the window is marked
// changed.
TEST_F(AddVntKeypadAction, ProgramLaterAddsToTheOpenMapAtTheCrosshair)
{
    const QPointF at(48, 32);
    w->scene()->setCrosshairPos(at);
    bool realDialog = false;
    fwtest::whenModalShows([&](QWidget* shown) {
        realDialog = qobject_cast<AddVntKeypadDialog*>(shown) != nullptr && !shown->parentWidget();
        fwtest::DialogDriver drive(shown);
        drive.setChecked(QStringLiteral("enterSerials_radioButton"), true);
        drive.click(QStringLiteral("method_next_pushButton"));
        drive.type(QStringLiteral("serialNumber_lineEdit"), QStringLiteral("7A0000AB"));
        drive.click(QStringLiteral("enterSerial_next_pushButton"));
        drive.type(QStringLiteral("name_lineEdit"), QStringLiteral("Front door"));
        drive.screenshot(QStringLiteral("addvntkeypad_from_window"));
        drive.click(QStringLiteral("program_later_pushButton"));
    });
    w->on_actionAddVantoraKeypad_triggered();

    EXPECT_TRUE(realDialog);
    LevKeypad* added = model->getLevKeypadBySN(0x7A0000AB);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->m_mapName, QStringLiteral("Front door"));
    EXPECT_EQ(added->position(), at);
    // One step on from where the keypad went, as the scene steps.
    QPointF now;
    w->scene()->getCrosshairPos(now);
    QPointF step = at;
    w->scene()->moveToNextCrosshairPos(step, 1);
    EXPECT_NE(now, at);
    EXPECT_EQ(now, step);
    EXPECT_TRUE(w->isWindowModified());
    EXPECT_FALSE(w->isModalDialogActive());
}

// Cancel adds nothing and leaves the window unchanged.
TEST_F(AddVntKeypadAction, CancelLeavesTheMapAlone)
{
    fwtest::whenModalShows([](QWidget* shown) {
        fwtest::DialogDriver(shown).click(QStringLiteral("method_cancel_pushButton"));
    });
    w->on_actionAddVantoraKeypad_triggered();
    EXPECT_TRUE(model->m_levKeypads.isEmpty());
    EXPECT_FALSE(w->isWindowModified());
    EXPECT_FALSE(w->isModalDialogActive());
}

// A keypad programmed into the map, then "Done": the dialog closes by rejection, yet the
// window stays marked modified.
TEST_F(AddVntKeypadAction, DoneAfterAMapChangeKeepsTheModifiedMark)
{
    fwtest::whenModalShows([](QWidget* shown) {
        auto* dialog = qobject_cast<AddVntKeypadDialog*>(shown);
        ASSERT_NE(dialog, nullptr);
        emit dialog->sigMapChanged();
        dialog->reject();
    });
    w->on_actionAddVantoraKeypad_triggered();
    EXPECT_TRUE(w->isWindowModified());
    EXPECT_FALSE(w->isModalDialogActive());
}
