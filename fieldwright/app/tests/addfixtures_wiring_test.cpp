#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <memory>

#include "addfixturesdialog.h"
#include "addfixturesdialog_form.h"
#include "addfixturesdialoghandle.h"
#include "addfixtureshandle.h"
#include "appservices.h"
#include "appversion.h"
#include "dialogdriver.h"
#include "blinker.h"
#include "fixturecharacterization.h"
#include "kxservices.h"
#include "kxworker.h"
#include "mainwindow.h"
#include "mainwindowform.h"
#include "mapgraphicsscene.h"
#include "platformmap.h"
#include "pmu_remote.h"
#include "radiosite.h"
#include "rvnetwork.h"
#include "rvmodel.h"
#include "rvzone.h"
#include "scriptedprompts.h"
#include "holdingclock.h"
#include "widgetdialogfactory.h"

namespace {

// The scripted prompts, with the real add-fixtures wizard behind the factory.
class RealWizard : public ScriptedPrompts
{
public:
    std::unique_ptr<AddFixturesHandle> createAddFixtures(QWidget* parent, RVModel* model, DialogHost& host) override
    {
        return real.createAddFixtures(parent, model, host);
    }
    void showAddFixtures(QWidget* parent, DialogHost& host, const QPointF& at) override
    {
        real.showAddFixtures(parent, host, at);
    }
    bool runReplaceFixture(DialogHost& host, PMU* pmu) override { return real.runReplaceFixture(host, pmu); }
    void runSerializeWQL(QWidget*, PMU*, RVModel*) override { ++serialized; }

    WidgetDialogFactory real;
    int serialized = 0;
};

class AddFixturesWiringTest : public ::testing::Test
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
        prompts = std::make_unique<RealWizard>();
        w = std::make_unique<MainWindow>();
        w->resetWindow();
        model = RVModel::Instance();
    }
    void TearDown() override
    {
        w.reset();
        RVModel::Instance()->purge();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        prompts.reset();
    }
    AddFixturesDialog* wizard() const
    {
        AddFixturesDialogHandle* kept = AddFixturesDialogHandle::keptFor(*w);
        return kept ? kept->dialog() : nullptr;
    }

    std::unique_ptr<RealWizard> prompts;
    std::unique_ptr<MainWindow> w;
    RVModel* model = nullptr;
};

}  // namespace

// The window keeps one wizard from its construction; Add Fixtures shows it at
// the crosshair; after "Office 7" was added, a New map makes the next
// proposal the map's fresh name, not "Office 8".
TEST_F(AddFixturesWiringTest, KeptWizardShowsAndForgetsTheNameOnNewMap)
{
    ASSERT_NE(w->addFixtures(), nullptr);
    AddFixturesDialog* d = wizard();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->parentWidget(), w.get());
    EXPECT_FALSE(d->isVisible());

    QUuid zone;
    model->createRVZone(zone);
    QPointF at(48, 32);
    w->scene()->setCrosshairPos(at);
    w->on_actionAdd_triggered();
    EXPECT_TRUE(w->addFixtures()->isVisible());
    EXPECT_EQ(d->m_defaultXY, at);
    EXPECT_FALSE(fwtest::saveScreenshot(d, QStringLiteral("addfixtures_from_window")).isEmpty());

    auto* pmu = new PMU_Remote(0x5000001, 0);
    pmu->m_mapName = QStringLiteral("Office 7");
    ASSERT_TRUE(model->addPMU(pmu, zone, true));
    d->m_fixtureName = QStringLiteral("Office 7");
    EXPECT_EQ(d->proposeFixtureName(), QStringLiteral("Office 8"));
    d->m_fixtureName = QStringLiteral("Office 7");
    w->addFixtures()->hide();

    w->setWindowModified(false);
    w->on_actionNew_triggered();
    EXPECT_TRUE(model->m_pmus.isEmpty());
    EXPECT_TRUE(d->m_fixtureName.isEmpty());
    EXPECT_EQ(d->proposeFixtureName(), model->uniquePMUName(QString()));
    EXPECT_NE(d->m_fixtureName, QStringLiteral("Office 8"));
}

// The replace run goes through the factory, modally over the kept wizard's map.
TEST_F(AddFixturesWiringTest, ReplaceRunsModally)
{
    PMU_Remote old(0x5000002, 0);
    fwtest::whenModalShows([](QWidget* modal) {
        auto* d = qobject_cast<AddFixturesDialog*>(modal);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->m_replaceMode);
        EXPECT_EQ(d->parentWidget(), MainWindow::s_MainWindow);
        d->reject();
    });
    EXPECT_FALSE(DialogFactory::instance().runReplaceFixture(*w, &old));
    EXPECT_FALSE(w->isModalDialogActive());
}

