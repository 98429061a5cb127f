// The sensor wizard's wireless roads over the shared adapter on a simulated
// coprocessor: Connect by serial number, the discovery table, Program Now
// through the adapter, and Program Later without a device.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QTimer>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QThread>

#include <bit>
#include <memory>

#include "adapterseams.h"
#include "bodyworker.h"
#include "addsensor_map.h"
#include "ccspowermeter.h"
#include "childrun.h"
#include "closework.h"
#include "devicepauses.h"
#include "emberdialog.h"
#include "embergateway.h"
#include "globalgateway.h"
#include "logcapture.h"
#include "offsetclock.h"
#include "radioair.h"
#include "radiocoprocessorpty.h"
#include "sensorgroup.h"
#include "shortaddresscache.h"
#include "smartcord.h"
#include "temprhsensor.h"
#include "threadgate.h"
#include "workerkit.h"

using addsensortest::SensorMap;
using addsensortest::sn8;
using addsensortest::Wizard;
using fwpeer::EzspCoprocessor;

namespace {

constexpr quint32 kFirst = 0x71000011;
constexpr quint32 kSecond = 0x71000022;
constexpr quint64 kFirstEui = 0x000B57FFFE000011ull;
constexpr quint64 kSecondEui = 0x000B57FFFE000022ull;

bool sameIcon(const QVariant& decoration, const char* path)
{
    const QImage shown = decoration.value<QIcon>().pixmap(38, 21).toImage();
    return !shown.isNull() && shown == QIcon(QString::fromLatin1(path)).pixmap(38, 21).toImage();
}

// What programming replaces, as a sensor on the factory network holds it, so that a run that
// fails can write it back.
void primeProgrammedValues(fwpeer::FixtureUnit& u)
{
    const QString fdn = RVNetwork::s_FactoryDefaultNwidStr;
    u.setName(QStringLiteral("Factory"));
    u.setRegister(0x0017, QStringLiteral("003C"));
    u.setRegister(0x0020, QStringLiteral("0000"));
    u.setRegister(0x003B, QStringLiteral("%1").arg(RVNetwork::panidFromNwid(fdn), 16, 16, QLatin1Char('0')));
    u.setRegister(0x003C, QStringLiteral("%1").arg(RVNetwork::chmaskFromNwid(fdn), 8, 16, QLatin1Char('0')));
    u.setRegister(0x0073, QString(32, QLatin1Char('0')));
}

// The join and its settle run on workers: the window's events run until they have ended.
bool untilJoined(const AddSensorDialog& d)
{
    return fwtest::pumpUntil([&d] { return !PressWork::isRunning(d.m_joinPress); }, 30000);
}

class AddSensorWireless : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings().clear();
        clock.setFastPause(true);
        clock.setStepPerPause(50);
        gwClock.setFastPause(true);
        uiClock.setFastPause(true);
        uiClock.setStepPerPause(50);
        peer = std::make_unique<fwpeer::RadioCoprocessorPty>();
        seams = std::make_unique<fwtest::AdapterSeams>(
            [this] {
                return peer && peer->isOpen() && QFile::exists(peer->slavePath()) ? QStringList {peer->slavePath()}
                                                                                 : QStringList {};
            },
            &clock, &gwClock);
        peer->core().addNetwork(fwtest::airOf(RVNetwork::s_FactoryDefaultNwidStr));
        hall = map.zone(QStringLiteral("Hall"), QStringLiteral("B07"));
        for (quint32 sn : {kFirst, kSecond})
            ShortAddressCache::Instance()->removeAddressForSN(sn);
    }
    void TearDown() override
    {
        if (HasFailure())
            for (const QString& line : log.lines())
                std::printf("log| %s\n", qPrintable(line));
        wizard.reset();
        seams.reset();
        peer.reset();
        QSettings().clear();
    }

    // A sensor node on the air: sleepy ones answer "~D" and "~A" with their EUI-64, others
    // "F" for their kind mask.
    std::shared_ptr<fwpeer::FixtureUnitScript> addSensor(quint32 sn, quint16 address, qint8 rssi, bool sleepy,
                                                         quint32 kindMask, quint64 eui)
    {
        EzspCoprocessor::RadioNode n;
        n.serialNumber = sn;
        n.shortAddress = address;
        n.rssi = rssi;
        n.sleepy = sleepy;
        n.kindMask = kindMask;
        n.eui64 = eui;
        n.unit = std::make_shared<fwpeer::FixtureUnit>(sn);
        n.unit->setRegister(0x0000, QStringLiteral("0201030C0A1B"));
        n.unit->setRegister(0x0001, QStringLiteral("66000001"));
        n.unit->setRegister(0x008E, QStringLiteral("%1").arg(eui, 16, 16, QLatin1Char('0')).toUpper());
        n.unit->setRegister(0x003A, QStringLiteral("00000003"));
        primeProgrammedValues(*n.unit);
        n.script = std::make_shared<fwpeer::FixtureUnitScript>();
        peer->core().addNode(n);
        return n.script;
    }
    Wizard& open(int kind, const char* road)
    {
        wizard = std::make_unique<Wizard>(kind, map.model.get(), host);
        EXPECT_TRUE(wizard->takeRoad(road));
        return *wizard;
    }
    QTableWidget* table() const { return wizard->dialog->ui()->tableWidget; }
    int rows() const { return table()->rowCount(); }
    QString programStatus() const { return wizard->drive.text(QStringLiteral("sharedProgram_status_label")); }

    fwtest::LogCapture log {1000};
    fwtest::OffsetClock clock;
    fwtest::OffsetClock gwClock;
    fwtest::OffsetClock uiClock;
    fwtest::CurrentClockScope uiClockScope {&uiClock};
    fwtest::DevicePauses pauses;
    std::unique_ptr<fwpeer::RadioCoprocessorPty> peer;
    std::unique_ptr<fwtest::AdapterSeams> seams;
    ScriptedPrompts prompts;
    fwtest::RecordingHost host;
    SensorMap map;
    RVZone* hall = nullptr;
    std::unique_ptr<Wizard> wizard;
};

}  // namespace

