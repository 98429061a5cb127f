// The sensor wizard's USB road against a simulated sensor on a pseudo-terminal:
// the poll, the identity reads and the firmware-code check, Program Later with
// the sensor's own identity, and Program Now with the wait for unplugging.

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <memory>

#include "addsensor_map.h"
#include "closework.h"
#include "devicepauses.h"
#include "discoveryagent.h"
#include "fixtureunitpty.h"
#include "logcapture.h"
#include "offsetclock.h"
#include "sensor_usb.h"
#include "threadgate.h"
#include "workerkit.h"

using addsensortest::SensorMap;
using addsensortest::sn8;
using addsensortest::Wizard;

namespace {

constexpr quint32 kSerial = 0x66000123;

class AddSensorUsb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings().clear();
        map.zone(QStringLiteral("Hall"), QStringLiteral("B07"));
        DiscoveryAgent::setPortLister([this] {
            QList<DiscoveryAgent::UsbPort> ports;
            for (const fwpeer::FixtureUnitPty* u : {unit.get(), second.get()})
                if (u && u->isOpen() && QFile::exists(u->slavePath()))
                    ports.append({u->slavePath(), QStringLiteral("ttyUSB0"), QStringLiteral("cable"), true, 0x0403,
                                  true, 0x6001});
            return ports;
        });
    }
    void TearDown() override
    {
        wizard.reset();
        DiscoveryAgent::setPortLister({});
        second.reset();
        unit.reset();
        QSettings().clear();
    }

    // A sensor on the cable, on network C05, with its firmware code; into: the second cable.
    fwpeer::FixtureUnit& plug(const QString& firmwareCode, std::unique_ptr<fwpeer::FixtureUnitPty>* into = nullptr,
                              quint32 serial = kSerial)
    {
        std::unique_ptr<fwpeer::FixtureUnitPty>& slot = into ? *into : unit;
        slot = std::make_unique<fwpeer::FixtureUnitPty>(serial);
        fwpeer::FixtureUnit& u = slot->unit();
        u.setRegister(0x0000, QStringLiteral("0201030C0A1B"));
        u.setRegister(0x0001, QStringLiteral("66000001"));
        u.setRegister(0x008E, QStringLiteral("00124B0001020304"));
        u.setRegister(0x003A, QStringLiteral("00000003"));
        u.setRegister(0x003B, QStringLiteral("%1").arg(RVNetwork::panidFromNwid(QStringLiteral("C05")), 16, 16, QLatin1Char('0')));
        u.setRegister(0x003C, QStringLiteral("%1").arg(RVNetwork::chmaskFromNwid(QStringLiteral("C05")), 8, 16, QLatin1Char('0')));
        u.setRegister(0x0041, firmwareCode);
        // What programming replaces, so that a run that fails can write it back.
        u.setName(QStringLiteral("Factory"));
        u.setRegister(0x0017, QStringLiteral("003C"));
        u.setRegister(0x0020, QStringLiteral("0000"));
        u.setRegister(0x0073, QString(32, QLatin1Char('0')));
        return u;
    }
    // The temperature/humidity wizard on the USB road; one poll finds and reads the sensor.
    Wizard& openAndPoll(int kind = 3)
    {
        wizard = std::make_unique<Wizard>(kind, map.model.get(), host);
        EXPECT_TRUE(wizard->takeRoad("usb_radioButton"));
        EXPECT_EQ(wizard->page(), wizard->dialog->ui()->usb_page);
        EXPECT_EQ(wizard->drive.text(QStringLiteral("usbConnect_status_label")), QStringLiteral("Searching for a sensor..."));
        fwtest::moveClock(clock, 1000);
        EXPECT_TRUE(settle());
        return *wizard;
    }
    // The cable's exchanges run on workers: until the wizard has taken their end.
    bool settle()
    {
        return fwtest::pumpUntil([this] {
            return !PressWork::isRunning(wizard->dialog->m_usbPress)
                   && !PressWork::isRunning(wizard->dialog->m_programPress);
        }, 30000);
    }

    fwtest::OffsetClock clock;
    fwtest::CurrentClockScope clockScope {&clock};
    fwtest::DevicePauses pauses;
    ScriptedPrompts prompts;
    fwtest::RecordingHost host;
    SensorMap map;
    std::unique_ptr<fwpeer::FixtureUnitPty> unit;
    std::unique_ptr<fwpeer::FixtureUnitPty> second;
    std::unique_ptr<Wizard> wizard;
};

}  // namespace

