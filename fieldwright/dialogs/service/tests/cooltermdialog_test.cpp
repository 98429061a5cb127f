#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "cooltermdialog.h"
#include "dialogdriver.h"
#include "discoveryagent.h"
#include "emberdialog.h"
#include "embergateway.h"
#include "ethermodulepeer.h"
#include "fakegateway.h"
#include "fixtureunitpty.h"
#include "globalgateway.h"
#include "gapmeter.h"
#include "kxgn.h"
#include "kxworker.h"
#include "levkeypad_remote.h"
#include "logcapture.h"
#include "networklocker.h"
#include "pmu_remote.h"
#include "radiosite.h"
#include "resethost.h"
#include "rvmodel.h"
#include "sensor_remote.h"
#include "sensor_usb.h"
#include "testhome.h"
#include "threadgate.h"
#include "usbports.h"
#include "wqlservicedata.h"

namespace {

constexpr quint32 s_sn = 0x0A5B1234;
constexpr quint64 s_fw = 0x020200170C01ull;
constexpr quint16 s_guard = 0xB10D;

// A gateway that keeps its joins and leaves in a list the test owns, past its deletion.
class TracedGateway : public fwpeer::FakeGateway
{
public:
    TracedGateway(QStringList* trace, const QString& nwid) : FakeGateway(TypeTCPEmber, nwid), m_trace(trace) {}
    // Traced once answered (a leave hook may hold the answer).
    KXResult leaveNetwork() override
    {
        const KXResult r = FakeGateway::leaveNetwork();
        *m_trace << QStringLiteral("leave %1").arg(getSN(), 8, 16, QLatin1Char('0'));
        return r;
    }
    KXResult joinNetwork(int role, quint64 panid, quint64 chmask, quint16 shortAddress) override
    {
        *m_trace << QStringLiteral("join %1").arg(getSN(), 8, 16, QLatin1Char('0'));
        return FakeGateway::joinNetwork(role, panid, chmask, shortAddress);
    }

private:
    QStringList* m_trace;
};

class CoolTerm : public fwtest::RadioSite
{
protected:
    void SetUp() override
    {
        RadioSite::SetUp();
        gwClock.paceAtOnce();  // the joins run on workers
        const QString dir = QString::fromStdString(fwtest::freshDir("coolterm").string());
        QFile f(dir + QStringLiteral("/wql_service.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral(R"({"lightBarGuard": "0x%1", "wqlModels": [],
            "pgeRepairs": [{"prodCode": "0x00060101", "bank2At3": "00112233445566778899", "bank2At13": "aabbccddee"}]})")
                    .arg(s_guard, 4, 16)
                    .toUtf8());
        f.close();
        ASSERT_TRUE(WqlServiceData::load(f.fileName()));
        // The cable beside the adapters of the site.
        DiscoveryAgent::setPortLister([this] {
            QList<DiscoveryAgent::UsbPort> ports;
            for (const auto& p : peers)
                ports += fwtest::adapterListing(*p);
            return ports + fwtest::cableListing(plugged);
        });
        fixture = new PMU_Remote(s_sn, s_sn & 0xFFFF);
        fixture->m_uuid = QUuid::createUuid();
        fixture->m_networkId = QStringLiteral("B07");
        fixture->m_EEfwRevDate = s_fw;
        model.m_pmus.append(fixture);
    }
    void TearDown() override
    {
        dialog.reset();
        DiscoveryAgent::setPortLister({});
        RadioSite::TearDown();
    }
    CoolTermDialog& open(const QList<QUuid>& uuids)
    {
        dialog = std::make_unique<CoolTermDialog>(uuids, &model);
        drive = std::make_unique<fwtest::DialogDriver>(dialog.get());
        dialog->show();
        return *dialog;
    }
    // Types a line and presses Send; the commands run on a worker: the window's events run until
    // they end.
    void send(const QString& text)
    {
        drive->find<QLineEdit>("command_lineEdit")->setText(text);
        ASSERT_TRUE(drive->click("sendCommand_pushButton"));
        ASSERT_TRUE(commandsEnded());
    }
    QString pane() const { return drive->find<QTextEdit>("results_textEdit")->toPlainText(); }
    // Commands through the adapter run on a worker: the window's events run until they end.
    bool commandsEnded() const
    {
        return fwtest::pumpUntil([this] { return !dialog->commandsPending(); }, 60000);
    }
    // Connects over the cable to a unit on a pseudo-terminal: the search runs on a worker.
    void connectUsb(fwpeer::FixtureUnitPty& unit)
    {
        plugged = &unit;
        ASSERT_TRUE(drive->click("connectViaUSB_pushButton"));
        ASSERT_TRUE(fwtest::pumpUntil([this] { return dialog->usbFixture() != nullptr; }, 20000));
    }
    void press(const char* button) { ASSERT_TRUE(drive->click(QString::fromLatin1(button))); }
    // Connect Wirelessly; its join runs on a worker: the window's events run until it has ended.
    void connectWirelessly()
    {
        press("connectWirelessly_pushButton");
        ASSERT_TRUE(fwtest::pumpUntil([this] { return !dialog->isJoining(); }, 20000));
    }
    void choose(const QString& group, int freq)
    {
        drive->find<QComboBox>("netGroup_comboBox")->setCurrentIndex(
            drive->find<QComboBox>("netGroup_comboBox")->findText(group));
        drive->find<QComboBox>("netFreq_comboBox")->setCurrentIndex(freq - 1);
    }
    QStringList cableRequests(fwpeer::FixtureUnitPty& unit, const QString& prefix = QString()) const
    {
        return unit.unit().requests().filter(QRegularExpression(QStringLiteral("^") + prefix));
    }
    // Discovery finds module, serial number sn, behind one Ethernet interface on loopback.
    static void discoverOnLoopback(fwpeer::EtherModulePeer& module, quint32 sn, const QString& mac)
    {
        module.setSerialNumber(sn);
        KXGN::setPortForTests(module.udpPort());
        DiscoveryAgent::setInterfaceLister([mac] {
            return QList<EthernetInterface> {{QStringLiteral("Ethernet"), QStringLiteral("en0"), mac,
                                              QHostAddress(QStringLiteral("127.0.0.2")),
                                              QHostAddress(QStringLiteral("127.0.0.1"))}};
        });
    }

    // The map's gateway on B07, serial number 00A1A1A1.
    fwpeer::FakeGateway* addMapGateway()
    {
        auto* record = new fwpeer::FakeGateway(Gateway::TypeTCPEmber, QStringLiteral("B07"));
        record->m_sn = 0x00A1A1A1;
        model.m_gateways.append(record);
        return record;
    }
    // The adapter's clock steps on only in the waits for a lookup's answer: once the
    // coprocessor has taken the lookup and the adapter has read all it sent back, for the
    // lookup's own bound. The exchanges that carry each lookup out are answered however long
    // the coprocessor takes, and every wait from the moment stands() holds over the broadcasts.
    void stepLookupWaits(std::function<bool(const QList<QByteArray>&)> stands = {})
    {
        const std::shared_ptr<EmberGateway> adapter = gg->holdGateway();
        ASSERT_NE(adapter, nullptr);
        // On the clock's reading, as the lookup's wait counts, and two steps more: a pause under
        // way as the answers are read steps too. So the next lookup's exchanges step two at most.
        const qint64 bound = adapter->deviceCommandTimeout() + 100;
        struct Lookups
        {
            qsizetype taken = 0;
            qint64 from = -1;  // the clock's reading as the last one taken had its answers read
        };
        auto seen = std::make_shared<Lookups>(Lookups {broadcasts().size()});
        gwClock.setStepAnswerWaits(true);
        gwClock.setStepGate([this, seen, bound, stands = std::move(stands)] {
            const QList<QByteArray> sent = broadcasts();
            if (stands && stands(sent))
                return false;
            if (sent.size() > seen->taken) {
                if (!peer->isAcknowledged())
                    return false;
                seen->taken = sent.size();
                seen->from = gwClock.steadyMs();
            }
            return seen->from >= 0 && gwClock.steadyMs() - seen->from < bound;
        });
    }
    // The discovery queries the module has had.
    static int discoveryQueries(const fwpeer::EtherModulePeer& module)
    {
        int n = 0;
        for (const QByteArray& q : module.udpRequests())
            n += q.startsWith("Pyxo");
        return n;
    }

    RVModel model;
    PMU_Remote* fixture = nullptr;
    fwpeer::FixtureUnitPty* plugged = nullptr;
    std::unique_ptr<CoolTermDialog> dialog;
    std::unique_ptr<fwtest::DialogDriver> drive;
};

}  // namespace

TEST_F(CoolTerm, FormForAFixtureAndForTwoItems)
{
    CoolTermDialog& d = open({fixture->m_uuid});
    EXPECT_EQ(d.windowTitle(), "Advanced Commands");
    EXPECT_EQ(drive->text("status_label"), "Fixture Serial Number: 0A5B1234 on B07");
    EXPECT_EQ(drive->find<QComboBox>("netGroup_comboBox")->currentText(), "B");
    EXPECT_EQ(drive->find<QComboBox>("netFreq_comboBox")->currentText(), "07");
    EXPECT_EQ(drive->find<QComboBox>("netGroup_comboBox")->itemText(0), "FDN");
    EXPECT_FALSE(drive->isEnabled("sendCommand_pushButton"));
    EXPECT_TRUE(drive->isEnabled("connectWirelessly_pushButton"));
    EXPECT_FALSE(drive->isEnabled("connectViaGateway_pushButton"));  // the map has no gateway
    EXPECT_TRUE(drive->find<QPushButton>("sendCommand_pushButton")->isDefault());
    drive->screenshot(QStringLiteral("cooltermdialog"));
    dialog.reset();

    open({fixture->m_uuid, QUuid::createUuid()});
    EXPECT_EQ(drive->text("status_label"), "");
    for (const char* name : {"connectWirelessly_pushButton", "connectViaGateway_pushButton", "sendCommand_pushButton"})
        EXPECT_FALSE(drive->isEnabled(QString::fromLatin1(name))) << name;
    EXPECT_TRUE(drive->isEnabled("connectViaUSB_pushButton"));
}

TEST_F(CoolTerm, PlainAdapterOnZ01AndFactoryDefault)
{
    fixture->m_isKXA = true;
    fixture->m_networkId = QStringLiteral("Z01");
    open({fixture->m_uuid});
    EXPECT_EQ(drive->find<QComboBox>("netGroup_comboBox")->currentText(), "Z");
    EXPECT_EQ(drive->find<QComboBox>("netFreq_comboBox")->currentText(), "01");
    dialog.reset();
    fixture->m_isKXA = false;
    fixture->m_networkId = RVNetwork::s_FactoryDefaultNwidStr;
    open({fixture->m_uuid});
    EXPECT_EQ(drive->find<QComboBox>("netGroup_comboBox")->currentText(), "FDN");
    EXPECT_EQ(drive->find<QComboBox>("netGroup_comboBox")->findText("Z"), -1);
    EXPECT_FALSE(drive->isEnabled("netFreq_comboBox"));
}

// Typed commands go out in upper case and are matched on their first word; the history
// walks back with Up and empties the line at both ends.
TEST_F(CoolTerm, UpperCaseEchoAndHistory)
{
    fwpeer::FixtureUnitPty unit(s_sn);
    unit.unit().setRegister(0x68, QStringLiteral("02"));
    open({fixture->m_uuid});
    connectUsb(unit);
    EXPECT_EQ(drive->text("status_label"), "0A5B1234 connected.");
    EXPECT_TRUE(drive->isEnabled("sendCommand_pushButton"));
    send(QStringLiteral("s0068 08"));
    EXPECT_EQ(cableRequests(unit, "S0068"), QStringList {"S0068 08"});
    EXPECT_TRUE(pane().contains("S0068 08\nS0068 08: 08")) << pane().toStdString();
    send(QStringLiteral("g0068"));
    EXPECT_TRUE(pane().contains("G0068\nG0068: 08")) << pane().toStdString();
    send(QStringLiteral("g0002"));
    EXPECT_EQ(drive->text("command_lineEdit"), "");

    QLineEdit* line = drive->find<QLineEdit>("command_lineEdit");
    QStringList shown;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(line, Qt::Key_Up);
        shown << line->text();
    }
    EXPECT_EQ(shown, (QStringList {"g0002", "g0068", "s0068 08", ""}));
    QTest::keyClick(line, Qt::Key_Down);
    QTest::keyClick(line, Qt::Key_Down);
    EXPECT_EQ(line->text(), "g0002");
    QTest::keyClick(line, Qt::Key_Down);  // the last entry: the line empties
    EXPECT_EQ(line->text(), "");
    EXPECT_TRUE(dialog->isVisible());
}