// A sensor answering -60 and then -50 tops another at -70; one row each. A discovered row
// carries the EUI-64 resolved for its own serial, else 0.
TEST_F(AddSensorWireless, DiscoveryTableStrongestFirstWithOwnEui64)
{
    addSensor(kFirst, 0x1111, -60, true, 0, kFirstEui);
    addSensor(kSecond, 0x2222, -70, true, 0, kSecondEui);
    Wizard& w = open(3, "discover_radioButton");
    ASSERT_EQ(w.page(), w.dialog->ui()->discover_page);

    // A lookup of the second sensor only, before the round.
    EmberGateway* adapter = GlobalGateway::Instance()->getGateway(nullptr, true);
    ASSERT_TRUE(adapter);
    KXResult looked = KXResult::Failure;
    ASSERT_TRUE(fwtest::offWindow([&] {
        quint16 address = 0;
        looked = adapter->issueSleepyARPCommand(kSecond, address, 0);
    }));
    ASSERT_EQ(looked, KXResult::Success);

    ASSERT_TRUE(w.drive.click(QStringLiteral("discover_pushButton")));
    EXPECT_EQ(w.drive.text(QStringLiteral("discover_pushButton")), QStringLiteral("Stop Discovering"));
    fwtest::moveClock(uiClock, 100);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return rows() == 2; }, 5000));
    EXPECT_EQ(table()->item(0, 0)->text(), sn8(kFirst));

    ASSERT_TRUE(peer->core().queueDiscoveryAnswer(kFirst, -50));
    peer->flushCallbacks();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return table()->item(0, 1)->data(Qt::UserRole).toInt() == -50; }, 5000));
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(table()->item(0, 0)->text(), sn8(kFirst));
    EXPECT_EQ(table()->item(0, 0)->data(Qt::UserRole).toInt(), 0x1111);
    EXPECT_TRUE(sameIcon(table()->item(0, 1)->data(Qt::DecorationRole), ":/Icons/signal5.png"));
    EXPECT_EQ(table()->item(0, 0)->data(Qt::UserRole + 1).toULongLong(), 0u);
    EXPECT_EQ(table()->item(1, 0)->text(), sn8(kSecond));
    EXPECT_TRUE(sameIcon(table()->item(1, 1)->data(Qt::DecorationRole), ":/Icons/signal2.png"));
    EXPECT_EQ(table()->item(1, 0)->data(Qt::UserRole + 1).toULongLong(), kSecondEui);
    w.drive.screenshot(QStringLiteral("addsensor_discover_table"));

    // The sleepy round ends with its window and the pause. The window restarts at each answer
    // by calls the adapter's reader posts here before it acknowledges the answer.
    ASSERT_TRUE(peer->waitUntilAcknowledged(5000));
    QCoreApplication::processEvents();
    fwtest::moveClock(gwClock, 10000);
    ASSERT_TRUE(fwtest::moveClockUntil(uiClock, [&] {
        return w.drive.text(QStringLiteral("status_label")) == QStringLiteral("Discovery complete.");
    }));
    EXPECT_EQ(w.drive.text(QStringLiteral("discover_pushButton")), QStringLiteral("Discover"));

    // Selecting a row makes the device object and takes the row's EUI-64.
    EXPECT_FALSE(w.drive.isEnabled(QStringLiteral("discover_next_pushButton")));
    table()->selectRow(1);
    EXPECT_TRUE(w.drive.isEnabled(QStringLiteral("discover_next_pushButton")));
    EXPECT_EQ(w.dialog->m_eui64, kSecondEui);
    EXPECT_EQ(w.dialog->m_sn, kSecond);
}