// A vibration sensor on the temperature/humidity road is refused with both codes; the right
// one goes to the name page showing where it is now.
TEST_F(AddSensorUsb, FirmwareCodeDecidesTheKind)
{
    plug(QStringLiteral("66020000"));
    Wizard& wrong = openAndPoll();
    ASSERT_EQ(prompts.titles(), QStringList {QStringLiteral("Not a TempRhSensor")});
    EXPECT_EQ(prompts.asked[0].text, QStringLiteral("Incorrect firmware code (0x66020000); Was expecting 0x66000000."));
    EXPECT_EQ(wrong.page(), wrong.dialog->ui()->method_page);
    EXPECT_EQ(wrong.dialog->m_sensorUSB, nullptr);
    EXPECT_EQ(clock.activeTimers(), 0);

    prompts.asked.clear();
    plug(QStringLiteral("66000000"));
    Wizard& right = openAndPoll();
    EXPECT_TRUE(prompts.asked.isEmpty());
    ASSERT_EQ(right.page(), right.dialog->ui()->name_page);
    EXPECT_EQ(right.drive.text(QStringLiteral("serialNumber_label")), sn8(kSerial) + QStringLiteral(" (Currently on C05)"));
    EXPECT_EQ(right.dialog->m_eui64, 0x00124B0001020304ull);
    right.drive.screenshot(QStringLiteral("addsensor_usb_name_page"));

    // Program Later keeps the sensor's own serial number and network.
    ASSERT_TRUE(right.drive.click(QStringLiteral("program_later_pushButton")));
    Sensor* added = map.model->getSensorBySN(kSerial);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->m_networkId, QStringLiteral("C05"));
    EXPECT_EQ(added->m_EEeui64, 0x00124B0001020304ull);
    EXPECT_EQ(map.model->getSensorBySN(0), nullptr);
    const QString path = map.save();
    EXPECT_EQ(SensorMap::xpath(path, QStringLiteral("string(//Sensor/@sn)")), sn8(kSerial));
    EXPECT_EQ(SensorMap::xpath(path, QStringLiteral("string(//Sensor/@networkid)")), QStringLiteral("C05"));
}

// Kinds without a cable firmware code never complete the road; a read the device refuses
// is a communication problem.
TEST_F(AddSensorUsb, KindsWithoutACodeAndSilentDevices)
{
    plug(QStringLiteral("66000000"));
    Wizard& cord = openAndPoll(5);
    EXPECT_TRUE(prompts.asked.isEmpty());
    EXPECT_EQ(cord.page(), cord.dialog->ui()->method_page);

    Wizard& meter = openAndPoll(7);
    EXPECT_EQ(prompts.titles(), QStringList {QStringLiteral("Communication Problem")});
    EXPECT_EQ(meter.page(), meter.dialog->ui()->method_page);

    prompts.asked.clear();
    unit->script().reply(QStringLiteral("G0041"), {QStringLiteral("ERROR: 02")});
    Wizard& refusing = openAndPoll(3);
    EXPECT_EQ(prompts.titles(), QStringList {QStringLiteral("Communication Problem")});
    EXPECT_EQ(prompts.asked.value(0).text, QStringLiteral("Can't communicate with device."));
    EXPECT_EQ(refusing.page(), refusing.dialog->ui()->method_page);
}

// Register texts that are no hexadecimal number: the translation warnings, back to the
// method page without the device.
TEST_F(AddSensorUsb, UnreadableRegisterTexts)
{
    const struct
    {
        quint16 reg;
        const char* text;
        const char* warning;
    } cases[] = {
        {0x0000, "0201xyz", "Failed to translate fwRev: 0201xyz"},
        {0x003C, "chmask?", "Failed to translate chmask: chmask?"},
        {0x003B, "no pan", "Failed to translate panid: no pan"},
        {0x008E, "00124B00zz", "Failed to translate EUI64."},
    };
    for (const auto& c : cases) {
        plug(QStringLiteral("66000000")).setRegister(c.reg, QString::fromLatin1(c.text));
        prompts.asked.clear();
        Wizard& w = openAndPoll();
        ASSERT_EQ(prompts.titles(), QStringList {QStringLiteral("Error")}) << c.text;
        EXPECT_EQ(prompts.asked[0].text, QString::fromLatin1(c.warning));
        EXPECT_EQ(w.page(), w.dialog->ui()->method_page);
        EXPECT_EQ(w.dialog->m_sensorUSB, nullptr);
    }
}

