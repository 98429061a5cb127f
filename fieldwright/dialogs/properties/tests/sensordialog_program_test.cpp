// The sensor editor's program page against the simulated radio coprocessor of
// the shared adapter and a simulated sensor on a pseudo-terminal: the
// wireless sequence with its pauses and reply time-outs, the address lookup,
// Retry, the cable road's checks, and no network key in the log.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMutex>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>

#include <bit>
#include <memory>

#include "adapterseams.h"
#include "ccspowermeter.h"
#include "devicepause.h"
#include "closework.h"
#include "dialogdriver.h"
#include "discoveryagent.h"
#include "embergateway.h"
#include "fixtureunitpty.h"
#include "globalgateway.h"
#include "kxaiosensor.h"
#include "logcapture.h"
#include "offsetclock.h"
#include "radiocoprocessorpty.h"
#include "scriptedprompts.h"
#include "sensordialog.h"
#include "sensoredit_map.h"
#include "shortaddresscache.h"
#include "smartcord.h"
#include "temprhsensor.h"
#include "vibesensor.h"
#include "workerkit.h"

using fwpeer::EzspCoprocessor;
using sensoredittest::EditMap;
using sensoredittest::zoneText;

namespace {

constexpr quint32 kSn = 0x71000011;
constexpr int kOldTimeout = 7000;
const QString kKey = QStringLiteral("C3A95F17E2804BD6195E7A0C8F3D26B4");

// The adapter's reply time-outs seen by the waits of the calling threads.
class SamplingClock : public sensoredittest::PacedClock
{
public:
    void pause(int ms) override
    {
        if (Gateway* g = adapter.load()) {
            QMutexLocker locker(&lock);
            seen.insert(g->deviceCommandTimeout());
        }
        PacedClock::pause(ms);
    }
    QSet<int> takeSeen()
    {
        QMutexLocker locker(&lock);
        return std::exchange(seen, {});
    }
    std::atomic<Gateway*> adapter {nullptr};

private:
    QMutex lock;
    QSet<int> seen;
};

// Each device pause with what had happened by then.
struct Pause
{
    int ms;
    int requests;
    int timeout;
};
QList<Pause> s_pauses;
std::shared_ptr<fwpeer::FixtureUnit> s_unit;
Gateway* s_adapter = nullptr;
void recordPause(int ms)
{
    s_pauses.append({ms, s_unit ? int(s_unit->requests().size()) : -1, s_adapter ? s_adapter->deviceCommandTimeout() : -1});
}

class SensorDialogProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings().clear();
        s_pauses.clear();
        previousPause = DevicePause::setHandler(&recordPause);
        savedKeys = RVNetwork::s_EncryptionKeys;
        QStringList keys {QString(32, QLatin1Char('0'))};
        for (int i = 1; i < 17; ++i)
            keys << (i == 5 ? kKey : QString(32, QLatin1Char('0')));
        RVNetwork::s_EncryptionKeys = keys;
        peer = std::make_unique<fwpeer::RadioCoprocessorPty>();
        seams = std::make_unique<fwtest::AdapterSeams>(
            [this] {
                return peer && peer->isOpen() && QFile::exists(peer->slavePath()) ? QStringList {peer->slavePath()}
                                                                                 : QStringList {};
            },
            &clock, &gwClock);
        for (const char* nwid : {"B07", "C05E"})
            onAir(QString::fromLatin1(nwid));
        vault = map.zone(QStringLiteral("Vault"), QStringLiteral("C05E"));
        ShortAddressCache::Instance()->removeAddressForSN(kSn);
        adapter = GlobalGateway::Instance()->getGateway(nullptr, true);
        ASSERT_TRUE(adapter);
        adapter->m_deviceCommandTimeout = kOldTimeout;
        s_adapter = adapter;
    }
    void TearDown() override
    {
        if (HasFailure())
            for (const QString& line : log.lines())
                std::printf("log| %s\n", qPrintable(line));
        dialog.reset();
        s_adapter = nullptr;
        gwClock.adapter = nullptr;
        s_unit.reset();
        DiscoveryAgent::setPortLister({});
        cable.reset();
        seams.reset();
        peer.reset();
        DevicePause::setHandler(previousPause);
        RVNetwork::s_EncryptionKeys = savedKeys;
        QSettings().clear();
    }
    void onAir(const QString& nwid)
    {
        quint32 group = 0, freq = 0;
        bool encrypted = false;
        quint16 shortPan = 0;
        RVNetwork::groupAndFreqFromNwid(nwid, &group, &freq, &encrypted);
        RVNetwork::shortPanIDFromGroupAndFreq(group, freq, encrypted, &shortPan);
        peer->core().addNetwork(
            {RVNetwork::panidFromNwid(nwid), shortPan, quint8(std::countr_zero(RVNetwork::chmaskFromNwid(nwid))), -50});
    }
    // A sensor node on the air (sleepy for kinds 3 and 6); its unit answers the registers read.
    std::shared_ptr<fwpeer::FixtureUnit> addNode(int kind, std::shared_ptr<fwpeer::FixtureUnitScript>* script = nullptr)
    {
        EzspCoprocessor::RadioNode n;
        n.serialNumber = kSn;
        n.shortAddress = 0x3101;
        n.sleepy = kind == 3 || kind == 6;
        n.kindMask = n.sleepy ? 0 : 2;
        n.eui64 = 0x000B57FFFE000011ull;
        n.unit = std::make_shared<fwpeer::FixtureUnit>(kSn);
        n.unit->setRegister(0x0000, QStringLiteral("0201030C0A1B"));
        n.unit->setRegister(0x0001, QStringLiteral("66000001"));
        n.unit->setRegister(0x008E, QStringLiteral("000B57FFFE000011"));
        n.unit->setRegister(0x003A, QStringLiteral("00000003"));
        n.script = std::make_shared<fwpeer::FixtureUnitScript>();
        if (script)
            *script = n.script;
        peer->core().addNode(n);
        s_unit = n.unit;
        return n.unit;
    }
    // The cable's pseudo-terminal is listed while it is open.
    void listCable()
    {
        DiscoveryAgent::setPortLister([this] {
            QList<DiscoveryAgent::UsbPort> ports;
            if (cable && cable->isOpen() && QFile::exists(cable->slavePath()))
                ports.append({cable->slavePath(), QStringLiteral("ttyUSB0"), QStringLiteral("cable"), true, 0x0403,
                              true, 0x6001});
            return ports;
        });
    }
    // A sensor on the cable with the firmware code in register 0x41.
    fwpeer::FixtureUnit& plugCable(quint32 serial, const QString& code)
    {
        cable = std::make_unique<fwpeer::FixtureUnitPty>(serial);
        fwpeer::FixtureUnit& u = cable->unit();
        u.setRegister(0x0000, QStringLiteral("0201030C0A1B"));
        u.setRegister(0x0001, QStringLiteral("66000001"));
        u.setRegister(0x008E, QStringLiteral("00124B0001020304"));
        u.setRegister(0x003A, QStringLiteral("00000003"));
        u.setRegister(0x0041, code);
        return u;
    }
    SensorDialog& open(Sensor* s)
    {
        dialog = std::make_unique<SensorDialog>(map.model.get(), s);
        drive = std::make_unique<fwtest::DialogDriver>(dialog.get());
        dialog->show();
        return *dialog;
    }
    // Next on the edit page, the road, Continue, and the road's run.
    void program(const char* road)
    {
        ASSERT_TRUE(drive->click(QStringLiteral("editAction_pushButton")));
        ASSERT_EQ(dialog->ui->stackedWidget->currentWidget(), dialog->ui->program_page);
        ASSERT_TRUE(drive->setChecked(QString::fromLatin1(road), true));
        pressAction();
    }
    void pressAction()
    {
        ASSERT_TRUE(drive->click(QStringLiteral("syncAction_pushButton")));
        EXPECT_FALSE(drive->isEnabled(QStringLiteral("syncCancel_pushButton")));
        EXPECT_FALSE(drive->isEnabled(QStringLiteral("syncBack_pushButton")));
        fwtest::moveClock(uiClock, 1000);
        ASSERT_TRUE(cableIdle());
        ASSERT_TRUE(drive->untilIdle());  // the wireless road's run on its worker
    }
    // The cable road's search and sync on their workers have ended.
    bool cableIdle()
    {
        return fwtest::pumpUntil([this] { return !dialog || !PressWork::isRunning(dialog->m_syncPress); }, 30000);
    }
    QString status() const { return drive->text(QStringLiteral("status_label")); }
    bool statusRed() const
    {
        return dialog->ui->status_label->palette().color(QPalette::Active, QPalette::WindowText) == QColor(Qt::red);
    }
    void expectRetry(const QString& failure)
    {
        EXPECT_EQ(status(), failure);
        EXPECT_TRUE(statusRed());
        EXPECT_EQ(drive->text(QStringLiteral("syncAction_pushButton")), QStringLiteral("Retry"));
        EXPECT_TRUE(drive->isEnabled(QStringLiteral("syncAction_pushButton")));
        EXPECT_TRUE(drive->isEnabled(QStringLiteral("syncCancel_pushButton")));
    }
    int joins() const { return int(peer->core().frameIds().count(0x1F)); }
    void expectNoKeyInLog() const
    {
        QString reversed;
        for (qsizetype i = kKey.size() - 2; i >= 0; i -= 2)
            reversed += kKey.mid(i, 2);
        for (const QString& line : log.lines())
            for (const QString& key : {kKey, reversed})
                ASSERT_FALSE(line.contains(key, Qt::CaseInsensitive)) << qPrintable(line);
    }

    fwtest::LogCapture log {1000};
    sensoredittest::PacedClock clock;
    SamplingClock gwClock;
    sensoredittest::PacedClock uiClock;
    fwtest::CurrentClockScope uiClockScope {&uiClock};
    DevicePause::Handler previousPause = nullptr;
    QStringList savedKeys;
    std::unique_ptr<fwpeer::RadioCoprocessorPty> peer;
    std::unique_ptr<fwtest::AdapterSeams> seams;
    std::unique_ptr<fwpeer::FixtureUnitPty> cable;
    EmberGateway* adapter = nullptr;
    ScriptedPrompts prompts;
    EditMap map;
    RVZone* vault = nullptr;
    std::unique_ptr<SensorDialog> dialog;
    std::unique_ptr<fwtest::DialogDriver> drive;
};

}  // namespace

