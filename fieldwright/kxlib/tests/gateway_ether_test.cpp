#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSettings>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <functional>
#include <future>
#include <memory>

#include "atmoduletelnet.h"
#include "ethermodulepeer.h"
#include "gateway_ether.h"
#include "kxgn.h"
#include "logcapture.h"
#include "offsetclock.h"
#include "pmu_remote.h"
#include "rvnetwork.h"
#include "shortaddresscache.h"
#include "timeoutdriver.h"

using fwpeer::AtModule;
using fwpeer::AtModuleTelnet;
using fwtest::waitUntil;

namespace {

constexpr quint32 s_sn = 0x0A000001;
constexpr quint32 s_otherSn = 0x0A000002;
constexpr quint16 s_address = 0x1A2B;
constexpr quint16 s_otherAddress = 0x1A2C;
// The functions whose waits log "start" once they have taken their start time.
const QString s_textStart = QStringLiteral("gatewayTextCommand");
const QString s_remoteStart = QStringLiteral("pmuCommand");
const QString s_replyStart = QStringLiteral("issuePMUCommand");

// A telnet AT-command gateway on the simulated module's loopback service, with
// two fixtures in range and the module configuration protocol on a second peer.
class EtherGateway : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings().setValue(QStringLiteral("atGatewayTelnetPort"), peer.port());
        KXGN::setPortForTests(config.udpPort());
        clock.setFastPause(true);
        gateway = std::make_unique<Gateway_Ether>(AtModuleTelnet::address());
        gateway->setClock(&clock);
        module().addUnit(s_sn, s_address);
        module().addUnit(s_otherSn, s_otherAddress);
        cache()->setSNAddress(s_sn, s_address, false);
        cache()->setSNAddress(s_otherSn, s_otherAddress, false);
    }
    void TearDown() override
    {
        gateway.reset();
        // Qt's complaints (queued arguments, socket notifiers, timers across threads) are faults here.
        for (const char* complaint : {"Cannot queue", "QSocketNotifier", "QObject::", "Timers cannot"})
            EXPECT_TRUE(log.matching(QLatin1String(complaint)).isEmpty()) << complaint;
        cache()->removeAddressForSN(s_sn);
        cache()->removeAddressForSN(s_otherSn);
        KXGN::setPortForTests(KXGN::s_port);
        QSettings().remove(QStringLiteral("atGatewayTelnetPort"));
        QSettings().remove(QStringLiteral("atGatewayLogin"));
    }
    static ShortAddressCache* cache() { return ShortAddressCache::Instance(); }
    AtModule& module() { return peer.module(); }
    void connectGateway()
    {
        ASSERT_EQ(gateway->openConnection(), KXResult::Success);
        module().clearCommands();
        log.clear();
    }
    int waitsStarted(const QString& function) const
    {
        return fwtest::logged(log, function, QStringLiteral("): start"));
    }
    template <class T>
    T pastTimeout(std::function<T()> work, const QString& function)
    {
        return fwtest::pastTimeout<T>(log, clock, std::move(work), function, QStringLiteral("): start"));
    }

    fwtest::LogCapture log {1000};
    fwtest::OffsetClock clock;
    AtModuleTelnet peer;
    fwpeer::EtherModulePeer config;
    std::unique_ptr<Gateway_Ether> gateway;
};