// "lbt" runs the light-bar test for a fixture; for a sensor it is a command like any other.
TEST_F(CoolTerm, MacroWordsOnlyForFixtures)
{
    fwpeer::FixtureUnitPty unit(s_sn);
    fixture->setNumLightBars(0);
    open({fixture->m_uuid});
    connectUsb(unit);
    // Escape once the test runs.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (dialog->macroRunning())
            QTest::keyClick(drive->find<QLineEdit>("command_lineEdit"), Qt::Key_Escape);
    });
    poll.start();
    send(QStringLiteral("lbt"));
    poll.stop();
    EXPECT_TRUE(pane().contains("-- Begin Light Bar Test --")) << pane().toStdString();
    EXPECT_TRUE(pane().contains("-- End Light Bar Test --"));
    EXPECT_TRUE(cableRequests(unit, "LBT").isEmpty());
    EXPECT_TRUE(dialog->isVisible());
    dialog.reset();

    auto* sensor = new Sensor_Remote(0x65001234, 0x1234);
    sensor->m_uuid = QUuid::createUuid();
    sensor->m_networkId = QStringLiteral("B07");
    model.m_sensors.append(sensor);
    fwpeer::FixtureUnitPty fixtureCable(0x0A000001);
    open({sensor->m_uuid});
    EXPECT_EQ(drive->text("status_label"), "Sensor Serial Number: 65001234 on B07");
    connectUsb(fixtureCable);
    send(QStringLiteral("lbt"));
    EXPECT_EQ(cableRequests(fixtureCable, "LBT"), QStringList {"LBT"});
    EXPECT_FALSE(pane().contains("Light Bar Test"));
}

