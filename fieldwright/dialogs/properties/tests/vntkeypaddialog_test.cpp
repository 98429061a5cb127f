// The cloud keypad editor: renames stay in the map, a zone on another network
// moves the keypad through the shared adapter on the simulated coprocessor.

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>

#include <bit>
#include <memory>

#include "adapterseams.h"
#include "devicepauses.h"
#include "dialogdriver.h"
#include "fixtureunitscript.h"
#include "globalgateway.h"
#include "levkeypad.h"
#include "logcapture.h"
#include "offsetclock.h"
#include "radiocoprocessorpty.h"
#include "scriptedprompts.h"
#include "sensoredit_map.h"
#include "shortaddresscache.h"
#include "vntkeypaddialog.h"
#include "workerkit.h"

using sensoredittest::EditMap;
using sensoredittest::zoneText;

namespace {

constexpr quint32 kSn = 0x5A000077;

class VntKeypadDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings().clear();
        peer = std::make_unique<fwpeer::RadioCoprocessorPty>();
        seams = std::make_unique<fwtest::AdapterSeams>(
            [this] {
                return peer && peer->isOpen() && QFile::exists(peer->slavePath()) ? QStringList {peer->slavePath()}
                                                                                 : QStringList {};
            },
            &clock, &gwClock);
        quint32 group = 0, freq = 0;
        bool encrypted = false;
        quint16 shortPan = 0;
        RVNetwork::groupAndFreqFromNwid(QStringLiteral("B07"), &group, &freq, &encrypted);
        RVNetwork::shortPanIDFromGroupAndFreq(group, freq, encrypted, &shortPan);
        peer->core().addNetwork({RVNetwork::panidFromNwid(QStringLiteral("B07")), shortPan,
                                 quint8(std::countr_zero(RVNetwork::chmaskFromNwid(QStringLiteral("B07")))), -50});
        ShortAddressCache::Instance()->removeAddressForSN(kSn);
        keypad = new LevKeypad;
        keypad->m_EEsn = kSn;
        keypad->m_mapName = QStringLiteral("Lobby keypad");
        keypad->m_zoneId = map.hall->m_zoneId;
        keypad->m_networkId = QStringLiteral("B07");
        ASSERT_TRUE(map.model->addLevKeypad(keypad));
    }
    void TearDown() override
    {
        if (HasFailure())
            for (const QString& line : log.lines())
                std::printf("log| %s\n", qPrintable(line));
        dialog.reset();
        seams.reset();
        peer.reset();
        QSettings().clear();
    }
    void addKeypadNode()
    {
        fwpeer::EzspCoprocessor::RadioNode n;
        n.serialNumber = kSn;
        n.shortAddress = 0x4411;
        n.kindMask = 1;
        n.unit = std::make_shared<fwpeer::FixtureUnit>(kSn);
        n.unit->setRegister(0x0000, QStringLiteral("0201030C0A1B"));
        n.unit->setRegister(0x0001, QStringLiteral("5A000001"));
        n.unit->setRegister(0x003A, QStringLiteral("00000002"));
        peer->core().addNode(n);
        unit = n.unit;
    }
    VntKeypadDialog& open()
    {
        dialog = std::make_unique<VntKeypadDialog>(map.model.get(), keypad);
        drive = std::make_unique<fwtest::DialogDriver>(dialog.get());
        dialog->show();
        return *dialog;
    }
    QString action() const { return drive->text(QStringLiteral("editAction_pushButton")); }
    QString status() const { return drive->text(QStringLiteral("status_label")); }
    bool statusRed() const
    {
        return dialog->ui->status_label->palette().color(QPalette::Active, QPalette::WindowText) == QColor(Qt::red);
    }

    fwtest::LogCapture log {1000};
    sensoredittest::PacedClock clock;
    sensoredittest::PacedClock gwClock;
    sensoredittest::PacedClock uiClock;
    fwtest::CurrentClockScope uiClockScope {&uiClock};
    fwtest::DevicePauses pauses;
    std::unique_ptr<fwpeer::RadioCoprocessorPty> peer;
    std::unique_ptr<fwtest::AdapterSeams> seams;
    std::shared_ptr<fwpeer::FixtureUnit> unit;
    ScriptedPrompts prompts;
    EditMap map;
    LevKeypad* keypad = nullptr;
    std::unique_ptr<VntKeypadDialog> dialog;
    std::unique_ptr<fwtest::DialogDriver> drive;
};

}  // namespace

