/*
 * Runs the same fixture commands over two roads, a PMU_USB on a pseudo-terminal and a PMU_Remote
 * behind a fake gateway, and compares the request texts sent and the results returned. A test gets
 * a road, sets the command form with setQForm(), scripts the unit's answer, calls an operation
 * through PMUCommandSet and then reads requests(). Requests pile up on a road until clear() is
 * called, so a test that reuses a road must clear it before it looks at a new exchange. Where the
 * two roads differ in result code or number of exchanges, the expected value is chosen by the
 * cable flag.
 */
#include <gtest/gtest.h>

#include <QThread>

#include <functional>
#include <memory>

#include "devicepauses.h"
#include "fakegateway.h"
#include "fixtureunitpty.h"
#include "logcapture.h"
#include "pmu_remote.h"
#include "pmu_usb.h"

namespace {

constexpr quint32 s_serial = 0x0A123456;  // a first-family serial number

// Firmware versions (major, minor, patch in bits 40-47, 32-39, 24-31).
constexpr quint64 s_fw109 = 0x010009000000ull;
// Read by bytes from bit 40 down this is 02, 01, 00, so version 2.1.0; the constant above gives
// 01, 00, 09, so version 1.0.9.
constexpr quint64 s_fw21 = 0x020100000000ull;

// One fixture on one road, with the requests it sent and scripted answers.
struct Road
{
    // makeRoad() hands roads out as unique_ptr<Road>, so they are deleted through this base and
    // the destructor has to be virtual.
    virtual ~Road() = default;
    virtual PMUCommandSet& pmu() = 0;
    virtual fwpeer::FixtureUnitScript& script() = 0;
    // Holds only what was sent since the last clear(), oldest first.
    virtual QStringList requests() = 0;
    virtual void clear() = 0;
    virtual bool cable() const = 0;
    // Makes the unit a Q-form unit (EZSP radio, neither Gen3 nor Gen2-Ember) or not.
    void setQForm(bool q)
    {
        // The fields are written directly, so no request is sent. All three are set on each call,
        // which keeps a road reused for several cases from carrying over the form of the case
        // before.
        pmu().m_EEfwRevDate = q ? s_fw21 : s_fw109;
        pmu().m_isGen3 = false;
        pmu().m_isGen2Ember = false;
    }
};

struct CableRoad : Road
{
    CableRoad() : fixture(std::make_unique<PMU_USB>(pty.slavePath()))
    {
        // Long enough for a loaded machine's answer; only the silent cases wait it out.
        fixture->setTimeoutMs(1000);
        // Set by hand to the serial the simulated unit was built with.
        fixture->m_EEsn = s_serial;
        QString ignored;
        fixture->issueCommand("G0002", ignored, 5);  // the unawaited first command
        // The order counts: the request must have reached the unit before a drained line means
        // that its answer was read. The clear() at the end then moves the mark past it, so the
        // tests don't count it.
        pty.waitForRequests(1, 2000);
        QThread::msleep(40);
        pty.waitUntilDrained(2000);  // its answer read off the line before the cases
        clear();
    }
    PMUCommandSet& pmu() override { return *fixture; }
    fwpeer::FixtureUnitScript& script() override { return pty.script(); }
    // The unit's own list is never cut; the view just starts at the mark. With one request seen at
    // the last clear(), the next one sent is entry 1 of the unit's list and entry 0 here.
    QStringList requests() override { return pty.unit().requests().mid(m_seen); }
    void clear() override { m_seen = pty.unit().requests().size(); }
    bool cable() const override { return true; }