TEST_F(EtherGateway, ConnectAnswersNegotiationAndLoginThenIdentifiesAndSetsUp)
{
    EXPECT_EQ(gateway->ping(), -2);  // never connected: no traffic
    EXPECT_EQ(peer.connections(), 0);

    ASSERT_EQ(gateway->openConnection(), KXResult::Success);
    // The module offered echo and go-ahead suppression and asked for the window size.
    const char answers[] = {'\xFF', '\xFD', '\x01', '\xFF', '\xFD', '\x03', '\xFF', '\xFC', '\x1F'};
    EXPECT_EQ(peer.negotiation(), QByteArray(answers, sizeof answers));
    EXPECT_EQ(peer.users(), QStringList {QStringLiteral("velkratis")});
    EXPECT_EQ(peer.lastPassword(), QStringLiteral("velkratis"));
    EXPECT_EQ(peer.failedLogins(), 0);
    // The identification typed before the login reached the module after it.
    EXPECT_EQ(module().commands(), (QStringList {"ATI", "ATE1", "ATX1"}));
    EXPECT_EQ(gateway->socketState(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("m_replyList[ 0 ]:  Atmel SerialNet v.2.4.1")).size(), 1);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Confirmed Gateway at  127.0.0.1")).size(), 1);
    EXPECT_TRUE(log.matching(QStringLiteral("velkratis")).isEmpty());

    EXPECT_EQ(gateway->ping(), 0);
    EXPECT_TRUE(gateway->isResponsive());
    QString version;
    EXPECT_EQ(gateway->getProtocolVersion(version), KXResult::Success);
    EXPECT_EQ(version, QStringLiteral("SerialNet v.2.4.1"));
    EXPECT_EQ(module().commands().mid(3), (QStringList {"AT+WNWK", "AT+WNWK", "ATI"}));
}

TEST_F(EtherGateway, LoginWordComesFromTheSettingAndIsNeverLogged)
{
    QSettings().setValue(QStringLiteral("atGatewayLogin"), QStringLiteral("quarrystone"));
    peer.setLogin(QStringLiteral("quarrystone"), QStringLiteral("quarrystone"));
    ASSERT_EQ(gateway->openConnection(), KXResult::Success);
    EXPECT_EQ(peer.users(), QStringList {QStringLiteral("quarrystone")});
    EXPECT_TRUE(log.matching(QStringLiteral("quarrystone")).isEmpty());
    gateway->closeConnection();

    // A module that wants another word: the login fails, nothing answers, and the one
    // hard reset with its second connection changes nothing.
    peer.setLogin(QStringLiteral("quarrystone"), QStringLiteral("granite"));
    clock.setStepPerPause(1000);
    EXPECT_EQ(gateway->openConnection(), KXResult::Failure);
    EXPECT_GE(peer.failedLogins(), 3);
    EXPECT_EQ(config.hardResets(), 1);
    EXPECT_EQ(peer.connections(), 3);
    EXPECT_FALSE(log.matching(QStringLiteral("loginFailed")).isEmpty());
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Failed after 3 attempts to identify")).size(), 2);
    EXPECT_TRUE(log.matching(QStringLiteral("quarrystone")).isEmpty());
}

TEST_F(EtherGateway, IdentificationLostBeforeTheLoginIsSentAgain)
{
    peer.setKeepTypeAhead(false);
    // The login happens while the first identification waits for its answer.
    auto pending = std::async(std::launch::async, [this] { return gateway->openConnection(); });
    ASSERT_TRUE(peer.waitForLogin(5000));
    ASSERT_TRUE(waitUntil([&] { return waitsStarted(s_textStart) >= 1; }));
    clock.advance(10001);
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    const KXResult r = pending.get();
    EXPECT_EQ(r, KXResult::Success);
    EXPECT_EQ(module().commands(), (QStringList {"ATI", "ATE1", "ATX1"}));
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("sending ATI\\r")).size(), 2);
}

TEST_F(EtherGateway, ModuleThatIsNoSerialNetGatewayGetsOneHardReset)
{
    module().setIdentity({QStringLiteral("Some other device"), QStringLiteral("OK")});
    EXPECT_EQ(gateway->openConnection(), KXResult::Failure);
    EXPECT_EQ(config.hardResets(), 1);
    EXPECT_EQ(peer.connections(), 2);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Not a Gateway at 127.0.0.1")).size(), 2);

    // A line ending in six hexadecimal digits identifies a module too.
    module().setIdentity({QStringLiteral("Gateway 0A1B2C"), QStringLiteral("OK")});
    EXPECT_EQ(gateway->openConnection(), KXResult::Success);
}