// Name, description and a zone of the keypad's own network stay in the map with "Done".
TEST_F(VntKeypadDialogTest, MapOnlyEditsKeepDone)
{
    VntKeypadDialog& d = open();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Edit Vantora Keypad"));
    EXPECT_EQ(drive->text(QStringLiteral("serialNumber_lineEdit")), QStringLiteral("5a000077"));
    ASSERT_TRUE(drive->type(QStringLiteral("name_lineEdit"), QStringLiteral("Front desk")));
    ASSERT_TRUE(drive->type(QStringLiteral("description_lineEdit"), QStringLiteral("by the door")));
    ASSERT_TRUE(drive->choose(QStringLiteral("zone_comboBox"), zoneText(map.annex)));
    EXPECT_EQ(action(), QStringLiteral("Done"));
    ASSERT_TRUE(drive->click(QStringLiteral("editAction_pushButton")));
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const QString path = map.save("keypadedit");
    const QString at = QStringLiteral("//LevKeypad[@sn='5A000077']");
    EXPECT_EQ(EditMap::xpath(path, QStringLiteral("string(%1/@map_name)").arg(at)), QStringLiteral("Front desk"));
    EXPECT_EQ(EditMap::xpath(path, QStringLiteral("string(%1/@description)").arg(at)), QStringLiteral("by the door"));
    EXPECT_EQ(keypad->m_zoneId, map.annex->m_zoneId);
    EXPECT_TRUE(peer->core().airMessages().isEmpty());
}

// A zone on another network: the warning and "Next"; the move through the adapter leaves the
// keypad on the zone's network, and a new opening shows "Done".
TEST_F(VntKeypadDialogTest, ZoneOnAnotherNetworkMovesTheKeypad)
{
    addKeypadNode();
    VntKeypadDialog& d = open();
    ASSERT_TRUE(drive->choose(QStringLiteral("zone_comboBox"), zoneText(map.lab)));
    EXPECT_EQ(action(), QStringLiteral("Next"));
    EXPECT_TRUE(d.ui->warning_label->isVisible());
    ASSERT_TRUE(drive->click(QStringLiteral("editAction_pushButton")));
    ASSERT_EQ(d.ui->stackedWidget->currentWidget(), d.ui->program_page);
    drive->screenshot(QStringLiteral("vntkeypaddialog_program"));
    ASSERT_TRUE(drive->click(QStringLiteral("syncAction_pushButton")));
    EXPECT_EQ(status(), QStringLiteral("Wirelessly syncing 5A000077..."));
    EXPECT_FALSE(drive->isEnabled(QStringLiteral("syncBack_pushButton")));
    fwtest::moveClock(uiClock, 10);
    ASSERT_TRUE(drive->untilIdle());
    ASSERT_EQ(status(), QStringLiteral("Sync complete for 5A000077"));
    EXPECT_EQ(keypad->m_networkId, QStringLiteral("C05"));
    EXPECT_EQ(keypad->m_networkId, map.lab->m_networkId);
    EXPECT_EQ(keypad->m_zoneId, map.lab->m_zoneId);
    EXPECT_EQ(keypad->m_EEprodCode, 0x5A000001u);
    EXPECT_TRUE(unit->requests().contains(QStringLiteral("!N1")));
    EXPECT_EQ(drive->text(QStringLiteral("syncAction_pushButton")), QStringLiteral("Done"));
    ASSERT_TRUE(drive->click(QStringLiteral("syncAction_pushButton")));
    EXPECT_EQ(d.result(), QDialog::Accepted);

    open();
    EXPECT_EQ(action(), QStringLiteral("Done"));
    EXPECT_FALSE(dialog->ui->warning_label->isVisibleTo(dialog.get()));
}