    // Must stay declared before fixture: members are built in declaration order, and the
    // constructor needs pty.slavePath() to build the fixture. Destruction runs the other way, so
    // the fixture goes before its line does.
    fwpeer::FixtureUnitPty pty {s_serial};
    std::unique_ptr<PMU_USB> fixture;
    qsizetype m_seen = 0;
};

struct GatewayRoad : Road
{
    GatewayRoad() : fixture(s_serial, 0x3456)
    {
        gw.addUnit(s_serial);
        fixture.setGateway(&gw);
    }
    PMUCommandSet& pmu() override { return fixture; }
    fwpeer::FixtureUnitScript& script() override { return gw.script(); }
    // Filtered by s_serial: a test that gives the fixture another serial has to ask gw for that
    // one itself.
    QStringList requests() override { return gw.commandTexts(s_serial); }
    void clear() override { gw.clearCommands(); }
    bool cable() const override { return false; }

    // The fixture is handed the address of gw, so gw is declared first and destroyed last.
    fwpeer::FakeGateway gw;
    PMU_Remote fixture;
};

std::unique_ptr<Road> makeRoad(bool cable)
{
    if (cable)
        return std::make_unique<CableRoad>();
    return std::make_unique<GatewayRoad>();
}

using Op = std::function<KXResult(PMUCommandSet&)>;

// The head of a request as its value reply repeats it.
QString replyHead(const QString& request)
{
    // "S0010 001A" gives "S0010" and "T Hall 1" gives "T"; a request without a space, such as
    // "P05", comes back whole.
    return request.section(QLatin1Char(' '), 0, 0);
}

}  // namespace

TEST(PMUCommandSet, RequestsOnBothRoads)
{
    struct Case {
        const char* what;
        bool qForm;
        Op op;
        QString request;
        // The prefix length the gateway should record, looked at on that road only. It is not
        // simply the length of the head: "Q001B" expects 3, and "T Hall 1" expects 8, its whole
        // text.
        int gatewayPrefix;
    };
    // The operations capture n and text by reference, so both must outlive the table. Their values
    // are not checked here, only the requests are.
    unsigned long n = 0;
    QString text;
    // Field widths are minimums: 0x1A in four digits goes out as 001A, while 0x12345 is sent with
    // all five digits and not cut. Battery 1 is addressed as C2, so its register 5 is RC205;
    // battery 0's register and battery 2's code are both read under C0. In Q form a power register
    // is Q plus four digits, and battery register 5 becomes Q1005.
    const Case cases[] = {
        {"text read", false, [&](PMUCommandSet& p) { return p.getRegister(2, text); }, "G0002", 5},
        {"numeric write, 4 digits", false, [](PMUCommandSet& p) { return p.setRegister(0x10, 0x1Aul, false); },
         "S0010 001A", 5},
        {"numeric write, 8 digits", false, [](PMUCommandSet& p) { return p.setRegister(0x10, 0x1Aul, true); },
         "S0010 0000001A", 5},
        {"numeric write, wider than its field", false,
         [](PMUCommandSet& p) { return p.setRegister(0xAB, 0x12345ul, false); }, "S00AB 12345", 5},
        {"text write keeps its case", false, [](PMUCommandSet& p) { return p.setRegister(0x3A, QString("abC1")); },
         "S003A abC1", 5},
        {"power read", false, [&](PMUCommandSet& p) { return p.getPowerRegister(5, n); }, "P05", 3},
        {"power read, Q form", true, [&](PMUCommandSet& p) { return p.getPowerRegister(0x1b, n); }, "Q001B", 3},
        {"power write", false, [](PMUCommandSet& p) { return p.setPowerRegister(5, 0x1A); }, "O05 0000001A", 3},
        {"power write, Q form", true, [](PMUCommandSet& p) { return p.setPowerRegister(5, 0x1A); },
         "Q0005 0000001A", 3},
        {"light-bar code", false, [&](PMUCommandSet& p) { return p.getLightBarFirmwareCode(1, n); }, "R01", 3},
        {"light-bar read", false, [&](PMUCommandSet& p) { return p.getLightBarRegister(0x1c, 0x10, n); }, "R1C10",
         5},
        {"light-bar write", false, [](PMUCommandSet& p) { return p.setLightBarRegister(1, 0x10, 0x1A); },
         "R0110 001A", 5},
        {"battery 1 code", false, [&](PMUCommandSet& p) { return p.getBatteryFirmwareCode(1, n); }, "RC2", 5},
        {"battery 2 code reads C0", false, [&](PMUCommandSet& p) { return p.getBatteryFirmwareCode(2, n); }, "RC0",
         5},
        {"battery code, Q form", true, [&](PMUCommandSet& p) { return p.getBatteryFirmwareCode(0, n); }, "Q1000", 5},
        {"battery 1 register", false, [&](PMUCommandSet& p) { return p.getBatteryRegister(1, 5, n); }, "RC205", 5},
        {"battery 0 register", false, [&](PMUCommandSet& p) { return p.getBatteryRegister(0, 5, n); }, "RC005", 5},
        {"battery register, Q form", true, [&](PMUCommandSet& p) { return p.getBatteryRegister(0, 5, n); }, "Q1005",
         5},
        {"name read", false, [&](PMUCommandSet& p) { return p.getText(text); }, "T", 1},
        {"name write", false, [](PMUCommandSet& p) { return p.setText("Hall 1"); }, "T Hall 1", 8},
    };
    for (bool cable : {true, false}) {
        // One road serves the whole table, which is why the form is set and the requests are
        // cleared again for each case.
        auto road = makeRoad(cable);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (cable ? " on the cable" : " through a gateway"));
            road->setQForm(c.qForm);
            road->clear();
            // 001A is readable both as text and as a hex number, so one answer suits text reads,
            // numeric reads and writes alike.
            road->script().reply(c.request, {replyHead(c.request) + ": 001A"});
            EXPECT_EQ(c.op(road->pmu()), KXResult::Success);
            EXPECT_EQ(road->requests(), QStringList {c.request});
            if (!cable) {
                // The cast holds because makeRoad(false) builds a GatewayRoad.
                auto* g = static_cast<GatewayRoad*>(road.get());
                // Asserted, not just expected: first() must not be called on an empty list.
                ASSERT_EQ(g->gw.commands().size(), 1);
                EXPECT_EQ(g->gw.commands().first().prefixLength, c.gatewayPrefix);
                EXPECT_FALSE(g->gw.commands().first().isRetry);
            }
        }
    }
}