// The vibration mode first, each write followed by its 1 s pause, all at the 20 s reply
// time-out; the move to an encrypted zone's network keeps its key out of the log; "Done"
// stores and a new opening shows "Done".
TEST_F(SensorDialogProgram, WirelessVibrationSensor)
{
    const auto unit = addNode(6);
    auto* s = map.sensor<VibeSensor>(6, kSn);
    s->setMapMode(2);
    s->setEEMode(2);
    SensorDialog& d = open(s);
    EXPECT_FALSE(d.ui->tempRhWarning_label->isHidden());
    ASSERT_TRUE(drive->setChecked(QStringLiteral("vibrationMode_radioButton"), true));
    ASSERT_TRUE(drive->choose(QStringLiteral("zone_comboBox"), zoneText(vault)));
    ASSERT_TRUE(drive->click(QStringLiteral("editAction_pushButton")));
    ASSERT_TRUE(drive->click(QStringLiteral("syncAction_pushButton")));
    EXPECT_EQ(status(), QStringLiteral("Wirelessly syncing 71000011..."));
    fwtest::moveClock(uiClock, 10);
    ASSERT_TRUE(drive->untilIdle());
    ASSERT_EQ(status(), QStringLiteral("Sync complete for 71000011"));
    EXPECT_FALSE(statusRed());

    const QStringList requests = unit->requests();
    // Each mode register read before its write, the value it replaces kept.
    ASSERT_GE(requests.size(), 10);
    EXPECT_EQ(requests.mid(0, 10),
              (QStringList {QStringLiteral("G0101"), QStringLiteral("S0101 10"), QStringLiteral("G0102"),
                            QStringLiteral("S0102 1500"), QStringLiteral("G0103"), QStringLiteral("S0103 01"),
                            QStringLiteral("G0104"), QStringLiteral("S0104 03"), QStringLiteral("G0105"),
                            QStringLiteral("S0105 10")}));
    ASSERT_GE(s_pauses.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(s_pauses[i].ms, 1000) << i;
        EXPECT_EQ(s_pauses[i].requests, 2 * (i + 1)) << i;
    }
    for (const Pause& p : std::as_const(s_pauses))
        EXPECT_EQ(p.timeout, 20000);
    EXPECT_EQ(adapter->deviceCommandTimeout(), kOldTimeout);
    EXPECT_TRUE(requests.contains(QStringLiteral("T Cold room")));
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const QString& r) { return r.startsWith("S0073"); }));
    EXPECT_EQ(s->m_networkId, QStringLiteral("C05E"));
    EXPECT_EQ(s->getEEMode(), 1u);
    EXPECT_EQ(s->getMapMode(), 1u);
    EXPECT_EQ(s->m_zoneId, vault->m_zoneId);
    EXPECT_EQ(d.m_deviceName, QStringLiteral("Cold room"));
    // The key went to the device, and nowhere into the log.
    QString reversed;
    for (qsizetype i = kKey.size() - 2; i >= 0; i -= 2)
        reversed += kKey.mid(i, 2);
    EXPECT_TRUE(requests.contains(QStringLiteral("S0073 ") + reversed)) << qPrintable(requests.join('|'));
    expectNoKeyInLog();
    EXPECT_FALSE(drive->isEnabled(QStringLiteral("syncCancel_pushButton")));
    drive->screenshot(QStringLiteral("sensordialog_programmed"));
    ASSERT_TRUE(drive->click(QStringLiteral("syncAction_pushButton")));
    EXPECT_EQ(d.result(), QDialog::Accepted);

    open(s);
    EXPECT_EQ(drive->text(QStringLiteral("editAction_pushButton")), QStringLiteral("Done"));
}