// A unit on the cable whose serial marks it a sensor is talked to by the sensor's link alone: the
// search's fixture link has let go of the port before the sensor's link opens it, so no request
// reaches the unit while two links read the port (each would take some of the other's answers).
TEST_F(CoolTerm, ASensorOnTheCableIsTalkedToByItsOwnLinkAlone)
{
    fwpeer::FixtureUnitPty unit(0x66000123);
    std::atomic<int> most {0};
    unit.unit().setRequestHook([&unit, &most](const QString&) {
        const int open = unit.portOpenings();
        for (int seen = most.load(); open > seen && !most.compare_exchange_weak(seen, open);) {
        }
    });
    open({fixture->m_uuid});
    plugged = &unit;
    ASSERT_TRUE(drive->click("connectViaUSB_pushButton"));
    // Found, or the sensor's read failed.
    ASSERT_TRUE(fwtest::pumpUntil([this] { return drive->text("status_label").contains(QStringLiteral("0123")); }, 20000));
    unit.unit().setRequestHook({});
    EXPECT_EQ(most.load(), 1) << "two links had the port open as the unit took a request";
    EXPECT_EQ(drive->text("status_label"), "66000123 connected.");
    ASSERT_NE(dialog->usbSensor(), nullptr);
    EXPECT_EQ(dialog->usbFixture(), nullptr);
    EXPECT_EQ(dialog->usbSensor()->m_EEsn, quint64 {0x66000123}) << "the sensor's own read of its serial";
    // A typed command takes its own reply, not the one the last read waited for.
    unit.unit().setRegister(0x41, QStringLiteral("1234"));
    send(QStringLiteral("g0041"));
    EXPECT_TRUE(pane().contains(QStringLiteral("G0041: 1234"))) << pane().toStdString();
}

// A cable link carries the commands even after a wireless connection; Connect Wirelessly joins
// again when the network chosen changes, and not on a press for the network joined.
TEST_F(CoolTerm, WirelessRejoinsOnlyForAnotherNetworkAndTheCableKeepsTheCommands)
{
    peer->core().addNetwork(fwtest::airOf(QStringLiteral("A01"), 0x0A01));
    peer->core().addNetwork(fwtest::airOf(QStringLiteral("B02"), 0x0B02));
    addFixture(s_sn, s_fw);
    fwpeer::FixtureUnitPty unit(s_sn);
    open({fixture->m_uuid});
    connectUsb(unit);
    choose(QStringLiteral("A"), 1);
    connectWirelessly();
    ASSERT_TRUE(dialog->isConnected());
    EXPECT_EQ(frames(s_joinFrame), 1);
    EXPECT_TRUE(pane().contains("Joined network A01"));
    const qsizetype probes = cableRequests(unit, "G0002").size();
    send(QStringLiteral("g0002"));
    EXPECT_EQ(cableRequests(unit, "G0002").size(), probes + 1);
    EXPECT_TRUE(requests(s_sn, "G0002").isEmpty());

    choose(QStringLiteral("B"), 2);
    connectWirelessly();
    EXPECT_EQ(frames(s_joinFrame), 2);
    EXPECT_TRUE(pane().contains("Joined network B02")) << pane().toStdString();
    connectWirelessly();
    EXPECT_EQ(frames(s_joinFrame), 2);
    EXPECT_FALSE(drive->isEnabled("connectViaUSB_pushButton"));
}

// Over the adapter alone the commands reach the radio node.
TEST_F(CoolTerm, WirelessCommandsReachTheNode)
{
    addFixture(s_sn, s_fw).setRegister(0x68, QStringLiteral("03"));
    open({fixture->m_uuid});
    connectWirelessly();
    ASSERT_TRUE(dialog->isConnected());
    EXPECT_EQ(drive->text("status_label"), "Joined network B07");
    send(QStringLiteral("g0068"));
    ASSERT_TRUE(commandsEnded());
    EXPECT_EQ(requests(s_sn, "G0068"), QStringList {"G0068"});
    EXPECT_TRUE(pane().contains("G0068: 03")) << pane().toStdString();
}

// A command to a fixture that is not on the air: the result names the serial it was for.
TEST_F(CoolTerm, ACommandWithoutAnAddressNamesTheSerial)
{
    open({fixture->m_uuid});
    connectWirelessly();
    ASSERT_TRUE(dialog->isConnected());
    gwClock.setStepAnswerWaits(true);  // the lookups nobody answers end on the adapter's clock
    send(QStringLiteral("g0002"));
    EXPECT_TRUE(pane().endsWith("G0002\nG0002: no address for sn 0A5B1234 ()")) << pane().toStdString();
}

// LBBLM on a known count; the light bars bootloaded by the guard word answer at 0x40 + b.
TEST_F(CoolTerm, LightBarBootLoaderModeWithAKnownCount)
{
    fwpeer::FixtureUnitPty unit(s_sn);
    unit.unit().setLightBarBootloadGuard(s_guard);
    for (quint8 b = 0; b < 3; ++b)
        unit.unit().setBusDevice(b, 0x1234, {{0, 0x11}});
    unit.unit().setRegister(0x68, QStringLiteral("03"));
    fixture->setNumLightBars(3);
    open({fixture->m_uuid});
    connectUsb(unit);
    send(QStringLiteral("lbblm"));
    QStringList sent = unit.unit().requests();
    const qsizetype macro = sent.indexOf("S0068 08");
    ASSERT_GE(macro, 0);
    EXPECT_TRUE(sent.mid(0, macro).filter("0068").isEmpty());  // nothing read before S0068 08
    EXPECT_EQ(sent.mid(macro), (QStringList {"S0068 08", "G0068", "R00A1 B10D", "R01A1 B10D", "R02A1 B10D", "R03A1 B10D",
                                         "R04A1 B10D", "R05A1 B10D", "R06A1 B10D", "R07A1 B10D", "R4000", "R4100",
                                         "R4200", "S0068 03", "G0068"}));
    const QString text = pane();
    EXPECT_TRUE(text.contains("R4200: 0011")) << text.toStdString();
    EXPECT_FALSE(text.contains("R4000: ") && text.contains("timeout"));
    EXPECT_TRUE(text.contains("Restoring light bar count to 3, verifying:"));
    EXPECT_TRUE(text.endsWith("-- End LightBarBootLoaderMode Macro --\n")) << text.toStdString();
    drive->screenshot(QStringLiteral("cooltermdialog_lbblm"));
}

