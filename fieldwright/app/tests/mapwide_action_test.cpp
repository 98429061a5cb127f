/*
 * Drives the map-wide menu actions of the edit window (encryption switch, generator mode, magic
 * sync) and checks what each leaves behind. A test builds zones, gateways or fixtures straight in
 * the model, settles the window, sets the scripted dialog answers in prompts and then triggers the
 * QAction. Results are read from the model, the captured log, the window state and, through XPath,
 * the autosave file. The order matters: settling comes before the trigger so that set-up changes
 * are not counted as the action's, and the answers must be in place before the dialog asks for
 * them.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTemporaryDir>

#include "childrun.h"
#include "dataview.h"
#include "editwindowtest.h"
#include "fixturecharacterization.h"
#include "gateway.h"
#include "gridprompts.h"
#include "logcapture.h"
#include "mainwindowform.h"
#include "mapgraphicsscene.h"
#include "mapitem.h"
#include "meter.h"
#include "pmu_remote.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvrule.h"
#include "rvzone.h"

namespace {

// Adds map-building helpers to the shared window fixture. The model, the window w and the scripted
// prompts used throughout come from that base.
class MapWideAction : public EditWindowTest<GridPrompts>
{
protected:
    // The id is written straight into the zone, so no network record is made for it here. Tests
    // that need a B03E, C05 or D02 network call createRVNetwork themselves.
    RVZone* addZone(const QString& nwid)
    {
        QUuid uuid;
        model->createRVZone(uuid);
        RVZone* z = model->getRVZonebyUUID(uuid);
        z->m_networkId = nwid;
        return z;
    }
    // Like addZone, this sets the id without making a network, and leaves the network record
    // without a link to the gateway. The returned pointer is the model's own object, looked up
    // again by the new UUID.
    Gateway* addGateway(const QString& nwid, quint64 sn)
    {
        QUuid uuid;
        model->createGateway(uuid);
        Gateway* g = model->getGatewaybyUUID(uuid);
        g->m_networkId = nwid;
        g->m_sn = sn;
        return g;
    }
    // Settles the window: pending autosaves written, the map unmodified.
    void settle()
    {
        // Queued events run first, so that changes they make are still caught by the flush. The
        // modified mark is cleared last; a later isWindowModified() then speaks only of what
        // happened after this call.
        QCoreApplication::processEvents();
        w->flushAutoSave();
        w->setWindowModified(false);
    }
    void trigger(QAction* action)
    {
        // The scripted dialog answers inside trigger(), so the handler has returned by the next
        // line. Processing events then lets queued follow-up work finish before the test looks at
        // the results.
        action->trigger();
        QCoreApplication::processEvents();
    }
    // isHidden() tells whether the button itself was hidden, whereas isVisible() would also be
    // false whenever a parent window is not on screen.
    bool lockShown() const { return !w->lockButton()->isHidden(); }
};

}  // namespace

// Two zones on A01 and a gateway there: one network switched and logged once,
// both zones and the gateway on A01E, the lock shown, the recovery copy renamed,
// the network nothing uses any more deleted.
TEST_F(MapWideAction, EncryptingRenamesZonesAndGateways)
{
    RVZone* first = addZone(QStringLiteral("A01"));
    RVZone* second = addZone(QStringLiteral("A01"));
    Gateway* gateway = addGateway(QStringLiteral("A01"), 0xABC);
    // Neither a zone nor a gateway names D02, which makes it the network that the switch has to
    // remove.
    model->createRVNetwork(QStringLiteral("D02"));
    settle();
    ASSERT_FALSE(lockShown());
    prompts->encrypt = true;
    // Capturing starts after settle(), which keeps log lines from the set-up out of the exact
    // counts below.
    fwtest::LogCapture log(1000);
    trigger(w->form()->actionAESEncryption);

    EXPECT_EQ(prompts->dialogs, QStringList{QStringLiteral("Encryption")});
    // shownEnabled is the state the dialog was opened with, here the old one: encryption was still
    // off.
    EXPECT_FALSE(prompts->shownEnabled);
    EXPECT_TRUE(prompts->modalWhileShown);
    EXPECT_TRUE(model->m_encryptionEnabled);
    EXPECT_EQ(first->m_networkId, QStringLiteral("A01E"));
    EXPECT_EQ(second->m_networkId, QStringLiteral("A01E"));
    // The whole list is compared, so a second line for the second zone on A01 would fail the test.
    // The message keeps the quotes and trailing blank that QDebug puts around a QString.
    EXPECT_EQ(log.matching(QStringLiteral("Set encryption for network")),
              QStringList{QStringLiteral(
                  "void MainWindow::on_actionAESEncryption_triggered(): \"Set encryption for network A01 to 1\" ")});
    EXPECT_EQ(gateway->m_networkId, QStringLiteral("A01E"));
    // The serial number 0xABC is logged as eight lowercase hex digits, 00000abc.
    EXPECT_EQ(log.matching(QStringLiteral("Gateway 00000abc now on A01E")).size(), 1);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Encryption set for all zones to: true")).size(), 1);
    EXPECT_TRUE(lockShown());
    EXPECT_TRUE(w->isWindowModified());
    EXPECT_EQ(model->getRVNetworkByNwid(QStringLiteral("D02")), nullptr);
    ASSERT_NE(model->getRVNetworkByNwid(QStringLiteral("A01E")), nullptr);

    // The model is already checked; the queries from here on make sure that the same ids reached
    // the autosave file.
    const QString saved = writtenAutoSavePath();
    EXPECT_EQ(fwtest::xpath(saved, QStringLiteral("count(//RVZone[@networkid='A01E'])")), QStringLiteral("2"));
    EXPECT_EQ(fwtest::xpath(saved, QStringLiteral("count(//RVZone[@networkid='A01'])")), QStringLiteral("0"));
    EXPECT_EQ(fwtest::xpath(saved, QStringLiteral("string(//Gateway/@networkid)")), QStringLiteral("A01E"));
    EXPECT_EQ(fwtest::xpath(saved, QStringLiteral("string(//Network/@networkid)")), QStringLiteral("A01E"));
    // One network is left: A01 became A01E instead of being kept beside it, and D02 is gone. This
    // count also makes the string() query above conclusive, since string() reads just the first
    // match.
    EXPECT_EQ(fwtest::xpath(saved, QStringLiteral("count(//Network)")), QStringLiteral("1"));
}

// A network that only a gateway uses is switched with the zones' networks, both ways: every
// gateway of the saved map names a network of the map, and the map validates.
TEST_F(MapWideAction, GatewayOnlyNetworkIsSwitchedToo)
{
    QUuid room;
    model->createRVRoom(room);
    addZone(QStringLiteral("A01"))->m_roomUuid = room;
    model->createRVNetwork(QStringLiteral("C05"));
    Gateway* alone = addGateway(QStringLiteral("C05"), 0xC05);
    // Validation has to pass before the switch; otherwise a failure inside the loop could not be
    // blamed on it.
    ASSERT_EQ(model->validateModel(false), RVOpenStatus::Success);
    settle();
    // The order is fixed, as the second pass starts from what the first left: the gateway goes
    // from C05 to C05E and back to C05.
    for (const bool encrypt : {true, false}) {
        SCOPED_TRACE(encrypt);
        prompts->encrypt = encrypt;
        trigger(w->form()->actionAESEncryption);
        ASSERT_EQ(model->m_encryptionEnabled, encrypt);
        const QString nwid = encrypt ? QStringLiteral("C05E") : QStringLiteral("C05");
        EXPECT_EQ(alone->m_networkId, nwid);
        EXPECT_NE(model->getRVNetworkByNwid(nwid), nullptr);
        EXPECT_EQ(model->validateModel(false), RVOpenStatus::Success);
        const QString saved = writtenAutoSavePath();
        // In XPath, comparing an attribute with a node set is true if one node matches, so
        // not(...) picks the gateways whose id no network has. Zero means no gateway was left
        // behind.
        EXPECT_EQ(fwtest::xpath(saved, QStringLiteral("count(//Gateway[not(@networkid = //Network/@networkid)])")),
                  QStringLiteral("0"));
        EXPECT_EQ(fwtest::xpath(saved, QStringLiteral("count(//Network[@networkid='%1'])").arg(nwid)),
                  QStringLiteral("1"));
        settle();
    }
}

// An unused network of the encrypted id goes before a gateway's network takes that id: the
// map keeps one network of each id.
TEST_F(MapWideAction, UnusedNetworkOfTheSwitchedIdGoesFirst)
{
    QUuid room;
    model->createRVRoom(room);
    addZone(QStringLiteral("A01"))->m_roomUuid = room;
    model->createRVNetwork(QStringLiteral("C05"));
    // With C05 and C05E both present, renaming C05 for the gateway would give two networks called
    // C05E unless the unused one is removed first.
    model->createRVNetwork(QStringLiteral("C05E"));
    Gateway* alone = addGateway(QStringLiteral("C05"), 0xC05);
    settle();
    prompts->encrypt = true;
    trigger(w->form()->actionAESEncryption);
    ASSERT_TRUE(model->m_encryptionEnabled);
    EXPECT_EQ(alone->m_networkId, QStringLiteral("C05E"));
    EXPECT_EQ(model->validateModel(false), RVOpenStatus::Success);
    const QString saved = writtenAutoSavePath();
    // Exactly one is expected: two would mean the unused network survived, none that the gateway's
    // network was not renamed.
    EXPECT_EQ(fwtest::xpath(saved, QStringLiteral("count(//Network[@networkid='C05E'])")), QStringLiteral("1"));
    EXPECT_EQ(fwtest::xpath(saved, QStringLiteral("count(//Gateway[not(@networkid = //Network/@networkid)])")),
              QStringLiteral("0"));
}

// Decrypting: B03E zones and gateways end on B03; a gateway on B03 keeps it.
TEST_F(MapWideAction, DecryptingDropsTheMark)
{
    model->m_encryptionEnabled = true;
    model->createRVNetwork(QStringLiteral("B03E"));
    RVZone* zone = addZone(QStringLiteral("B03E"));
    Gateway* encrypted = addGateway(QStringLiteral("B03E"), 1);
    Gateway* plain = addGateway(QStringLiteral("B03"), 2);
    // The encryption flag was set directly in the model, past the action that normally updates the
    // lock, so the icon has to be refreshed by hand.
    w->updateLockIconVisibility();
    settle();
    // Without this check, the hidden lock expected at the end would prove nothing, because it
    // might never have been shown.
    ASSERT_TRUE(lockShown());
    prompts->encrypt = false;
    fwtest::LogCapture log(1000);
    trigger(w->form()->actionAESEncryption);

    EXPECT_TRUE(prompts->shownEnabled);
    EXPECT_FALSE(model->m_encryptionEnabled);
    EXPECT_EQ(zone->m_networkId, QStringLiteral("B03"));
    EXPECT_EQ(encrypted->m_networkId, QStringLiteral("B03"));
    EXPECT_EQ(plain->m_networkId, QStringLiteral("B03"));
    EXPECT_EQ(log.matching(QStringLiteral("Set encryption for network B03E to 0")).size(), 1);
    EXPECT_FALSE(lockShown());
    EXPECT_EQ(fwtest::xpath(writtenAutoSavePath(), QStringLiteral("string(//RVZone/@networkid)")), QStringLiteral("B03"));
}

// A zone whose network the map has in neither form keeps its id, logged as a bug.
TEST_F(MapWideAction, ZoneOnAnUnknownNetworkKeepsItsId)
{
    RVZone* plain = addZone(QStringLiteral("A01"));
    // The map gets neither C05 nor C05E, so the lookup for this zone must fail.
    plain->m_networkId = QStringLiteral("C05");
    RVZone* marked = addZone(QStringLiteral("A01"));
    // This id already ends in the mark. It covers the case where the missing network is named in
    // its encrypted form.
    marked->m_networkId = QStringLiteral("C06E");
    // A zone on a network that does exist shows that the two failed lookups do not stop the switch
    // for the rest.
    RVZone* known = addZone(QStringLiteral("A01"));
    settle();
    prompts->encrypt = true;
    fwtest::LogCapture log(1000);
    trigger(w->form()->actionAESEncryption);
    EXPECT_EQ(plain->m_networkId, QStringLiteral("C05"));
    EXPECT_EQ(marked->m_networkId, QStringLiteral("C06E"));
    EXPECT_EQ(known->m_networkId, QStringLiteral("A01E"));
    EXPECT_EQ(log.matching(QStringLiteral("\"BUG: No network found for zone:\" \"C05\"")).size(), 1);
    EXPECT_EQ(log.matching(QStringLiteral("\"BUG: No network found for zone:\" \"C06E\"")).size(), 1);
}

// The same state chosen, or the dialog cancelled: the map is not touched.
TEST_F(MapWideAction, UnchangedEncryptionLeavesTheMapAlone)
{
    struct Case
    {
        bool accepted;
        bool chosen;
        int notChangedLines;
    };
    // The first case accepts the dialog with the state already in force and expects one "not
    // changed" line. The second picks encryption but cancels, so the choice must be ignored and no
    // such line logged.
    const Case cases[] = {{true, false, 1}, {false, true, 0}};
    RVZone* zone = addZone(QStringLiteral("A01"));
    for (const Case& k : cases) {
        settle();
        const int writes = w->autoSaveWrites();
        prompts->encryptionAccepted = k.accepted;
        prompts->encrypt = k.chosen;
        fwtest::LogCapture log(1000);
        trigger(w->form()->actionAESEncryption);
        // A pending autosave is forced out before counting; an unwanted one would otherwise be
        // missed merely because it had not been written yet.
        w->flushAutoSave();
        EXPECT_FALSE(w->isWindowModified());
        EXPECT_EQ(w->autoSaveWrites(), writes);
        EXPECT_FALSE(model->m_encryptionEnabled);
        EXPECT_EQ(zone->m_networkId, QStringLiteral("A01"));
        EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Encryption mode not changed: false")).size(), k.notChangedLines);
        EXPECT_EQ(log.matching(QStringLiteral("========== UI: Encryption Dialog closed ==========")).size(), 1);
        EXPECT_FALSE(w->isModalDialogActive());
    }
}

// Generator mode stores and autosaves only what changed.
TEST_F(MapWideAction, GeneratorModeStoresWhatChanged)
{
    struct Case
    {
        const char* name;
        bool accepted;
        quint32 level;
        quint32 minutes;
        QStringList logged;
        int autosaves;
    };
    // With 100 and 90 as the starting values, {100, 120} changes just the duration and logs one
    // line. {0, 999} changes both and logs two lines, level first, yet still costs a single
    // autosave.
    const Case cases[] = {
        {"unchanged", true, 100, 90, {"Generator mode not changed: 100 90"}, 0},
        {"level", true, 50, 90, {"Generator Level set to : 50"}, 1},
        {"duration", true, 100, 120, {"Generator Time set to : 120"}, 1},
        {"both", true, 0, 999, {"Generator Level set to : 0", "Generator Time set to : 999"}, 1},
        {"cancelled", false, 10, 10, {}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Earlier cases change these values, so each round restores them, and does so before
        // settle() and the reading of the write counter.
        model->m_generatorModeLevel = 100;
        model->m_generatorModeTime = 90;
        settle();
        const int writes = w->autoSaveWrites();
        prompts->generatorAccepted = k.accepted;
        prompts->generatorLevel = k.level;
        prompts->generatorMinutes = k.minutes;
        fwtest::LogCapture log(1000);
        trigger(w->form()->actionGeneratorMode);
        EXPECT_EQ(prompts->shownLevel, 100u);
        EXPECT_EQ(prompts->shownMinutes, 90u);
        EXPECT_TRUE(prompts->modalWhileShown);
        EXPECT_EQ(w->autoSaveWrites() - writes, k.autosaves);
        EXPECT_EQ(w->isWindowModified(), k.autosaves > 0);
        // A cancelled dialog leaves 100 and 90 in place, although the script entered 10 and 10.
        EXPECT_EQ(model->m_generatorModeLevel, k.accepted ? k.level : 100u);
        EXPECT_EQ(model->m_generatorModeTime, k.accepted ? k.minutes : 90u);
        QStringList logged;
        // Keeps the handler's own lines, drops the "==" banners and reduces the rest to the
        // message. A line ending in on_actionGeneratorMode_triggered(): "Generator Level set to :
        // 50" becomes Generator Level set to : 50. The line is copied first because remove() edits
        // in place.
        for (const QString& line : log.lines()) {
            if (line.contains(QLatin1String("on_actionGeneratorMode_triggered")) && !line.contains(QLatin1String("==")))
                logged << QString(line).remove(QLatin1Char('"')).section(QStringLiteral("(): "), 1).trimmed();
        }
        EXPECT_EQ(logged, k.logged);
        EXPECT_EQ(log.matching(QStringLiteral("========== UI: GeneratorModeDialog closed ==========")).size(), 1);
    }
}

// Magic Sync copies the map's settings into the device values of the selected
// fixtures and notes the day in the fixtures'
// descriptions. The date follows the system locale, read as the program
// starts, so the case runs again in a child under a fixed locale.
TEST_F(MapWideAction, MagicSyncMarksTheSelectionProgrammed)
{
    // The parent process only starts the child and takes over its verdict; everything below runs
    // in the child.
    if (!fwtest::inRerun()) {
        fwtest::expectPassUnderLocale(QStringLiteral("en_US.UTF-8"));
        return;
    }
    ASSERT_EQ(QLocale::system().name(), QStringLiteral("en_US"));
    // The expected day comes from the date command rather than from Qt, so the program's
    // formatting is checked against an independent source. The dashes drop leading zeros, as in
    // 3/7 instead of 03/07, and the year has two digits.
    QProcess date;
    date.start(QStringLiteral("date"), {QStringLiteral("+%-m/%-d/%y")});
    ASSERT_TRUE(date.waitForFinished(10000));
    const QString today = QString::fromUtf8(date.readAllStandardOutput()).trimmed();
    ASSERT_FALSE(today.isEmpty());

    RVZone* zone = addZone(QStringLiteral("B02"));
    zone->m_rampUpSpeed = 3;
    zone->m_rampDownSpeed = 5;
    // The rule was made along with the zone; its delay and levels are the settings the fixtures
    // should receive.
    RVRule* rule = model->getRVRulebyUUID(zone->m_ruleUuid);
    ASSERT_NE(rule, nullptr);
    rule->m_delay = 30;
    rule->m_activeLevel = 80;
    rule->m_inactiveLevel = 10;
    // Each fixture starts with device values that differ from the expected ones (name "old",
    // network A01, tbv set, command state 3), so a value that was not copied shows up. The model
    // keeps the fixture once addPMU succeeds, hence no delete here.
    const auto fixture = [&](quint64 sn, const char* description, quint64 minDelay) {
        auto* p = new PMU_Remote(sn, 0);
        p->m_mapName = QStringLiteral("Fixture %1").arg(sn);
        p->m_EEname = QStringLiteral("old");
        p->m_description = QLatin1String(description);
        p->m_minDelay = minDelay;
        p->m_tbv = true;
        p->m_lastCommandState = 3;
        p->m_networkId = QStringLiteral("A01");
        EXPECT_TRUE(model->addPMU(p, zone->m_uuid, true));
        return p;
    };
    PMU* lobby = fixture(0x11, "Lobby east", 5);
    // Its minimum delay of 40 exceeds the rule's 30, and its description is empty: both are edge
    // cases checked below.
    PMU* bare = fixture(0x12, "", 40);
    // An adapter fixture of a characterization of the map takes its curve.
    PMU* adapter = fixture(0x14, "", 5);
    adapter->m_daliChildCount = 1;
    adapter->m_daliChildProdCode[0] = 0x86000000;
    ASSERT_TRUE(adapter->usesFixtureCharacterization());
    const QUuid fcUuid = QUuid::createUuid();
    model->addFixtureCharacterization(
        new FixtureCharacterization(fcUuid, QStringLiteral("Grid test"), {0, 1, 2, 3, 4, 5, 6, 7, 8}, 33));
    adapter->m_fixtureCharacterizationUuid = fcUuid;

    // The meter is selected together with the fixtures to show that the action passes over it.
    const QUuid meterUuid = QUuid::createUuid();
    model->createMeter(meterUuid);
    settle();

    // Selected on the floor plan; the tables follow.
    w->scene()->clearSelection();
    const Meter* meter = model->getMeterByUUID(meterUuid);
    for (MapItem* item : {lobby->mapItem(), bare->mapItem(), adapter->mapItem(), meter->mapItem()}) {
        ASSERT_NE(item, nullptr);
        item->setSelected(true);
    }
    settle();
    QList<QUuid> selected;
    w->dataView()->getSelectedPMUList(selected);
    // Four items are selected on the plan but three are listed, since the meter is not among the
    // PMUs.
    ASSERT_EQ(selected.size(), 3);
    QTemporaryDir dir;
    const QString before = dir.filePath(QStringLiteral("before.map"));
    ASSERT_EQ(model->save(before), RVSaveStatus::Success);
    const int writes = w->autoSaveWrites();
    fwtest::LogCapture log(1000);
    trigger(w->form()->actionMagicSync);

    // One write covers all three fixtures, not one write each.
    EXPECT_EQ(w->autoSaveWrites() - writes, 1);
    const QString note = QStringLiteral("Marked programmed ") + today;
    // The note is appended after a comma when there is already a description, and stands alone
    // when there is none.
    EXPECT_EQ(lobby->m_description, QStringLiteral("Lobby east, ") + note);
    EXPECT_EQ(bare->m_description, note);
    // The device delay is the rule's delay less the fixture's minimum: 30 - 5 = 25. For the other
    // fixture 30 - 40 would be negative, and the result is held at 0.
    EXPECT_EQ(lobby->m_EEdelay, 25);
    EXPECT_EQ(bare->m_EEdelay, 0);
    EXPECT_EQ(lobby->m_EEminDim, 0x8000u);
    EXPECT_EQ(lobby->m_EEname, lobby->m_mapName);
    EXPECT_EQ(lobby->m_networkId, QStringLiteral("B02"));
    // Ramp speeds are scaled by 128 for the device, so 3 becomes 384 and 5 becomes 640.
    EXPECT_EQ(lobby->m_EErampUpSpeed, 3u * 128);
    EXPECT_EQ(lobby->m_EErampDownSpeed, 5u * 128);
    EXPECT_EQ(lobby->m_EEactive, lobby->hwDimFromSwDim(80));
    EXPECT_EQ(lobby->m_EEinactive, lobby->hwDimFromSwDim(10));
    EXPECT_EQ(adapter->m_EEDaliMinDim, 33);
    EXPECT_EQ(adapter->m_EEDaliDimCurve, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    const QString saved = writtenAutoSavePath();
    // Serial number 0x11 is 17 in decimal, which is how the map name was built.
    const QString lobbyAt = QStringLiteral("//PMU[@map_name='Fixture 17']");
    EXPECT_EQ(fwtest::xpath(saved, QStringLiteral("string(%1/@tbv)").arg(lobbyAt)), QStringLiteral("0"));
    EXPECT_EQ(fwtest::xpath(saved, QStringLiteral("string(%1/@lcr)").arg(lobbyAt)), QStringLiteral("2"));
    // The delay of 25 is saved as four hex digits: 0x19 gives 0019.
    EXPECT_EQ(fwtest::xpath(saved, QStringLiteral("string(%1/@delay)").arg(lobbyAt)), QStringLiteral("0019"));

    // The selected power meter is not changed.
    const QString meterAt = QStringLiteral("//Sensor[@uuid='%1']").arg(meterUuid.toString());
    EXPECT_EQ(fwtest::xpath(saved, meterAt), fwtest::xpath(before, meterAt));
    // Two empty results would also compare equal above, so this makes sure that the meter was
    // really found.
    EXPECT_TRUE(fwtest::xpath(saved, meterAt).startsWith(QLatin1String("<Sensor"))) << qPrintable(fwtest::xpath(saved, meterAt));
}