// No keypad answers: "Failed to connect" in red with Retry; a cancelled adapter prompt and a
// failed join likewise offer Retry.
TEST_F(VntKeypadDialogTest, FailuresOfferRetry)
{
    VntKeypadDialog& d = open();
    ASSERT_TRUE(drive->choose(QStringLiteral("zone_comboBox"), zoneText(map.lab)));
    ASSERT_TRUE(drive->click(QStringLiteral("editAction_pushButton")));
    ASSERT_TRUE(drive->click(QStringLiteral("syncAction_pushButton")));
    fwtest::moveClock(uiClock, 10);
    ASSERT_TRUE(drive->untilIdle());
    EXPECT_EQ(status(), QStringLiteral("Failed to connect to 5A000077"));
    EXPECT_TRUE(statusRed());
    EXPECT_EQ(drive->text(QStringLiteral("syncAction_pushButton")), QStringLiteral("Retry"));
    EXPECT_TRUE(drive->isEnabled(QStringLiteral("syncCancel_pushButton")));

    prompts.answers = {QMessageBox::No};
    keypad->m_networkId = QStringLiteral("D09");
    ASSERT_TRUE(drive->click(QStringLiteral("syncAction_pushButton")));
    fwtest::moveClock(uiClock, 10);
    ASSERT_TRUE(drive->untilIdle());
    EXPECT_EQ(status(), QStringLiteral("Did not join network"));
    EXPECT_TRUE(statusRed());
    EXPECT_TRUE(drive->isEnabled(QStringLiteral("syncAction_pushButton")));
    ASSERT_TRUE(drive->click(QStringLiteral("syncCancel_pushButton")));
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

// Programming that stops part-way, then Cancel: a write refused after the keypad answered its
// reads, or the move to the new zone's network refused or unanswered. The saved map is byte
// for byte the one before: neither the edits nor what the keypad reported reach the record.
TEST_F(VntKeypadDialogTest, ProgrammingStoppedPartWayLeavesTheRecord)
{
    addKeypadNode();
    auto script = std::make_shared<fwpeer::FixtureUnitScript>();
    ASSERT_TRUE(peer->core().editNode(kSn, [&](fwpeer::EzspCoprocessor::RadioNode& n) { n.script = script; }));
    const struct
    {
        const char* name;
        const char* request;
        bool silent;
    } rows[] = {
        {"write refused", "S0020", false},
        {"network change refused", "!N", false},
        {"network change unanswered", "!N", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string before = EditMap::savedText(map.save("keypadprogram_before"));
        if (row.silent) {
            script->silence(QString::fromLatin1(row.request), -1);
            gwClock.setStepPerPause(500);
        } else {
            script->reply(QString::fromLatin1(row.request), {QStringLiteral("ERROR: 02")}, -1);
        }
        VntKeypadDialog& d = open();
        ASSERT_TRUE(drive->type(QStringLiteral("name_lineEdit"), QStringLiteral("Lab keypad")));
        ASSERT_TRUE(drive->choose(QStringLiteral("zone_comboBox"), zoneText(map.lab)));
        ASSERT_TRUE(drive->click(QStringLiteral("editAction_pushButton")));
        ASSERT_TRUE(drive->click(QStringLiteral("syncAction_pushButton")));
        fwtest::moveClockUntil(uiClock, [this] { return statusRed(); });
        EXPECT_EQ(status(), QStringLiteral("Sync failed for 5A000077"));
        EXPECT_TRUE(unit->requests().filter(QStringLiteral("G0001")).size() > 0);
        ASSERT_TRUE(drive->click(QStringLiteral("syncCancel_pushButton")));
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_EQ(keypad->m_zoneId, map.hall->m_zoneId);
        EXPECT_EQ(keypad->m_mapName, QStringLiteral("Lobby keypad"));
        EXPECT_EQ(EditMap::savedText(map.save("keypadprogram_after")), before);
        dialog.reset();
        script->clear();
        gwClock.setStepPerPause(10);  // its pace again
    }
}