// Program Now with a node that refuses the network change: the map stays as it was (the
// sensor of that serial included), the status is red and Retry is offered.
TEST_F(AddSensorWireless, FailedProgrammingLeavesTheMapAsBefore)
{
    auto script = addSensor(kFirst, 0x3101, -55, true, 0, kFirstEui);
    script->reply(QStringLiteral("!N1"), {QStringLiteral("ERROR: 02")}, -1);
    auto* old = new TempRhSensor;
    old->m_EEsn = kFirst;
    old->m_mapName = QStringLiteral("Old sensor");
    old->m_zoneId = hall->m_zoneId;
    ASSERT_TRUE(map.model->addSensor(old, false));

    Wizard& w = open(3, "enterSerials_radioButton");
    const QString before = map.save();
    ASSERT_TRUE(w.drive.type(QStringLiteral("serialNumber_lineEdit"), sn8(kFirst).toLower()));
    ASSERT_TRUE(w.drive.click(QStringLiteral("connect_pushButton")));
    EXPECT_TRUE(w.drive.text(QStringLiteral("status2_label")).startsWith(QStringLiteral("Connecting to 71000011.")));
    fwtest::moveClock(uiClock, 100);
    ASSERT_TRUE(untilJoined(*w.dialog));
    ASSERT_TRUE(w.drive.untilIdle());
    EXPECT_EQ(w.drive.text(QStringLiteral("status2_label")),
              QStringLiteral("Connected to 71000011 on %1 at 3101").arg(RVNetwork::s_FactoryDefaultNwidStr));
    EXPECT_EQ(w.dialog->m_eui64, kFirstEui);
    EXPECT_EQ(ShortAddressCache::Instance()->getAddressForSN(kFirst), 0x3101);
    ASSERT_TRUE(w.drive.click(QStringLiteral("enterSerial_next_pushButton")));
    EXPECT_EQ(w.drive.text(QStringLiteral("serialNumber_label")), sn8(kFirst));

    for (int attempt = 0; attempt < 2; ++attempt) {
        ASSERT_TRUE(w.drive.click(attempt == 0 ? QStringLiteral("program_pushButton")
                                               : QStringLiteral("sharedProgram_retry_pushButton")));
        EXPECT_FALSE(w.drive.isEnabled(QStringLiteral("sharedProgram_retry_pushButton")));
        fwtest::moveClock(uiClock, 100);
        ASSERT_TRUE(w.drive.untilIdle());
        EXPECT_EQ(programStatus(), QStringLiteral("Error communicating"));
        EXPECT_EQ(w.dialog->ui()->sharedProgram_status_label->palette().color(QPalette::WindowText), QColor(Qt::red));
        EXPECT_TRUE(w.drive.isEnabled(QStringLiteral("sharedProgram_retry_pushButton")));
        EXPECT_EQ(w.drive.text(QStringLiteral("sharedProgram_cancel_pushButton")), QStringLiteral("Done"));
        EXPECT_TRUE(map.model->getSensorBySN(kFirst) == old);
        EXPECT_EQ(map.savedText(map.save()), map.savedText(before));
    }
    // The run got as far as the network change.
    const QStringList requests = peer->core().unitOf(kFirst)->requests();
    // Once for each attempt, and once more as each wrote back the network the node is on.
    EXPECT_EQ(requests.filter(QRegularExpression(QStringLiteral("^S003B"))).size(), 4) << qPrintable(requests.join('|'));
    EXPECT_FALSE(w.dialog->addedToMap());
    EXPECT_EQ(host.count(QStringLiteral("slotMapChanged")), 0);
    w.drive.screenshot(QStringLiteral("addsensor_program_failed"));
}