// With an unknown count the count is read: 12 gives two-digit hexadecimal locations and
// marks the map changed; a read above 16 stops the macro before anything is written.
TEST_F(CoolTerm, LightBarBootLoaderModeReadsTheCount)
{
    struct Case
    {
        const char* count;
        QStringList validated;
        bool stops;
    };
    const Case cases[] = {
        {"0C", {"R4000", "R4100", "R4200", "R4300", "R4400", "R4500", "R4600", "R4700", "R4800", "R4900", "R4A00", "R4B00"}, false},
        {"14", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        fwpeer::FixtureUnitPty unit(s_sn);
        unit.unit().setRegister(0x68, QString::fromLatin1(c.count));
        fixture->setNumLightBars(0);
        open({fixture->m_uuid});
        connectUsb(unit);
        QSignalSpy changed(dialog.get(), &CoolTermDialog::sigMapChanged);
        send(QStringLiteral("LBBLM"));
        EXPECT_EQ(changed.count(), c.stops ? 0 : 1);
        EXPECT_EQ(fixture->m_numLightBars, c.stops ? 0u : 12u);
        EXPECT_EQ(cableRequests(unit, "R4"), c.validated);
        EXPECT_TRUE(cableRequests(unit, "R41000").isEmpty());
        if (c.stops) {
            EXPECT_TRUE(pane().contains("Unknown number of light bars; reading\nError. Stopping.")) << pane().toStdString();
            EXPECT_TRUE(cableRequests(unit, "S0068").isEmpty());
            EXPECT_FALSE(pane().contains("-- End"));
        } else {
            EXPECT_TRUE(pane().contains("12 light bars detected"));
            EXPECT_EQ(cableRequests(unit, "S0068"), (QStringList {"S0068 08", "S0068 0c"}));
        }
        dialog.reset();
    }
}

// The dialog closed while LBBLM holds the light bars in bootload mode, by the cable and by the
// adapter: the count the macro changed goes back to the fixture, and nothing else goes out.
TEST_F(CoolTerm, LightBarBootLoaderModeClosedMidwayPutsTheCountBack)
{
    for (const bool cable : {true, false}) {
        SCOPED_TRACE(cable ? "by the cable" : "by the adapter");
        std::unique_ptr<fwpeer::FixtureUnitPty> pty;
        fwpeer::FixtureUnit* unit = nullptr;
        std::shared_ptr<fwpeer::FixtureUnitScript> air;
        fwpeer::FixtureUnitScript* script = nullptr;
        if (cable) {
            pty = std::make_unique<fwpeer::FixtureUnitPty>(s_sn);
            unit = &pty->unit();
            script = &pty->script();
        } else {
            unit = &addFixture(s_sn, s_fw);
            air = scriptFor(s_sn);
            script = air.get();
        }
        unit->setLightBarBootloadGuard(s_guard);
        unit->setRegister(0x68, QStringLiteral("03"));
        fixture->setNumLightBars(3);
        open({fixture->m_uuid});
        if (cable)
            connectUsb(*pty);
        else
            connectWirelessly();
        ASSERT_TRUE(cable || dialog->isConnected());
        // The fourth light bar's bootload command is never answered: the macro waits there.
        std::atomic<bool> held {false};
        script->setOnSilence([&held](const QString&) { held = true; });
        script->silence(QStringLiteral("R03A1"));
        drive->find<QLineEdit>("command_lineEdit")->setText(QStringLiteral("lbblm"));
        ASSERT_TRUE(drive->click("sendCommand_pushButton"));
        ASSERT_TRUE(fwtest::pumpUntil([&] { return held.load(); }, 20000));
        EXPECT_EQ(unit->registerValue(0x68), QStringLiteral("08"));
        dialog->close();
        EXPECT_FALSE(dialog->isVisible());
        dialog.reset();
        EXPECT_TRUE(KXWorker::finishHandedOff());
        // After the last bootload command answered (the one held is the radio unit's to record or not).
        QStringList after;
        for (const QString& r : unit->requests().mid(unit->requests().indexOf(QStringLiteral("R02A1 B10D")) + 1))
            if (r != QLatin1String("R03A1 B10D"))
                after << r;
        EXPECT_EQ(after.join(QLatin1Char('|')).toStdString(), "S0068 03");
        EXPECT_EQ(unit->registerValue(0x68), QStringLiteral("03"));
        script->setOnSilence({});
        plugged = nullptr;
    }
}

// LBT reads the light bars over and over until Escape.
TEST_F(CoolTerm, LightBarTestRunsUntilEscape)
{
    fwpeer::FixtureUnitPty unit(s_sn);
    for (quint8 b = 0; b < 2; ++b)
        unit.unit().setBusDevice(b, 0x1234, {{0, 0x22}});
    fixture->setNumLightBars(2);
    open({fixture->m_uuid});
    connectUsb(unit);
    // Escape once six reads have gone out.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (cableRequests(unit, "R").size() >= 6 && dialog->macroRunning())
            QTest::keyClick(drive->find<QLineEdit>("command_lineEdit"), Qt::Key_Escape);
    });
    poll.start();
    send(QStringLiteral("lbt"));
    poll.stop();
    const QStringList reads = cableRequests(unit, "R");
    ASSERT_GE(reads.size(), 6);
    for (int i = 0; i < reads.size(); ++i)
        EXPECT_EQ(reads[i], i % 2 ? "R0100" : "R0000") << i;
    EXPECT_TRUE(pane().endsWith("-- End Light Bar Test --\n"));
    EXPECT_TRUE(dialog->isVisible());
}

// LBT with a dialog run with exec() opened while it runs, by the cable (its reads going out)
// and with no road (the adapter pulled out since the connect, its prompt cancelled): Escape in
// the command line, then the terminal's close, ends it while the dialog is up. Its end shows
// within 1 s of the way out, the dialog still up, which then closes at once; the window's 50 ms
// timer is never more than 250 ms late.
TEST_F(CoolTerm, AMacroEndsWhileABoxOpenedDuringItIsUp)
{
    for (const bool cable : {true, false}) {
        SCOPED_TRACE(cable ? "by the cable" : "with no road");
        std::unique_ptr<fwpeer::FixtureUnitPty> unit;
        std::unique_ptr<QTimer> cancelling;
        if (cable) {
            unit = std::make_unique<fwpeer::FixtureUnitPty>(s_sn);
            for (quint8 b = 0; b < 2; ++b)
                unit->unit().setBusDevice(b, 0x1234, {{0, 0x22}});
            fixture->setNumLightBars(2);
            open({fixture->m_uuid});
            ASSERT_NO_FATAL_FAILURE(connectUsb(*unit));
        } else {
            fixture->setNumLightBars(0);
            open({fixture->m_uuid});
            connectWirelessly();
            ASSERT_TRUE(dialog->isConnected());
            peer->hangUp();
            ASSERT_TRUE(waitUntilReleased());
            cancelling = std::make_unique<QTimer>();
            QObject::connect(cancelling.get(), &QTimer::timeout, [] {
                if (EmberDialog* prompt = GlobalGateway::Instance()->prompt())
                    prompt->reject();
            });
            cancelling->start(5);
        }
        for (const bool escape : {true, false}) {
            SCOPED_TRACE(escape ? "Escape" : "the close");
            const QString end = QStringLiteral("-- End Light Bar Test --\n");
            const int endsBefore = int(pane().count(QStringLiteral("-- End Light Bar Test --")));
            bool opened = false;
            bool shownWhileUp = false;
            qint64 lateMs = -1;
            qint64 closeMs = -1;
            QTimer opener;
            opener.setInterval(5);
            QObject::connect(&opener, &QTimer::timeout, [&] {
                if (opened || !dialog->macroRunning())
                    return;
                opened = true;
                opener.stop();
                QDialog box(dialog.get());
                QElapsedTimer out;
                QElapsedTimer closing;
                QTimer check;
                QObject::connect(&check, &QTimer::timeout, [&] {
                    if (!out.isValid()) {
                        // Up: the way out.
                        out.start();
                        if (escape)
                            QTest::keyClick(drive->find<QLineEdit>("command_lineEdit"), Qt::Key_Escape);
                        else
                            dialog->close();
                        return;
                    }
                    if (closing.isValid())
                        return;
                    const bool ended = pane().count(QStringLiteral("-- End Light Bar Test --")) > endsBefore
                                       && pane().endsWith(end) && (!escape || !dialog->commandsPending());
                    if (ended) {
                        shownWhileUp = true;
                        lateMs = out.elapsed();
                    } else if (out.elapsed() < 5000) {
                        return;
                    }
                    closing.start();
                    box.accept();
                });
                check.start(5);
                box.exec();
                closeMs = closing.isValid() ? closing.elapsed() : -1;
            });
            opener.start();
            fwtest::GapMeter gaps;
            drive->find<QLineEdit>("command_lineEdit")->setText(QStringLiteral("lbt"));
            ASSERT_TRUE(drive->click("sendCommand_pushButton"));
            EXPECT_TRUE(fwtest::pumpUntil([&] { return opened && closeMs >= 0; }, 30000)) << "the box never went up";
            opener.stop();
            gaps.stop();
            EXPECT_TRUE(shownWhileUp) << "the macro's end waited for the box: " << pane().right(200).toStdString();
            EXPECT_LE(lateMs, 1000) << "the macro's end came late";
            EXPECT_LE(closeMs, 250) << "the box was held";
            EXPECT_LE(gaps.longestMissMs(), 250) << "the window's thread stood still";
            EXPECT_EQ(dialog->isVisible(), escape);
            if (escape) {
                EXPECT_TRUE(fwtest::pumpUntil([this] { return !dialog->commandsPending(); }, 20000));
            }
        }
        dialog.reset();
        EXPECT_TRUE(KXWorker::finishHandedOff());
        plugged = nullptr;
    }
}