TEST_F(EtherGateway, NoListenerFailsTheConnection)
{
    QSettings().setValue(QStringLiteral("atGatewayTelnetPort"), config.udpPort());  // nothing listens on TCP
    EXPECT_EQ(gateway->openConnection(), KXResult::Failure);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Timeout waiting for connection to")).size(), 1);
    EXPECT_EQ(gateway->ping(), -2);
    EXPECT_EQ(gateway->gatewayTextCommand(QStringLiteral("AT"), nullptr), KXResult::Failure);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Not connected!")).size(), 1);
}

TEST_F(EtherGateway, TextCommandAnswers)
{
    connectGateway();
    const struct
    {
        QStringList lines;
        KXResult result;
        QString reply;
    } cases[] = {
        {{"OK"}, KXResult::Success, "?"},
        {{"1234 OK"}, KXResult::Success, "1234 "},
        {{"+WPANID: 5", "OK"}, KXResult::Success, "+WPANID: 5"},
        {{"ERROR", "OK"}, KXResult::Success, "ERROR"},
        {{"ERROR"}, KXResult::Failure, "unchanged"},
        {{"BUSY ERROR"}, KXResult::Failure, "unchanged"},
    };
    for (const auto& c : cases) {
        module().script().reply(QStringLiteral("AT+PROBE"), c.lines);
        QString reply = QStringLiteral("unchanged");
        EXPECT_EQ(gateway->gatewayTextCommand(QStringLiteral("AT+PROBE"), &reply), c.result)
            << c.lines.join('|').toStdString();
        EXPECT_EQ(reply, c.reply) << c.lines.join('|').toStdString();
    }
    EXPECT_EQ(gateway->reset(), KXResult::Success);
    EXPECT_TRUE(gateway->resetGateway());
    EXPECT_EQ(module().radio().resets(), 2);
}

TEST_F(EtherGateway, DeviceReplyIsTakenFromTheTargetAddressOnly)
{
    connectGateway();
    // The fixtures' own answers: register 2 holds the serial number.
    QString reply;
    EXPECT_EQ(gateway->issuePMUCommand(s_sn, QStringLiteral("G0002"), reply, 5, false, false), KXResult::Success);
    EXPECT_EQ(reply, QStringLiteral("0A000001"));
    EXPECT_EQ(module().commands(), QStringList {QStringLiteral("ATD1A2B\nG0002")});

    // Through the fixture record, as the gateway-routed transport sends it.
    PMU_Remote pmu(s_otherSn, s_otherAddress);
    pmu.setGateway(gateway.get());
    unsigned long value = 0;
    EXPECT_EQ(pmu.getRegister(2, value), KXResult::Success);
    EXPECT_EQ(value, s_otherSn);

    // The other fixture's answer comes first and is passed over; bad addresses are dropped.
    module().script().reply(QStringLiteral("ATD1A2B"),
                            {"OK", "DATA 1A2C,0,11:G0002: 1111", "DATA 1A2B3,0,11:G0002: 2222",
                             "DATA ,0,11:G0002: 3333", "DATA 1A2B,0,11:G0002: 00FF"});
    EXPECT_EQ(gateway->issuePMUCommand(s_sn, QStringLiteral("G0002"), reply, 5, false, false), KXResult::Success);
    EXPECT_EQ(reply, QStringLiteral("00FF"));
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Bad Address: ")).size(), 2);

    // Without a cached address nothing is sent; a record without serial number is refused.
    module().clearCommands();
    EXPECT_EQ(gateway->issuePMUCommand(0x0B000000, QStringLiteral("G0002"), reply, 5, false, false),
              KXResult::NoAddressForSerial);
    PMU_Remote nobody(0, 0);
    EXPECT_EQ(gateway->issuePMUCommand(&nobody, QStringLiteral("G0002"), reply, 5, false),
              KXResult::IllegalSerialNumber);
    EXPECT_TRUE(module().commands().isEmpty());
}