// A device that refuses the report interval: "Sync failed", Retry, and the adapter's time-out
// back at its old value.
TEST_F(SensorDialogProgram, FailedProgrammingRestoresTheTimeout)
{
    std::shared_ptr<fwpeer::FixtureUnitScript> script;
    addNode(3, &script);
    script->reply(QStringLiteral("S0017"), {QStringLiteral("ERROR: 02")}, -1);
    auto* s = map.sensor<TempRhSensor>(3, kSn);
    open(s);
    ASSERT_TRUE(drive->type(QStringLiteral("name_lineEdit"), QStringLiteral("Freezer 3")));
    program("syncNowWireless_radioButton");
    expectRetry(QStringLiteral("Sync failed for 71000011"));
    EXPECT_EQ(adapter->deviceCommandTimeout(), kOldTimeout);
    ASSERT_FALSE(s_pauses.isEmpty());
    for (const Pause& p : std::as_const(s_pauses))
        EXPECT_EQ(p.timeout, 20000);
    // The device did not take the edit: the record keeps what it had.
    EXPECT_EQ(s->m_mapName, QStringLiteral("Cold room"));
    drive->screenshot(QStringLiteral("sensordialog_sync_failed"));
}

// Programming that fails on either road, then Cancel: the saved map is byte for byte the one
// before and the map was never reported changed; a success on the same road reports it once.
TEST_F(SensorDialogProgram, FailedProgrammingLeavesTheMapAsItWas)
{
    listCable();
    std::shared_ptr<fwpeer::FixtureUnitScript> air;
    addNode(3, &air);
    auto* s = map.sensor<TempRhSensor>(3, kSn);
    for (const char* road : {"syncNowWireless_radioButton", "syncNowUSB_radioButton"}) {
        SCOPED_TRACE(road);
        const std::string before = EditMap::savedText(map.save("sensorprogram_before"));
        fwpeer::FixtureUnitScript* script = air.get();
        if (QByteArray(road) == "syncNowUSB_radioButton") {
            plugCable(kSn, QStringLiteral("66000000"));
            script = &cable->script();
        }
        script->reply(QStringLiteral("S0017"), {QStringLiteral("ERROR: 02")}, -1);
        open(s);
        QSignalSpy changed(dialog.get(), &SensorDialog::sigMapChanged);
        ASSERT_TRUE(drive->type(QStringLiteral("name_lineEdit"), QStringLiteral("Freezer 3")));
        ASSERT_TRUE(drive->choose(QStringLiteral("zone_comboBox"), zoneText(vault)));
        program(road);
        fwtest::moveClockUntil(uiClock, [this] { return statusRed(); });
        expectRetry(QStringLiteral("Sync failed for 71000011"));
        ASSERT_TRUE(drive->click(QStringLiteral("syncCancel_pushButton")));
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(EditMap::savedText(map.save("sensorprogram_after")), before);

        script->clear();
        open(s);
        QSignalSpy programmed(dialog.get(), &SensorDialog::sigMapChanged);
        ASSERT_TRUE(drive->type(QStringLiteral("name_lineEdit"), QStringLiteral("Freezer 3")));
        program(road);
        fwtest::moveClockUntil(uiClock, [this] { return status().startsWith(QStringLiteral("Sync complete")); });
        EXPECT_EQ(programmed.count(), 1);
        EXPECT_EQ(s->m_mapName, QStringLiteral("Freezer 3"));
        EXPECT_EQ(s->m_EEname, QStringLiteral("Freezer 3"));
        // Back as before for the other road.
        s->m_mapName = s->m_EEname = QStringLiteral("Cold room");
        dialog.reset();
    }
}