TEST(PMUCommandSet, RepliesAreReadAsTheirRoadHandsThem)
{
    for (bool cable : {true, false}) {
        SCOPED_TRACE(cable ? "cable" : "gateway");
        auto road = makeRoad(cable);
        road->setQForm(false);
        unsigned long n = 7;
        road->script().reply("G0002", {"G0002: 0000ABCD"});
        EXPECT_EQ(road->pmu().getRegister(2, n), KXResult::Success);
        EXPECT_EQ(n, 0xABCDu);
        road->script().reply("G0002", {"G0002: XYZ"});
        // XYZ is not a hex number. The failed read must leave n at the 0xABCD of the read before.
        EXPECT_EQ(road->pmu().getRegister(2, n), KXResult::Unexpected);
        EXPECT_EQ(n, 0xABCDu);
        QString name = "old";
        // Two spaces follow the colon, and neither may end up in the name.
        road->script().reply("T", {"T:  Lobby"});
        EXPECT_EQ(road->pmu().getText(name), KXResult::Success);
        EXPECT_EQ(name, "Lobby");
        // A Q-form unit has one battery.
        road->setQForm(true);
        road->clear();
        EXPECT_EQ(road->pmu().getBatteryRegister(1, 5, n), KXResult::Unexpected);
        EXPECT_EQ(road->pmu().getBatteryFirmwareCode(1, n), KXResult::Unexpected);
        // An index other than 0 is turned down before anything is sent, so the unit sees no
        // request at all.
        EXPECT_TRUE(road->requests().isEmpty());
    }
}