// Program Now that fails part-way writes back, newest first, what it changed on the node: its
// registers and name end as they were. A node that stops answering on the way keeps the rest,
// and the end names it as partly programmed with every value it kept.
TEST_F(AddSensorWireless, AFailurePartWayPutsBackWhatWasWritten)
{
    auto script = addSensor(kFirst, 0x3101, -55, true, 0, kFirstEui);
    const std::shared_ptr<fwpeer::FixtureUnit> unit = peer->core().unitOf(kFirst);
    ASSERT_TRUE(unit);
    struct Case
    {
        const char* name;
        const char* refused;      // answered once with an error
        const char* silentAfter;  // the node answers the request that begins so, then nothing
    };
    const Case cases[] = {
        {"report interval refused", "S0017", nullptr},
        {"aggregator refused", "S0020", nullptr},
        {"network change refused part-way", "S003C", nullptr},
        {"network command refused", "!N1", nullptr},
        {"silent after the report interval", nullptr, "S0017"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script->clear();
        unit->setRequestHook({});
        primeProgrammedValues(*unit);
        const QMap<quint32, QString> before = unit->registers();
        if (c.refused)
            script->reply(QLatin1String(c.refused), {QStringLiteral("ERROR: 02")}, 1);
        if (c.silentAfter) {
            const QString after = QLatin1String(c.silentAfter);
            unit->setRequestHook([script, after](const QString& request) {
                if (request.startsWith(after))
                    script->silence(QString(), -1);
            });
            // Nothing answers once a request goes unanswered: the reply waits run out at once.
            script->setOnSilence([this](const QString&) { gwClock.setStepPerPause(100); });
        }
        prompts.asked.clear();
        Wizard& w = open(3, "enterSerials_radioButton");
        ASSERT_TRUE(w.drive.type(QStringLiteral("serialNumber_lineEdit"), sn8(kFirst)));
        ASSERT_TRUE(w.drive.click(QStringLiteral("connect_pushButton")));
        fwtest::moveClock(uiClock, 100);
        ASSERT_TRUE(untilJoined(*w.dialog));
        ASSERT_TRUE(w.drive.untilIdle());
        ASSERT_TRUE(w.drive.click(QStringLiteral("enterSerial_next_pushButton")));
        ASSERT_TRUE(w.drive.type(QStringLiteral("name_lineEdit"), QStringLiteral("Fridge 5")));
        ASSERT_TRUE(w.drive.click(QStringLiteral("program_pushButton")));
        fwtest::moveClock(uiClock, 100);
        ASSERT_TRUE(w.drive.untilIdle());
        unit->setRequestHook({});
        script->setOnSilence({});
        gwClock.setStepPerPause(0);
        ASSERT_TRUE(w.drive.isEnabled(QStringLiteral("sharedProgram_retry_pushButton"))) << qPrintable(programStatus());
        EXPECT_TRUE(unit->requests().contains(QStringLiteral("T Fridge 5")));
        if (c.refused) {
            EXPECT_EQ(programStatus(), QStringLiteral("Error communicating"));
            EXPECT_EQ(unit->registers(), before);
            EXPECT_EQ(unit->name(), QStringLiteral("Factory"));
            EXPECT_TRUE(prompts.asked.isEmpty());
        } else {
            const QString text = programStatus();
            EXPECT_TRUE(text.startsWith(QStringLiteral("Error communicating\n\nSensor 71000011 is partly programmed (")))
                << qPrintable(text);
            EXPECT_EQ(unit->name(), QStringLiteral("Fridge 5"));
            EXPECT_TRUE(text.contains(QStringLiteral("name"))) << qPrintable(text);
            const QMap<quint32, QString> after = unit->registers();
            for (auto it = after.cbegin(); it != after.cend(); ++it) {
                if (before.value(it.key()) == it.value())
                    continue;
                const QString reg =
                    QStringLiteral("register ") + QStringLiteral("%1").arg(it.key(), 4, 16, QLatin1Char('0')).toUpper();
                EXPECT_TRUE(text.contains(reg)) << qPrintable(text) << " " << qPrintable(reg);
            }
            ASSERT_EQ(prompts.titles(), QStringList {QStringLiteral("Partly Programmed")});
            EXPECT_TRUE(prompts.asked[0].text.startsWith(text.mid(text.indexOf(QStringLiteral("Sensor ")))));
            EXPECT_FALSE(log.matching(QStringLiteral("is partly programmed")).isEmpty());
            w.drive.screenshot(QStringLiteral("addsensor_partly_programmed"));
        }
        EXPECT_EQ(map.model->getSensorBySN(kFirst), nullptr);
        wizard.reset();
        log.clear();
    }
}

// The wizard closed while the node takes its name, the node silent from then on: the stopped
// run's write-back is cut, and once the wizard is gone the user is told what the sensor holds.
TEST_F(AddSensorWireless, ClosedDuringProgramNowTellsWhatTheSensorHoldsOnceTheWizardIsGone)
{
    auto script = addSensor(kFirst, 0x3101, -55, true, 0, kFirstEui);
    const std::shared_ptr<fwpeer::FixtureUnit> unit = peer->core().unitOf(kFirst);
    ASSERT_TRUE(unit);
    primeProgrammedValues(*unit);
    Wizard& w = open(3, "enterSerials_radioButton");
    ASSERT_TRUE(w.drive.type(QStringLiteral("serialNumber_lineEdit"), sn8(kFirst)));
    ASSERT_TRUE(w.drive.click(QStringLiteral("connect_pushButton")));
    fwtest::moveClock(uiClock, 100);
    ASSERT_TRUE(untilJoined(*w.dialog));
    ASSERT_TRUE(w.drive.untilIdle());
    ASSERT_TRUE(w.drive.click(QStringLiteral("enterSerial_next_pushButton")));
    ASSERT_TRUE(w.drive.type(QStringLiteral("name_lineEdit"), QStringLiteral("Fridge 5")));
    fwtest::ThreadGate named;
    unit->setRequestHook([&named, script](const QString& request) {
        if (request.startsWith(QLatin1String("T "))) {
            script->silence(QString(), -1);
            named.hold();
        }
    });
    script->setOnSilence([this](const QString&) { gwClock.setStepPerPause(100); });
    prompts.asked.clear();
    ASSERT_TRUE(w.drive.click(QStringLiteral("program_pushButton")));
    fwtest::moveClock(uiClock, 100);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return named.reached(); }, 20000));
    const QPointer<PressWork> press = w.dialog->m_programPress;
    ASSERT_TRUE(press);
    w.dialog->close();
    named.open();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return !press && !prompts.asked.isEmpty(); }, 20000));
    unit->setRequestHook({});
    script->setOnSilence({});
    gwClock.setStepPerPause(0);
    EXPECT_EQ(map.model->getSensorBySN(kFirst), nullptr);
    ASSERT_EQ(prompts.titles(), QStringList {QStringLiteral("Partly Programmed")});
    EXPECT_TRUE(prompts.asked[0].text.startsWith(QStringLiteral("Sensor 71000011 is partly programmed (")))
        << qPrintable(prompts.asked[0].text);
}

// Program Now that the device takes replaces the map's sensor of that serial, moves the
// crosshair and removes the discovered row.
TEST_F(AddSensorWireless, ProgrammedSensorReplacesTheOldOne)
{
    addSensor(kFirst, 0x1111, -55, false, 2, kFirstEui);
    auto* old = new TempRhSensor;
    old->m_EEsn = kFirst;
    old->m_mapName = QStringLiteral("Old sensor");
    ASSERT_TRUE(map.model->addSensor(old, false));

    Wizard& w = open(4, "discover_radioButton");
    ASSERT_TRUE(w.drive.click(QStringLiteral("discover_pushButton")));
    fwtest::moveClock(uiClock, 100);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return rows() == 1; }, 5000));
    EXPECT_EQ(table()->item(0, 0)->foreground().color(), QColor(Qt::darkGray));
    table()->selectRow(0);
    ASSERT_TRUE(w.drive.click(QStringLiteral("discover_next_pushButton")));
    ASSERT_NO_FATAL_FAILURE(w.fillBoilerRoom());
    ASSERT_TRUE(w.drive.click(QStringLiteral("program_pushButton")));
    fwtest::moveClock(uiClock, 100);
    ASSERT_TRUE(w.drive.untilIdle());
    ASSERT_EQ(programStatus(), QStringLiteral("Success"));
    Sensor* added = map.model->getSensorBySN(kFirst);
    ASSERT_TRUE(added);
    EXPECT_NE(added, old);
    EXPECT_EQ(added->m_sensorType, 4);
    EXPECT_EQ(added->m_mapName, QStringLiteral("Boiler room"));
    EXPECT_EQ(added->m_mapFrequency, 300u);
    EXPECT_EQ(added->m_EEfrequency, 300u);
    EXPECT_EQ(added->m_networkId, QStringLiteral("B07"));
    EXPECT_EQ(added->m_EEeui64, kFirstEui);
    EXPECT_EQ(added->x(), 16.0);
    EXPECT_EQ(map.model->m_sensors.size(), 1);
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(w.dialog->addedToMap());
    EXPECT_EQ(host.count(QStringLiteral("slotMapChanged")), 1);
    EXPECT_EQ(host.crosshair, QPointF(18, 16));
    EXPECT_TRUE(w.drive.isEnabled(QStringLiteral("sharedProgram_addAnother_pushButton")));
    EXPECT_FALSE(w.drive.isEnabled(QStringLiteral("sharedProgram_retry_pushButton")));
    EXPECT_EQ(w.drive.text(QStringLiteral("sharedProgram_cancel_pushButton")), QStringLiteral("Done"));

    // Add Another: back to the discovery page, its status cleared, the name page kept.
    ASSERT_TRUE(w.drive.click(QStringLiteral("sharedProgram_addAnother_pushButton")));
    EXPECT_EQ(w.page(), w.dialog->ui()->discover_page);
    EXPECT_EQ(w.drive.text(QStringLiteral("status_label")), QString());
    EXPECT_FALSE(w.drive.isEnabled(QStringLiteral("discover_next_pushButton")));
    EXPECT_EQ(w.drive.text(QStringLiteral("name_lineEdit")), QStringLiteral("Boiler room"));
}