// The lookup waits 20 s for the sleepy kinds and 5 s for the others; a failed lookup offers
// Retry, which joins again before the next lookup.
TEST_F(SensorDialogProgram, LookupTimeoutsAndRetryJoinsAgain)
{
    const struct
    {
        int kind;
        int timeout;
    } kinds[] = {{6, 20000}, {4, 5000}, {5, 5000}, {7, 5000}, {8, 5000}, {9, 5000}, {3, 20000}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        dialog.reset();
        if (Sensor* old = map.model->getSensorBySN(kSn))
            map.model->deleteSensor(old->m_uuid);
        Sensor* s = k.kind == 6   ? static_cast<Sensor*>(map.sensor<VibeSensor>(6, kSn))
                    : k.kind == 4 ? static_cast<Sensor*>(map.sensor<KXAIOSensor>(4, kSn))
                    : k.kind == 7 ? static_cast<Sensor*>(map.sensor<CCSPowerMeter>(7, kSn))
                                  : map.sensor<Sensor>(k.kind, kSn);
        open(s);
        ASSERT_TRUE(drive->type(QStringLiteral("name_lineEdit"), QStringLiteral("Renamed")));
        gwClock.takeSeen();
        gwClock.adapter = adapter;
        const int joinsBefore = joins();
        const qint64 before = gwClock.steadyMs();
        program("syncNowWireless_radioButton");
        gwClock.adapter = nullptr;
        expectRetry(QStringLiteral("Failed to connect to 71000011"));
        const QSet<int> seen = gwClock.takeSeen();
        EXPECT_TRUE(seen.contains(k.timeout));
        EXPECT_FALSE(seen.contains(k.timeout == 5000 ? 20000 : 5000));
        EXPECT_GE(gwClock.steadyMs() - before, k.timeout);
        EXPECT_EQ(adapter->deviceCommandTimeout(), kOldTimeout);
        EXPECT_GT(joins(), joinsBefore);
        if (k.kind != 3)
            continue;
        // Retry with the node on the air now: a join, then the lookup that finds it.
        addNode(3);
        const int joinsAtRetry = joins();
        log.clear();
        pressAction();
        EXPECT_GT(joins(), joinsAtRetry);
        const QStringList lines = log.lines();
        const auto first = [&lines](const QString& text) {
            for (int i = 0; i < lines.size(); ++i)
                if (lines[i].contains(text))
                    return i;
            return -1;
        };
        const int joined = first(QStringLiteral("as router: 1"));
        const int looked = first(QStringLiteral("---------- issueSleepyARPCommand"));
        ASSERT_GE(joined, 0);
        ASSERT_GE(looked, 0);
        EXPECT_LT(joined, looked);
        EXPECT_EQ(status(), QStringLiteral("Sync complete for 71000011"));
        EXPECT_EQ(ShortAddressCache::Instance()->getAddressForSN(kSn), 0x3101);
    }
}

