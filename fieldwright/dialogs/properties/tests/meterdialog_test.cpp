/*
 * Drives MeterDialog through its widgets against an in-memory RVModel and checks which message box
 * appears, what lands in the Meter and, for a new meter, what the saved map holds. A test builds
 * its map with the fixture's helpers, opens a dialog on it, fills it in and ends with pressOk,
 * which turns the outcome into a box title or an empty string. Message boxes are recorded in
 * prompts.asked, while the modal name dialog is answered by a callback that has to be registered
 * before the step that opens it. The model lives as long as the fixture, so dialogs opened one
 * after another in a test see each other's writes.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <functional>

#include "dialogdriver.h"
#include "kxaiosensor.h"
#include "mbgateway.h"
#include "meter.h"
#include "meterdialog.h"
#include "roomnamedialog.h"
#include "rvmodel.h"
#include "scriptedprompts.h"
#include "sensorgroup.h"
#include "testhome.h"

namespace {

// GoogleTest builds a new fixture for each test, so the model and the record of prompts start
// empty and no test depends on the order in which they run.
class MeterDialogTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The default locale belongs to the process, not to the fixture. TearDown also runs after
        // a failed ASSERT, so the German locale of the CT size test cannot reach the tests after
        // it.
        QLocale::setDefault(QLocale::c());
        model.purge();
        // Objects given to deleteLater go away only when their DeferredDelete event is delivered,
        // and no event loop runs between tests. The null receiver delivers the event for all
        // objects, while the model member still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Sets nothing but the serial number. The default 0 is what the tests for a new meter start
    // from.
    Meter* meter(quint32 sn = 0)
    {
        const QUuid uuid = QUuid::createUuid();
        model.createMeter(uuid);
        Meter* m = model.getMeterByUUID(uuid);
        m->m_EEsn = sn;
        return m;
    }
    // Reads the new group back with last(), so it counts on createSensorGroup appending to the
    // list. Type 1 is a meter group; the tests use type 2 for a group the dialog must not offer.
    SensorGroup* group(const QString& name, int type)
    {
        model.createSensorGroup(name, type);
        return model.m_sensorGroups.last();
    }
    // A meter in the map with entries that pass every check.
    Meter* editable()
    {
        Meter* m = meter(0xBEEF);
        m->m_mapName = QStringLiteral("Main feed");
        m->m_modbusAddress = 5;
        m->m_ctSize = 1.5;
        m->m_meterType = QStringLiteral("Veris E5x");
        m->m_phases = 3;
        // The group is made inside this call, so a group created earlier in a test precedes
        // "Meters" in the model and one created later follows it. The expected orders of the group
        // box depend on that.
        m->m_groupId = group(QStringLiteral("Meters"), 1)->m_id;
        return m;
    }
    // Presses OK; the title of the box it showed, or empty when it accepted.
    QString pressOk(MeterDialog& d)
    {
        // The record is shared by every dialog of a test, so only a count that grows during this
        // click shows that the box belongs to it.
        const qsizetype before = prompts.asked.size();
        d.ui->buttonBox->button(QDialogButtonBox::Ok)->click();
        if (prompts.asked.size() > before)
            return prompts.asked.last().title;
        // The marker equals no expected title, so a dialog that stays open without a box fails the
        // comparison instead of passing as accepted.
        return d.result() == QDialog::Accepted ? QString() : QStringLiteral("<neither>");
    }
    // Chooses "Create new Group..." and answers the name dialog with name (empty: Cancel).
    static void createGroup(MeterDialog& d, const QString& name)
    {
        bool asked = false;
        // Must come before the index change below: the callback runs while setCurrentIndex is
        // still executing, which is also why it may capture locals by reference.
        fwtest::whenModalShows([&](QWidget* modal) {
            auto* ask = qobject_cast<RoomNameDialog*>(modal);
            // A failed ASSERT returns from the lambda only. asked then stays false, so the check
            // at the end of createGroup fails as well.
            ASSERT_NE(ask, nullptr);
            asked = true;
            if (name.isEmpty()) {
                ask->ui->buttonBox->button(QDialogButtonBox::Cancel)->click();
                return;
            }
            QTest::keyClicks(ask->ui->roomName_lineEdit, name);
            fwtest::DialogDriver(ask).screenshot(QStringLiteral("roomnamedialog_from_meter"));
            ask->ui->buttonBox->button(QDialogButtonBox::Ok)->click();
        });
        QComboBox* groups = d.ui->group_comboBox;
        // "Create new Group..." is the last row. Setting the index that is already current signals
        // no change, so if the dialog stayed on this row after a visit, the next call would open
        // nothing and the check on asked would fail.
        groups->setCurrentIndex(groups->count() - 1);
        EXPECT_TRUE(asked);
    }
    // A row without text, such as a separator, comes out as an empty string, and the expected
    // lists spell it as QString().
    static QStringList entries(QComboBox* box)
    {
        QStringList list;
        for (int i = 0; i < box->count(); ++i)
            list << box->itemText(i);
        return list;
    }
    bool okEnabled(MeterDialog& d) const { return d.ui->buttonBox->button(QDialogButtonBox::Ok)->isEnabled(); }
    // EXPECT does not stop the test, so the path is returned even if saving failed; the failure is
    // then reported together with the model's own error text.
    QString save()
    {
        const QString path = QString::fromStdString((fwtest::freshDir("map") / "site.map").string());
        EXPECT_EQ(int(model.save(path)), 0) << qPrintable(model.lastSaveError());
        return path;
    }
    // Reads the file with the external xmllint program, so the check does not rely on the model's
    // own reading code. The result is trimmed, and string() of something absent gives an empty
    // text.
    static QString xpath(const QString& path, const QString& query)
    {
        QProcess p;
        p.start(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), query, path});
        // Also false when the program cannot be started, so a machine without xmllint shows this
        // marker in the failed comparison.
        if (!p.waitForFinished(20000))
            return QStringLiteral("<xmllint did not finish>");
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    ScriptedPrompts prompts;
    RVModel model;
};

// A new meter in a map without sensor groups: the initial form, and OK makes
// "Default Group" a real meter group with the meter in it, in the saved map.
TEST_F(MeterDialogTest, NewMeterGetsTheDefaultGroup)
{
    Meter* m = meter();
    MeterDialog d(&model, m, true);
    fwtest::DialogDriver drive(&d);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("New Power Meter"));
    EXPECT_EQ(drive.text(QStringLiteral("name_lineEdit")), QStringLiteral("Power Meter"));
    EXPECT_EQ(entries(d.ui->type_comboBox),
              (QStringList{"WattNode", "Eaton Power Xpert", "E-Mon D-Mon", "IME Conto Imp", "EKM Omnimeter", "Veris E5x",
                           "Janitza UMG"}));
    EXPECT_EQ(entries(d.ui->phases_comboBox), (QStringList{"Single Phase", "Three Phase L-N", "Three Phase L-L"}));
    EXPECT_EQ(entries(d.ui->group_comboBox), (QStringList{"Default Group", QString(), "Create new Group..."}));
    EXPECT_TRUE(okEnabled(d));
    // The text is hexadecimal without a prefix: "1a2b3c" becomes 0x1A2B3C in the record and
    // "001A2B3C", eight upper-case digits, in the saved map.
    drive.type(QStringLiteral("serialNumber_lineEdit"), QStringLiteral("1a2b3c"));
    drive.type(QStringLiteral("modbusAddr_lineEdit"), QStringLiteral("12"));
    drive.type(QStringLiteral("ctSize_lineEdit"), QStringLiteral("100"));
    // The row is not the stored value: row 2, "Three Phase L-L", is stored as 4, while row 1,
    // "Three Phase L-N", stands for 3.
    d.ui->phases_comboBox->setCurrentIndex(2);
    d.show();
    drive.screenshot(QStringLiteral("meterdialog-new"));
    ASSERT_EQ(pressOk(d), QString());
    // Fatal, because first() must not be called on an empty list.
    ASSERT_EQ(model.m_sensorGroups.size(), 1);
    SensorGroup* g = model.m_sensorGroups.first();
    EXPECT_EQ(g->m_name, QStringLiteral("Default Group"));
    EXPECT_EQ(g->m_type, 1);
    EXPECT_EQ(m->m_groupId, g->m_id);
    EXPECT_EQ(m->m_EEsn, 0x1A2B3Cull);
    EXPECT_EQ(m->m_modbusAddress, 12);
    EXPECT_EQ(m->m_ctSize, 100.0);
    EXPECT_EQ(m->m_phases, 4);
    EXPECT_EQ(m->m_meterType, QStringLiteral("WattNode"));
    EXPECT_TRUE(m->m_mbGatewayUuid.isNull());

    const QString path = save();
    EXPECT_EQ(xpath(path, QStringLiteral("string(//SensorGroup/@name)")), QStringLiteral("Default Group"));
    EXPECT_EQ(xpath(path, QStringLiteral("string(//SensorGroup/@type)")), QStringLiteral("1"));
    const QString id = xpath(path, QStringLiteral("string(//SensorGroup/@id)"));
    // Needed for the next comparison to mean anything: if both ids were missing, two empty strings
    // would compare equal.
    EXPECT_FALSE(id.isEmpty());
    EXPECT_EQ(xpath(path, QStringLiteral("string(//Sensor[@sn='001A2B3C']/@group_id)")), id);
}

// Tests both sides of each limit (0 and 1, 127 and 128) and texts that are no number. A refused
// text must leave the stored 5 in place.
TEST_F(MeterDialogTest, ModbusAddressIsOneTo127)
{
    Meter* m = editable();
    const QList<QPair<QString, bool>> cases = {{"0", false}, {"128", false}, {"x", false}, {"", false},
                                               {"-1", false}, {"1", true},   {"127", true}};
    for (const auto& [text, valid] : cases) {
        // All cases share one meter and an accepted one overwrites its address, so each starts
        // again from 5 and the order of the table does not matter.
        m->m_modbusAddress = 5;
        MeterDialog d(&model, m, false);
        fwtest::DialogDriver drive(&d);
        drive.type(QStringLiteral("modbusAddr_lineEdit"), text);
        EXPECT_EQ(pressOk(d), valid ? QString() : QStringLiteral("Invalid Modbus Address")) << text.toStdString();
        EXPECT_EQ(m->m_modbusAddress, valid ? text.toInt() : 5) << text.toStdString();
        if (!valid) {
            EXPECT_EQ(prompts.asked.last().text, QStringLiteral("Please enter a valid Modbus address (1-127)"));
        }
    }
}

// Up to 8 hexadecimal digits pass; a longer number is refused instead of cut;
// another meter's number, or a new meter's 0, is a duplicate.
TEST_F(MeterDialogTest, SerialNumberChecks)
{
    Meter* m = editable();
    // The only other meter in the map, so "12345678" is the one text in the table that can collide
    // with it.
    meter(0x12345678);
    const QList<QPair<QString, QString>> cases = {
        {"123456789", "Invalid Serial Number"},    {"ffffffffff", "Invalid Serial Number"},
        {"xyz", "Invalid Serial Number"},          {"", "Invalid Serial Number"},
        {"12345678", "Duplicate Serial Number"},   {"ffffffff", ""},
        {"beef", ""},
    };
    for (const auto& [text, box] : cases) {
        // Taken anew for each case because accepted numbers stay: after "ffffffff" the meter holds
        // 0xFFFFFFFF, and "beef" then changes it back to 0xBEEF.
        const quint64 before = m->m_EEsn;
        MeterDialog d(&model, m, false);
        fwtest::DialogDriver drive(&d);
        drive.type(QStringLiteral("serialNumber_lineEdit"), text);
        EXPECT_EQ(pressOk(d), box) << text.toStdString();
        EXPECT_EQ(m->m_EEsn, box.isEmpty() ? text.toULongLong(nullptr, 16) : before) << text.toStdString();
    }
    EXPECT_EQ(prompts.asked.first().text, QStringLiteral("Please enter a valid serial number"));

    // This meter is the only one with serial number 0; the others hold 0xBEEF and 0x12345678. The
    // refusal therefore comes without a second meter using that number.
    Meter* fresh = meter(0);
    MeterDialog d(&model, fresh, true);
    fwtest::DialogDriver drive(&d);
    drive.type(QStringLiteral("serialNumber_lineEdit"), QStringLiteral("0"));
    // A valid address, so that only the serial number gives a reason for a refusal.
    drive.type(QStringLiteral("modbusAddr_lineEdit"), QStringLiteral("1"));
    EXPECT_EQ(pressOk(d), QStringLiteral("Duplicate Serial Number"));
    EXPECT_EQ(prompts.asked.last().text,
              QStringLiteral("A meter with this serial number already exists. Please enter a valid serial number."));
}

// The CT size shows with a point and reads back unchanged under a
// decimal-comma locale; the locale's own form reads too; a text that is not
// a number is refused before anything is written.
TEST_F(MeterDialogTest, CtSizeUnderAGermanLocale)
{
    // Set before a dialog is built, so that both filling the form and reading it back run under
    // the decimal-comma locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Meter* m = editable();
    {
        MeterDialog d(&model, m, false);
        // Formatting by the German locale would give "1,5" here.
        EXPECT_EQ(d.ui->ctSize_lineEdit->text(), QStringLiteral("1.5"));
        ASSERT_EQ(pressOk(d), QString());
        EXPECT_EQ(m->m_ctSize, 1.5);
    }
    {
        MeterDialog d(&model, m, false);
        fwtest::DialogDriver drive(&d);
        drive.type(QStringLiteral("ctSize_lineEdit"), QStringLiteral("2,5"));
        ASSERT_EQ(pressOk(d), QString());
        EXPECT_EQ(m->m_ctSize, 2.5);
    }
    // "1.5A" begins with a valid number, so it shows that the whole text has to parse and not just
    // its start.
    for (const QString& bad : {QStringLiteral("abc"), QStringLiteral("1.5A")}) {
        MeterDialog d(&model, m, false);
        fwtest::DialogDriver drive(&d);
        drive.type(QStringLiteral("ctSize_lineEdit"), bad);
        // The name is changed along with the bad size. That m_mapName is still "Main feed"
        // afterwards proves the check comes before the first write; the size is still the 2.5
        // accepted above.
        drive.type(QStringLiteral("name_lineEdit"), QStringLiteral("Renamed"));
        EXPECT_EQ(pressOk(d), QStringLiteral("Invalid CT Size")) << bad.toStdString();
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_EQ(m->m_ctSize, 2.5);
        EXPECT_EQ(m->m_mapName, QStringLiteral("Main feed"));
    }
}

// 1.1 has no exact binary form, and the nearest single-precision value reads 1.100000023841858
// when shown with 16 digits. The sizes in the other tests (1.5, 2.5 and 100) are exact, so they
// can be compared as typed.
TEST_F(MeterDialogTest, CtSizeShowsTheSinglePrecisionValue)
{
    Meter* m = editable();
    {
        MeterDialog d(&model, m, false);
        fwtest::DialogDriver drive(&d);
        drive.type(QStringLiteral("ctSize_lineEdit"), QStringLiteral("1.1"));
        ASSERT_EQ(pressOk(d), QString());
    }
    MeterDialog d(&model, m, false);
    EXPECT_EQ(d.ui->ctSize_lineEdit->text(), QStringLiteral("1.100000023841858"));
}

// Editing fills every field from the record; unchanged, OK writes back the same.
TEST_F(MeterDialogTest, EditShowsTheRecordAndKeepsItUnchanged)
{
    const QUuid io = QUuid::createUuid();
    auto* node = new KXAIOSensor(io);
    node->m_mapName = QStringLiteral("IO node");
    ASSERT_TRUE(model.addSensor(node));
    const QUuid gw = QUuid::createUuid();
    model.createMBGateway(gw);
    model.getMBGatewayByUUID(gw)->m_mapName = QStringLiteral("Gateway 1");
    // The type 2 group comes first in the model but is not listed, so rows of the group box and
    // positions in m_sensorGroups differ: "Meters" is row 0 in the box and index 1 in the model.
    group(QStringLiteral("Sensors"), 2);
    Meter* m = editable();
    m->m_mbGatewayUuid = gw;
    m->m_description = QStringLiteral("Panel A");
    group(QStringLiteral("More meters"), 1);
    MeterDialog d(&model, m, false);
    fwtest::DialogDriver drive(&d);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Edit Power Meter"));
    EXPECT_EQ(drive.text(QStringLiteral("serialNumber_lineEdit")), QStringLiteral("beef"));
    EXPECT_EQ(drive.text(QStringLiteral("modbusAddr_lineEdit")), QStringLiteral("5"));
    EXPECT_EQ(d.ui->type_comboBox->currentText(), QStringLiteral("Veris E5x"));
    EXPECT_EQ(d.ui->phases_comboBox->currentText(), QStringLiteral("Three Phase L-N"));
    // The list mixes two kinds of object: the IO sensor comes first, then an empty row, then the
    // gateway.
    EXPECT_EQ(entries(d.ui->gateway_comboBox), (QStringList{"IO node", QString(), "Gateway 1"}));
    EXPECT_EQ(d.ui->gateway_comboBox->currentText(), QStringLiteral("Gateway 1"));
    EXPECT_EQ(entries(d.ui->group_comboBox), (QStringList{"Meters", "More meters", QString(), "Create new Group..."}));
    EXPECT_EQ(d.ui->group_comboBox->currentText(), QStringLiteral("Meters"));
    d.show();
    drive.screenshot(QStringLiteral("meterdialog-edit"));
    const quint64 groupId = m->m_groupId;
    ASSERT_EQ(pressOk(d), QString());
    EXPECT_EQ(m->m_EEsn, 0xBEEFull);
    EXPECT_EQ(m->m_groupId, groupId);
    EXPECT_EQ(m->m_mbGatewayUuid, gw);
    EXPECT_EQ(m->m_phases, 3);
    EXPECT_EQ(m->m_meterType, QStringLiteral("Veris E5x"));
    EXPECT_EQ(m->m_description, QStringLiteral("Panel A"));
    // Still the three groups made above: OK found the meter's group and did not add another.
    EXPECT_EQ(model.m_sensorGroups.size(), 3);

    // The accepted dialog still exists and getMBGatewayUuid reads its current row, so row 0 must
    // yield the uuid of the IO sensor instead of a gateway's.
    d.ui->gateway_comboBox->setCurrentIndex(0);
    EXPECT_EQ(d.getMBGatewayUuid(), node->m_uuid);
}

// "Create new Group...": a listed meter group's name selects it; another
// type's group of that name in other case is "Duplicate Name"; a free name
// is made at once and selected, and OK puts the meter in it; Cancel goes
// back to the first entry.
TEST_F(MeterDialogTest, CreateNewGroup)
{
    Meter* m = editable();
    group(QStringLiteral("Lobby"), 1);
    group(QStringLiteral("Occupancy"), 2);
    MeterDialog d(&model, m, false);
    QComboBox* groups = d.ui->group_comboBox;
    // Three groups at this point: "Meters", "Lobby" and "Occupancy".
    const qsizetype before = model.m_sensorGroups.size();

    createGroup(d, QStringLiteral("Lobby"));
    EXPECT_EQ(groups->currentText(), QStringLiteral("Lobby"));
    EXPECT_EQ(model.m_sensorGroups.size(), before);
    // Choosing a listed name is not an error, so no box may have appeared; this also makes the
    // next box the first on record.
    EXPECT_TRUE(prompts.asked.isEmpty());

    createGroup(d, QStringLiteral("OCCUPANCY"));
    EXPECT_EQ(prompts.asked.last().title, QStringLiteral("Duplicate Name"));
    EXPECT_EQ(prompts.asked.last().text,
              QStringLiteral("The name \"OCCUPANCY\" matches an existing group and will be ignored"));
    EXPECT_EQ(groups->currentIndex(), 0);
    EXPECT_EQ(model.m_sensorGroups.size(), before);
    EXPECT_TRUE(okEnabled(d));

    // An empty name makes the helper press Cancel. The box was just moved to its last row, so
    // index 0 shows that the dialog moved it back.
    createGroup(d, QString());
    EXPECT_EQ(groups->currentIndex(), 0);
    EXPECT_TRUE(okEnabled(d));

    // Spaces around a name are not kept, so that OK finds the group again;
    // a name of spaces only is no name.
    createGroup(d, QStringLiteral("   "));
    EXPECT_EQ(groups->currentIndex(), 0);
    EXPECT_EQ(model.m_sensorGroups.size(), before);

    createGroup(d, QStringLiteral(" Roof "));
    // Fatal, because last() below is the new group only if one was added.
    ASSERT_EQ(model.m_sensorGroups.size(), before + 1);
    SensorGroup* roof = model.m_sensorGroups.last();
    EXPECT_EQ(roof->m_name, QStringLiteral("Roof"));
    EXPECT_EQ(roof->m_type, 1);
    // The new group goes in before the empty row, which keeps "Create new Group..." last, where
    // createGroup looks for it.
    EXPECT_EQ(entries(groups), (QStringList{"Meters", "Lobby", "Roof", QString(), "Create new Group..."}));
    EXPECT_EQ(groups->currentText(), QStringLiteral("Roof"));
    ASSERT_EQ(pressOk(d), QString());
    EXPECT_EQ(m->m_groupId, roof->m_id);
}

// At OK the group is a meter group: a sensor group of another type with the
// same name is not taken.
TEST_F(MeterDialogTest, OkTakesOnlyAMeterGroup)
{
    // Made first on purpose: a search by name alone would meet this type 2 group before the meter
    // group of the same name.
    group(QStringLiteral("Shared"), 2);
    Meter* m = editable();
    SensorGroup* meters = group(QStringLiteral("Shared"), 1);
    m->m_groupId = meters->m_id;
    MeterDialog d(&model, m, false);
    EXPECT_EQ(d.ui->group_comboBox->currentText(), QStringLiteral("Shared"));
    EXPECT_EQ(d.getGroupID(), meters->m_id);
    ASSERT_EQ(pressOk(d), QString());
    EXPECT_EQ(m->m_groupId, meters->m_id);
}

// A map with sensor groups of other types only: no group entry, OK disabled
// (also after a cancelled name dialog) until a group is made.
TEST_F(MeterDialogTest, OnlyOtherTypesKeepOkDisabledUntilAGroupIsMade)
{
    group(QStringLiteral("Occupancy"), 2);
    Meter* m = meter();
    MeterDialog d(&model, m, true);
    fwtest::DialogDriver drive(&d);
    // "Default Group" is offered for a map without any sensor groups; here one exists, although of
    // another type, so the list has nothing to select.
    EXPECT_EQ(entries(d.ui->group_comboBox), (QStringList{QString(), "Create new Group..."}));
    EXPECT_FALSE(okEnabled(d));
    createGroup(d, QString());
    EXPECT_FALSE(okEnabled(d));
    d.show();
    drive.screenshot(QStringLiteral("meterdialog-no-meter-group"));
    createGroup(d, QStringLiteral("Plant"));
    EXPECT_TRUE(okEnabled(d));
    drive.type(QStringLiteral("serialNumber_lineEdit"), QStringLiteral("77"));
    drive.type(QStringLiteral("modbusAddr_lineEdit"), QStringLiteral("3"));
    ASSERT_EQ(pressOk(d), QString());
    EXPECT_EQ(model.getSensorGroupByID(m->m_groupId)->m_name, QStringLiteral("Plant"));
    // "Occupancy" and "Plant" only: OK did not add a "Default Group" on top.
    EXPECT_EQ(model.m_sensorGroups.size(), 2);
}

TEST_F(MeterDialogTest, DescriptionOf256Passes257IsRefusedWithTheCount)
{
    Meter* m = editable();
    // The refused length comes first, while the description is still empty; after an accepted 256
    // the check for an empty text could not hold.
    for (int length : {257, 256}) {
        MeterDialog d(&model, m, false);
        d.ui->description_textEdit->setPlainText(QString(length, QLatin1Char('d')));
        if (length == 257) {
            EXPECT_EQ(pressOk(d), QStringLiteral("Description Too Long"));
            EXPECT_EQ(prompts.asked.last().text,
                      QStringLiteral("This description has 257 characters; the maximum is 256 letters."));
            EXPECT_TRUE(m->m_description.isEmpty());
        } else {
            EXPECT_EQ(pressOk(d), QString());
            EXPECT_EQ(m->m_description.size(), 256);
        }
    }
}

TEST_F(MeterDialogTest, CancelTouchesNothing)
{
    Meter* m = editable();
    MeterDialog d(&model, m, false);
    fwtest::DialogDriver drive(&d);
    // 9 is a valid address, so Cancel alone is what keeps the record at 5.
    drive.type(QStringLiteral("modbusAddr_lineEdit"), QStringLiteral("9"));
    d.ui->buttonBox->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(m->m_modbusAddress, 5);
}

}  // namespace