// The kept wizard across an on-site download, which resets it as File > New does: its page left
// open offers none of the old map's characterizations any more; its next showing offers the new
// map's characterizations and zones and the new map's next name, and the fixture added there lands
// in the new map.
TEST_F(AddFixturesWiringTest, TheKeptWizardAfterAnOnSiteDownloadWorksOnTheNewMap)
{
    platformmap_set_bundled_folder(QStringLiteral(FW_SOURCE_DIR "/fieldwright/resources"));
    const auto bundled = qScopeGuard([] { platformmap_set_bundled_folder(QString()); });
    QFile::remove(FixtureCharacterization::getPathToKxFixtureCharacterizationsFile());
    const QUuid kxav(QStringLiteral("{8e79a27d-e38d-46b7-8070-c5ad95ae3854}"));
    // A map of one zone and a fixture that names a characterization of the map's own (the
    // built-in KXA-V's, renamed).
    const auto fill = [&](RVModel& m, const QString& zoneName, const QString& curve, quint32 sn) {
        QUuid zone, room;
        m.createRVZone(zone);
        m.createRVRoom(room);
        m.getRVZonebyUUID(zone)->m_name = zoneName;
        m.getRVZonebyUUID(zone)->m_roomUuid = room;
        auto* fc = new FixtureCharacterization();
        fc->m_uuid = kxav;
        fc->m_name = curve;
        fc->m_curve = {0, 10, 20, 30, 40, 50, 60, 70, 80};
        fc->m_mindim = 1;
        m.addFixtureCharacterization(fc);
        auto* p = new PMU_Remote(sn, 0);
        p->prodCodeWasUpdated();  // an adapter of the KXA-V kind, by its serial
        p->m_mapName = curve + QStringLiteral(" 1");
        p->m_fixtureCharacterizationUuid = kxav;
        EXPECT_TRUE(m.addPMU(p, zone, true));
    };
    QByteArray served;
    {
        RVModel m;
        m.purge();
        fill(m, QStringLiteral("Served Zone"), QStringLiteral("Served Curve"), 0x0C000001);
        QString text;
        m.getModelAsXMLDocument(text, 13);
        served = text.toUtf8();
    }
    fill(*model, QStringLiteral("Old Zone"), QStringLiteral("Old Curve"), 0x0C000002);

    AddFixturesDialog* d = wizard();
    ASSERT_NE(d, nullptr);
    fwtest::DialogDriver drive(d);
    const auto openSerialPage = [&] {
        w->on_actionAdd_triggered();
        ASSERT_TRUE(drive.setChecked(QStringLiteral("sharedIntro_sn_radioButton"), true));
        ASSERT_TRUE(drive.click(QStringLiteral("sharedIntro_next_pushButton")));
    };
    const auto zones = [&] {
        auto* combo = drive.find<QComboBox>(QStringLiteral("snEntry_fixtureZone_comboBox"));
        QStringList texts;
        for (int i = 2; i < combo->count(); ++i)
            texts << combo->itemText(i).section(QStringLiteral(" ["), 0, 0);
        return texts;
    };
    const auto curveFor = [&](const char* sn) {
        EXPECT_TRUE(drive.type(QStringLiteral("snEntry_fixtureSN_lineEdit"), QString::fromLatin1(sn)));
        return drive.find<QLabel>(QStringLiteral("snEntry_fixtureCharacterizationValue_label"))->text();
    };
    ASSERT_NO_FATAL_FAILURE(openSerialPage());
    EXPECT_EQ(zones(), QStringList {QStringLiteral("Old Zone")});
    ASSERT_TRUE(drive.type(QStringLiteral("snEntry_fixtureName_lineEdit"), QStringLiteral("Office 7")));
    EXPECT_EQ(curveFor("0C005842"), QStringLiteral("Old Curve"));
    ASSERT_TRUE(drive.click(QStringLiteral("snEntry_addProgramLater_pushButton")));
    ASSERT_TRUE(drive.click(QStringLiteral("sharedLater_addAnother_pushButton")));
    EXPECT_EQ(drive.find<QLineEdit>(QStringLiteral("snEntry_fixtureName_lineEdit"))->text(), QStringLiteral("Office 8"));

    // The download, with the wizard open on its serial-number page: the emptied map, then the read.
    w->setWindowModified(false);
    ASSERT_EQ(model->openBytes(served, false, [&] { w->slotRVMapDownloaded(); }), RVOpenStatus::Success)
        << model->lastOpenError().toStdString();
    ASSERT_EQ(model->m_pmus.size(), 1);
    EXPECT_NE(curveFor("0C005842"), QStringLiteral("Old Curve")) << "the old map's copy is still offered";

    w->addFixtures()->hide();
    ASSERT_NO_FATAL_FAILURE(openSerialPage());
    EXPECT_EQ(zones(), QStringList {QStringLiteral("Served Zone")});
    const QString proposed = drive.find<QLineEdit>(QStringLiteral("snEntry_fixtureName_lineEdit"))->text();
    EXPECT_EQ(proposed, model->uniquePMUName(QString()));
    EXPECT_NE(proposed, QStringLiteral("Office 8"));
    EXPECT_EQ(curveFor("0C005840"), QStringLiteral("Served Curve"));
    drive.find<QComboBox>(QStringLiteral("snEntry_fixtureZone_comboBox"))->setCurrentIndex(2);
    ASSERT_TRUE(drive.click(QStringLiteral("snEntry_addProgramLater_pushButton")));
    PMU* added = model->getPMUbySN(0x0C005840);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(model->m_pmus.size(), 2);
    RVZone* zone = model->getRVZonebyID(added->m_zoneId);
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->m_name, QStringLiteral("Served Zone"));
    EXPECT_EQ(added->m_fixtureCharacterizationUuid, kxav);
    EXPECT_TRUE(drive.click(QStringLiteral("sharedLater_done_pushButton")));
}