// A failed join and a cancelled adapter prompt end in red with Retry, not in a dead end.
TEST_F(SensorDialogProgram, FailedJoinOffersRetry)
{
    prompts.answers = {QMessageBox::No, QMessageBox::No};
    auto* s = map.sensor<TempRhSensor>(3, kSn);
    s->m_networkId = QStringLiteral("D09");  // nobody forms it, and coordinating is declined
    open(s);
    program("syncNowWireless_radioButton");
    expectRetry(QStringLiteral("Did not join network"));
}

// The cable road: another sensor is named with the one wanted; a wrong firmware code names
// both codes; a sensor that stops answering gives the red failure; each offers Retry.
TEST_F(SensorDialogProgram, UsbRoadChecks)
{
    listCable();
    auto* s = map.sensor<TempRhSensor>(3, kSn);
    open(s);
    ASSERT_TRUE(drive->type(QStringLiteral("name_lineEdit"), QStringLiteral("Freezer 4")));
    ASSERT_TRUE(drive->click(QStringLiteral("editAction_pushButton")));
    ASSERT_TRUE(drive->setChecked(QStringLiteral("syncNowUSB_radioButton"), true));

    // Nothing plugged in: the search goes on.
    ASSERT_TRUE(drive->click(QStringLiteral("syncAction_pushButton")));
    EXPECT_EQ(status(), QStringLiteral("Searching: please connect device 71000011 to this computer using a USB cable."));
    fwtest::moveClock(uiClock, 1000);
    ASSERT_TRUE(cableIdle());
    EXPECT_TRUE(dialog->m_usbSearchTimer->isActive());
    // Closing from the title bar during the search rejects the dialog and ends the search.
    dialog->close();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->m_usbSearchTimer->isActive());
    open(s);
    ASSERT_TRUE(drive->type(QStringLiteral("name_lineEdit"), QStringLiteral("Freezer 4")));
    ASSERT_TRUE(drive->click(QStringLiteral("editAction_pushButton")));
    ASSERT_TRUE(drive->setChecked(QStringLiteral("syncNowUSB_radioButton"), true));
    ASSERT_TRUE(drive->click(QStringLiteral("syncAction_pushButton")));

    plugCable(0x71000099, QStringLiteral("66000000"));
    fwtest::moveClock(uiClock, 1000);
    ASSERT_TRUE(cableIdle());
    ASSERT_EQ(prompts.titles(), QStringList {QStringLiteral("Error")});
    EXPECT_EQ(prompts.asked[0].text,
              QStringLiteral("This is device 71000099; you need to attach device 71000011.\n\nPlease try again."));
    expectRetry(QStringLiteral("This is device 71000099; you need to attach device 71000011."));
    EXPECT_FALSE(dialog->m_usbSearchTimer->isActive());

    prompts.asked.clear();
    plugCable(kSn, QStringLiteral("66020000"));
    pressAction();
    ASSERT_EQ(prompts.titles(), QStringList {QStringLiteral("Error")});
    EXPECT_EQ(prompts.asked[0].text, QStringLiteral("Incorrect firmware code (0x66020000); Was expecting 0x66000000."));
    expectRetry(prompts.asked[0].text);

    // Answers the discovery's reads of its serial number, then nothing.
    prompts.asked.clear();
    plugCable(kSn, QStringLiteral("66000000"));
    cable->script().reply(QStringLiteral("G0002"), {QStringLiteral("G0002: 71000011")}, 2);
    cable->script().silence(QString(), -1);
    pressAction();
    fwtest::moveClockUntil(uiClock, [this] { return statusRed(); });
    ASSERT_EQ(prompts.titles(), QStringList {QStringLiteral("Communication Problem")});
    expectRetry(QStringLiteral("Can't communicate with device."));
    EXPECT_EQ(s->m_EEname, QStringLiteral("Cold room"));
    drive->screenshot(QStringLiteral("sensordialog_usb_failed"));

    // The right sensor at last.
    plugCable(kSn, QStringLiteral("66000000"));
    pressAction();
    EXPECT_EQ(status(), QStringLiteral("Sync complete for 71000011"));
    EXPECT_EQ(s->m_EEname, QStringLiteral("Freezer 4"));
    EXPECT_TRUE(cable->unit().requests().contains(QStringLiteral("T Freezer 4")));
}

