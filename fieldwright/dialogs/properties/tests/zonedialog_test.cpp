/*
 * Opens the zone properties dialog on zones built in memory, edits its real widgets, presses OK
 * and checks both the display and what reached the model. The fixture supplies the model and
 * helpers that create zones, rooms and rules; prompts raised by the dialog are recorded and
 * answered by ScriptedPrompts, so wording and number can be compared. The dialogs run without
 * exec(), as a click on OK calls the acceptance handler directly. Several tests open one dialog
 * after another on the same zone, so values accepted earlier are the starting point of the later
 * ones.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "dialogdriver.h"
#include "pmu_remote.h"
#include "roomnamedialog.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvroom.h"
#include "rvrule.h"
#include "rvzone.h"
#include "scriptedprompts.h"
#include "testhome.h"
#include "zonedialog.h"

namespace {

// Has to be spelled exactly like the placeholder in the dialog's source file, whose own constant
// sits in an unnamed namespace and cannot be used from here.
const QString kMultiple = QStringLiteral("<multiple values>");

// The prompts member is declared before the model, so it is built first and destroyed last.
// Pointers returned by the helpers are valid only until the model is purged.
class ZoneDialogTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Objects given to deleteLater() are freed only when their event is delivered. No event
        // loop runs between tests, so the events are sent by hand, and after the purge so that
        // anything it deferred is included.
        model.purge();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Creates the zone through the model, finds it again by the uuid handed back and then sets the
    // fields directly, so nothing checks the identifier or the delay. Temperature 2 shows as the
    // second list entry, which lets OK pass the temperature check. The zone must come with a rule,
    // because the rule lookup is dereferenced at once.
    RVZone* zone(const QString& name, const QString& nwid = QStringLiteral("A05"), quint32 delay = 30)
    {
        QUuid uuid;
        model.createRVZone(uuid);
        RVZone* z = model.getRVZonebyUUID(uuid);
        z->m_name = name;
        z->m_networkId = nwid;
        z->m_temperature = 2;
        model.getRVRulebyUUID(z->m_ruleUuid)->m_delay = delay;
        return z;
    }
    // The new room belongs to no zone yet. The dialog lists only rooms that some zone refers to,
    // so a test has to set a zone's m_roomUuid before the name can appear.
    RVRoom* room(const QString& name)
    {
        QUuid uuid;
        model.createRVRoom(uuid);
        RVRoom* r = model.getRVRoombyUUID(uuid);
        r->m_name = name;
        return r;
    }
    RVRule* ruleOf(RVZone* z) { return model.getRVRulebyUUID(z->m_ruleUuid); }
    static QStringList entries(QComboBox* box)
    {
        QStringList list;
        for (int i = 0; i < box->count(); ++i)
            list << box->itemText(i);
        return list;
    }
    // Presses OK; true when the dialog closed accepted.
    static bool pressOk(ZoneDialog& d)
    {
        // The click works on a dialog that is not shown, and the handler with all its prompts has
        // finished when it returns. After a refused OK result() keeps its former value, which is
        // Rejected as long as the dialog was never accepted.
        d.ui->buttonBox->button(QDialogButtonBox::Ok)->click();
        return d.result() == QDialog::Accepted;
    }
    // The latest prompt may be a warning or a question, and it may stem from an earlier dialog. To
    // show that no prompt came, compare the size of prompts.asked before and after instead.
    QString lastWarning() const { return prompts.asked.isEmpty() ? QString() : prompts.asked.last().text; }

    ScriptedPrompts prompts;
    RVModel model;
};

TEST(ZoneDelayText, ParsesAndShowsDelays)
{
    // A plain "0" gives 0, while "0s" goes through the seconds unit and gives 1. "1 h" fails
    // because a unit must follow its digits directly and the text as a whole is not a number. The
    // last entry is 64800 + 3540 + 59 = 68399, the longest delay the dialog accepts.
    const QList<QPair<QString, qint64>> parsed = {
        {"1h:5m:10s", 3910}, {"1h 5m 10s", 3910}, {"1H5M10S", 3910}, {"2m:30s", 150}, {"90s", 90},
        {"90", 90},          {"0", 0},           {"0s", 1},         {"1h", 3600},    {"1h:0m", 3600},
        {"1 h", -1},         {"abc", -1},        {"", -1},          {"5m1s", 301},   {"18h:59m:59s", 68399},
    };
    for (const auto& [text, seconds] : parsed)
        EXPECT_EQ(ZoneDialog::parseDelayStr(text), seconds) << text.toStdString();

    // Zero minutes are left out, so 3600 reads "1h:00s". Hours are not padded, whereas minutes and
    // seconds take two digits. 4515 is 3600 + 900 + 15.
    const QList<QPair<qint64, QString>> shown = {
        {30, "30s"},        {59, "59s"},     {60, "01m:00s"},       {90, "01m:30s"},
        {3599, "59m:59s"}, {3600, "1h:00s"}, {4515, "1h:15m:15s"}, {68399, "18h:59m:59s"},
    };
    for (const auto& [seconds, text] : shown)
        EXPECT_EQ(ZoneDialog::delayToStr(seconds), text) << seconds;
}

// One zone: its values, the network lists with item data, the room list's
// fixed entries; the screenshot shows the whole form.
TEST_F(ZoneDialogTest, LoadsOneZone)
{
    RVZone* z = zone(QStringLiteral("Freezer aisle"), QStringLiteral("C05"), 4515);
    z->m_description = QStringLiteral("North wall");
    // Assigned, not or-ed, so the daylight harvesting bit that a new zone starts with is gone and
    // its box is expected to be unchecked below.
    z->m_flags = RVZone::SafetyLighting | RVZone::CoordinationEnabled | 64;
    z->m_rampUpSpeed = 3;
    ruleOf(z)->m_activeLevel = 80;
    ruleOf(z)->m_inactiveLevel = 10;
    ZoneDialog d(&model, {z}, false, false);
    fwtest::DialogDriver drive(&d);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Edit Zone Configuration"));
    EXPECT_TRUE(d.ui->manyZones_label->isHidden());
    EXPECT_EQ(drive.text(QStringLiteral("zoneName_lineEdit")), QStringLiteral("Freezer aisle"));
    EXPECT_EQ(d.ui->zoneNetworkGroup_comboBox->currentText(), QStringLiteral("C"));
    EXPECT_EQ(d.ui->zoneNetworkGroup_comboBox->currentData().toInt(), 3);
    EXPECT_EQ(d.ui->zoneNetworkFreq_comboBox->currentText(), QStringLiteral("05"));
    EXPECT_EQ(entries(d.ui->zoneNetworkGroup_comboBox).join(QString()), QStringLiteral("ABCDEFGH"));
    EXPECT_EQ(d.ui->zoneTemp_comboBox->currentIndex(), 1);
    EXPECT_EQ(entries(d.ui->zoneRoom_comboBox),
              (QStringList{QStringLiteral("Default Room"), QString(), QStringLiteral("Create new Room...")}));
    EXPECT_EQ(d.ui->zoneRoom_comboBox->currentIndex(), 0);
    EXPECT_EQ(d.ui->zoneDesc_plainTextEdit->toPlainText(), QStringLiteral("North wall"));
    EXPECT_EQ(drive.text(QStringLiteral("zoneActive_lineEdit")), QStringLiteral("80"));
    EXPECT_EQ(drive.text(QStringLiteral("zoneInactive_lineEdit")), QStringLiteral("10"));
    EXPECT_EQ(drive.text(QStringLiteral("zoneDelay_lineEdit")), QStringLiteral("1h:15m:15s"));
    EXPECT_EQ(drive.text(QStringLiteral("rampUpSpeed_lineEdit")), QStringLiteral("3"));
    EXPECT_EQ(d.ui->emergencyLighting_checkBox->checkState(), Qt::Checked);
    EXPECT_EQ(d.ui->ignoreOccupancySensors_checkBox->checkState(), Qt::Unchecked);
    EXPECT_EQ(d.ui->coordinationEnabled_checkBox->checkState(), Qt::Checked);
    EXPECT_EQ(d.ui->dhEnabled_checkBox->checkState(), Qt::Unchecked);
    EXPECT_TRUE(d.ui->zoneNetworkGroup_comboBox->isEnabled());
    d.show();
    EXPECT_FALSE(drive.screenshot(QStringLiteral("zonedialog")).isEmpty());
}

// Three zones, two delays: the shared values show, the others are empty with
// the placeholder; an entered active level goes to every rule while each
// zone keeps its own delay.
TEST_F(ZoneDialogTest, SeveralZonesShareOnlyWhatTheyHaveInCommon)
{
    // Must be set before the dialog is built: the constructor fills the frequency list once, with
    // or without the trailing E.
    model.m_encryptionEnabled = true;
    RVZone* a = zone(QStringLiteral("A"), QStringLiteral("A05E"), 60);
    RVZone* b = zone(QStringLiteral("B"), QStringLiteral("B05E"), 60);
    RVZone* c = zone(QStringLiteral("C"), QStringLiteral("A05E"), 90);
    c->m_flags |= RVZone::IgnoreOccupancy;
    ZoneDialog d(&model, {a, b, c}, false, false);
    fwtest::DialogDriver drive(&d);
    EXPECT_FALSE(d.ui->manyZones_label->isHidden());
    EXPECT_EQ(d.ui->manyZones_label->text(), QStringLiteral("3 zones selected"));
    EXPECT_TRUE(d.ui->zoneName_lineEdit->isHidden());
    EXPECT_TRUE(d.ui->zoneDesc_plainTextEdit->isHidden());
    EXPECT_TRUE(d.ui->zoneDelay_lineEdit->text().isEmpty());
    EXPECT_EQ(d.ui->zoneDelay_lineEdit->placeholderText(), kMultiple);
    EXPECT_EQ(d.ui->zoneActive_lineEdit->text(), QStringLiteral("100"));
    EXPECT_EQ(d.ui->zoneNetworkGroup_comboBox->currentIndex(), -1);
    EXPECT_EQ(d.ui->zoneNetworkFreq_comboBox->currentText(), QStringLiteral("05E"));
    EXPECT_EQ(d.ui->ignoreOccupancySensors_checkBox->checkState(), Qt::PartiallyChecked);
    d.show();
    drive.screenshot(QStringLiteral("zonedialog_three_zones"));

    drive.type(QStringLiteral("zoneActive_lineEdit"), QStringLiteral("55"));
    // New zones have the daylight harvesting bit set, so this box opens in a definite state and
    // one click clears the bit for all three. The occupancy box is not touched and stays
    // undecided.
    d.ui->dhEnabled_checkBox->click();  // checked to unchecked
    ASSERT_TRUE(pressOk(d)) << lastWarning().toStdString();
    for (RVZone* z : {a, b, c})
        EXPECT_EQ(ruleOf(z)->m_activeLevel, 55u) << z->m_name.toStdString();
    EXPECT_EQ(ruleOf(a)->m_delay, 60u);
    EXPECT_EQ(ruleOf(b)->m_delay, 60u);
    EXPECT_EQ(ruleOf(c)->m_delay, 90u);
    // Their own group letters stay; the partially checked bit stays each zone's own.
    EXPECT_EQ(a->m_networkId, QStringLiteral("A05E"));
    EXPECT_EQ(b->m_networkId, QStringLiteral("B05E"));
    EXPECT_FALSE(a->m_flags & RVZone::IgnoreOccupancy);
    EXPECT_TRUE(c->m_flags & RVZone::IgnoreOccupancy);
    for (RVZone* z : {a, b, c})
        EXPECT_FALSE(z->m_flags & RVZone::DaylightHarvesting);
    // "Default Room" kept: one room of that name for all three.
    ASSERT_EQ(model.m_rooms.size(), 1);
    // The first zone creates the room during OK and the other two find it by name, so all three
    // end up with the same uuid.
    for (RVZone* z : {a, b, c})
        EXPECT_EQ(z->m_roomUuid, model.m_rooms.first()->m_uuid);
}

// OK stops at the first failing check, in order: temperature, level,
// delay, speeds; the questions come only for low levels.
TEST_F(ZoneDialogTest, OkChecksInOrder)
{
    RVZone* z = zone(QStringLiteral("Z"));
    z->m_temperature = 65535;
    {
        ZoneDialog d(&model, {z}, false, false);
        fwtest::DialogDriver drive(&d);
        // Temperature, level and delay are all wrong at once, so each press shows which check
        // comes first among the faults that are left.
        drive.type(QStringLiteral("zoneActive_lineEdit"), QStringLiteral("101"));
        drive.type(QStringLiteral("zoneDelay_lineEdit"), QStringLiteral("abc"));
        EXPECT_FALSE(pressOk(d));
        EXPECT_EQ(prompts.asked.last().title, QStringLiteral("Temperature Required"));
        d.ui->zoneTemp_comboBox->setCurrentIndex(0);
        EXPECT_FALSE(pressOk(d));
        EXPECT_EQ(lastWarning(), QStringLiteral("The Active Level must be from 0-100."));
        drive.type(QStringLiteral("zoneActive_lineEdit"), QStringLiteral("20"));
        EXPECT_FALSE(pressOk(d));
        EXPECT_EQ(lastWarning(), QStringLiteral("The delay \"abc\" cannot be interpreted.\n\nPlease enter a value like "
                                                "\"1h:5m:10s\", \"2m:30s\", or \"90s\"."));
        EXPECT_EQ(z->m_temperature, 65535);  // nothing written yet
    }

    struct Case
    {
        const char* field;
        const char* text;
        const char* warning;  // null: accepted
    };
    const char* speed = "Speed must be between 0 and 5 minutes (0-300 secs).";
    // Both sides of each limit are covered: 29 and 30 seconds, 68399 (18h:59m:59s) and 68400
    // (19h), 300 and 301. "0s" is parsed as 1 second and so gets the message about the lower
    // limit, not the one about unreadable text.
    const QList<Case> cases = {
        {"zoneDelay_lineEdit", "29s", "The delay cannot be less than 30 seconds."},
        {"zoneDelay_lineEdit", "0s", "The delay cannot be less than 30 seconds."},
        {"zoneDelay_lineEdit", "30", nullptr},
        {"zoneDelay_lineEdit", "18h:59m:59s", nullptr},
        {"zoneDelay_lineEdit", "19h", "The delay cannot be longer than 18h:59m:59s."},
        {"rampUpSpeed_lineEdit", "300", nullptr},
        {"rampUpSpeed_lineEdit", "5m", nullptr},
        {"rampUpSpeed_lineEdit", "301", speed},
        {"rampUpSpeed_lineEdit", "5m1s", speed},
        {"rampDownSpeed_lineEdit", "5m", nullptr},
        {"rampDownSpeed_lineEdit", "301", speed},
    };
    // Each case opens a new dialog on the same zone, and accepted values stay in it. After "300"
    // the later cases open with that ramp up time, and the inactive level of 20 keeps it from
    // raising a question.
    for (const Case& c : cases) {
        ZoneDialog d(&model, {z}, false, false);
        fwtest::DialogDriver drive(&d);
        d.ui->zoneTemp_comboBox->setCurrentIndex(1);
        drive.type(QStringLiteral("zoneInactive_lineEdit"), QStringLiteral("20"));  // no slow-ramp question
        drive.type(QString::fromLatin1(c.field), QString::fromLatin1(c.text));
        const int asked = int(prompts.asked.size());
        EXPECT_EQ(pressOk(d), c.warning == nullptr) << c.field << " " << c.text;
        if (c.warning) {
            ASSERT_EQ(int(prompts.asked.size()), asked + 1) << c.text;
            EXPECT_EQ(lastWarning(), QString::fromLatin1(c.warning)) << c.text;
        } else {
            EXPECT_EQ(int(prompts.asked.size()), asked) << c.text;
        }
    }
    EXPECT_EQ(ruleOf(z)->m_delay, 68399u);
    EXPECT_EQ(z->m_rampUpSpeed, 300u);

    // Active 19 asks (No keeps the dialog open), 20 does not ask.
    {
        ZoneDialog d(&model, {z}, false, false);
        fwtest::DialogDriver drive(&d);
        drive.type(QStringLiteral("zoneActive_lineEdit"), QStringLiteral("19"));
        prompts.answers = {QMessageBox::No};
        EXPECT_FALSE(pressOk(d));
        EXPECT_EQ(prompts.asked.last().title, QStringLiteral("Allow Low Active Level"));
        EXPECT_EQ(prompts.asked.last().defaultButton, QMessageBox::No);
        const int asked = int(prompts.asked.size());
        drive.type(QStringLiteral("zoneActive_lineEdit"), QStringLiteral("20"));
        EXPECT_TRUE(pressOk(d));
        EXPECT_EQ(int(prompts.asked.size()), asked);
        EXPECT_EQ(ruleOf(z)->m_activeLevel, 20u);
    }
    // A slow ramp up with a low inactive level asks; 3 seconds does not.
    {
        ZoneDialog d(&model, {z}, false, false);
        fwtest::DialogDriver drive(&d);
        drive.type(QStringLiteral("zoneInactive_lineEdit"), QStringLiteral("10"));
        // 4 is the first whole second above the limit of 3, and 10 lies below the inactive level
        // of 20. The question needs both conditions.
        drive.type(QStringLiteral("rampUpSpeed_lineEdit"), QStringLiteral("4"));
        prompts.answers = {QMessageBox::No};
        EXPECT_FALSE(pressOk(d));
        EXPECT_EQ(lastWarning(), QStringLiteral("Are you sure you want to allow the Ramp Up speed to be longer than 3 "
                                                "seconds with an Inactive Level as low as 10?"));
        const int asked = int(prompts.asked.size());
        drive.type(QStringLiteral("rampUpSpeed_lineEdit"), QStringLiteral("3"));
        EXPECT_TRUE(pressOk(d));
        EXPECT_EQ(int(prompts.asked.size()), asked);
    }
}

// The trailing E follows the map's setting; the saved map holds it.
TEST_F(ZoneDialogTest, NetworkFollowsTheMapsEncryption)
{
    const auto dir = fwtest::freshDir("zone");
    for (bool encrypted : {true, false}) {
        // The zone starts in the form that does not fit the map's setting, so OK has to convert in
        // both directions: A05 to A05E, then A05E to A05.
        RVZone* z = zone(QStringLiteral("Z"), encrypted ? QStringLiteral("A05") : QStringLiteral("A05E"));
        model.m_encryptionEnabled = encrypted;
        {
            ZoneDialog d(&model, {z}, false, false);
            EXPECT_EQ(d.ui->zoneNetworkFreq_comboBox->currentText(), encrypted ? QStringLiteral("05E") : QStringLiteral("05"));
            ASSERT_TRUE(pressOk(d)) << lastWarning().toStdString();
        }
        const QString path = QString::fromStdString((dir / (encrypted ? "enc.map" : "plain.map")).string());
        ASSERT_EQ(model.save(path), RVSaveStatus::Success);
        QProcess lint;
        // Reads the saved file with the external xmllint program, which must be installed. The
        // XPath string() takes only the first match, so each round needs a map with one zone,
        // hence the purge at its end.
        lint.start(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), QStringLiteral("string(//RVZone/@networkid)"), path});
        ASSERT_TRUE(lint.waitForFinished(10000));
        EXPECT_EQ(QString::fromUtf8(lint.readAllStandardOutput()).trimmed(),
                  encrypted ? QStringLiteral("A05E") : QStringLiteral("A05"));
        model.purge();
    }
}

// A zone on the factory default network moves onto the group and frequency chosen.
TEST_F(ZoneDialogTest, FactoryDefaultZoneTakesTheChosenNetwork)
{
    RVZone* z = zone(QStringLiteral("Z"), RVNetwork::s_FactoryDefaultNwidStr);
    ZoneDialog d(&model, {z}, false, false);
    fwtest::DialogDriver drive(&d);
    EXPECT_EQ(d.ui->zoneNetworkGroup_comboBox->currentText(), QStringLiteral("A"));
    drive.choose(QStringLiteral("zoneNetworkGroup_comboBox"), QStringLiteral("C"));
    drive.choose(QStringLiteral("zoneNetworkFreq_comboBox"), QStringLiteral("04"));
    ASSERT_TRUE(pressOk(d));
    EXPECT_EQ(z->m_networkId, QStringLiteral("C04"));
}

// Every written value tells the window: a name or a room alone too.
TEST_F(ZoneDialogTest, EveryEditReportsAMapChange)
{
    RVZone* z = zone(QStringLiteral("Old"));
    // Lab and Office are listed in this order, so index 1 below selects Office. The second zone is
    // there only to refer to Office; without it that room would not be in the list.
    RVRoom* lab = room(QStringLiteral("Lab"));
    room(QStringLiteral("Office"));
    z->m_roomUuid = lab->m_uuid;
    zone(QStringLiteral("Other"))->m_roomUuid = model.m_rooms.last()->m_uuid;

    {
        ZoneDialog d(&model, {z}, false, false);
        QSignalSpy changed(&d, &ZoneDialog::sigMapChanged);
        ASSERT_TRUE(pressOk(d));
        EXPECT_EQ(changed.count(), 0);  // nothing differs
    }
    using Edit = std::function<void(ZoneDialog&)>;
    // The edits run one after the other on the same zone, each in a new dialog that opens with
    // what the previous ones wrote. Each must differ from the stored value, or no change would be
    // reported.
    const QList<QPair<const char*, Edit>> edits = {
        {"name", [](ZoneDialog& d) { d.ui->zoneName_lineEdit->setText(QStringLiteral("New")); }},
        {"room", [](ZoneDialog& d) { d.ui->zoneRoom_comboBox->setCurrentIndex(1); }},
        {"description", [](ZoneDialog& d) { d.ui->zoneDesc_plainTextEdit->setPlainText(QStringLiteral("x")); }},
        {"temperature", [](ZoneDialog& d) { d.ui->zoneTemp_comboBox->setCurrentIndex(0); }},
        {"flag", [](ZoneDialog& d) { d.ui->ignoreOccupancySensors_checkBox->click(); }},
    };
    for (const auto& [what, edit] : edits) {
        ZoneDialog d(&model, {z}, false, false);
        QSignalSpy changed(&d, &ZoneDialog::sigMapChanged);
        edit(d);
        ASSERT_TRUE(pressOk(d)) << what;
        EXPECT_EQ(changed.count(), 1) << what;
    }
    EXPECT_EQ(z->m_name, QStringLiteral("New"));
    EXPECT_EQ(model.getRVRoombyUUID(z->m_roomUuid)->m_name, QStringLiteral("Office"));
    EXPECT_EQ(z->m_temperature, 1);
    EXPECT_TRUE(z->m_flags & RVZone::IgnoreOccupancy);  // one click from unchecked sets it
}

// A name entered through "Create new Room..." goes in sorted; one in the
// map under another case is refused.
TEST_F(ZoneDialogTest, CreateNewRoomInsertsSortedOrRefusesDuplicates)
{
    RVZone* z = zone(QStringLiteral("Z"));
    z->m_roomUuid = room(QStringLiteral("Alpha"))->m_uuid;
    zone(QStringLiteral("Y"))->m_roomUuid = room(QStringLiteral("Gamma"))->m_uuid;
    ZoneDialog d(&model, {z}, false, false);
    QComboBox* rooms = d.ui->zoneRoom_comboBox;
    // Selecting the last entry runs the room name dialog in a nested exec() and returns only after
    // it closes, so the actions on it must be registered first. The last index is worked out at
    // each call, because an inserted room shifts it.
    auto createRoom = [&](const QString& name) {
        fwtest::whenModalShows([name](QWidget* modal) {
            auto* ask = qobject_cast<RoomNameDialog*>(modal);
            ASSERT_NE(ask, nullptr);
            QTest::keyClicks(ask->ui->roomName_lineEdit, name);
            fwtest::DialogDriver(ask).screenshot(QStringLiteral("roomnamedialog_from_zone"));
            ask->ui->buttonBox->button(QDialogButtonBox::Ok)->click();
        });
        rooms->setCurrentIndex(rooms->count() - 1);
    };
    createRoom(QStringLiteral("Beta"));
    EXPECT_EQ(entries(rooms).mid(0, 3), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")}));
    EXPECT_EQ(rooms->currentText(), QStringLiteral("Beta"));
    EXPECT_EQ(model.m_rooms.size(), 2);  // made on acceptance only

    createRoom(QStringLiteral("gAMMA"));
    EXPECT_EQ(prompts.asked.last().title, QStringLiteral("Duplicate Name"));
    EXPECT_EQ(lastWarning(), QStringLiteral("The name \"gAMMA\" matches an existing room and will be ignored"));
    EXPECT_EQ(rooms->currentIndex(), 0);

    // Beta is so far an entry in the list and not a room in the model. The duplicate check
    // therefore passes, and the handler selects the entry it finds instead of adding another. OK
    // then creates the third room.
    createRoom(QStringLiteral("Beta"));
    ASSERT_TRUE(pressOk(d));
    ASSERT_EQ(model.m_rooms.size(), 3);
    EXPECT_EQ(model.getRVRoombyUUID(z->m_roomUuid)->m_name, QStringLiteral("Beta"));  // the entry already listed
}

// A read fixture on firmware before 1.0.10 locks the network lists.
TEST_F(ZoneDialogTest, OldFirmwareLocksTheNetworkLists)
{
    // The first version is 1.0.9 and lies inside the locked range. The second, 1.0.10, is the
    // first one above it, and 0 lies below its lower bound.
    const QList<QPair<quint64, bool>> cases = {{0x10009000000ull, true}, {0x1000A000000ull, false}, {0, false}};
    for (const auto& [version, locked] : cases) {
        RVZone* z = zone(QStringLiteral("Z"));
        auto* p = new PMU_Remote();
        p->m_EEsn = 0x1234;
        p->m_zoneId = z->m_zoneId;
        p->m_EEfwRevDate = version;
        model.m_pmus.append(p);
        ZoneDialog d(&model, {z}, false, false);
        EXPECT_EQ(d.ui->zoneNetworkGroup_comboBox->isEnabled(), !locked) << std::hex << version;
        EXPECT_EQ(d.ui->zoneNetworkFreq_comboBox->isEnabled(), !locked);
        EXPECT_EQ(d.ui->zoneNetworkGroup_comboBox->toolTip().isEmpty(), !locked);
        // The test allocated this fixture itself, so it takes it out of the model and deletes it
        // before the purge can reach it.
        model.m_pmus.removeAll(p);
        delete p;
        model.purge();
    }
}

}  // namespace

namespace {

// A zone just added: its own title, no temperature until one is chosen.
TEST_F(ZoneDialogTest, NewZoneAsksForATemperature)
{
    // The helper stores temperature 2, yet a new zone opens with nothing selected: for new zones
    // the dialog does not show the stored temperature.
    RVZone* z = zone(QStringLiteral("Fresh"), QStringLiteral("D09"));
    ZoneDialog d(&model, {z}, true, false);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("New Zone Configuration"));
    EXPECT_EQ(d.ui->zoneTemp_comboBox->currentIndex(), -1);
    EXPECT_EQ(d.ui->zoneNetworkGroup_comboBox->currentText() + d.ui->zoneNetworkFreq_comboBox->currentText(),
              QStringLiteral("D09"));
    EXPECT_FALSE(pressOk(d));
    EXPECT_EQ(prompts.asked.last().title, QStringLiteral("Temperature Required"));
    d.ui->zoneTemp_comboBox->setCurrentIndex(0);
    EXPECT_TRUE(pressOk(d));
    EXPECT_EQ(z->m_temperature, 1);
}

// Typing past 256 characters in the description keeps exactly 256.
TEST_F(ZoneDialogTest, DescriptionKeeps256Characters)
{
    RVZone* z = zone(QStringLiteral("Z"));
    ZoneDialog d(&model, {z}, false, false);
    QPlainTextEdit* desc = d.ui->zoneDesc_plainTextEdit;
    desc->setPlainText(QString(256, QLatin1Char('a')));
    // After setPlainText() the cursor is at the start. Moving it to the end makes the typed keys
    // the characters that go past the limit.
    desc->moveCursor(QTextCursor::End);
    QTest::keyClicks(desc, QStringLiteral("bcd"));
    EXPECT_EQ(desc->toPlainText(), QString(256, QLatin1Char('a')));
}

}  // namespace