// FINDWQL tries the old form and the thirty new forms in order; a node at one of them is
// reported with the advice; a serial number outside the family is refused.
TEST_F(CoolTerm, FindWql)
{
    fixture->m_EEsn = 0x0A001234;
    const auto lookups = [this] {
        QStringList out;
        for (const QByteArray& b : broadcasts())
            if (b.startsWith('A') && !out.contains(QString::fromLatin1(b.mid(1, 8))))
                out << QString::fromLatin1(b.mid(1, 8));  // the adapter repeats its broadcasts
        return out;
    };
    open({fixture->m_uuid});
    connectWirelessly();
    ASSERT_TRUE(dialog->isConnected());
    stepLookupWaits();  // the lookups nobody answers end on the adapter's clock
    send(QStringLiteral("findwql"));
    ASSERT_TRUE(commandsEnded());
    QStringList expected {"0A001234"};
    for (int k = 1; k <= 30; ++k)
        expected << QStringLiteral("0B%1").arg(k, 2, 16, QLatin1Char('0')).toUpper() + "1234";
    EXPECT_EQ(lookups(), expected) << lookups().join(' ').toStdString();
    EXPECT_TRUE(pane().contains("WQL 0b1e1234: not found"));
    EXPECT_TRUE(pane().endsWith("-- End Find WQL --\n")) << pane().toStdString();
    EXPECT_EQ(dialog->remote()->m_EEsn, 0x0A001234u);

    addFixture(0x0B051234, s_fw);
    // The adapter's clock stands once the dialog's lookup for the node that is there is out, so
    // its answer is awaited however long the radio takes; the lookups before it end on the clock.
    const qsizetype lookupsBefore = broadcasts().size();
    stepLookupWaits([lookupsBefore](const QList<QByteArray>& sent) {
        for (qsizetype i = lookupsBefore; i < sent.size(); ++i)
            if (sent.at(i).startsWith("A0B051234"))
                return true;
        return false;
    });
    peer->setAnswerDelayMs(20);  // a slow coprocessor: the clock waits for it, never outruns it
    send(QStringLiteral("FINDWQL"));
    ASSERT_TRUE(commandsEnded());
    const QString text = pane();
    const QString run = text.mid(text.lastIndexOf("-- Beginning Find WQL --"));
    QStringList notFound;
    for (const QString& line : run.split('\n'))
        if (line.endsWith(": not found"))
            notFound << line.mid(4, 8).toUpper();
    EXPECT_EQ(notFound, expected.mid(0, 5));
    EXPECT_TRUE(text.contains("WQL 0b051234: connected\n\nIf you want to correct the serial number to match the map, "
                              "issue  the command\n    S0002 0a001234\n\nIf you do NOT change it, remember the fixture "
                              "in the map still has the wrong serial number (0a001234).\n"))
        << text.toStdString();
    EXPECT_EQ(dialog->remote()->m_EEsn, 0x0B051234u);
    EXPECT_EQ(fixture->m_EEsn, 0x0A001234u);
    send(QStringLiteral("g0002"));
    ASSERT_TRUE(commandsEnded());
    EXPECT_EQ(requests(0x0B051234, "G0002").size(), 2);
    // Every lookup went out: only the waits for their answers ended on the clock.
    const QStringList unsent = log.matching(QStringLiteral("GW SEND ERROR"));
    EXPECT_TRUE(unsent.isEmpty()) << unsent.join('\n').toStdString();
    drive->screenshot(QStringLiteral("cooltermdialog_findwql"));
    gwClock.setStepGate({});
    peer->setAnswerDelayMs(0);
    dialog.reset();

    gwClock.paceAtOnce();
    fixture->m_EEsn = 0x0C001234;
    open({fixture->m_uuid});
    connectWirelessly();
    send(QStringLiteral("findwql"));
    ASSERT_TRUE(commandsEnded());
    EXPECT_TRUE(pane().endsWith("Joined network B07\n\nThis fixture does not have a WQL serial number."))
        << pane().toStdString();
}

// FIXPGE restores the child in the repair table and leaves the other one alone.
TEST_F(CoolTerm, FixPgeRestoresOnlyTheKnownChild)
{
    constexpr quint32 pge = 0x06001234;
    fixture->m_EEsn = pge;
    fixture->setDaliChildCount(2);
    fixture->setDaliChildProdCode(0, 0x06010105);
    fixture->setDaliChildProdCode(1, 0x07010105);
    fwpeer::FixtureUnit& unit = addFixture(pge, s_fw);
    unit.addDaliChild();
    unit.addDaliChild();
    open({fixture->m_uuid});
    connectWirelessly();
    ASSERT_TRUE(dialog->isConnected());
    send(QStringLiteral("fixpge"));
    ASSERT_TRUE(commandsEnded());
    const QStringList y = requests(pge, "Y");
    ASSERT_GE(y.size(), 2);
    EXPECT_EQ(y[0], "YFE000203" "00112233445566778899");
    EXPECT_EQ(y[1], "YFE00020D" "aabbccddee");
    for (const QString& r : y)
        EXPECT_FALSE(r.startsWith("YFE01") || r.startsWith("Y03")) << r.toStdString();  // child 1: nothing
    const QString text = pane();
    EXPECT_TRUE(text.contains("Child 0 prod code is: 00060101"));
    EXPECT_TRUE(text.contains("Child 1 prod code not an PGE: 117506309")) << text.toStdString();
    EXPECT_TRUE(text.contains("Child 1 memory bank not restored"));
    EXPECT_FALSE(text.contains("Child 0 memory bank not restored"));
    EXPECT_TRUE(text.endsWith("-- End Fix PGE --\n"));
}