// A run that fails part-way writes back, newest first, every value it changed, on either road:
// the device's registers and name end as they were. A device that stops answering on the way
// keeps the rest, and the end names it as partly programmed with every value it kept.
TEST_F(SensorDialogProgram, AFailurePartWayPutsBackWhatWasWritten)
{
    listCable();
    std::shared_ptr<fwpeer::FixtureUnitScript> air;
    const auto airUnit = addNode(6, &air);
    auto* s = map.sensor<VibeSensor>(6, kSn);
    s->setMapMode(1);
    s->setEEMode(1);
    // The device as the record has it: vibration mode, on the hall's network.
    const auto prime = [](fwpeer::FixtureUnit& u) {
        u.setName(QStringLiteral("Cold room"));
        const char* const vibration[5] = {"10", "1500", "01", "03", "10"};
        for (int i = 0; i < 5; ++i)
            u.setRegister(0x0101 + i, QString::fromLatin1(vibration[i]));
        u.setRegister(0x0017, QStringLiteral("012C"));
        u.setRegister(0x0020, QStringLiteral("0000"));
        u.setRegister(0x003B, QStringLiteral("0000000000000B07"));
        u.setRegister(0x003C, QStringLiteral("00000800"));
        u.setRegister(0x0073, QString(32, QLatin1Char('0')));
    };
    struct Case
    {
        const char* name;
        bool cable;
        const char* refused;      // answered once with an error
        const char* silentAfter;  // the device answers the request that begins so, then nothing
    };
    const Case cases[] = {
        {"third mode register refused", false, "S0103", nullptr},
        {"report interval refused", false, "S0017", nullptr},
        {"network change refused part-way", false, "S003C", nullptr},
        {"network command refused", false, "!N1", nullptr},
        {"aggregator refused on the cable", true, "S0020", nullptr},
        {"network key refused on the cable", true, "S0073", nullptr},
        {"silent after the aggregator", false, nullptr, "S0020"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fwpeer::FixtureUnit* u = airUnit.get();
        fwpeer::FixtureUnitScript* script = air.get();
        if (c.cable) {
            u = &plugCable(kSn, QStringLiteral("66020000"));
            script = &cable->script();
        }
        script->clear();
        u->setRequestHook({});
        prime(*u);
        const QMap<quint32, QString> before = u->registers();
        if (c.refused)
            script->reply(QLatin1String(c.refused), {QStringLiteral("ERROR: 02")}, 1);
        if (c.silentAfter) {
            const QString after = QLatin1String(c.silentAfter);
            u->setRequestHook([script, after](const QString& request) {
                if (request.startsWith(after))
                    script->silence(QString(), -1);
            });
        }
        prompts.asked.clear();
        open(s);
        ASSERT_TRUE(drive->type(QStringLiteral("name_lineEdit"), QStringLiteral("Freezer 3")));
        ASSERT_TRUE(drive->setChecked(QStringLiteral("impactMode_radioButton"), true));
        ASSERT_TRUE(drive->choose(QStringLiteral("zone_comboBox"), zoneText(vault)));
        program(c.cable ? "syncNowUSB_radioButton" : "syncNowWireless_radioButton");
        fwtest::moveClockUntil(uiClock, [this] { return statusRed(); }, 100, 20000);
        u->setRequestHook({});
        ASSERT_TRUE(statusRed()) << qPrintable(status());
        // The run wrote something before it failed.
        EXPECT_TRUE(u->requests().contains(QStringLiteral("S0101 04")));
        if (c.refused) {
            expectRetry(QStringLiteral("Sync failed for 71000011"));
            EXPECT_EQ(u->registers(), before);
            EXPECT_EQ(u->name(), QStringLiteral("Cold room"));
            EXPECT_TRUE(prompts.asked.isEmpty());
        } else {
            // Every value the device kept is named, and the name with them.
            const QString text = status();
            EXPECT_TRUE(text.startsWith(QStringLiteral("Sync failed for 71000011: the device is partly programmed (")))
                << qPrintable(text);
            EXPECT_EQ(u->name(), QStringLiteral("Freezer 3"));
            EXPECT_TRUE(text.contains(QStringLiteral("name"))) << qPrintable(text);
            const QMap<quint32, QString> after = u->registers();
            for (auto it = after.cbegin(); it != after.cend(); ++it) {
                if (before.value(it.key()) == it.value())
                    continue;
                const QString reg =
                    QStringLiteral("register ") + QStringLiteral("%1").arg(it.key(), 4, 16, QLatin1Char('0')).toUpper();
                EXPECT_TRUE(text.contains(reg)) << qPrintable(text) << " " << qPrintable(reg);
            }
            ASSERT_EQ(prompts.titles(), QStringList {QStringLiteral("Partly Programmed")});
            EXPECT_TRUE(prompts.asked[0].text.startsWith(text));
            EXPECT_FALSE(log.matching(QStringLiteral("the device is partly programmed")).isEmpty());
            drive->screenshot(QStringLiteral("sensordialog_partly_programmed"));
        }
        // The record keeps what it had.
        EXPECT_EQ(s->m_mapName, QStringLiteral("Cold room"));
        EXPECT_EQ(s->m_EEname, QStringLiteral("Cold room"));
        EXPECT_EQ(s->m_networkId, QStringLiteral("B07"));
        ASSERT_TRUE(drive->click(QStringLiteral("syncCancel_pushButton")));
        dialog.reset();
        log.clear();
    }
}

// A sensor that goes silent after its first write (the name) costs the window's thread one
// reply time-out on either road: nothing is written back through a device that does not
// answer, and the end names it partly programmed, with what it kept. On the test clocks,
// from the write on to the end.
TEST_F(SensorDialogProgram, ASensorSilentAfterItsFirstWriteCostsOneTimeOut)
{
    listCable();
    std::shared_ptr<fwpeer::FixtureUnitScript> air;
    const auto airUnit = addNode(3, &air);
    auto* s = map.sensor<TempRhSensor>(3, kSn);
    // The adapter's waits: only moved time runs. The boxes' holds move neither clock measured.
    gwClock.standStill();
    prompts.heldClock = &clock;
    for (const bool onCable : {false, true}) {
        SCOPED_TRACE(onCable ? "cable" : "adapter");
        fwpeer::FixtureUnit* u = airUnit.get();
        fwpeer::FixtureUnitScript* script = air.get();
        sensoredittest::PacedClock& waits = onCable ? uiClock : gwClock;
        const int timeout = onCable ? 8000 : 20000;
        if (onCable) {
            u = &plugCable(kSn, QStringLiteral("66000000"));
            script = &cable->script();
        }
        u->setName(QStringLiteral("Cold room"));
        log.clear();
        std::atomic<qint64> silentFrom {-1};
        u->setRequestHook([script, &silentFrom, &waits](const QString& request) {
            if (request.startsWith(QStringLiteral("T ")) && silentFrom < 0) {
                silentFrom = waits.steadyMs();
                script->silence(QString(), -1);
            }
        });
        qint64 endedAt = -1;
        prompts.heldUntil = [&] {
            if (endedAt < 0)
                endedAt = waits.steadyMs();
            return true;
        };
        prompts.asked.clear();
        open(s);
        ASSERT_TRUE(drive->type(QStringLiteral("name_lineEdit"), QStringLiteral("Freezer 3")));
        program(onCable ? "syncNowUSB_radioButton" : "syncNowWireless_radioButton");
        fwtest::moveClockUntil(uiClock, [this] { return statusRed(); }, 100, 20000);
        u->setRequestHook({});
        prompts.heldUntil = {};
        ASSERT_GE(silentFrom, 0) << qPrintable(u->requests().join('|'));
        ASSERT_GE(endedAt, 0);
        // The read after the name waited out its time-out, the one wait that ran out; nothing
        // more was waited for. The cable's wait runs on real time too: it has half a time-out
        // of room, still short of a second one.
        EXPECT_GE(endedAt - silentFrom, timeout);
        EXPECT_LT(endedAt - silentFrom, timeout + (onCable ? timeout / 2 : 1000));
        const QStringList waitedOut =
            onCable ? log.matching(QStringLiteral("Sensor_USB::command")).filter(QStringLiteral("\"timeout\""))
                    : log.matching(QStringLiteral("PMU REPLY TIMEOUT"));
        EXPECT_EQ(waitedOut.size(), 1) << qPrintable(waitedOut.join('\n'));
        EXPECT_EQ(u->requests().filter(QStringLiteral("T ")).size(), 1);
        expectRetry(QStringLiteral("Sync failed for 71000011: the device is partly programmed (name not written back)."));
        ASSERT_EQ(prompts.titles(), QStringList {QStringLiteral("Partly Programmed")});
        EXPECT_TRUE(prompts.asked[0].text.startsWith(status()));
        EXPECT_EQ(u->name(), QStringLiteral("Freezer 3"));
        EXPECT_EQ(s->m_mapName, QStringLiteral("Cold room"));
        ASSERT_TRUE(drive->click(QStringLiteral("syncCancel_pushButton")));
        dialog.reset();
        script->clear();
    }
}