TEST(PMUCommandSet, ErrorRepliesAndTheLightBarRule)
{
    for (bool cable : {true, false}) {
        SCOPED_TRACE(cable ? "cable" : "gateway");
        auto road = makeRoad(cable);
        road->setQForm(false);
        const KXResult errorReply = cable ? KXResult::Failure : KXResult::PmuError;
        unsigned long n = 0;
        // The rule answers requests that begin with R, and its count of 4 covers the four calls
        // below.
        road->script().reply("R", {"ERROR: 04"}, 4);
        EXPECT_EQ(road->pmu().getLightBarRegister(1, 2, n), KXResult::LightbarFailure);
        EXPECT_EQ(road->pmu().setLightBarRegister(1, 2, 3), KXResult::LightbarFailure);
        // Only the light-bar register calls turn an error reply into LightbarFailure. The code
        // reads, though they also begin with R, keep the road's ordinary error result.
        EXPECT_EQ(road->pmu().getLightBarFirmwareCode(1, n), errorReply);
        EXPECT_EQ(road->pmu().getBatteryFirmwareCode(0, n), errorReply);
        road->script().reply("G", {"ERROR: 02"});
        QString text = "kept";
        EXPECT_EQ(road->pmu().getRegister(9, text), errorReply);
        EXPECT_EQ(text, "kept");
    }
}

// Power-board commands: ten exchanges on the cable, one through a gateway.
TEST(PMUCommandSet, PowerBoardRetriesOnTheCableOnly)
{
    for (bool cable : {true, false}) {
        SCOPED_TRACE(cable ? "cable" : "gateway");
        auto road = makeRoad(cable);
        road->setQForm(false);
        unsigned long n = 0;
        road->script().reply("P", {"ERROR: 01"}, -1);
        EXPECT_EQ(road->pmu().getPowerRegister(3, n), cable ? KXResult::Failure : KXResult::PmuError);
        EXPECT_EQ(road->requests().size(), cable ? 10 : 1);
        // A count of -1 never runs out, so the rule has to be removed by hand, and the requests of
        // the first half are dropped with it.
        road->script().clear();
        road->clear();

        // On the cable the first two writes get the error and the third gets the O03 answer, which
        // makes three requests and a success. Through the gateway the first error is already the
        // result, after one request.
        road->script().reply("O", {"ERROR: 01"}, 2);
        road->script().reply("O03", {"O03: 00000001"}, -1);
        EXPECT_EQ(road->pmu().setPowerRegister(3, 1), cable ? KXResult::Success : KXResult::PmuError);
        EXPECT_EQ(road->requests().size(), cable ? 3 : 1);
    }
}