// The gateway road, then the cable road, then the close: the gateway leaves each time it is
// given up, and the network's lock is free at the end. At the close the gateway is silent: its
// leave waits on a thread of its own, the window answering at the close and in the map close's
// wait after it, and the gateway is freed once it has answered.
TEST_F(CoolTerm, GatewayRoadLeavesAndFreesTheLock)
{
    fwpeer::EtherModulePeer module;
    discoverOnLoopback(module, 0x00A1A1A1, QStringLiteral("00:11:22:33:44:55"));
    QStringList trace;
    int made = 0;
    std::atomic<bool> silent {false};
    fwtest::ThreadGate answer(std::chrono::seconds(5));
    DiscoveryAgent::setGatewayMaker([&](const QHostAddress&, quint32 sn, bool&) -> Gateway* {
        auto* gw = new TracedGateway(&trace, QStringLiteral("B07"));
        gw->setClock(&dlgClock);
        gw->setLeaveHook([&] {
            if (silent)
                answer.hold();
        });
        gw->addUnit(s_sn).setRegister(0x68, QStringLiteral("04"));
        Q_UNUSED(sn);
        ++made;
        return gw;
    });
    addMapGateway()->m_name = QStringLiteral("Hall");

    fwpeer::FixtureUnitPty unit(s_sn);
    open({fixture->m_uuid});
    EXPECT_EQ(drive->find<QComboBox>("gateway_comboBox")->currentText(), "00a1a1a1: Hall [B07]");
    press("connectViaGateway_pushButton");
    ASSERT_TRUE(fwtest::pumpUntil([&] { return dialog->isConnected(); }, 10000));
    EXPECT_TRUE(dialog->networkLocked());
    send(QStringLiteral("g0068"));
    EXPECT_TRUE(pane().contains("G0068: 04")) << pane().toStdString();

    // The roads before disabled its button; the road itself still frees the gateway first.
    plugged = &unit;
    dialog->on_connectViaUSB_pushButton_pressed();
    // The leave runs on a worker of its own, the search on another.
    ASSERT_TRUE(fwtest::pumpUntil(
        [&] { return dialog->usbFixture() != nullptr && KXWorker::handedOffAlive() == 0; }, 20000));
    EXPECT_EQ(trace, (QStringList {"join 00a1a1a1", "leave 00a1a1a1"}));
    EXPECT_FALSE(dialog->networkLocked());
    press("connectViaGateway_pushButton");
    ASSERT_TRUE(fwtest::pumpUntil([&] { return dialog->isConnected() && dialog->etherGateway(); }, 10000));
    silent = true;
    fwtest::LogCapture log(1);
    fwtest::GapMeter gaps;
    dialog.reset();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return answer.reached(); }, 10000));
    // What File > New does next; the gateway answers once that wait is under way.
    int awaited = 0;
    KXWorker::finishHandedOff([&](int alive) {
        awaited = alive;
        QMetaObject::invokeMethod(qApp, [&] { answer.open(); }, Qt::QueuedConnection);
    });
    gaps.stop();
    EXPECT_LE(gaps.longestMissMs(), 250) << "the window's thread stood still";
    EXPECT_EQ(awaited, 1);
    EXPECT_FALSE(answer.timedOut());
    EXPECT_EQ(KXWorker::handedOffAlive(), 0);
    EXPECT_EQ(trace.last(), "leave 00a1a1a1");
    EXPECT_EQ(trace.count("leave 00a1a1a1"), 2);
    EXPECT_TRUE(log.matching(QStringLiteral("wrong thread")).isEmpty()) << log.lines().join('\n').toStdString();

    auto free = std::async(std::launch::async, [] {
        const bool taken = NetworkLocker::Instance()->waitToJoin(QStringLiteral("B07"));
        NetworkLocker::Instance()->releaseNetworkLock(QStringLiteral("B07"));
        return taken;
    });
    const bool returned = free.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!returned)
        NetworkLocker::Instance()->releaseNetworkLock(QStringLiteral("B07"));
    EXPECT_TRUE(returned);
    EXPECT_TRUE(free.get());

    DiscoveryAgent::setGatewayMaker({});
    DiscoveryAgent::setInterfaceLister({});
    KXGN::setPortForTests(KXGN::s_port);
}

// A gateway other than the chosen one answers: at most five passes follow, even when its
// time-outs ask for more.
TEST_F(CoolTerm, OtherGatewayGivesAtMostFivePasses)
{
    fwpeer::EtherModulePeer module;
    discoverOnLoopback(module, 0x00B0B0B0, QString());
    QList<QPointer<Gateway>> made;
    DiscoveryAgent::setGatewayMaker([&](const QHostAddress&, quint32, bool&) -> Gateway* {
        auto* gw = new fwpeer::FakeGateway(Gateway::TypeTCPEmber, QStringLiteral("B07"));
        made << gw;
        return gw;
    });
    addMapGateway();
    const auto queries = [&] { return discoveryQueries(module); };
    open({fixture->m_uuid});
    press("connectViaGateway_pushButton");
    // Made on a worker, the gateway is listed (a pass counted) at its end.
    ASSERT_TRUE(fwtest::pumpUntil([&] { return !made.isEmpty() && dialog->passCount() == 1; }, 5000));
    emit made.first()->signalDiscoverTimeout();
    emit made.first()->signalDiscoverTimeout();
    EXPECT_EQ(dialog->passCount(), 5);
    fwtest::moveClock(dlgClock, CoolTermDialog::s_passMs);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return queries() >= 6; }, 5000));
    fwtest::moveClock(dlgClock, 5 * CoolTermDialog::s_passMs);
    fwtest::pumpUntil([] { return false; }, 200);
    EXPECT_EQ(queries(), 6);
    EXPECT_EQ(dialog->passCount(), 5);
    EXPECT_FALSE(dialog->isConnected());
    EXPECT_EQ(dialog->etherGateway(), nullptr);

    DiscoveryAgent::setGatewayMaker({});
    DiscoveryAgent::setInterfaceLister({});
    KXGN::setPortForTests(KXGN::s_port);
}