TEST_F(EtherGateway, PayloadFormsAnswerTheirPendingCommand)
{
    connectGateway();
    const struct
    {
        const char* command;
        int prefix;
        QStringList payload;
        KXResult result;
        QString reply;
    } cases[] = {
        {"!N1", 3, {"!N: OK"}, KXResult::Success, "OK"},
        {"!PC0", 4, {"!PC0: 01"}, KXResult::Success, ""},
        {"T", 1, {"T: Hall  north"}, KXResult::Success, "Hall north"},
        {"B0102", 3, {"B01: 0A"}, KXResult::Success, "0A"},
        {"C0203", 3, {"C02: 0B"}, KXResult::Success, "0B"},
        {"G'01", 4, {"G'01: 0C"}, KXResult::Success, "0C"},
        {"S0044 01", 5, {"S0044: 01"}, KXResult::Success, "01"},
        {"G0044", 5, {"ERROR: 0003"}, KXResult::PmuError, "unchanged"},
    };
    for (const auto& c : cases) {
        module().unitScript().reply(QString::fromLatin1(c.command), c.payload);
        QString reply = QStringLiteral("unchanged");
        const QString command = QString::fromLatin1(c.command);
        EXPECT_EQ(gateway->issuePMUCommand(s_sn, command, reply, c.prefix, false, false), c.result) << c.command;
        EXPECT_EQ(reply, c.reply) << c.command;
    }
    // The module's ERROR to a device command fails it at once, without a retry.
    module().clearCommands();
    module().script().reply(QStringLiteral("ATD1A2B"), {"ERROR"});
    QString reply;
    EXPECT_EQ(gateway->issuePMUCommand(s_sn, QStringLiteral("G0002"), reply, 5, false, false), KXResult::Failure);
    EXPECT_EQ(module().commands().size(), 1);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("error (pmuCommand failure )")).size(), 1);
}

TEST_F(EtherGateway, ModuleThatStopsAnsweringTimesOutAndTheGatewayGoesOn)
{
    connectGateway();
    // Silent to a text command: time-out (0) once the limit has passed.
    module().script().silence(QStringLiteral("AT+WNWK"));
    const int before = clock.timeOfDay().msecsSinceStartOfDay();
    EXPECT_EQ(pastTimeout<int>([this] { return gateway->ping(); }, s_textStart), -1);
    EXPECT_GE(clock.timeOfDay().msecsSinceStartOfDay() - before, 10000);
    EXPECT_EQ(gateway->ping(), 0);

    // Silent to a device command: the gateway's wait for "OK" times out.
    QString reply;
    module().script().silence(QStringLiteral("ATD1A2B"));
    log.clear();
    EXPECT_EQ(pastTimeout<KXResult>(
                  [&] { return gateway->issuePMUCommand(s_sn, QStringLiteral("G0002"), reply, 5, false, false); },
                  s_remoteStart),
              KXResult::Timeout);
    // The module takes the command, the fixture never answers: the reply wait times out.
    module().unitScript().silence(QStringLiteral("G0002"));
    log.clear();
    EXPECT_EQ(pastTimeout<KXResult>(
                  [&] { return gateway->issuePMUCommand(s_sn, QStringLiteral("G0002"), reply, 5, false, false); },
                  s_replyStart),
              KXResult::Timeout);
    EXPECT_EQ(gateway->issuePMUCommand(s_sn, QStringLiteral("G0002"), reply, 5, false, false), KXResult::Success);
    EXPECT_EQ(reply, QStringLiteral("0A000001"));

    // The link goes down during the command: the time-out reports the lost network.
    module().script().disconnect(QStringLiteral("ATD1A2B"));
    clock.setStepPerPause(1000);
    EXPECT_EQ(gateway->issuePMUCommand(s_sn, QStringLiteral("G0002"), reply, 5, false, false),
              KXResult::NetworkDisconnected);
    EXPECT_EQ(gateway->socketState(), QAbstractSocket::UnconnectedState);
    clock.setStepPerPause(0);
    ASSERT_EQ(gateway->openConnection(), KXResult::Success);
    EXPECT_EQ(gateway->issuePMUCommand(s_sn, QStringLiteral("G0002"), reply, 5, false, false), KXResult::Success);
}