// Two sensors on cables: only the first listed is read, and the poll stops.
TEST_F(AddSensorUsb, TwoSensorsOnlyTheFirstIsRead)
{
    plug(QStringLiteral("66000000"));
    plug(QStringLiteral("66000000"), &second, 0x66000999);
    Wizard& w = openAndPoll();
    ASSERT_EQ(w.page(), w.dialog->ui()->name_page);
    EXPECT_EQ(w.drive.text(QStringLiteral("serialNumber_label")), sn8(kSerial) + QStringLiteral(" (Currently on C05)"));
    EXPECT_TRUE(unit->unit().requests().contains(QStringLiteral("G0041")));
    EXPECT_TRUE(second->unit().requests().isEmpty());
    EXPECT_EQ(clock.activeTimers(), 0);
}

// A sensor that refuses the programming: the object is dropped, Retry polls the cable again
// from the USB page and reaches the name page anew.
TEST_F(AddSensorUsb, RetryAfterARefusalPollsAgain)
{
    plug(QStringLiteral("66000000"));
    unit->script().reply(QStringLiteral("!N1"), {QStringLiteral("ERROR: 02")});
    Wizard& w = openAndPoll();
    ASSERT_EQ(w.page(), w.dialog->ui()->name_page);
    ASSERT_TRUE(w.drive.type(QStringLiteral("name_lineEdit"), QStringLiteral("Fridge 2 ")));
    ASSERT_TRUE(w.drive.click(QStringLiteral("program_pushButton")));
    fwtest::moveClock(clock, 100);
    ASSERT_TRUE(settle());
    EXPECT_EQ(w.drive.text(QStringLiteral("sharedProgram_status_label")), QStringLiteral("Error communicating"));
    EXPECT_EQ(w.dialog->m_sensorUSB, nullptr);
    EXPECT_TRUE(map.model->m_sensors.isEmpty());
    ASSERT_TRUE(w.drive.click(QStringLiteral("sharedProgram_retry_pushButton")));
    EXPECT_EQ(w.page(), w.dialog->ui()->usb_page);
    fwtest::moveClock(clock, 1000);
    ASSERT_TRUE(settle());
    ASSERT_EQ(w.page(), w.dialog->ui()->name_page);
    EXPECT_EQ(w.drive.text(QStringLiteral("name_lineEdit")), QStringLiteral("Fridge 2 "));

    // Accepted this time; the stored name is trimmed.
    ASSERT_TRUE(w.drive.click(QStringLiteral("program_pushButton")));
    fwtest::moveClock(clock, 100);
    ASSERT_TRUE(settle());
    Sensor* added = map.model->getSensorBySN(kSerial);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->m_mapName, QStringLiteral("Fridge 2"));
}

// Program Now over the cable, then the wait until the sensor is unplugged.
TEST_F(AddSensorUsb, ProgramNowThenUnplug)
{
    plug(QStringLiteral("66000000"));
    Wizard& w = openAndPoll();
    ASSERT_EQ(w.page(), w.dialog->ui()->name_page);
    ASSERT_TRUE(w.drive.click(QStringLiteral("program_pushButton")));
    fwtest::moveClock(clock, 100);
    ASSERT_TRUE(settle());
    EXPECT_EQ(w.drive.text(QStringLiteral("sharedProgram_status_label")),
              QStringLiteral("Programming Complete\n\n*** Please DISCONNECT the device from the USB port ***"));
    Sensor* added = map.model->getSensorBySN(kSerial);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->m_networkId, QStringLiteral("B07"));
    EXPECT_TRUE(unit->unit().requests().contains(QStringLiteral("!N1")));
    EXPECT_TRUE(w.drive.isEnabled(QStringLiteral("sharedProgram_cancel_pushButton")));

    // Still attached: asked again 2 s later.
    fwtest::moveClock(clock, 100);
    ASSERT_TRUE(settle());
    EXPECT_NE(w.dialog->m_sensorUSB, nullptr);
    unit->hangUp();
    fwtest::moveClock(clock, 2000);
    ASSERT_TRUE(settle());
    EXPECT_EQ(w.dialog->m_sensorUSB, nullptr);
    EXPECT_EQ(w.drive.text(QStringLiteral("sharedProgram_status_label")), QStringLiteral("Sensor Disconnected"));
    EXPECT_EQ(w.drive.text(QStringLiteral("sharedProgram_cancel_pushButton")), QStringLiteral("Done"));
    EXPECT_TRUE(w.drive.isEnabled(QStringLiteral("sharedProgram_addAnother_pushButton")));

    // Add Another: the USB page, polling for the next sensor.
    ASSERT_TRUE(w.drive.click(QStringLiteral("sharedProgram_addAnother_pushButton")));
    EXPECT_EQ(w.page(), w.dialog->ui()->usb_page);
    EXPECT_EQ(clock.activeTimers(), 1);
}