// Connect via Ethernet Gateway pressed again while joined through the gateway: it leaves on a
// worker while the window answers, and the discovery goes out again only once it has left; the
// gateway found then is joined.
TEST_F(CoolTerm, TheGatewayPressedAgainLeavesBeforeItsDiscoveryGoesOut)
{
    fwpeer::EtherModulePeer module;
    discoverOnLoopback(module, 0x00A1A1A1, QStringLiteral("00:11:22:33:44:55"));
    QStringList trace;
    std::atomic<bool> holdLeave {false};
    fwtest::ThreadGate answer(std::chrono::seconds(5));
    DiscoveryAgent::setGatewayMaker([&](const QHostAddress&, quint32, bool&) -> Gateway* {
        auto* gw = new TracedGateway(&trace, QStringLiteral("B07"));
        gw->setClock(&dlgClock);
        gw->setLeaveHook([&] {
            if (holdLeave)
                answer.hold();
        });
        return gw;
    });
    addMapGateway();
    const auto queries = [&] { return discoveryQueries(module); };
    open({fixture->m_uuid});
    press("connectViaGateway_pushButton");
    ASSERT_TRUE(fwtest::pumpUntil([&] { return dialog->isConnected() && dialog->etherGateway(); }, 10000));
    const QPointer<Gateway> first(dialog->etherGateway());
    const int asked = queries();
    holdLeave = true;
    fwtest::GapMeter gaps;
    press("connectViaGateway_pushButton");
    ASSERT_TRUE(fwtest::pumpUntil([&] { return answer.reached(); }, 10000));
    fwtest::pumpUntil([] { return false; }, 200);
    EXPECT_EQ(queries(), asked) << "the discovery went out before the leave had ended";
    answer.open();
    EXPECT_TRUE(fwtest::pumpUntil(
        [&] { return !first && dialog->etherGateway() && dialog->networkLocked() && KXWorker::handedOffAlive() == 0; },
        10000));
    gaps.stop();
    EXPECT_LE(gaps.longestMissMs(), 250) << "the window's thread stood still";
    EXPECT_GT(queries(), asked);
    EXPECT_EQ(trace, (QStringList {"join 00a1a1a1", "leave 00a1a1a1", "join 00a1a1a1"}));
    EXPECT_FALSE(answer.timedOut());
    // The close's leave, before what its hook looks at goes.
    holdLeave = false;
    dialog.reset();
    EXPECT_TRUE(KXWorker::finishHandedOff());

    DiscoveryAgent::setGatewayMaker({});
    DiscoveryAgent::setInterfaceLister({});
    KXGN::setPortForTests(KXGN::s_port);
}

namespace {

// A gateway whose joins, while it is silent, are not answered: each waits until it speaks again,
// the caller's stop flag, or (a safety net) two seconds of real time.
class SilentJoinGateway : public TracedGateway
{
public:
    SilentJoinGateway(QStringList* trace, std::atomic<bool>* silent, KXClock* clock)
        : TracedGateway(trace, QStringLiteral("B07")), m_silent(silent), m_waitClock(clock)
    {
    }
    KXResult joinNetwork(int role, quint64 panid, quint64 chmask, quint16 shortAddress) override
    {
        QElapsedTimer waited;
        waited.start();
        if (*m_silent) {
            reached = true;
            while (*m_silent && waited.elapsed() < 2000)
                if (!KXWorker::devicePause(m_waitClock, 10))
                    return KXResult::Failure;
            if (*m_silent)
                return KXResult::Timeout;
        }
        const KXResult r = TracedGateway::joinNetwork(role, panid, chmask, shortAddress);
        if (joined)
            joined();
        return r;
    }
    static inline std::atomic<bool> reached {false};
    // Called on the join's thread once it has been answered; {} calls nothing.
    static inline std::function<void()> joined;

private:
    std::atomic<bool>* m_silent;
    KXClock* m_waitClock;
};

}  // namespace

// The gateway road's connect waits for the network's lock and the join on a worker: with another
// thread holding B07's lock for 3 s the status says so and the window answers (a 50 ms timer never
// more than 250 ms late); the connect completes once the lock is released. With the gateway
// silent, the close ends the join at once and frees what it took, within the workers' bound.
TEST_F(CoolTerm, GatewayConnectWaitsOffTheWindowsThread)
{
    fwpeer::EtherModulePeer module;
    discoverOnLoopback(module, 0x00A1A1A1, QStringLiteral("00:11:22:33:44:55"));
    QStringList trace;
    std::atomic<bool> silent {false};
    DiscoveryAgent::setGatewayMaker([&](const QHostAddress&, quint32, bool&) -> Gateway* {
        auto* gw = new SilentJoinGateway(&trace, &silent, &dlgClock);
        gw->setClock(&dlgClock);
        gw->addUnit(s_sn).setRegister(0x68, QStringLiteral("04"));
        return gw;
    });
    addMapGateway()->m_name = QStringLiteral("Hall");
    const QString b07 = QStringLiteral("B07");
    const QString inUse = QStringLiteral("B07 is in use by another run; waiting");
    fwtest::LogCapture log(1);

    {
        SCOPED_TRACE("another thread holds the lock for 3 s");
        std::atomic<bool> held {false};
        std::atomic<bool> seen {false};
        std::thread holder([&] {
            ASSERT_TRUE(NetworkLocker::Instance()->waitToJoin(b07));
            held = true;
            QElapsedTimer real;
            real.start();
            const qint64 from = dlgClock.steadyMs();
            // 3 s on the test clock, and the window showing the wait (or, on a window that
            // cannot show it, five seconds of real time).
            while (dlgClock.steadyMs() - from < 3000 || (!seen && real.elapsed() < 5000))
                dlgClock.pause(50);
            NetworkLocker::Instance()->releaseNetworkLock(b07);
        });
        while (!held)
            QThread::yieldCurrentThread();
        open({fixture->m_uuid});
        fwtest::GapMeter gaps;
        // The connect's wait runs inside the events handled here: the test looks from a timer.
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (!seen && !dialog->isConnected() && drive->find<QLabel>("status_label")->text() == inUse) {
                drive->screenshot(QStringLiteral("coolterm_network_in_use"));
                seen = true;
            }
        });
        look.start(10);
        press("connectViaGateway_pushButton");
        EXPECT_TRUE(fwtest::pumpUntil([&] { return dialog->isConnected(); }, 20000));
        look.stop();
        EXPECT_TRUE(seen) << "no word of the wait";
        gaps.stop();
        holder.join();
        EXPECT_LE(gaps.longestMissMs(), 250) << "the window's thread stood still";
        EXPECT_TRUE(dialog->networkLocked());
        EXPECT_EQ(trace, (QStringList {"join 00a1a1a1"}));
        send(QStringLiteral("g0068"));
        EXPECT_TRUE(pane().contains("G0068: 04")) << pane().toStdString();
        dialog.reset();
        EXPECT_TRUE(KXWorker::finishHandedOff());
    }
    {
        SCOPED_TRACE("the gateway silent, the dialog closed");
        trace.clear();
        silent = true;
        open({fixture->m_uuid});
        fwtest::GapMeter gaps;
        SilentJoinGateway::reached = false;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (SilentJoinGateway::reached)
                dialog->close();
        });
        look.start(10);
        press("connectViaGateway_pushButton");
        EXPECT_TRUE(fwtest::pumpUntil([&] { return !dialog->isVisible(); }, 20000));
        look.stop();
        EXPECT_TRUE(SilentJoinGateway::reached);
        // The press's wait, ended: nothing of the dialog waits for the gateway any more.
        EXPECT_TRUE(KXWorker::finishHandedOff()) << "the join outlived the workers' bound";
        gaps.stop();
        EXPECT_LE(gaps.longestMissMs(), 250) << "the window's thread stood still";
        EXPECT_FALSE(dialog->isConnected());
        EXPECT_FALSE(dialog->networkLocked());
        dialog.reset();
        EXPECT_EQ(KXWorker::handedOffAlive(), 0);
        silent = false;
    }
    // The lock is free: a later run takes it at once.
    auto later = std::async(std::launch::async, [&] {
        const bool taken = NetworkLocker::Instance()->waitToJoin(b07);
        NetworkLocker::Instance()->releaseNetworkLock(b07);
        return taken;
    });
    const bool returned = later.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!returned)
        NetworkLocker::Instance()->releaseNetworkLock(b07);
    EXPECT_TRUE(returned) << "a lock was left held";
    EXPECT_TRUE(log.matching(QStringLiteral("wrong thread")).isEmpty()) << log.lines().join('\n').toStdString();

    DiscoveryAgent::setGatewayMaker({});
    DiscoveryAgent::setInterfaceLister({});
    KXGN::setPortForTests(KXGN::s_port);
}