TEST(PMUCommandSet, BatteryReadOfFirstFamilyUnitsRebootsThroughAGateway)
{
    fwtest::DevicePauses pauses;
    {
        // Four failures: one reboot, 3 s, then 100 ms after each later failure.
        GatewayRoad road;
        road.setQForm(true);
        road.script().reply("Q10", {"ERROR: 01"}, -1);
        unsigned long n = 0;
        EXPECT_EQ(road.pmu().getBatteryRegister(0, 5, n), KXResult::PmuError);
        // The first read fails, the reboot goes out and 3000 ms pass; reads two, three and four
        // then fail with 100 ms after each. The last failure is followed by a pause too, hence
        // four pauses for four reads.
        EXPECT_EQ(road.requests(), (QStringList {"Q1005", "!R", "Q1005", "Q1005", "Q1005"}));
        EXPECT_EQ(pauses.taken(), (QList<int> {3000, 100, 100, 100}));
    }
    pauses.clear();
    {
        // The second exchange answers: the read stops there.
        GatewayRoad road;
        road.setQForm(true);
        // The error is given once, so the read after the reboot falls through to the Q1005 rule
        // below.
        road.script().reply("Q10", {"ERROR: 01"}, 1);
        road.script().reply("Q1005", {"Q1005: 0042"});
        unsigned long n = 0;
        EXPECT_EQ(road.pmu().getBatteryRegister(0, 5, n), KXResult::Success);
        EXPECT_EQ(n, 0x42u);
        EXPECT_EQ(road.requests(), (QStringList {"Q1005", "!R", "Q1005"}));
        EXPECT_EQ(pauses.taken(), (QList<int> {3000}));
    }
    pauses.clear();
    for (bool cable : {true, false}) {
        // Other units, and the cable, read once.
        SCOPED_TRACE(cable ? "cable" : "gateway, other family");
        auto road = makeRoad(cable);
        road->setQForm(true);
        // Null on the cable, so the pointer also tells the two roads apart below.
        auto* gateway = cable ? nullptr : static_cast<GatewayRoad*>(road.get());
        if (gateway) {
            // The serial decides whether a failed read leads to a reboot. The gateway must know
            // the new serial as well, since the fixture is now addressed by it.
            gateway->fixture.m_EEsn = 0x71000001;
            gateway->gw.addUnit(0x71000001);
        }
        road->script().reply("Q10", {"ERROR: 01"}, -1);
        unsigned long n = 0;
        // The failure code differs between the roads, so the test asks only that the read did not
        // succeed.
        EXPECT_NE(road->pmu().getBatteryRegister(0, 5, n), KXResult::Success);
        EXPECT_EQ(gateway ? gateway->gw.commandTexts(0x71000001).size() : road->requests().size(), 1);
        EXPECT_TRUE(pauses.taken().isEmpty());
    }
}

TEST(PMUCommandSet, RebootsThroughAGatewayAlwaysSucceed)
{
    for (bool cable : {true, false}) {
        SCOPED_TRACE(cable ? "cable" : "gateway");
        auto road = makeRoad(cable);
        // With no answer the cable call waits out its timeout and reports it, while the gateway
        // call succeeds without one.
        road->script().silence("!R");
        EXPECT_EQ(road->pmu().reboot(), cable ? KXResult::Timeout : KXResult::Success);
        road->script().silence("!W");
        EXPECT_EQ(road->pmu().rebootWireless(), cable ? KXResult::Timeout : KXResult::Success);
        EXPECT_EQ(road->requests(), (QStringList {"!R", "!W"}));
    }
}

TEST(PMUCommandSet, CableLightBarReboot)
{
    CableRoad road;
    // The rule leaves out the guard value that follows in the request, so it matches by the start
    // of the text.
    road.script().reply("R02A0", {"R02A0: OK"});
    EXPECT_EQ(road.fixture->rebootLightBar(2), KXResult::Success);
    road.script().reply("R02A0", {"ERROR: 03"});
    EXPECT_EQ(road.fixture->rebootLightBar(2), KXResult::LightbarFailure);
    // The guard is padded with zeros to four hex digits. arg() writes them in lower case, so the
    // text is raised to match what is sent. The request is expected twice, once per call: a
    // refused reboot is not repeated.
    const QString expected = QStringLiteral("R02A0 %1").arg(PMU_USB::s_lightBarRebootGuard, 4, 16, QLatin1Char('0')).toUpper();
    EXPECT_EQ(road.requests(), (QStringList {expected, expected}));
}

TEST(PMUCommandSet, NetworkKeyNeverReachesTheLogThroughAGateway)
{
    // Created before the road, so that it also catches what is logged while the road is set up.
    fwtest::LogCapture log(10000);
    GatewayRoad road;
    const QString key = "00112233445566778899AABBCCDDEEFF";
    EXPECT_EQ(road.pmu().setRegister(0x73, key), KXResult::Success);
    EXPECT_EQ(road.requests(), QStringList {"S0073 " + key});
    EXPECT_TRUE(log.matching(key).isEmpty());
    // Shows that the write was logged at all; without this the check above would also pass on an
    // empty log.
    EXPECT_FALSE(log.matching("S0073").isEmpty());
}