// Program Now over the cable that fails part-way writes back, newest first, what it changed:
// the sensor's registers and name end as they were. A sensor that stops answering on the way
// keeps the rest, and the end names it as partly programmed with every value it kept.
TEST_F(AddSensorUsb, AFailurePartWayPutsBackWhatWasWritten)
{
    struct Case
    {
        const char* name;
        const char* refused;      // answered once with an error
        const char* silentAfter;  // the sensor answers the request that begins so, then nothing
    };
    const Case cases[] = {
        {"aggregator refused", "S0020", nullptr},
        {"network key refused", "S0073", nullptr},
        {"network command refused", "!N1", nullptr},
        {"silent after the aggregator", nullptr, "S0020"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fwpeer::FixtureUnit& u = plug(QStringLiteral("66000000"));
        const QMap<quint32, QString> before = u.registers();
        if (c.refused)
            unit->script().reply(QLatin1String(c.refused), {QStringLiteral("ERROR: 02")}, 1);
        if (c.silentAfter) {
            fwpeer::FixtureUnitScript* script = &unit->script();
            const QString after = QLatin1String(c.silentAfter);
            u.setRequestHook([script, after](const QString& request) {
                if (request.startsWith(after))
                    script->silence(QString(), -1);
            });
        }
        prompts.asked.clear();
        Wizard& w = openAndPoll();
        ASSERT_EQ(w.page(), w.dialog->ui()->name_page);
        ASSERT_TRUE(w.dialog->m_sensorUSB);
        if (c.silentAfter)
            w.dialog->m_sensorUSB->setCommandTimeoutMs(3000);  // each unanswered command waits the real time
        ASSERT_TRUE(w.drive.type(QStringLiteral("name_lineEdit"), QStringLiteral("Fridge 6")));
        ASSERT_TRUE(w.drive.click(QStringLiteral("program_pushButton")));
        fwtest::moveClock(clock, 100);
        ASSERT_TRUE(settle());
        u.setRequestHook({});
        ASSERT_TRUE(w.drive.isEnabled(QStringLiteral("sharedProgram_retry_pushButton")));
        EXPECT_TRUE(u.requests().contains(QStringLiteral("T Fridge 6")));
        const QString text = w.drive.text(QStringLiteral("sharedProgram_status_label"));
        if (c.refused) {
            EXPECT_EQ(text, QStringLiteral("Error communicating"));
            EXPECT_EQ(u.registers(), before);
            EXPECT_EQ(u.name(), QStringLiteral("Factory"));
            EXPECT_TRUE(prompts.asked.isEmpty());
        } else {
            EXPECT_TRUE(text.startsWith(QStringLiteral("Error communicating\n\nSensor 66000123 is partly programmed (")))
                << qPrintable(text);
            EXPECT_EQ(u.name(), QStringLiteral("Fridge 6"));
            EXPECT_TRUE(text.contains(QStringLiteral("name"))) << qPrintable(text);
            const QMap<quint32, QString> after = u.registers();
            for (auto it = after.cbegin(); it != after.cend(); ++it) {
                if (before.value(it.key()) == it.value())
                    continue;
                const QString reg =
                    QStringLiteral("register ") + QStringLiteral("%1").arg(it.key(), 4, 16, QLatin1Char('0')).toUpper();
                EXPECT_TRUE(text.contains(reg)) << qPrintable(text) << " " << qPrintable(reg);
            }
            ASSERT_EQ(prompts.titles(), QStringList {QStringLiteral("Partly Programmed")});
        }
        EXPECT_TRUE(map.model->m_sensors.isEmpty());
        wizard.reset();
    }
}

// The wizard closed (its close or Escape: Cancel is disabled meanwhile) while Program Now over
// the cable has one request out: the run ends there. After the close only the write-back of
// what the run wrote goes out: reads of those values and writes of the values from before. The
// sensor ends as it was, or a box tells what it is left holding.
TEST_F(AddSensorUsb, ClosedDuringProgramNowSendsNoMoreStepsAndPutsBack)
{
    enum class Out { Close, Escape };
    struct Case
    {
        const char* name;
        const char* heldAt;  // the request out at the close
        Out out;
        bool silentAfter;  // the sensor answers that request, then nothing
    };
    const Case cases[] = {
        {"closed at a read", "G0017", Out::Close, false},
        {"Escape at the name's write", "T Fridge 6", Out::Escape, false},
        {"closed at a register's write", "S0020", Out::Close, false},
        {"Escape at a register's write, the sensor silent from then on", "S0020", Out::Escape, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fwpeer::FixtureUnit& u = plug(QStringLiteral("66000000"));
        const QMap<quint32, QString> before = u.registers();
        prompts.asked.clear();
        Wizard& w = openAndPoll();
        ASSERT_EQ(w.page(), w.dialog->ui()->name_page);
        ASSERT_TRUE(w.drive.type(QStringLiteral("name_lineEdit"), QStringLiteral("Fridge 6")));

        fwtest::LogCapture log(100);
        fwtest::ThreadGate gate;
        std::atomic<int> held {-1};  // the held request's place in the unit's log
        const QString heldAt = QLatin1String(c.heldAt);
        fwpeer::FixtureUnitScript* script = &unit->script();
        const bool silentAfter = c.silentAfter;
        u.setRequestHook([&u, &gate, &held, heldAt, script, silentAfter](const QString& request) {
            if (held.load() >= 0 || !request.startsWith(heldAt))
                return;
            held = int(u.requests().size());
            if (silentAfter)
                script->silence(QString(), -1);
            gate.hold();
        });
        ASSERT_TRUE(w.drive.click(QStringLiteral("program_pushButton")));
        fwtest::moveClock(clock, 100);
        ASSERT_TRUE(fwtest::pumpUntil([&] { return gate.reached(); }, 10000));
        const QPointer<PressWork> press = w.dialog->m_programPress;
        ASSERT_TRUE(press);
        // Queued after the wizard's own handling of the run's end: once here, that is over.
        QObject endSeen;
        bool ended = false;
        QObject::connect(press, &QThread::finished, &endSeen, [&ended] { ended = true; }, Qt::QueuedConnection);
        EXPECT_FALSE(w.drive.isEnabled(QStringLiteral("sharedProgram_cancel_pushButton")));
        if (c.out == Out::Escape)
            QTest::keyClick(w.dialog.get(), Qt::Key_Escape);
        else
            w.dialog->close();
        EXPECT_FALSE(w.dialog->isVisible());
        ASSERT_TRUE(fwtest::pumpUntil([&] { return !press || press->isCancelled(); }, 5000));
        gate.open();
        if (c.silentAfter) {
            // The write-back's first read is unanswered: it waits to the stop's deadline.
            ASSERT_TRUE(fwtest::pumpUntil([&] { return u.requests().size() > held + 1; }, 10000));
            fwtest::moveClock(clock, KXWorker::s_finishMs + 1);
        }
        ASSERT_TRUE(fwtest::pumpUntil([&] { return ended && !press; }, 20000));
        ASSERT_TRUE(unit->waitUntilHandled(5000));  // what the run sent, answered or not
        u.setRequestHook({});

        const QStringList sent = u.requests();
        ASSERT_GE(held, 0);
        // What the run wrote before the close, by command head ("T", "S0017"), and what may
        // follow the close: a read of one of those, or a write of its value from before.
        QStringList written;
        for (const QString& r : sent.mid(0, held + 1))
            if (r.startsWith(QLatin1String("T ")) || r.startsWith(QLatin1Char('S')))
                written << r.section(QLatin1Char(' '), 0, 0);
        const auto beforeOf = [&](const QString& head) {
            return head == QLatin1String("T") ? QStringLiteral("Factory")
                                              : before.value(head.mid(1).toUInt(nullptr, 16));
        };
        for (const QString& r : sent.mid(held + 1)) {
            const QString head = r.startsWith(QLatin1Char('G')) ? QStringLiteral("S") + r.mid(1)
                                                                 : r.section(QLatin1Char(' '), 0, 0);
            const bool read = r == QLatin1String("T") || r.startsWith(QLatin1Char('G'));
            const bool putBack =
                !read && r.section(QLatin1Char(' '), 1).compare(beforeOf(head), Qt::CaseInsensitive) == 0;
            EXPECT_TRUE(written.contains(head) && (read || putBack))
                << "sent after the close: " << qPrintable(r) << " (" << qPrintable(sent.join(QStringLiteral(", ")))
                << ")";
        }
        EXPECT_TRUE(map.model->m_sensors.isEmpty());

        // What the sensor holds: as before, or told in a box once the wizard is gone.
        QStringList changed;
        if (u.name() != QLatin1String("Factory"))
            changed << QStringLiteral("name");
        const QMap<quint32, QString> after = u.registers();
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            if (before.value(it.key()) != it.value())
                changed << QStringLiteral("register ")
                                   + QStringLiteral("%1").arg(it.key(), 4, 16, QLatin1Char('0')).toUpper();
        if (!c.silentAfter) {
            EXPECT_TRUE(changed.isEmpty()) << qPrintable(changed.join(QStringLiteral(", ")));
            EXPECT_TRUE(prompts.asked.isEmpty()) << qPrintable(prompts.titles().join(QStringLiteral(", ")));
            // Each write-back was awaited and taken: none is named as not written back.
            EXPECT_TRUE(log.matching(QStringLiteral("partly programmed")).isEmpty());
        } else {
            EXPECT_FALSE(changed.isEmpty());
            ASSERT_EQ(prompts.titles(), QStringList {QStringLiteral("Partly Programmed")});
            const QString text = prompts.asked[0].text;
            EXPECT_TRUE(text.startsWith(QStringLiteral("Sensor 66000123 is partly programmed ("))) << qPrintable(text);
            for (const QString& item : std::as_const(changed))
                EXPECT_TRUE(text.contains(item)) << qPrintable(text) << " " << qPrintable(item);
        }
        wizard.reset();
    }
}

namespace {

// Holds the first pause of a second on a worker (the one after the network command) until the
// gate opens.
fwtest::ThreadGate* s_pauseGate = nullptr;
std::atomic<bool> s_pauseHeld {false};
void holdTheNetworkCommandsPause(int ms)
{
    if (ms == 1000 && s_pauseGate && KXWorker::current() && !s_pauseHeld.exchange(true))
        s_pauseGate->hold();
}

}  // namespace

// The wizard closed once the sensor has taken the last step (in the pause after its network
// command): the run has nothing to put back, and the sensor, programmed but not in the map,
// is told about once the wizard is gone.
TEST_F(AddSensorUsb, ClosedAsTheLastStepEndsTellsTheSensorIsNotInTheMap)
{
    fwpeer::FixtureUnit& u = plug(QStringLiteral("66000000"));
    Wizard& w = openAndPoll();
    ASSERT_EQ(w.page(), w.dialog->ui()->name_page);
    ASSERT_TRUE(w.drive.type(QStringLiteral("name_lineEdit"), QStringLiteral("Fridge 6")));
    fwtest::ThreadGate gate;
    s_pauseGate = &gate;
    s_pauseHeld = false;
    const DevicePause::Handler previous = DevicePause::setHandler(&holdTheNetworkCommandsPause);
    ASSERT_TRUE(w.drive.click(QStringLiteral("program_pushButton")));
    fwtest::moveClock(clock, 100);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return gate.reached(); }, 10000));
    const QPointer<PressWork> press = w.dialog->m_programPress;
    ASSERT_TRUE(press);
    QObject endSeen;
    bool ended = false;
    QObject::connect(press, &QThread::finished, &endSeen, [&ended] { ended = true; }, Qt::QueuedConnection);
    w.dialog->close();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return !press || press->isCancelled(); }, 5000));
    gate.open();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return ended && !press; }, 20000));
    DevicePause::setHandler(previous);
    s_pauseGate = nullptr;
    ASSERT_TRUE(unit->waitUntilHandled(5000));

    EXPECT_EQ(u.requests().last(), QStringLiteral("!N1"));
    EXPECT_EQ(u.name(), QStringLiteral("Fridge 6"));
    EXPECT_TRUE(map.model->m_sensors.isEmpty());
    ASSERT_EQ(prompts.titles(), QStringList {QStringLiteral("Sensor Not Added")});
    EXPECT_EQ(prompts.asked[0].text,
              QStringLiteral("Sensor 66000123 was programmed, but the wizard closed before it was added to the map."));
}
