/*
 * Checks what the main window's tool actions pass to their dialogs, which questions they ask first
 * and what they change afterwards. ToolStandIns replaces the tool dialogs and writes its arguments
 * as text into dialogs, so a test compares strings instead of driving widgets; the background
 * scale test drives a real modal dialog. The fixture builds zones, networks and fixtures in the
 * RVModel singleton, and the window works on that same model. Since the model and g_forceSync
 * outlive a test, TearDown has to reset both.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QUndoStack>

#include <functional>
#include <memory>

#include "addfixtureshandle.h"
#include "appservices.h"
#include "appversion.h"
#include "dataview.h"
#include "dialogdriver.h"
#include "gateway_ether.h"
#include "kxservices.h"
#include "logcapture.h"
#include "mainwindow.h"
#include "mainwindowform.h"
#include "mapgraphicsscene.h"
#include "mapitem.h"
#include "pmu_remote.h"
#include "pushwizardglobals.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvrule.h"
#include "rvzone.h"
#include "scriptedprompts.h"
#include "sensor.h"
#include "testhome.h"

namespace {

// Keeps the order of the list, so a comparison also checks the order handed over; an empty list
// gives an empty string, which shows as [] in the notes.
QString uuids(const QList<QUuid>& list)
{
    QStringList out;
    for (const QUuid& u : list)
        out << u.toString();
    return out.join(QLatin1Char(','));
}

// Joins map names in list order, so fixtures with serials 1 and 3 read F1,F3.
QString names(const QList<PMU*>& list)
{
    QStringList out;
    for (const PMU* p : list)
        out << p->m_mapName;
    return out.join(QLatin1Char(','));
}

// A null fixture is a valid argument for several tools and is written as none.
QString name(const PMU* p) { return p ? p->m_mapName : QStringLiteral("none"); }

// The add-fixtures wizard the window keeps, as far as the launchers see it.
class KeptWizard : public AddFixturesHandle
{
public:
    void showAt(const QPointF&) override { visible = true; }
    bool isVisible() const override { return visible; }
    void hide() override { visible = false; }
    void reset() override {}
    PMU* getBlinkerPMU() const override { return blinker; }
    // Counted rather than flagged, so a test can tell one interruption from two.
    void interruptBlink() override { ++interrupted; }
    void setPMUSelectedReceiver(std::function<void(PMU*)>) override {}

    bool visible = false;
    // Borrowed from the model; the wizard does not delete it.
    PMU* blinker = nullptr;
    int interrupted = 0;
};

// Every tool dialog logs what it was handed; the calibration and adapter
// ones can report a map change.
class ToolStandIns : public ScriptedPrompts
{
public:
    std::unique_ptr<AddFixturesHandle> createAddFixtures(QWidget*, RVModel*, DialogHost&) override
    {
        auto handle = std::make_unique<KeptWizard>();
        // Ownership goes to the caller with the returned handle. This plain pointer lets a test
        // set the wizard's state and is valid as long as the caller keeps the handle.
        kept = handle.get();
        return handle;
    }
    void runPushWizard(QWidget*, RVModel*, int op, const QList<QUuid>& selected, DialogHost&) override
    {
        // Reads g_forceSync while the wizard would be open, since the force action has lowered it
        // again by the time the test can look. A raised flag is written as 1.
        dialogs << QStringLiteral("Push %1 [%2] force=%3").arg(op).arg(uuids(selected)).arg(g_forceSync);
    }
    void runUpdateFirmware(QWidget*, RVModel*, const QList<QUuid>& selected, PMU* blinking, DialogHost&) override
    {
        dialogs << QStringLiteral("UpdateFirmware [%1] %2").arg(uuids(selected), name(blinking));
    }
    void runAssignWizard(QWidget*, RVModel*, const QStringList& nwids, DialogHost&) override
    {
        dialogs << QStringLiteral("Assign %1").arg(nwids.join(QLatin1Char(',')));
    }
    void runKXAConfiguration(QWidget*, const QList<QUuid>& list, DialogHost& host) override
    {
        dialogs << QStringLiteral("KXAConfiguration [%1]").arg(uuids(list));
        if (changeMap)
            host.slotMapChanged();
    }
    void runPing(QWidget*, const QList<PMU*>& pmus, const QList<Sensor_Remote*>& sensors, RVModel*) override
    {
        dialogs << QStringLiteral("Ping %1 sensors=%2").arg(names(pmus)).arg(sensors.size());
    }
    void runBlink(QWidget*, const QList<PMU*>& pmus, RVModel*) override
    {
        dialogs << QStringLiteral("Blink %1").arg(names(pmus));
        // Runs inside the call, which lets a test observe state that the window undoes once the
        // dialog returns.
        if (whileBlinking)
            whileBlinking();
    }
    void runCoolTerm(QWidget*, const QList<QUuid>& list, RVModel*) override
    {
        dialogs << QStringLiteral("CoolTerm [%1]").arg(uuids(list));
    }
    void runDownloadLog(QWidget*, RVModel*, PMU* pmu) override
    {
        dialogs << QStringLiteral("DownloadLog %1").arg(name(pmu));
    }
    void runDiagnoseFixture(QWidget*, PMU* pmu, RVModel*, bool support) override
    {
        dialogs << QStringLiteral("Diagnose %1 support=%2").arg(name(pmu)).arg(support);
    }
    void runSerializeWQL(QWidget*, PMU* pmu, RVModel*) override
    {
        dialogs << QStringLiteral("SerializeWQL %1").arg(name(pmu));
    }
    void runDaylightBulkCal(RVModel*, const QList<QUuid>& list, MapGraphicsScene*, double radius,
                            DialogHost& host) override
    {
        // The modal flag is sampled during the call, because it is down again afterwards; the
        // radius is noted as the window passed it.
        dialogs << QStringLiteral("DaylightBulkCal [%1] %2 modal=%3")
                       .arg(uuids(list))
                       .arg(radius)
                       .arg(host.isModalDialogActive());
    }
    bool runNetworkDialog(QWidget*, const QString& nwid) override
    {
        dialogs << QStringLiteral("Network %1").arg(nwid);
        // Answers as a cancelled network edit, so the window has no change to take over.
        return false;
    }
    bool runReplaceFixture(DialogHost&, PMU* pmu) override
    {
        dialogs << QStringLiteral("Replace %1").arg(name(pmu));
        // Tells the window whether the wizard really replaced the fixture, which decides whether
        // the old one is deleted.
        return replaced;
    }

    KeptWizard* kept = nullptr;
    bool changeMap = false;
    bool replaced = false;
    // Optional; when empty, runBlink just notes its call.
    std::function<void()> whileBlinking;
};

class ToolsAction : public ::testing::Test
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
        // Has to precede the window, because the prompts supply the add-fixtures wizard that the
        // window keeps.
        prompts = std::make_unique<ToolStandIns>();
        w = std::make_unique<MainWindow>();
        w->resetWindow();
        model = RVModel::Instance();
        // One rule shared by the zones that zone() makes. fixture() takes the delay from it for
        // the device side, so device and map agree from the start.
        rule = new RVRule();
        rule->m_activeLevel = rule->m_inactiveLevel = 0xFFFFFFFF;
        model->m_rules.append(rule);
    }
    void TearDown() override
    {
        w.reset();
        RVModel::Instance()->purge();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        prompts.reset();
        // One test raises this global by hand; lowering it here keeps a test that stopped halfway
        // from affecting the next.
        g_forceSync = false;
    }
    // A zone on its own network nwid; the network has a gateway when asked.
    RVZone* zone(const QString& nwid, bool withGateway = false)
    {
        // Reuses a network that exists already, so two zones with the same nwid share one network
        // record.
        RVNetwork* n = model->getRVNetworkByNwid(nwid);
        if (!n) {
            n = new RVNetwork();
            RVNetwork::groupAndFreqFromNwid(nwid, &n->m_groupNumber, &n->m_freqIndex, &n->m_encrypted);
            model->m_networks.append(n);
        }
        if (withGateway)
            n->m_gatewayUuid = QUuid::createUuid();
        QUuid uuid;
        model->createRVZone(uuid);
        RVZone* z = model->getRVZonebyUUID(uuid);
        z->m_networkId = nwid;
        z->m_ruleUuid = rule->m_uuid;
        return z;
    }
    // A fixture in the zone, read from its device and matching the map
    // (state 1; 3 for an adapter still to configure) unless state says otherwise.
    PMU_Remote* fixture(RVZone* z, quint64 sn, bool adapter = false, int lastCommand = 2)
    {
        // The device-side values are filled to equal the map's, because a difference between the
        // two would change the communication state. A lastCommand of 1 instead of 2 is how the
        // tests below make a fixture that needs a sync.
        auto* p = new PMU_Remote();
        p->m_EEsn = sn;
        p->m_mapName = QStringLiteral("F%1").arg(sn);
        p->m_EEname = p->m_mapName;
        p->m_networkId = z->m_networkId;
        p->m_EEminDim = 0xFFFFFFFF;
        p->m_EEdelay = p->deviceDelayFor(rule->m_delay);
        p->m_lastCommandState = lastCommand;
        p->m_isKXA = adapter;
        // Spreads the items along a row by serial number: 1 sits at x 20 and 3 at x 60, so they do
        // not share a spot.
        p->setPosition(QPointF(20.0 * sn, 20));
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns a pointer.
        EXPECT_TRUE(model->addPMU(p, z->m_uuid, true));
        return p;
    }
    void select(const QList<PMU*>& pmus)
    {
        // Drops the earlier selection, sensors and gateways included, so that just the given
        // fixtures remain selected.
        w->scene()->clearSelection();
        for (PMU* p : pmus)
            p->mapItem()->setSelected(true);
        // Lets queued reactions to the selection run before a test triggers a slot.
        QCoreApplication::processEvents();
    }
    // Takes lines that name the slot and carry the rule of equal signs, which leaves out the
    // slot's other messages and the banners of other slots.
    QStringList banners(const fwtest::LogCapture& log, const char* slot) const
    {
        QStringList out;
        for (const QString& line : log.lines())
            if (line.contains(QLatin1String(slot)) && line.contains(QLatin1String("==========")))
                out << line;
        return out;
    }

    std::unique_ptr<ToolStandIns> prompts;
    std::unique_ptr<MainWindow> w;
    RVModel* model = nullptr;
    RVRule* rule = nullptr;
};

}  // namespace

// What each one-fixture tool is handed for the selection, and which banners it writes.
TEST_F(ToolsAction, SelectionHandedToEachTool)
{
    RVZone* z = zone(QStringLiteral("A01"));
    PMU* a = fixture(z, 1);
    PMU* b = fixture(z, 2);
    const QUuid sensorUuid = QUuid::createUuid();
    ASSERT_TRUE(model->createSensor(sensorUuid, 3));
    Sensor* sensor = model->getSensorByUUID(sensorUuid);
    sensor->m_EEsn = 77;
    // The selection steps below go through the map item, so the test cannot continue without one.
    ASSERT_NE(sensor->mapItem(), nullptr);
    auto* gateway = new Gateway_Ether(QString());
    gateway->m_sn = 5;
    ASSERT_TRUE(model->addGateway(gateway));

    struct Case
    {
        const char* name;
        std::function<void()> selectIt;
        QAction* action;
        // Serves twice: as the method to invoke and as the filter for the banner lines.
        const char* slot;
        QStringList opened;
        // A count of 1 means the slot wrote its opening banner and stopped, as the terminal does
        // for two fixtures. Ping with a gateway alone hands nothing on, yet still writes both
        // banners.
        int bannerLines;
    };
    Ui_MainWindow* ui = w->form();
    const auto two = [&] { select({a, b}); };
    // Two selected fixtures are ambiguous for a tool that takes one. The terminal then refuses,
    // while download log, troubleshooting and re-commissioning open with no fixture, noted as
    // none.
    const Case cases[] = {
        {"terminal, two fixtures", two, ui->actionCoolTerm, "on_actionCoolTerm_triggered", {}, 1},
        {"terminal, one sensor",
         [&] {
             w->scene()->clearSelection();
             sensor->mapItem()->setSelected(true);
         },
         ui->actionCoolTerm, "on_actionCoolTerm_triggered", {"CoolTerm [" + sensor->m_uuid.toString() + "]"}, 2},
        {"terminal, nothing", [&] { w->scene()->clearSelection(); }, ui->actionCoolTerm,
         "on_actionCoolTerm_triggered", {"CoolTerm []"}, 2},
        {"download log, two fixtures", two, ui->actionDownloadLog, "on_actionDownloadLog_triggered",
         {"DownloadLog none"}, 2},
        {"download log, one fixture", [&] { select({b}); }, ui->actionDownloadLog, "on_actionDownloadLog_triggered",
         {"DownloadLog F2"}, 2},
        {"troubleshoot, two fixtures", two, ui->actionDiagnoseFixture, "on_actionDiagnoseFixture_triggered",
         {"Diagnose none support=0"}, 2},
        {"troubleshoot support, one fixture", [&] { select({a}); }, ui->actionDiagnoseFixtureSupport,
         "on_actionDiagnoseFixtureSupport_triggered", {"Diagnose F1 support=1"}, 2},
        {"re-commission, two fixtures", two, ui->actionRecommissionWQL, "on_actionRecommissionWQL_triggered",
         {"SerializeWQL none"}, 2},
        {"ping, only a gateway",
         [&] {
             w->scene()->clearSelection();
             gateway->mapItem()->setSelected(true);
         },
         ui->actionPing, "on_actionPing_triggered", {}, 2},
        {"ping, a fixture and a sensor",
         [&] {
             select({a});
             // Must follow select(), which clears the whole selection and would drop the sensor
             // again.
             sensor->mapItem()->setSelected(true);
         },
         ui->actionPing, "on_actionPing_triggered", {"Ping F1 sensors=1"}, 2},
    };
    for (const Case& k : cases) {
        k.selectIt();
        QCoreApplication::processEvents();
        prompts->dialogs.clear();
        // A fresh capture for this case, so the banner count does not include lines from the
        // previous one.
        fwtest::LogCapture log(100);
        // Menus may hold a tool disabled for the selection; the slot itself must still hold.
        QMetaObject::invokeMethod(w.get(), k.slot);
        EXPECT_EQ(prompts->dialogs, k.opened) << k.name;
        const QStringList lines = banners(log, k.slot);
        EXPECT_EQ(lines.size(), k.bannerLines) << k.name << "\n" << qPrintable(lines.join('\n'));
        // The re-commission slot ends with wording of its own, hence the second accepted text.
        if (k.bannerLines == 2) {
            EXPECT_TRUE(lines[1].contains(QLatin1String("dialog closed ==========")) ||
                        lines[1].contains(QLatin1String("Recommission WQL")))
                << k.name;
        }
    }
}

TEST_F(ToolsAction, SyncNeedsAMismatchAndForceSyncSetsTheFlagWhileRunning)
{
    RVZone* z = zone(QStringLiteral("A01"));
    PMU* matching = fixture(z, 1);
    PMU* adapter = fixture(z, 2, true);
    // Pins the starting point: state 1 for the matching fixture and 3 for the adapter. Neither
    // counts as a mismatch, so the plain sync below has to refuse.
    ASSERT_EQ(matching->getCommState(model), 1);
    ASSERT_EQ(adapter->getCommState(model), 3);
    w->scene()->clearSelection();
    QCoreApplication::processEvents();

    w->on_actionSync_triggered();
    ASSERT_EQ(prompts->asked.size(), 1);
    EXPECT_EQ(prompts->asked[0].title, QStringLiteral("Application"));
    EXPECT_EQ(prompts->asked[0].text,
              QStringLiteral("There must be at least one mismatched fixture in order to sync changes"));
    EXPECT_TRUE(prompts->dialogs.isEmpty());

    prompts->asked.clear();
    // With No scripted as the answer, nothing beyond the Push entry may show up in dialogs.
    prompts->answers = {QMessageBox::No};
    w->on_actionForceSync_triggered();
    EXPECT_EQ(prompts->dialogs, QStringList {QStringLiteral("Push 0 [] force=1")});
    // The note above says force=1, so the flag was up while the wizard ran and has been lowered
    // since.
    EXPECT_FALSE(g_forceSync);

    // One mismatched fixture opens the plain sync with the flag down.
    prompts->dialogs.clear();
    // Raised by hand, so that force=0 below proves the plain sync lowers the flag itself rather
    // than finding it down.
    g_forceSync = true;
    // A last command state of 1 makes this fixture the mismatch that the plain sync asks for.
    fixture(z, 3, false, 1);
    w->scene()->clearSelection();
    QCoreApplication::processEvents();
    prompts->answers = {QMessageBox::No};
    w->on_actionSync_triggered();
    EXPECT_EQ(prompts->dialogs, QStringList {QStringLiteral("Push 0 [] force=0")});
}

TEST_F(ToolsAction, AdapterCheckAfterSync)
{
    RVZone* z = zone(QStringLiteral("A01"));
    RVZone* z01 = zone(QStringLiteral("Z01"));
    QList<PMU*> adapters;
    for (quint64 sn : {1, 2, 3})
        adapters << fixture(z, sn, true);
    // A fourth adapter, but on network Z01. The expected texts speak of 3 and the uuid list leaves
    // it out, so the check must not count it.
    fixture(z01, 9, true);
    // An ordinary fixture, which must not raise the count either.
    fixture(z, 4);

    struct Case
    {
        const char* name;
        QList<QUuid> selected;
        QString text;
        QList<QUuid> handed;
    };
    const QList<QUuid> all = {adapters[0]->m_uuid, adapters[1]->m_uuid, adapters[2]->m_uuid};
    // Without a selection the question covers the map's three adapters and hands on the three.
    // With one selected it speaks of 1 in the singular, mentions the map's total in brackets and
    // hands on just the selected one.
    const Case cases[] = {
        {"nothing selected",
         {},
         "There are 3 KXAs in this map which still must be configured before they will function properly. Would you "
         "like to do that now?",
         all},
        {"one selected",
         {adapters[1]->m_uuid},
         "We detected 1 KXA which still must be configured before it will function properly. Would you like to do "
         "that now?\n\n(There are 3 KXAs in the map that still need configuration.)",
         {adapters[1]->m_uuid}},
    };
    for (const Case& k : cases) {
        prompts->asked.clear();
        prompts->dialogs.clear();
        prompts->answers = {QMessageBox::Yes};
        // A copy, so the table entry stays intact whatever the call does with its argument.
        QList<QUuid> selected = k.selected;
        w->doKXAWarningCheck(selected);
        ASSERT_EQ(prompts->asked.size(), 1) << k.name;
        EXPECT_EQ(prompts->asked[0].title, QStringLiteral("KXA Configuration"));
        EXPECT_EQ(prompts->asked[0].text, k.text) << k.name;
        // The preselected button is No although the script answers Yes, so pressing Enter by habit
        // would not open the configuration.
        EXPECT_EQ(prompts->asked[0].defaultButton, QMessageBox::No);
        EXPECT_EQ(prompts->dialogs, QStringList {"KXAConfiguration [" + uuids(k.handed) + "]"}) << k.name;
    }

    // No answers: nothing is asked for a map without adapters to configure.
    for (PMU* p : adapters)
        p->m_isKXA = false;
    // The adapter on Z01 still has its flag set, so this also shows that it raises no question by
    // itself.
    prompts->asked.clear();
    QList<QUuid> none;
    w->doKXAWarningCheck(none);
    EXPECT_TRUE(prompts->asked.isEmpty());
}

TEST_F(ToolsAction, BlinkRefusesTwoNetworks)
{
    RVZone* a01 = zone(QStringLiteral("A01"));
    RVZone* b02 = zone(QStringLiteral("B02"));
    PMU* first = fixture(a01, 1);
    PMU* other = fixture(b02, 2);
    PMU* bystander = fixture(a01, 3);

    fwtest::LogCapture log(100);
    bool disabledSeen = false;
    // The two fixtures are on A01 and B02, which one blink run cannot serve.
    select({first, other});
    w->on_actionBlink_triggered();
    ASSERT_EQ(prompts->asked.size(), 1);
    EXPECT_EQ(prompts->asked[0].title, QStringLiteral("Network conflict"));
    EXPECT_TRUE(prompts->dialogs.isEmpty());
    // The refused run writes its opening banner and no closing one.
    EXPECT_EQ(banners(log, "on_actionBlink_triggered").size(), 1);
    // A refusal must not leave map items disabled, whether they were selected or not.
    for (PMU* p : {first, other, bystander})
        EXPECT_TRUE(p->mapItem()->isEnabled());

    // An empty network id before A01 is no conflict; the fixture left out is
    // disabled while the dialog runs.
    first->m_networkId.clear();
    prompts->asked.clear();
    // Sampled while the dialog runs, since the item is enabled again as soon as the slot returns.
    prompts->whileBlinking = [&] { disabledSeen = !other->mapItem()->isEnabled(); };
    select({first, bystander});
    w->on_actionBlink_triggered();
    EXPECT_TRUE(prompts->asked.isEmpty());
    EXPECT_EQ(prompts->dialogs, QStringList {QStringLiteral("Blink F1,F3")});
    EXPECT_TRUE(disabledSeen);
    EXPECT_TRUE(other->mapItem()->isEnabled());
    EXPECT_TRUE(first->mapItem()->isSelected());
    // The capture spans both runs: one banner from the refusal plus two from the completed run
    // make 3.
    EXPECT_EQ(banners(log, "on_actionBlink_triggered").size(), 3);
}

// The fixture the kept wizard blinks is the one updated or re-commissioned.
TEST_F(ToolsAction, BlinkingFixtureOfTheWizardIsHandedOn)
{
    RVZone* z = zone(QStringLiteral("A01"));
    PMU* selected = fixture(z, 1);
    PMU* blinking = fixture(z, 2);
    // The loop below sets the wizard's state through this pointer.
    ASSERT_NE(prompts->kept, nullptr);
    struct Case
    {
        const char* slot;
        QString opened;
    };
    // F1 is selected and F2 blinks; both slots must take F2, so the wizard wins over the
    // selection.
    const Case cases[] = {
        {"on_actionUpdateFirmware_triggered", "UpdateFirmware [" + blinking->m_uuid.toString() + "] F2"},
        {"on_actionRecommissionWQL_triggered", "SerializeWQL F2"},
    };
    for (const Case& k : cases) {
        select({selected});
        prompts->dialogs.clear();
        // Set anew for both cases, because the slot hides the wizard and adds to the interruption
        // count.
        prompts->kept->visible = true;
        prompts->kept->blinker = blinking;
        prompts->kept->interrupted = 0;
        QMetaObject::invokeMethod(w.get(), k.slot);
        EXPECT_EQ(prompts->dialogs, QStringList {k.opened}) << k.slot;
        EXPECT_FALSE(prompts->kept->visible) << k.slot;
        EXPECT_EQ(prompts->kept->interrupted, 1) << k.slot;
    }
    // A visible wizard blinking nothing: no update; the re-commission takes the selection and
    // leaves the wizard shown.
    prompts->dialogs.clear();
    prompts->kept->visible = true;
    prompts->kept->blinker = nullptr;
    w->on_actionUpdateFirmware_triggered();
    // While the wizard is visible the update does not fall back to F1, although F1 is still
    // selected.
    EXPECT_TRUE(prompts->dialogs.isEmpty());
    w->on_actionRecommissionWQL_triggered();
    EXPECT_EQ(prompts->dialogs, QStringList {QStringLiteral("SerializeWQL F1")});
    EXPECT_TRUE(prompts->kept->visible);
    prompts->dialogs.clear();
    // Hidden wizard: the data view's selection.
    prompts->kept->visible = false;
    w->on_actionUpdateFirmware_triggered();
    // The fixture comes from the selection this time, so the uuid list holds F1 and the blinking
    // argument is null.
    EXPECT_EQ(prompts->dialogs, QStringList {"UpdateFirmware [" + selected->m_uuid.toString() + "] none"});
}

TEST_F(ToolsAction, AssignListsZoneNetworksWithoutGateway)
{
    // A01 has a gateway and must be missing from the list, which leaves B02 alone.
    zone(QStringLiteral("A01"), true);
    zone(QStringLiteral("B02"));
    w->on_actionAssign_triggered();
    EXPECT_EQ(prompts->dialogs, QStringList {QStringLiteral("Assign B02")});

    prompts->dialogs.clear();
    // The add button of the data view must lead to the same wizard with the same list as the menu
    // action.
    auto* add = w->dataView()->findChild<QPushButton*>(QStringLiteral("gatewayAdd_pushButton"));
    ASSERT_NE(add, nullptr);
    add->click();
    EXPECT_EQ(prompts->dialogs, QStringList {QStringLiteral("Assign B02")});

    // Gives the last open network a gateway uuid, so nothing is left to assign and a message takes
    // the wizard's place.
    model->getRVNetworkByNwid(QStringLiteral("B02"))->m_gatewayUuid = QUuid::createUuid();
    prompts->dialogs.clear();
    w->on_actionAssign_triggered();
    EXPECT_TRUE(prompts->dialogs.isEmpty());
    ASSERT_EQ(prompts->asked.size(), 1);
    EXPECT_EQ(prompts->asked[0].text,
              QStringLiteral("Each of the Networks in the map has an assigned Gateway.  Delete a Gateway or create a "
                             "new Network before running this wizard."));
}

TEST_F(ToolsAction, ReplaceDeletesOnlyAfterTheWizardReplaced)
{
    RVZone* z = zone(QStringLiteral("A01"));
    PMU* old = fixture(z, 1);
    // Copied up front, because the last case deletes the fixture and old must not be read after
    // that.
    const QUuid uuid = old->m_uuid;
    struct Case
    {
        const char* name;
        QMessageBox::StandardButton answer;
        bool replaced;
        QStringList opened;
        bool kept;
        int autosaves;
    };
    // The order matters: the replaced case deletes the fixture that the earlier ones select, so it
    // has to come last. The cancelled case scripts a successful wizard to show that the answer
    // alone prevents the deletion.
    const Case cases[] = {
        {"cancelled", QMessageBox::Cancel, true, {}, true, 0},
        {"not replaced", QMessageBox::Ok, false, {"Replace F1"}, true, 0},
        {"replaced", QMessageBox::Ok, true, {"Replace F1"}, false, 1},
    };
    for (const Case& k : cases) {
        select({old});
        QCoreApplication::processEvents();
        // Taken after the selection events, so that the difference below covers the replace action
        // alone.
        const int before = w->autoSaveWrites();
        prompts->dialogs.clear();
        prompts->asked.clear();
        prompts->answers = {k.answer};
        prompts->replaced = k.replaced;
        w->on_actionReplaceLight_triggered();
        QCoreApplication::processEvents();
        ASSERT_EQ(prompts->asked.size(), 1) << k.name;
        EXPECT_EQ(prompts->asked[0].title, QStringLiteral("Confirm Replace"));
        EXPECT_EQ(prompts->dialogs, k.opened) << k.name;
        // Looks the fixture up by uuid instead of touching old, which may be gone by now.
        EXPECT_EQ(model->getPMUbyUUID(uuid) != nullptr, k.kept) << k.name;
        EXPECT_EQ(w->autoSaveWrites() - before, k.autosaves) << k.name;
    }
}

TEST_F(ToolsAction, EditFollowsTheActiveTabKindAndTheMenuOrigin)
{
    zone(QStringLiteral("B02"));
    DataView* dv = w->dataView();
    w->on_actionNetworksTab_triggered();
    // tabAt() turns the active position into a kind; the next check makes sure the two numbers
    // differ here, so code that confused them would fail.
    ASSERT_EQ(dv->tabAt(dv->getActiveTab()), int(DataView::NetworksTab));
    // Shown tabs were re-inserted at the end: the position is not the kind.
    ASSERT_NE(dv->getActiveTab(), int(DataView::NetworksTab));
    QList<QString> nets = {QStringLiteral("B02")};
    dv->setSelectedNetworkList(nets);
    QCoreApplication::processEvents();

    struct Case
    {
        const char* name;
        bool fromMap;
        QStringList opened;
    };
    // The active tab and its selected network are the same in both cases. Coming from the map
    // menu, the edit must ignore them, and as nothing is selected on the map no dialog opens.
    const Case cases[] = {
        {"data view menu", false, {"Network B02"}},
        {"map menu", true, {}},
    };
    for (const Case& k : cases) {
        prompts->dialogs.clear();
        if (k.fromMap)
            w->slotContextMenuFromMap();
        else
            w->slotContextMenuFromDataView();
        w->form()->actionEdit->setText(QStringLiteral("Edit..."));
        w->on_actionEdit_triggered();
        EXPECT_EQ(prompts->dialogs, k.opened) << k.name;
    }
}

TEST_F(ToolsAction, BulkCalibrationWaitsForTheSync)
{
    RVZone* z = zone(QStringLiteral("A01"));
    PMU* p = fixture(z, 1);
    p->m_supportsDaylightHarvesting = true;
    // Makes the device's ambient level equal the map's, so the fixture stays in state 1 once it
    // supports daylight harvesting.
    p->m_EEAmbActLev = p->m_mapAmbActLev;
    ASSERT_EQ(p->getCommState(model), 1);
    // One fixture out of sync is enough to block the calibration, even though it is not the one to
    // be calibrated.
    PMU* unsynced = fixture(z, 2, false, 1);

    w->on_actionBulkCalibrateDaylightHarvesting_triggered();
    ASSERT_EQ(prompts->asked.size(), 1);
    EXPECT_EQ(prompts->asked[0].text,
              QStringLiteral("You must Sync Map before attempting to Bulk Calibrate Daylight Harvesting"));
    EXPECT_TRUE(prompts->dialogs.isEmpty());

    // Removes the mismatch without running a sync, which leaves a map that satisfies the check.
    model->deletePMU(unsynced->m_uuid);
    prompts->asked.clear();
    select({p});
    w->on_actionBulkCalibrateDaylightHarvesting_triggered();
    EXPECT_TRUE(prompts->asked.isEmpty());
    // The note shows a radius of 2 and a raised modal flag during the run; the next line checks
    // that the flag is lowered again.
    EXPECT_EQ(prompts->dialogs, QStringList {"DaylightBulkCal [" + p->m_uuid.toString() + "] 2 modal=1"});
    EXPECT_FALSE(w->isModalDialogActive());
}

// Cancel puts the previewed scale back; Ok leaves one undo step.
TEST_F(ToolsAction, BackgroundScaleCancelRestoresAndAcceptUndoes)
{
    QTemporaryDir dir;
    QPixmap pixmap(40, 30);
    // A new QPixmap has undefined content, so it is filled before being saved.
    pixmap.fill(Qt::darkGreen);
    const QString path = dir.filePath(QStringLiteral("plan.png"));
    ASSERT_TRUE(pixmap.save(path));
    ASSERT_TRUE(w->scene()->loadBackgroundImageFile(path));
    QGraphicsPixmapItem* background = w->scene()->backgroundItem();
    ASSERT_NE(background, nullptr);
    // Has more decimals than the slider can hold, so restoring from the slider's value would be
    // noticed.
    background->setScale(1.234);
    QUndoStack* undo = w->undoStack();
    // Loading the image may already have added steps, so the test counts from here.
    const int steps = undo->count();

    struct Case
    {
        const char* name;
        bool accept;
        double after;
        int newSteps;
    };
    // The baseline in steps is taken once, so the cancelled case must come first; after the
    // accepted one the difference would already be 1.
    const Case cases[] = {
        {"cancelled", false, 1.234, 0},
        {"accepted", true, 2.5, 1},
    };
    for (const Case& k : cases) {
        int startValue = -1;
        double previewed = 0;
        fwtest::whenModalShows([&](QWidget* modal) {
            auto* slider = modal->findChild<QSlider*>();
            startValue = slider->value();
            slider->setValue(250);
            // Read before a button is pressed, to show that moving the slider scales the
            // background at once: 250 becomes 2.5.
            previewed = background->scale();
            modal->findChild<QDialogButtonBox*>()
                ->button(k.accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)
                ->click();
        });
        // Both cases start from the same scale, independent of what the previous one left.
        background->setScale(1.234);
        w->on_actionSetBackgroundScale_triggered();
        // The slider works in whole hundredths: 1.234 times 100 is 123.4, shown as 123.
        EXPECT_EQ(startValue, 123) << k.name;
        EXPECT_DOUBLE_EQ(previewed, 2.5) << k.name;
        // A cancel has to bring back 1.234 itself and not 1.23, which is what the slider's start
        // value would give.
        EXPECT_DOUBLE_EQ(background->scale(), k.after) << k.name;
        EXPECT_EQ(undo->count() - steps, k.newSteps) << k.name;
    }
    // Undoes the step of the accepted case, which must remember the scale from before the preview.
    undo->undo();
    EXPECT_DOUBLE_EQ(background->scale(), 1.234);
}