TEST_F(EtherGateway, JoinSendsTheSourceAddressOfEachSerialForm)
{
    connectGateway();
    const quint64 panid = RVNetwork::panidFromNwid(QStringLiteral("A05"));
    const quint64 chmask = RVNetwork::chmaskFromNwid(QStringLiteral("A05"));
    const struct
    {
        quint64 sn;
        quint16 requested;
        const char* source;
    } cases[] = {
        {0x0A00FFFE, 0xFFFF, "7ffe"},
        {0x0A001234, 0xFFFF, "9234"},
        {0x0A00FFF7, 0xFFFF, "fff7"},
        {0x0A001234, 0x0042, "0042"},
    };
    for (const auto& c : cases) {
        module().clearCommands();
        gateway->setSN(c.sn);
        EXPECT_EQ(gateway->joinNetwork(1, panid, chmask, c.requested), KXResult::Success);
        EXPECT_EQ(module().commands(),
                  (QStringList {"AT+WAUTONET=0", "AT+WLEAVE", "AT+WPANID=0050C2BDAF000005", "AT+WCHMASK=00400000",
                                "AT+WROLE=1", QStringLiteral("AT+WSRC=") + c.source, "AT+WJOIN"}))
            << c.source;
    }
    EXPECT_EQ(gateway->getNetworkID(), QStringLiteral("A05"));
    EXPECT_EQ(gateway->m_role, 1);

    // A silent router is refused without traffic.
    module().clearCommands();
    EXPECT_EQ(gateway->joinNetwork(3, panid, chmask, 0xFFFF), KXResult::Failure);
    EXPECT_TRUE(module().commands().isEmpty());
    // Leaving succeeds once autostart is off, whatever the module says to the leave itself.
    fwpeer::SerialNetModule radio = module().radio();
    radio.setJoined(false);
    module().setRadio(radio);
    EXPECT_EQ(gateway->leaveNetwork(), KXResult::Success);
    module().script().reply(QStringLiteral("AT+WAUTONET=0"), {"ERROR"});
    EXPECT_EQ(gateway->leaveNetwork(), KXResult::Failure);
    EXPECT_EQ(gateway->setAutoNet(2), KXResult::Unexpected);
    EXPECT_EQ(gateway->setAutoNet(1), KXResult::Success);
}

TEST_F(EtherGateway, DiscoverySendsItsCommandAndRunsItsTimer)
{
    connectGateway();
    QList<PMU*> found;
    QObject::connect(gateway.get(), &Gateway::signalPMUDiscovered, gateway.get(), [&found](PMU* p) { found << p; });
    QSignalSpy ended(gateway.get(), &Gateway::signalDiscoverTimeout);
    const auto waitFound = [&found](int count) {
        QElapsedTimer t;
        t.start();
        while (found.size() < count && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return found.size() >= count;
    };
    // A discovery reply while no discovery runs makes no record.
    module().sendLine(QStringLiteral("DATA 1A2B,0,11:D: 0A000001"));
    QElapsedTimer t;
    t.start();
    while (log.matchingUnquoted(QStringLiteral("Matched discover reply")).isEmpty() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Matched discover reply")).size(), 1);
    EXPECT_TRUE(found.isEmpty());

    module().unitScript().silence(QStringLiteral("D0A0A"), 2);
    ASSERT_EQ(gateway->discoverPMUs(10, 10, 1), KXResult::Success);
    EXPECT_EQ(module().commands(), QStringList {QStringLiteral("ATDU\nD0A0A")});
    auto* timer = gateway->findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 4072);
    EXPECT_EQ(gateway->m_discoveryWindow, 1024);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("radius > 0 ignored")).size(), 1);
    // Replies that come after the command returned are read by this thread's event loop.
    module().sendLine(QStringLiteral("DATA 1A2B,0,11:D: 0A000001"));
    ASSERT_TRUE(waitFound(1));
    EXPECT_EQ(timer->interval(), 1024);
    EXPECT_TRUE(timer->isActive());
    PMU* pmu = found.at(0);
    EXPECT_EQ(pmu->m_EEsn, s_sn);
    EXPECT_EQ(pmu->m_wsrc, s_address);
    EXPECT_EQ(pmu->m_gateway, gateway.get());
    delete pmu;
    timer->stop();
    gateway->slotDiscoverTimeout();
    found.clear();
    ended.clear();

    // The smallest discovery: each fixture answers, the window closes it soon after.
    ASSERT_EQ(gateway->discoverPMUs(0, 0, 0), KXResult::Success);
    ASSERT_TRUE(ended.wait(5000));
    ASSERT_EQ(found.size(), 2);
    QList<quint64> serials;
    for (PMU* p : found) {
        serials << p->m_EEsn;
        delete p;
    }
    std::sort(serials.begin(), serials.end());
    EXPECT_EQ(serials, (QList<quint64> {s_sn, s_otherSn}));
}