namespace {

constexpr quint32 kBlinkSn = 0x0A5B2001;
constexpr quint64 kBlinkModeFirmware = 0x010104170C01ull;  // 1.1.4

// The window with its wizard over the shared adapter, a new fixture on the factory network.
class QuitWhileBlinking : public fwtest::RadioSite
{
protected:
    KXServicesScope servicesScope {appServices()};

    void SetUp() override
    {
        RadioSite::SetUp();
        QSettings s;
        s.clear();
        s.setValue(QStringLiteral("firstRun"), QLatin1String(kAppVersion));
        s.setValue(QStringLiteral("checkForUpdates"), false);
        MainWindow::s_appIsInitialized = false;
        peer->core().addNetwork(fwtest::airOf(RVNetwork::s_FactoryDefaultNwidStr));
        addFixture(kBlinkSn, kBlinkModeFirmware);
        prompts = std::make_unique<RealWizard>();
        w = std::make_unique<MainWindow>();
        w->resetWindow();
    }
    void TearDown() override
    {
        w.reset();
        RVModel::Instance()->purge();
        prompts.reset();
        QSettings().clear();
        RadioSite::TearDown();
    }

    std::unique_ptr<RealWizard> prompts;
    std::unique_ptr<MainWindow> w;
};

}  // namespace

// Quit while the wizard blinks a fixture and the blinker is held in its exchange with the unit:
// the blinker, handed off by the wizard's end, is awaited with the window's thread answering; the
// blink's end goes out once the unit answers, and no worker is left running when the window has gone.
TEST_F(QuitWhileBlinking, QuitWaitsForTheBlinkersEnd)
{
    // A zone to add to: Add shows the wizard (a press of a hidden one would start no work).
    QUuid zone;
    ASSERT_TRUE(RVModel::Instance()->createRVZone(zone));
    w->on_actionAdd_triggered();
    AddFixturesDialog* d = AddFixturesDialogHandle::keptFor(*w)->dialog();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->isVisible());
    fwtest::DialogDriver drive(d);
    drive.setChecked(QStringLiteral("sharedIntro_discover_radioButton"), true);
    ASSERT_TRUE(drive.click(QStringLiteral("sharedIntro_next_pushButton")));
    ASSERT_TRUE(drive.click(QStringLiteral("discover_pushButton")));
    fwtest::moveClock(dlgClock, 100);  // the page's step: join and request
    auto* table = d->findChild<QTableWidget*>(QStringLiteral("discover_tableWidget"));
    ASSERT_TRUE(fwtest::pumpUntil([&] { return table->rowCount() == 1; }, 10000));
    ASSERT_TRUE(peer->waitUntilAcknowledged(5000));
    QCoreApplication::processEvents();
    fwtest::moveClock(gwClock, 3073);  // the adapter's window, then the page's follow-up
    fwtest::moveClock(dlgClock, 1000);
    table->selectRow(0);
    fwtest::moveClock(dlgClock, 1000);  // the blinker starts
    fwpeer::FixtureUnit& unit = *peer->core().unitOf(kBlinkSn);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return unit.requests().contains(QStringLiteral("S0049 020004")); }, 10000));
    QPointer<Blinker> blinker = d->m_blinker;
    ASSERT_FALSE(blinker.isNull());
    // The blinker held in its exchange with the unit, whatever its stop flag says.
    fwtest::HoldingClock<Blinker> held;
    held.setFastPause(true);
    fwtest::CurrentClockScope holding(&held);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return held.gate.reached(); }, 10000));
    int ticks = 0;
    QTimer device;
    QObject::connect(&device, &QTimer::timeout, [&] {
        if (++ticks == 5)
            held.gate.open();
    });
    device.start(50);
    w.reset();
    EXPECT_GE(ticks, 5) << "the window's thread stood still, or did not wait for the unit";
    EXPECT_FALSE(held.gate.timedOut());
    EXPECT_TRUE(blinker.isNull()) << "the blinker outlived the window";
    // The adapter's leave, handed off at the window's end, is what the program's end waits for.
    EXPECT_TRUE(KXWorker::finishHandedOff());
    EXPECT_EQ(KXWorker::handedOffAlive(), 0);
    // Sent as the blinker ended, unawaited: the unit takes it a little later.
    EXPECT_TRUE(fwtest::pumpUntil([&] { return unit.requests().last() == QStringLiteral("S0049 000000"); }, 5000));
}