// Each road's join with a modal dialog run by exec() from a timer while it waits (the adapter's
// answers held, or the gateway silent, until the box is up): the connection comes within 1 s of
// the join's end on its worker while the box is still up, and the box then closes at once. The
// window's 50 ms timer is never more than 250 ms late.
TEST_F(CoolTerm, EachRoadsJoinEndsWhileABoxOpenedDuringItIsUp)
{
    struct Row
    {
        const char* name;
        bool gateway;  // Connect via Ethernet Gateway, else Connect Wirelessly
    };
    const Row rows[] = {
        {"Connect Wirelessly: the adapter's join", false},
        {"Connect via Ethernet Gateway: the gateway's join", true},
    };
    fwpeer::EtherModulePeer module;
    discoverOnLoopback(module, 0x00A1A1A1, QStringLiteral("00:11:22:33:44:55"));
    QStringList trace;
    std::atomic<bool> silent {false};
    DiscoveryAgent::setGatewayMaker([&](const QHostAddress&, quint32, bool&) -> Gateway* {
        auto* gw = new SilentJoinGateway(&trace, &silent, &dlgClock);
        gw->setClock(&dlgClock);
        return gw;
    });
    addMapGateway();
    QElapsedTimer real;
    real.start();
    std::atomic<qint64> joinEnded {-1};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(gg->getGateway(nullptr, false), nullptr);
        joinEnded = -1;
        const qsizetype heardBefore = peer->received().size();
        SilentJoinGateway::reached = false;
        if (row.gateway) {
            silent = true;
            SilentJoinGateway::joined = [&] { joinEnded = real.elapsed(); };
        } else {
            log.setOnLine([&](const QString& line) {
                if (line.contains(QLatin1String("Joined with short addr")))
                    joinEnded = real.elapsed();
            });
            peer->setPaused(true);  // the join waits for its answers until the box is up
        }
        open({fixture->m_uuid});
        const auto underWay = [&] {
            return row.gateway ? SilentJoinGateway::reached.load() : peer->received().size() > heardBefore;
        };
        bool opened = false;
        bool shownWhileUp = false;
        qint64 lateMs = -1;
        qint64 closeMs = -1;
        QTimer opener;
        opener.setInterval(5);
        QObject::connect(&opener, &QTimer::timeout, [&] {
            if (opened || !underWay())
                return;
            opened = true;
            opener.stop();
            QDialog box(dialog.get());
            QElapsedTimer up;
            QElapsedTimer closing;
            QTimer check;
            QObject::connect(&check, &QTimer::timeout, [&] {
                if (!up.isValid()) {
                    // Up: the join may end now.
                    up.start();
                    silent = false;
                    peer->setPaused(false);
                    return;
                }
                if (closing.isValid())
                    return;
                if (dialog->isConnected()) {
                    shownWhileUp = true;
                    lateMs = joinEnded >= 0 ? real.elapsed() - joinEnded : -1;
                } else if (up.elapsed() < 5000) {
                    return;
                }
                closing.start();
                box.accept();
            });
            check.start(5);
            box.exec();
            closeMs = closing.isValid() ? closing.elapsed() : -1;
        });
        opener.start();
        fwtest::GapMeter gaps;
        press(row.gateway ? "connectViaGateway_pushButton" : "connectWirelessly_pushButton");
        EXPECT_TRUE(fwtest::pumpUntil([&] { return opened && closeMs >= 0; }, 30000)) << "the box never went up";
        opener.stop();
        gaps.stop();
        EXPECT_TRUE(shownWhileUp) << "the join's end waited for the box";
        EXPECT_NE(lateMs, -1) << "the join's end on its worker was not seen";
        EXPECT_LE(lateMs, 1000) << "the join's end came late";
        EXPECT_LE(closeMs, 250) << "the box was held";
        EXPECT_LE(gaps.longestMissMs(), 250) << "the window's thread stood still";
        // The connection once the box is down, whatever came first.
        EXPECT_TRUE(fwtest::pumpUntil([&] { return dialog->isConnected(); }, 20000));
        EXPECT_EQ(dialog->networkLocked(), row.gateway);
        silent = false;
        peer->setPaused(false);
        dialog.reset();
        EXPECT_TRUE(KXWorker::finishHandedOff());
        log.setOnLine({});
        SilentJoinGateway::joined = {};
    }
    DiscoveryAgent::setGatewayMaker({});
    DiscoveryAgent::setInterfaceLister({});
    KXGN::setPortForTests(KXGN::s_port);
}

// The gateway's join ends on its worker, and the dialog is closed before the window took that
// end: the close takes the lock the join handed to the window, and its leave goes out and frees
// it; nothing connects.
TEST_F(CoolTerm, AGatewayJoinEndedJustBeforeTheCloseIsLeftAndItsLockFreed)
{
    fwpeer::EtherModulePeer module;
    discoverOnLoopback(module, 0x00A1A1A1, QStringLiteral("00:11:22:33:44:55"));
    QStringList trace;
    std::atomic<bool> silent {true};
    DiscoveryAgent::setGatewayMaker([&](const QHostAddress&, quint32, bool&) -> Gateway* {
        auto* gw = new SilentJoinGateway(&trace, &silent, &dlgClock);
        gw->setClock(&dlgClock);
        return gw;
    });
    addMapGateway();
    std::atomic<QThread*> joiner {nullptr};
    SilentJoinGateway::reached = false;
    SilentJoinGateway::joined = [&] { joiner = QThread::currentThread(); };
    open({fixture->m_uuid});
    press("connectViaGateway_pushButton");
    ASSERT_TRUE(fwtest::pumpUntil([] { return SilentJoinGateway::reached.load(); }, 20000));
    // From here the window runs no event until the close: the join's end stays untaken.
    silent = false;
    QElapsedTimer real;
    real.start();
    while (!joiner && real.elapsed() < 10000)
        QThread::yieldCurrentThread();
    ASSERT_NE(joiner.load(), nullptr);
    ASSERT_TRUE(joiner.load()->wait(10000));
    dialog->close();
    EXPECT_FALSE(dialog->isConnected());
    EXPECT_TRUE(dialog->networkLocked()) << "the lock the join handed over was not taken for the leave";
    dialog.reset();
    EXPECT_TRUE(KXWorker::finishHandedOff());
    SilentJoinGateway::joined = {};
    EXPECT_EQ(trace, (QStringList {"join 00a1a1a1", "leave 00a1a1a1"}));
    EXPECT_TRUE(fwtest::networkLockIsFree(QStringLiteral("B07"), 5000)) << "a lock was left held";

    DiscoveryAgent::setGatewayMaker({});
    DiscoveryAgent::setInterfaceLister({});
    KXGN::setPortForTests(KXGN::s_port);
}