// Program Later of a smart cord by its typed serial: report intervals 0, the description
// cut to 255 characters, the road's network.
TEST_F(AddSensorWireless, ProgramLaterOfASmartCord)
{
    Wizard& w = open(5, "enterSerials_radioButton");
    ASSERT_TRUE(w.drive.type(QStringLiteral("serialNumber_lineEdit"), QStringLiteral("0A1B2C3D-XX-07")));
    ASSERT_TRUE(w.drive.choose(QStringLiteral("netGroup_comboBox"), QStringLiteral("C")));
    ASSERT_TRUE(w.drive.choose(QStringLiteral("netFreq_comboBox"), QStringLiteral("07")));
    ASSERT_TRUE(w.drive.click(QStringLiteral("enterSerial_next_pushButton")));
    EXPECT_EQ(w.drive.text(QStringLiteral("serialNumber_label")), QStringLiteral("0A1B2C3D-XX-07"));
    ASSERT_TRUE(w.drive.type(QStringLiteral("name_lineEdit"), QString(40, QLatin1Char('n'))));
    w.dialog->ui()->description_lineEdit->setText(QString(300, QLatin1Char('d')));
    ASSERT_TRUE(w.drive.click(QStringLiteral("program_later_pushButton")));
    EXPECT_EQ(w.dialog->result(), QDialog::Accepted);
    EXPECT_EQ(host.count(QStringLiteral("slotMapChanged")), 1);
    const QString path = map.save();
    const QString sensor = QStringLiteral("//Sensor[@sn='0A1B2C3D']");
    EXPECT_EQ(SensorMap::xpath(path, QStringLiteral("string(%1/@map_frequency)").arg(sensor)), QStringLiteral("00000000"));
    EXPECT_EQ(SensorMap::xpath(path, QStringLiteral("string(%1/@ee_frequency)").arg(sensor)), QStringLiteral("00000000"));
    EXPECT_EQ(SensorMap::xpath(path, QStringLiteral("string-length(%1/@description)").arg(sensor)), QStringLiteral("255"));
    EXPECT_EQ(SensorMap::xpath(path, QStringLiteral("string-length(%1/@map_name)").arg(sensor)), QStringLiteral("32"));
    EXPECT_EQ(SensorMap::xpath(path, QStringLiteral("string(%1/@networkid)").arg(sensor)), QStringLiteral("C07"));
    EXPECT_EQ(SensorMap::xpath(path, QStringLiteral("string(%1/@type)").arg(sensor)), QStringLiteral("05"));
}

// Scanning twice adds each network once; the "no additional" note goes after 2 s; without an
// adapter the button can be pressed again.
TEST_F(AddSensorWireless, ScanForNetworksAddsEachOnce)
{
    for (const char* nwid : {"A03", "B07"}) {
        const QString id = QString::fromLatin1(nwid);
        quint32 group = 0, freq = 0;
        quint16 shortPan = 0;
        RVNetwork::groupAndFreqFromNwid(id, &group, &freq);
        RVNetwork::shortPanIDFromGroupAndFreq(group, freq, false, &shortPan);
        peer->core().addNetwork({RVNetwork::panidFromNwid(id), shortPan,
                                 quint8(std::countr_zero(RVNetwork::chmaskFromNwid(id))), -60});
    }
    Wizard& w = open(4, "discover_radioButton");
    auto* nets = w.drive.find<QComboBox>(QStringLiteral("network_comboBox"));
    ASSERT_EQ(nets->count(), 2);  // the factory default network and the map's B07
    ASSERT_TRUE(w.drive.click(QStringLiteral("scanNetworks_pushButton")));
    EXPECT_FALSE(w.drive.isEnabled(QStringLiteral("scanNetworks_pushButton")));
    fwtest::moveClock(uiClock, 100);
    ASSERT_TRUE(w.drive.untilIdle());
    EXPECT_EQ(w.drive.text(QStringLiteral("status_label")), QStringLiteral("Scanning found and added 1 KX network"));
    QStringList items;
    for (int i = 0; i < nets->count(); ++i)
        items << nets->itemText(i);
    EXPECT_EQ(items, (QStringList {RVNetwork::s_FactoryDefaultNwidStr, QStringLiteral("A03"), QStringLiteral("B07")}));
    EXPECT_EQ(nets->currentIndex(), 0);
    EXPECT_TRUE(w.drive.isEnabled(QStringLiteral("scanNetworks_pushButton")));

    ASSERT_TRUE(w.drive.click(QStringLiteral("scanNetworks_pushButton")));
    fwtest::moveClock(uiClock, 100);
    ASSERT_TRUE(w.drive.untilIdle());
    EXPECT_EQ(w.drive.text(QStringLiteral("status_label")), QStringLiteral("Scanning found no additional KX networks"));
    EXPECT_EQ(nets->count(), 3);
    fwtest::moveClock(uiClock, 2000);
    EXPECT_EQ(w.drive.text(QStringLiteral("status_label")), QString());

    // The adapter is unplugged and the prompt for it cancelled.
    GlobalGateway::Instance()->deleteGateway();
    peer.reset();
    const auto cancelling = fwtest::whenAdapterPrompts(
        [](EmberDialog* ask) { ask->ui->buttonBox->button(QDialogButtonBox::Cancel)->click(); });
    ASSERT_TRUE(w.drive.click(QStringLiteral("scanNetworks_pushButton")));
    fwtest::moveClock(uiClock, 100);
    ASSERT_TRUE(w.drive.untilIdle());
    EXPECT_TRUE(w.drive.isEnabled(QStringLiteral("scanNetworks_pushButton")));
    EXPECT_EQ(nets->count(), 3);
}