// Tools > Re-Commission WQL while the kept wizard programs a fixture it found: the action is greyed
// for the pass, and its slot reached all the same neither hides the wizard nor opens anything; the
// pass goes on to its end on the wizard's page, and the action is offered again.
TEST_F(QuitWhileBlinking, RecommissionDuringThePassWaitsGreyedAndDropsNothing)
{
    QUuid zone;
    ASSERT_TRUE(RVModel::Instance()->createRVZone(zone));
    QUuid room;
    ASSERT_TRUE(RVModel::Instance()->createRVRoom(room));
    RVModel::Instance()->getRVZonebyUUID(zone)->m_roomUuid = room;
    peer->core().unitOf(kBlinkSn)->setRegister(0x1D, QStringLiteral("0000"));  // not in safe mode
    w->on_actionAdd_triggered();
    AddFixturesDialog* d = AddFixturesDialogHandle::keptFor(*w)->dialog();
    ASSERT_NE(d, nullptr);
    fwtest::DialogDriver drive(d);
    drive.setChecked(QStringLiteral("sharedIntro_discover_radioButton"), true);
    ASSERT_TRUE(drive.click(QStringLiteral("sharedIntro_next_pushButton")));
    ASSERT_TRUE(drive.click(QStringLiteral("discover_pushButton")));
    fwtest::moveClock(dlgClock, 100);  // the page's step: join and request
    auto* table = d->findChild<QTableWidget*>(QStringLiteral("discover_tableWidget"));
    ASSERT_TRUE(fwtest::pumpUntil([&] { return table->rowCount() == 1; }, 10000));
    ASSERT_TRUE(peer->waitUntilAcknowledged(5000));
    QCoreApplication::processEvents();
    fwtest::moveClock(gwClock, 3073);  // the adapter's window, then the page's follow-up
    fwtest::moveClock(dlgClock, 1000);
    d->on_discover_tableWidget_itemDoubleClicked(table->item(0, 1));
    ASSERT_EQ(d->ui()->topLevel_stackedWidget->currentWidget(), d->ui()->sharedConfig_page);
    d->ui()->sharedConfig_new_radioButton->setChecked(true);
    d->ui()->sharedConfig_newName_lineEdit->setText(QStringLiteral("Desk"));
    d->sharedConfig_page_updateButtons();
    QAction* recommission = w->form()->actionRecommissionWQL;
    recommission->setVisible(true);  // as support mode shows it
    ASSERT_TRUE(recommission->isEnabled());

    bool pressed = false;
    bool greyed = false;
    bool shownAfter = false;
    QTimer window;
    QObject::connect(&window, &QTimer::timeout, [&] {
        if (pressed || d->ui()->sharedProgram_status_label->text() != QStringLiteral("Programming fixture"))
            return;
        pressed = true;
        greyed = !recommission->isEnabled();
        QMetaObject::invokeMethod(w.get(), "on_actionRecommissionWQL_triggered");
        shownAfter = d->isVisible();
    });
    window.start(0);
    ASSERT_TRUE(drive.click(QStringLiteral("sharedConfig_programNow_pushButton")));
    ASSERT_TRUE(fwtest::pumpUntil([&] { return !d->passRunning(); }, 30000));
    window.stop();
    ASSERT_TRUE(pressed) << "the pass never said \"Programming fixture\"";
    EXPECT_TRUE(greyed) << "Re-Commission WQL was offered during the pass";
    EXPECT_TRUE(shownAfter) << "the press hid the wizard";
    EXPECT_EQ(prompts->serialized, 0);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->ui()->sharedProgram_status_label->text(), QStringLiteral("Success"));
    EXPECT_TRUE(recommission->isEnabled());
    ASSERT_TRUE(drive.click(QStringLiteral("sharedProgram_cancel_pushButton")));
    EXPECT_TRUE(KXWorker::finishHandedOff());
}