TEST_F(EtherGateway, SignalStrengthVersionsAndRadioSerial)
{
    connectGateway();
    module().setRssi(s_address, -61);
    EXPECT_EQ(gateway->getLastRSSI(s_address), -61);
    EXPECT_EQ(gateway->getLastRSSI(0x0042), 0);  // answered ERROR
    module().script().reply(QStringLiteral("AT+WRSSI"), {"RSSI -3", "OK"});
    EXPECT_EQ(gateway->getLastRSSI(s_address), 0);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Error parsing RSSI reply")).size(), 1);

    fwpeer::FixtureUnit* unit = module().unit(s_address);
    ASSERT_NE(unit, nullptr);
    fwpeer::SerialNetModule radio = unit->radio();
    radio.setVersion(QStringLiteral("1.9.3"));
    unit->setRadio(radio);
    PMU_Remote pmu(s_sn, s_address);
    QString version;
    EXPECT_EQ(gateway->getProtocolVersionFromPMU(&pmu, version), KXResult::Success);
    EXPECT_EQ(version, QStringLiteral("SerialNet v.1.9.3"));
    EXPECT_EQ(module().commands().last(), QStringLiteral("ATR00001a2b,0,I"));
    module().script().reply(QStringLiteral("ATI"), {"OK"});
    EXPECT_EQ(gateway->getProtocolVersion(version), KXResult::Failure);
    module().script().reply(QStringLiteral("ATI"), {"Atmel", "OK"});
    EXPECT_EQ(gateway->getProtocolVersion(version), KXResult::Unexpected);

    bool ok = false;
    module().setRadioSerial(0x0004A30B001C2D3Eull);
    EXPECT_EQ(gateway->getGSN(&ok), 0x0004A30B001C2D3Eull);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(gateway->setGSN(0x1122334455667788ull));
    EXPECT_EQ(gateway->getGSN(&ok), 0x1122334455667788ull);
    EXPECT_EQ(module().commands().mid(module().commands().size() - 4),
              (QStringList {"AT+GSN?", "AT+GSN=1122334455667788", "ATZ", "AT+GSN?"}));
    module().script().reply(QStringLiteral("AT+GSN?"), {"ERROR"});
    EXPECT_EQ(gateway->getGSN(&ok), ~0ull);
    EXPECT_FALSE(ok);
}

TEST_F(EtherGateway, ModuleIdentityGoesThroughTheConfigurationProtocol)
{
    config.setValue(0, 0x00020100);
    config.setValue(7, 48610);
    config.setName(QStringLiteral("Lobby gateway"));
    EXPECT_TRUE(gateway->fromPhysicalDevice());
    EXPECT_EQ(gateway->m_fwVersion, 0x00020100u);
    EXPECT_EQ(gateway->m_prodCode, 48610u);
    EXPECT_EQ(gateway->getName(), QStringLiteral("Lobby gateway"));
    gateway->setName(QStringLiteral("Atrium gateway"));
    EXPECT_TRUE(gateway->toPhysicalDevice());
    EXPECT_EQ(config.name(), QStringLiteral("Atrium gateway"));

    config.setValue(0, 0);
    EXPECT_TRUE(gateway->fromPhysicalDevice());
    EXPECT_EQ(gateway->getName(), QStringLiteral("<Unsupported in version 0.0.0>"));
    EXPECT_TRUE(gateway->toPhysicalDevice());
    EXPECT_EQ(config.name(), QStringLiteral("Atrium gateway"));
    EXPECT_TRUE(gateway->hardReset());
    EXPECT_EQ(config.hardResets(), 1);
}

}  // namespace