// An empty round of a non-sleepy kind starts the next by itself, without a new join, until
// Stop Discovering.
TEST_F(AddSensorWireless, EmptyRoundsRepeatUntilStopped)
{
    Wizard& w = open(9, "discover_radioButton");
    const auto discoveries = [this] {
        int n = 0;
        for (const auto& m : peer->core().airMessages())
            n += m.broadcast && m.payload.startsWith('F');
        return n;
    };
    ASSERT_TRUE(w.drive.click(QStringLiteral("discover_pushButton")));
    fwtest::moveClock(uiClock, 100);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return discoveries() == 1; }, 10000));
    EXPECT_EQ(peer->core().airMessages().last().payload, QByteArray("F0A0A0008\r"));
    const int joins = int(log.matching(QStringLiteral("Joining")).size());
    for (int round = 2; round <= 3; ++round) {
        // The round's window starts on the adapter's thread once its request is out.
        ASSERT_TRUE(w.drive.untilIdle());
        ASSERT_TRUE(fwtest::pumpUntil([&] { return gwClock.activeTimers() > 0; }, 10000)) << gwClock.activeTimers();
        fwtest::moveClock(gwClock, 3073);
        ASSERT_TRUE(fwtest::moveClockUntil(uiClock, [&] { return discoveries() == round; }));
    }
    EXPECT_EQ(int(log.matching(QStringLiteral("Joining")).size()), joins);
    EXPECT_EQ(w.drive.text(QStringLiteral("discover_pushButton")), QStringLiteral("Stop Discovering"));
    ASSERT_TRUE(w.drive.click(QStringLiteral("discover_pushButton")));
    EXPECT_EQ(w.drive.text(QStringLiteral("discover_pushButton")), QStringLiteral("Discover"));
    fwtest::moveClock(gwClock, 3073);
    fwtest::moveClock(uiClock, 2000);
    EXPECT_EQ(discoveries(), 3);
    EXPECT_TRUE(w.drive.isEnabled(QStringLiteral("network_comboBox")));
}

// The discover join runs on a worker while the window answers: Stop pressed while the adapter
// has not answered the join yet is taken at once, and once the join ends no round goes out.
TEST_F(AddSensorWireless, StopDuringTheDiscoverJoinSendsNoRound)
{
    Wizard& w = open(9, "discover_radioButton");
    w.dialog->show();
    ASSERT_NE(GlobalGateway::Instance()->getGateway(nullptr, false), nullptr);
    const auto discoveries = [this] {
        int n = 0;
        for (const auto& m : peer->core().airMessages())
            n += m.broadcast && m.payload.startsWith('F');
        return n;
    };
    peer->setPaused(true);
    const qsizetype before = peer->received().size();
    bool stopped = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!stopped && peer->received().size() > before) {
            stopped = true;
            EXPECT_EQ(w.drive.text(QStringLiteral("status_label")), QStringLiteral("Joining network as a router"));
            w.drive.click(QStringLiteral("discover_pushButton"));
            EXPECT_EQ(w.drive.text(QStringLiteral("discover_pushButton")), QStringLiteral("Discover"));
            peer->setPaused(false);
        }
    });
    watch.start(10);
    ASSERT_TRUE(w.drive.click(QStringLiteral("discover_pushButton")));
    fwtest::moveClock(uiClock, 100);
    ASSERT_TRUE(untilJoined(*w.dialog));
    watch.stop();
    EXPECT_TRUE(stopped) << "the window stood still during the join";
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Joining ") + RVNetwork::s_FactoryDefaultNwidStr).size(), 1);
    EXPECT_FALSE(w.dialog->m_discovering);
    QCoreApplication::processEvents();
    EXPECT_EQ(discoveries(), 0) << "a round went out after the Stop";
    EXPECT_EQ(w.drive.text(QStringLiteral("discover_pushButton")), QStringLiteral("Discover"));
    EXPECT_TRUE(w.drive.isEnabled(QStringLiteral("network_comboBox")));
}

// A network nobody forms, and the user declines to coordinate it: "Did not join network" on the
// serial page; on the discovery page the list goes back to the factory default network and
// Discover is restored.
TEST_F(AddSensorWireless, RefusedJoins)
{
    prompts.answers = {QMessageBox::No, QMessageBox::No};
    Wizard& serial = open(5, "enterSerials_radioButton");
    ASSERT_TRUE(serial.drive.type(QStringLiteral("serialNumber_lineEdit"), sn8(kFirst)));
    ASSERT_TRUE(serial.drive.choose(QStringLiteral("netGroup_comboBox"), QStringLiteral("B")));
    ASSERT_TRUE(serial.drive.choose(QStringLiteral("netFreq_comboBox"), QStringLiteral("07")));
    ASSERT_TRUE(serial.drive.click(QStringLiteral("connect_pushButton")));
    fwtest::moveClock(uiClock, 100);
    ASSERT_TRUE(untilJoined(*serial.dialog));
    ASSERT_TRUE(serial.drive.untilIdle());
    EXPECT_EQ(serial.drive.text(QStringLiteral("status2_label")), QStringLiteral("Did not join network"));
    EXPECT_EQ(serial.dialog->m_sensorRemote, nullptr);
    EXPECT_TRUE(serial.drive.isEnabled(QStringLiteral("enterSerial_next_pushButton")));

    Wizard& discover = open(5, "discover_radioButton");
    ASSERT_TRUE(discover.drive.choose(QStringLiteral("network_comboBox"), QStringLiteral("B07")));
    ASSERT_TRUE(discover.drive.click(QStringLiteral("discover_pushButton")));
    fwtest::moveClock(uiClock, 100);
    ASSERT_TRUE(untilJoined(*discover.dialog));
    auto* nets = discover.drive.find<QComboBox>(QStringLiteral("network_comboBox"));
    EXPECT_EQ(nets->currentIndex(), 0);
    EXPECT_TRUE(nets->isEnabled());
    EXPECT_EQ(discover.drive.text(QStringLiteral("discover_pushButton")), QStringLiteral("Discover"));
    EXPECT_FALSE(discover.dialog->m_discovering);
    EXPECT_EQ(prompts.titles(), (QStringList {QStringLiteral("Allow Wireless Coordination"),
                                              QStringLiteral("Allow Wireless Coordination")}));
}

// The adapter pulled out while discovery repeats: the next round asks for it, and when that
// is cancelled the page is idle again.
TEST_F(AddSensorWireless, AdapterPulledOutBetweenRounds)
{
    Wizard& w = open(9, "discover_radioButton");
    ASSERT_TRUE(w.drive.click(QStringLiteral("discover_pushButton")));
    fwtest::moveClock(uiClock, 100);
    ASSERT_TRUE(untilJoined(*w.dialog));
    // The empty round ends; in the pause before the next the adapter goes.
    ASSERT_TRUE(w.drive.untilIdle());
    ASSERT_TRUE(fwtest::pumpUntil([&] { return gwClock.activeTimers() > 0; }, 10000));
    fwtest::moveClock(gwClock, 3073);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return uiClock.activeTimers() > 0 && !w.dialog->m_discovering; }, 5000));
    peer->hangUp();
    ASSERT_TRUE(fwtest::pumpUntil([] { return !GlobalGateway::Instance()->holdGateway(); }, 5000));
    const auto cancelling = fwtest::whenAdapterPrompts(
        [](EmberDialog* ask) { ask->ui->buttonBox->button(QDialogButtonBox::Cancel)->click(); });
    fwtest::moveClock(uiClock, 1000);
    EXPECT_EQ(w.drive.text(QStringLiteral("discover_pushButton")), QStringLiteral("Discover"));
    EXPECT_TRUE(w.drive.isEnabled(QStringLiteral("network_comboBox")));
    EXPECT_FALSE(w.dialog->m_discovering);
}

// A discovery sent while the adapter is already gone but not yet dropped: red "USB Wireless
// Adapter disconnected", the adapter dropped and the joined network forgotten.
TEST_F(AddSensorWireless, DiscoveryOnAGoneAdapter)
{
    Wizard& w = open(9, "discover_radioButton");
    ASSERT_TRUE(w.drive.click(QStringLiteral("discover_pushButton")));
    fwtest::moveClock(uiClock, 100);
    ASSERT_TRUE(untilJoined(*w.dialog));
    ASSERT_TRUE(w.drive.untilIdle());
    EmberGateway* adapter = GlobalGateway::Instance()->getGateway(nullptr, false);
    ASSERT_TRUE(adapter);
    EXPECT_FALSE(w.dialog->m_joinedNetwork.isEmpty());
    peer->hangUp();
    // Its reader notices at once; the shared adapter hears of it only through the event loop.
    QDeadlineTimer limit(5000);
    while (adapter->isTransportConnected() && !limit.hasExpired())
        QThread::yieldCurrentThread();
    ASSERT_FALSE(adapter->isTransportConnected());
    w.dialog->discoverOnNetwork(false);
    ASSERT_TRUE(w.drive.untilIdle());
    EXPECT_EQ(w.drive.text(QStringLiteral("status_label")), QStringLiteral("USB Wireless Adapter disconnected"));
    EXPECT_EQ(w.dialog->ui()->status_label->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(w.drive.text(QStringLiteral("discover_pushButton")), QStringLiteral("Discover"));
    EXPECT_TRUE(w.drive.isEnabled(QStringLiteral("network_comboBox")));
    EXPECT_FALSE(GlobalGateway::Instance()->holdGateway());
    EXPECT_TRUE(w.dialog->m_joinedNetwork.isEmpty());
}

// The adapter pulled out between Connect and Program Now: the shared holder drops it, the
// programming fails as against a silent device, and nothing is freed under the device object.
TEST_F(AddSensorWireless, AdapterPulledOutBeforeProgramming)
{
    addSensor(kFirst, 0x3101, -55, true, 0, kFirstEui);
    Wizard& w = open(3, "enterSerials_radioButton");
    ASSERT_TRUE(w.drive.type(QStringLiteral("serialNumber_lineEdit"), sn8(kFirst)));
    ASSERT_TRUE(w.drive.click(QStringLiteral("connect_pushButton")));
    fwtest::moveClock(uiClock, 100);
    ASSERT_TRUE(untilJoined(*w.dialog));
    ASSERT_TRUE(w.drive.untilIdle());
    ASSERT_TRUE(w.drive.text(QStringLiteral("status2_label")).startsWith(QStringLiteral("Connected to 71000011")));
    ASSERT_TRUE(w.drive.click(QStringLiteral("enterSerial_next_pushButton")));
    peer->hangUp();
    ASSERT_TRUE(fwtest::pumpUntil([] { return !GlobalGateway::Instance()->holdGateway(); }, 5000));
    ASSERT_TRUE(w.drive.click(QStringLiteral("program_pushButton")));
    fwtest::moveClock(uiClock, 100);
    ASSERT_TRUE(w.drive.untilIdle());
    EXPECT_EQ(programStatus(), QStringLiteral("Error communicating"));
    EXPECT_TRUE(w.drive.isEnabled(QStringLiteral("sharedProgram_retry_pushButton")));
    EXPECT_TRUE(map.model->m_sensors.isEmpty());
}

// Under a decimal-comma locale the power meter's CT size is shown and read in that locale:
// Program Now and Program Later with the preset give a meter of 1.0 A, programmed and saved;
// a size the dialog cannot read ("1.0" there) is refused by name, and nothing is added nor
// sent to the device. The locale is read as the program starts: the case runs again in a
// child under a German locale.
TEST_F(AddSensorWireless, PowerMeterUnderADecimalCommaLocale)
{
    if (!fwtest::inRerun()) {
        fwtest::expectPassUnderLocale(QStringLiteral("de_DE.UTF-8"));
        return;
    }
    ASSERT_EQ(QLocale::system().decimalPoint(), QStringLiteral(","));
    const struct
    {
        const char* name;
        const char* ctSize;  // nullptr: the preset as shown
        bool now;
    } rows[] = {
        {"preset, Program Now", nullptr, true},
        {"preset, Program Later", nullptr, false},
        {"a point, Program Now", "1.0", true},
        {"a point, Program Later", "1.0", false},
        {"letters, Program Now", "ten", true},
    };
    addSensor(kFirst, 0x3101, -55, false, 2, kFirstEui);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        while (!map.model->m_sensors.isEmpty())
            ASSERT_TRUE(map.model->deleteSensor(map.model->m_sensors.first()->m_uuid));
        prompts.asked.clear();
        Wizard& w = open(7, "enterSerials_radioButton");
        ASSERT_TRUE(w.drive.type(QStringLiteral("serialNumber_lineEdit"), sn8(kFirst)));
        if (row.now) {
            ASSERT_TRUE(w.drive.click(QStringLiteral("connect_pushButton")));
            fwtest::moveClock(uiClock, 100);
            ASSERT_TRUE(untilJoined(*w.dialog));
            ASSERT_TRUE(w.drive.untilIdle());
            ASSERT_TRUE(w.drive.text(QStringLiteral("status2_label")).startsWith(QStringLiteral("Connected to 71000011")));
        }
        ASSERT_TRUE(w.drive.click(QStringLiteral("enterSerial_next_pushButton")));
        EXPECT_EQ(w.drive.text(QStringLiteral("ctSize_lineEdit")), QStringLiteral("1,0"));
        if (row.ctSize) {
            ASSERT_TRUE(w.drive.type(QStringLiteral("ctSize_lineEdit"), QString::fromLatin1(row.ctSize)));
        }
        const int sent = int(peer->core().unitOf(kFirst)->requests().size());
        const int changes = host.count(QStringLiteral("slotMapChanged"));
        ASSERT_TRUE(w.drive.click(row.now ? QStringLiteral("program_pushButton") : QStringLiteral("program_later_pushButton")));
        fwtest::moveClock(uiClock, 100);
        ASSERT_TRUE(w.drive.untilIdle());
        auto* meter = qobject_cast<CCSPowerMeter*>(map.model->getSensorBySN(kFirst));
        if (row.ctSize) {
            EXPECT_EQ(prompts.titles(), QStringList {QStringLiteral("Field Error")});
            EXPECT_EQ(prompts.asked.value(0).text, QStringLiteral("The CT Size field is invalid."));
            EXPECT_EQ(meter, nullptr);
            EXPECT_TRUE(map.model->m_sensors.isEmpty());
            EXPECT_EQ(peer->core().unitOf(kFirst)->requests().size(), sent);
            EXPECT_EQ(w.page(), w.dialog->ui()->name_page);
            EXPECT_EQ(host.count(QStringLiteral("slotMapChanged")), changes);
            continue;
        }
        EXPECT_TRUE(prompts.asked.isEmpty()) << qPrintable(prompts.titles().join('|'));
        ASSERT_TRUE(meter);
        EXPECT_EQ(meter->m_ctSize, 1.0);
        if (row.now) {
            EXPECT_EQ(programStatus(), QStringLiteral("Success"));
            EXPECT_GT(peer->core().unitOf(kFirst)->requests().size(), sent);
        }
        const QString saved = SensorMap::savedText(map.save());
        EXPECT_TRUE(saved.contains(QRegularExpression(QStringLiteral("ct_size[^0-9,.]*1\\.00[^0-9]"))))
            << qPrintable(saved);
    }
}
