/*
 * Drives a simulated fixture unit and its reply script directly through their methods, with no
 * transport between. Most tests walk a table of request and expected reply through one unit, so
 * the rows depend on their order: a write, a DTR load or an erase sets up the reads after it. The
 * setters prepare boards, bus devices, gear, logs and a clock beforehand, and the accessors then
 * confirm what the replies cannot show, such as counters and recorded requests. Scripted replies
 * are tested apart from the unit, on the plans that the script hands out.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include "fixtureunit.h"
#include "fixtureunitscript.h"

using fwpeer::FixtureUnit;
using fwpeer::FixtureUnitScript;

// The rows share one unit, so they must stay in order: G0050 fails until S0050 has written the
// register, T answers with an empty name until one is set, and the checksum row needs the page
// that B0001 stored. A refused write (S0050 without data, or B0001 with three digits) answers
// ERROR: 02, while the unknown letter Z answers ERROR: 01.
TEST(FixtureUnit, AnswersTheCommandSet)
{
    // 64 hex digits make one page of 32 bytes, each 0xAA.
    const QString page(64, QLatin1Char('A'));
    struct Step { QString request; QStringList reply; };
    const Step steps[] = {
        {"G0002", {"G0002: 0A123456"}},
        {"G0050", {"ERROR: 02"}},
        {"S0050 00C0ffee", {"S0050: 00C0ffee"}},
        {"G0050", {"G0050: 00C0ffee"}},
        {"S0050", {"ERROR: 02"}},
        {"T", {"T: "}},
        {"T Lobby East", {"T: Lobby East"}},
        {"T", {"T: Lobby East"}},
        {"B0001 " + page, {"B0001: " + page}},
        {"B0001 ABC", {"ERROR: 02"}},
        {"C00000040", {}},  // the checksum of page 0 (blank) and page 1
        {"C00000041", {"ERROR: 02"}},
        {"!B", {"!B: OK"}},
        {"!N1", {"!N: OK"}},
        {"!N", {"!N: OK"}},
        {"Z", {"ERROR: 01"}},
    };
    // Page 0 was never written and counts as 32 bytes of 0xFF; page 1 adds its 32 bytes of 0xAA.
    // The 64 bytes together are the 0x40 in C00000040, and asking for one byte more, 0x41, is
    // refused.
    QByteArray image(32, char(0xFF));
    image += QByteArray::fromHex(page.toLatin1());
    // zlib's CRC-32 as eight upper-case digits. Without the zero padding, a checksum below
    // 0x10000000 would come out too short to match.
    const QString crc = QString("%1").arg(quint32(crc32(0, reinterpret_cast<const Bytef*>(image.constData()), 64)), 8,
                                          16, QLatin1Char('0')).toUpper();
    FixtureUnit unit;
    for (const Step& s : steps) {
        QStringList want = s.reply;
        // The table holds an empty reply for this row because the checksum is worked out at run
        // time. The text here has to equal the request in the table, or the empty list stays as
        // the expectation.
        if (s.request == "C00000040")
            want = {"C00000040: " + crc};
        EXPECT_EQ(unit.handle(s.request), want) << s.request.toStdString();
    }
    EXPECT_EQ(unit.name(), "Lobby East");
    EXPECT_EQ(unit.registerValue(0x50), "00C0ffee");
    EXPECT_EQ(unit.bootloads(), 1);
    // Both !N1 and !N count, though they get the same reply.
    EXPECT_EQ(unit.networkChanges(), 2);
    // Refused requests are recorded too, so the total equals the 16 rows. The check stands before
    // the echo part, which sends one more.
    EXPECT_EQ(unit.requests().size(), qsizetype(std::size(steps)));

    // With echo on, the request comes back as a line of its own ahead of the answer.
    unit.setEcho(true);
    EXPECT_EQ(unit.handle("G0002"), (QStringList {"G0002", "G0002: 0A123456"}));
}

// Asking for a plan uses up a turn of the rule that matches, so repeating a call can give a
// different result. A rule matches by the start of the request: "G" covers G0002 and "!N" covers
// !N1.
TEST(FixtureUnitScript, RulesApplyToMatchingRequestsForTheirTurns)
{
    FixtureUnitScript script;
    script.silence("G0002", 2);
    script.reply("G", {"ERROR: 05"}, -1);
    script.split("T", 4, 10);
    EXPECT_EQ(script.planFor("G0002").kind, FixtureUnitScript::Plan::Silence);
    // The second and last turn of the silence rule. The broader "G" rule also matches but has to
    // wait until these turns are spent.
    EXPECT_EQ(script.planFor("G0002").kind, FixtureUnitScript::Plan::Silence);
    // A count of -1 does not run out, so the replacement lines come back on each pass.
    for (int i = 0; i < 3; ++i) {
        const FixtureUnitScript::Plan p = script.planFor("G0002");
        EXPECT_EQ(p.kind, FixtureUnitScript::Plan::Answer);
        EXPECT_TRUE(p.replace);
        EXPECT_EQ(p.lines, QStringList {"ERROR: 05"});
    }
    // The split rule was given no count and lasts for one turn: the first plan has pieces of 4
    // bytes, the next has 0, meaning no split.
    EXPECT_EQ(script.planFor("T").pieceBytes, 4);
    EXPECT_EQ(script.planFor("T").pieceBytes, 0);
    script.disconnect("!N");
    EXPECT_EQ(script.planFor("!N1").kind, FixtureUnitScript::Plan::Disconnect);
    // Clearing also removes the unlimited "G" rule, which would otherwise still replace the answer
    // to G0002.
    script.clear();
    EXPECT_FALSE(script.planFor("G0002").replace);
}

// Most cases stand in pairs on the two sides of a limit: register 0x37 is absent at 0x010006000000
// and present at 0x010007000000. A higher number does not always mean more registers: 0x39 exists
// at 0x010008000000 but not at 0x02011E000000, so firmwareHas() cannot be reduced to one lower
// limit per register.
TEST(FixtureUnit, FirmwareVersionDecidesWhichRegistersExist)
{
    struct Case { quint64 firmware; quint32 reg; bool has; };
    const Case cases[] = {
        {0x010006000000ull, 0x37, false}, {0x010007000000ull, 0x37, true},
        {0x010007000000ull, 0x39, false}, {0x010008000000ull, 0x39, true},
        {0x02011E000000ull, 0x39, false},  // EZSP units keep no EEPROM size
        {0x01000A000000ull, 0x3F, false}, {0x01000B000000ull, 0x40, true}, {0x02011E000000ull, 0x3F, true},
        {0x010103000000ull, 0x48, false}, {0x010104000000ull, 0x48, true},
        {0x010205000000ull, 0x5D, false}, {0x010206000000ull, 0x5D, true},
        {0x020000000000ull, 0x73, false}, {0x020100000000ull, 0x73, true},
        {0x010300000000ull, 0x73, false}, {0x020119000000ull, 0x90, false},
        {0x02011A000000ull, 0x91, true},
    };
    for (const Case& c : cases) {
        FixtureUnit unit;
        unit.setFirmwareVersion(c.firmware);
        // Builds the read request with four upper-case digits, so 0x5D becomes G005D.
        const QString head = QString("G%1").arg(c.reg, 4, 16, QLatin1Char('0')).toUpper();
        SCOPED_TRACE(head.toStdString() + " on " + QString::number(c.firmware, 16).toStdString());
        // The predicate and the actual answer are checked together, so that the two cannot drift
        // apart.
        EXPECT_EQ(unit.firmwareHas(c.reg), c.has);
        EXPECT_EQ(unit.handle(head).first().startsWith("ERROR"), !c.has);
    }
    FixtureUnit unit;
    unit.setFirmwareVersion(0x010009140C01ull);
    // The version is read back whole, as 12 hex digits.
    EXPECT_EQ(unit.handle("G0000"), QStringList {"G0000: 010009140C01"});
    EXPECT_EQ(unit.handle("S0002 00000001"), QStringList {"ERROR: 02"});  // the serial number is the unit's own

    // A unit of the faulty WQL batch takes the corrected number, 8 digits only.
    FixtureUnit wql(0x0A001234);
    // Without this switch, an eight-digit write to register 2 is refused, as the ordinary unit
    // above shows.
    wql.setSerialWritable(true);
    EXPECT_EQ(wql.handle("S0002 0B01"), QStringList {"ERROR: 02"});
    EXPECT_EQ(wql.handle("S0002 0B011234"), QStringList {"S0002: 0B011234"});
    // The accepted write changes the unit's identity itself, so the accessor and a later G0002
    // must agree.
    EXPECT_EQ(wql.serialNumber(), 0x0B011234u);
    EXPECT_EQ(wql.handle("G0002"), QStringList {"G0002: 0B011234"});
}

// Fills the parts of a unit with values whose digits can be recognised in the replies, then reads
// them back. Reads must come before the request that wipes their data: M0010 gives BEEF before !C
// and FFFF after it, and L0000 gives the entry before !L and ERROR: 02 after it.
TEST(FixtureUnit, BoardsBusAndLogs)
{
    FixtureUnit unit;
    // The 32-bit second argument is read in halves: 0x00010203 gives 0001 at R0103 and 0203 at
    // R0104. The third argument is what R01 returns.
    unit.setLightBars(2, 0x00010203, 0x5DC00001);
    unit.setBusDevice(0xC2, 0x7A000001, {{0x84, 0x5678}, {0x85, 0x1234}});
    unit.setPowerRegister(1, 0x01020304);
    unit.setQBatteryRegister(3, 0x0102);
    // The entry reads back as 0000003C0201: 60 is 0x3C in eight digits, then 2 and 1 in two digits
    // each.
    unit.addLogEntry({60, 2, 1});
    // The three numbers come back from K as four digits each, 000100020003, and the entry text
    // from K000001.
    unit.setEmberLog({"00A1B2"}, 1, 2, 3);
    unit.setEepromWord(0x10, 0xBEEF);
    struct Step { QString request; QStringList reply; };
    const Step steps[] = {
        {"G0068", {"G0068: 02"}},
        {"R01", {"R01: 5DC00001"}},
        {"R0103", {"R0103: 0001"}},
        {"R0104", {"R0104: 0203"}},
        {"R018A 00D6", {"R018A: 00D6"}},
        {"R018A", {"R018A: 00D6"}},
        {"R02", {"ERROR: 04"}},
        {"RC285", {"RC285: 1234"}},
        {"P01", {"P01: 01020304"}},
        {"O8C 12345678", {"O8C: 12345678"}},
        {"Q008C", {"Q008C: 12345678"}},
        {"Q1003", {"Q1003: 0102"}},
        {"L0000", {"L0000: 0000003C0201"}},
        {"L", {"L: 0000003C0201"}},
        {"L0001", {"ERROR: 02"}},
        {"K", {"K: 000100020003"}},
        {"K000001", {"K000001: 00A1B2"}},
        {"M0010", {"M0010: BEEF"}},
        {"!C", {"!C: OK"}},
        {"M0010", {"M0010: FFFF"}},
        {"!L", {"!L: OK"}},
        {"L0000", {"ERROR: 02"}},
        {"!U", {"!U: OK"}},
        {"!P0b", {"!P0b: OK"}},
        {"!PC2", {"!PC2: OK"}},
        {"!M", {"!M: OK"}},
    };
    for (const Step& s : steps)
        EXPECT_EQ(unit.handle(s.request), s.reply) << s.request.toStdString();
    // The value that R018A wrote through the request is visible through the accessor as well.
    EXPECT_EQ(unit.busRegister(1, 0x8A), 0xD6u);
    EXPECT_EQ(unit.resets("!U"), 1);
    // The bootload requests are kept in order and as they were sent, with the lower-case b of
    // !P0b. The reset !U is counted elsewhere and does not appear here.
    EXPECT_EQ(unit.bootloadRequests(), (QStringList {"!P0b", "!PC2", "!M"}));
}

// The first byte of a frame addresses the gear: short address n is sent as 2n + 1, so gear 0 is
// 01, gear 1 is 03 and the vacant address 2 is 05, while FF reaches all gears. A query answers
// with its data followed by 01, or with 0000 if nobody responds. The DTR frames must precede the
// commands that use them.
TEST(FixtureUnit, DaliBusAnswersFramesAndMemoryBanks)
{
    FixtureUnit unit;
    fwpeer::DaliChild gear;
    // Two distinct bytes, so the power reads show which half they return: 12 from the fe00 query,
    // then 34 from the 9d00 query, which depends on the first having run.
    gear.powerDeciW = 0x1234;
    // Chosen so that the memory bank reads as a run of counting bytes: 1, 515, 1029, 1543 and 2057
    // are 0x0001, 0x0203, 0x0405, 0x0607 and 0x0809, followed by the single bytes 0A to 0D. That
    // makes 14 bytes, the 0E at the end of the read request.
    gear.setCurve({1, 515, 1029, 1543, 2057, 10, 11, 12, 13});
    unit.addDaliChild(gear);
    unit.addDaliChild();
    struct Step { QString request; QString value; };
    const Step steps[] = {
        {"YA32a", "01"},        // DTR0 = 42 on every gear
        {"Y032b02", "01"},      // gear 1: STORE THE DTR AS MIN LEVEL
        {"Y03A2", "2A01"},      // QUERY MIN LEVEL of gear 1
        {"Y01A2", "0101"},      // gear 0 kept its own
        {"Y05A2", "0000"},      // nobody at short address 2
        {"YFF0002030E", "000102030405060708090A0B0C0D01"},
        {"YFE0102030a0b", "01"},
        {"YFF01020302", "0A0B01"},
        {"YC303", "01"},
        {"YA3ff", "01"},
        {"Y01fc00", "01"},      // level from DTR1:DTR0
        {"Y01fe00", "1201"},    // power high byte; the low byte goes to DTR2
        {"Y019d00", "3401"},
        {"Yff9100", "FF01"},
    };
    // The reply repeats the request exactly as sent, including lower-case digits.
    for (const Step& s : steps)
        EXPECT_EQ(unit.handle(s.request), QStringList {s.request + ": " + s.value}) << s.request.toStdString();
    EXPECT_EQ(unit.daliChild(1).minLevel, 42);
    // DTR1 was loaded with 03 and DTR0 with FF, which the level command joins to 0x03FF.
    EXPECT_EQ(unit.daliChild(0).level, 0x03FF);
    // The enumeration counts the two gears and leaves the result in register 0x68.
    EXPECT_EQ(unit.handle("!Y"), QStringList {"!Y: OK"});
    EXPECT_EQ(unit.registerValue(0x68), "02");
    EXPECT_EQ(unit.handle("YZZ"), QStringList {"ERROR: 02"});
}

// A gear's power can follow its output level through a curve, and the
// adapter's ambient sensor follows one gear's level at the gain written.
TEST(FixtureUnit, PowerAndAmbientFollowTheLevel)
{
    fwpeer::FixtureUnit unit;
    fwpeer::DaliChild gear;
    // At level 0x234, which is 564, the power is 584 or 0x248, read back as the bytes 02 and 48.
    gear.powerCurve = [](quint16 level) { return quint16(20 + level); };
    unit.addDaliChild();
    unit.addDaliChild(gear);
    // The first argument picks gear 1 as the one whose level is followed. At level 0 and gain 2
    // the sensor gives 102, or 0x66; at level 564 it gives 5742, or 0x166E.
    unit.setAmbientSensor(1, [](quint16 level, int gain) { return quint32(100 + level * 10 + gain); });
    const QList<std::pair<QString, QString>> exchanges = {
        {"S0059 02", "S0059: 02"},
        {"G0059", "G0059: 0066"},  // level 0, gain 2
        {"YA334", "01"}, {"YC302", "01"}, {"Y03fc00", "01"},  // gear 1 to 0x234
        {"Y03fe00", "0201"},       // 20 + 0x234 = 0x248: high byte
        {"Y039d00", "4801"},       // low byte
        {"Y01fe00", "0001"},       // gear 0 keeps its fixed power
        {"G0059", "G0059: 166E"},  // 100 + 564 * 10 + 2
        {"S0059 2", "ERROR: 02"},
    };
    // The table holds full replies for register requests and just the value for DALI frames, so
    // either form is accepted.
    for (const auto& [request, reply] : exchanges) {
        const QString got = unit.handle(request).value(0);
        EXPECT_TRUE(got == reply || got == request + ": " + reply) << qPrintable(request) << " " << qPrintable(got);
    }
    // The one-digit write at the end was refused, so it neither joins the record nor alters the
    // gain.
    EXPECT_EQ(unit.ambientGainWrites(), QList<int>{2});
    EXPECT_EQ(unit.ambientGain(), 2);
}

// The fixture's own sensor follows the temporary active level last written.
TEST(FixtureUnit, OwnSensorFollowsTheTemporaryLevel)
{
    fwpeer::FixtureUnit unit;
    // The added 0x100000 keeps the level readable in the reply: level 0x7000 shows as 107000.
    unit.setAmbientByTemporaryLevel([](quint16 level) { return quint32(0x100000 + level); });
    const QList<std::pair<QString, QString>> exchanges = {
        {"G0059", "G0059: 10FFFF"},  // no temporary level yet: FFFF
        {"S0026 7000", "S0026: 7000"},
        {"G0059", "G0059: 107000"},
        {"S0027 0000", "S0027: 0000"},  // the inactive level changes nothing
        {"G0059", "G0059: 107000"},
    };
    for (const auto& [request, reply] : exchanges)
        EXPECT_EQ(unit.handle(request).value(0), reply) << qPrintable(request);
}

// Device types by QUERY DEVICE TYPE and QUERY NEXT DEVICE TYPE; enumeration and power
// analysis that report "still running" for a number of reads.
TEST(FixtureUnit, DeviceTypesAndRunningAnalyses)
{
    FixtureUnit unit;
    fwpeer::DaliChild several;
    // With more than one type, the first query answers FF, the next-type query then gives 06 and
    // 33 in turn, and FE marks the end of the list.
    several.deviceTypes = {0x06, 0x33};
    fwpeer::DaliChild one;
    one.deviceTypes = {0x06};
    unit.addDaliChild(several);
    unit.addDaliChild(one);
    unit.addDaliChild();
    struct Step { QString request; QString value; };
    const Step steps[] = {
        {"Y019900", "FF01"}, {"Y01a700", "0601"}, {"Y01a700", "3301"}, {"Y01a700", "FE01"},
        {"Y019900", "FF01"}, {"Y01a700", "0601"},  // asked again, the walk starts over
        {"Y039900", "0601"}, {"Y03a700", "0000"},  // one type: no next type
        {"Y059900", "0000"},                       // a gear without device types does not answer
    };
    for (const Step& s : steps)
        EXPECT_EQ(unit.handle(s.request), QStringList {s.request + ": " + s.value}) << s.request.toStdString();

    // Two reads after the enumeration starts still show FF, and from the third on register 0x68
    // shows the count of 3.
    unit.setEnumerationBusyPolls(2);
    EXPECT_EQ(unit.handle("G0068"), QStringList {"G0068: 00"});  // before "!Y": as it stands
    unit.handle("!Y");
    for (const char* value : {"FF", "FF", "03", "03"})
        EXPECT_EQ(unit.handle("G0068"), QStringList {QString("G0068: ") + value});

    EXPECT_EQ(unit.handle("!A"), QStringList {"!A: OK"});
    EXPECT_EQ(unit.handle("G0077"), QStringList {"G0077: FFFFFFFF"});  // no result set: never ready
    // The last argument lets one read report a running analysis before the result appears: 10
    // shows as 0000000A on the second read.
    unit.setPowerAnalysisResult(10, 20, 0x1234, 1);
    unit.handle("!A");
    for (const char* value : {"FFFFFFFF", "0000000A", "0000000A"})
        EXPECT_EQ(unit.handle("G0077"), QStringList {QString("G0077: ") + value});
    // Register 0x79 has a busy count of its own: its first read still says running, although 0x77
    // has already delivered.
    EXPECT_EQ(unit.handle("G0079"), QStringList {"G0079: FFFFFFFF"});
    EXPECT_EQ(unit.handle("G0079"), QStringList {"G0079: 00001234"});
    // The run without a result counts as well.
    EXPECT_EQ(unit.powerAnalyses(), 2);
}

// A unit with firmware 1 strips the W and passes the rest to its radio. The joined state carries
// through the rows: the first leave succeeds, the second fails because the radio has left already,
// and so does the network query until AT+WJOIN.
TEST(FixtureUnit, SerialNetRadioBehindTheWRequestsAndNetworkChanges)
{
    FixtureUnit old(0x03000010);
    old.setFirmwareVersion(0x010009000000ull);
    struct Step { QString request; QStringList reply; };
    const Step steps[] = {
        {"WAT", {"OK"}},
        {"WATI", {"Atmel SerialNet v.2.4.1", "OK"}},
        {"WAT+WPANID=0050c2bdaf000101", {"OK"}},
        {"WAT+WPANID?", {"+WPANID: 0050c2bdaf000101", "OK"}},
        {"WAT+WLEAVE", {"OK"}},
        {"WAT+WLEAVE", {"ERROR"}},
        {"WAT+WNWK", {"ERROR"}},
        {"WAT+WJOIN", {"OK"}},
        {"WATZ", {"OK"}},
        {"WAT+BOGUS?", {"ERROR"}},
    };
    for (const Step& s : steps)
        EXPECT_EQ(old.handle(s.request), s.reply) << s.request.toStdString();
    EXPECT_EQ(old.radio().resets(), 1);

    // A unit left at its default firmware has no such radio and treats W as an unknown command.
    FixtureUnit ember;
    EXPECT_EQ(ember.handle("WAT"), QStringList {"ERROR: 01"});
    const QString key = "00112233445566778899AABBCCDDEEFF";
    // The PAN ID and key must be written before !N1, because the recorded network change holds the
    // register values of that moment.
    ember.handle("S003B 0050C2BDAF008101");
    ember.handle("S0073 " + key);
    EXPECT_EQ(ember.handle("!N1"), QStringList {"!N: OK"});
    EXPECT_EQ(ember.lastNetworkChange().request, "!N1");
    EXPECT_EQ(ember.lastNetworkChange().panid, "0050C2BDAF008101");
    EXPECT_EQ(ember.lastNetworkChange().key, key);
}

// The clock counts milliseconds and the uptime whole seconds from the given start value: 2500 ms
// after 0x100 reads 0x102, the half second being cut off.
TEST(FixtureUnit, UptimeAndLoaderBusyCountOnTheTestClock)
{
    // The clock function reads this variable by reference, so adding to it moves the unit's time
    // without waiting. It is declared before the unit and so outlives it.
    qint64 now = 50000;
    FixtureUnit unit;
    EXPECT_EQ(unit.handle("G007C"), QStringList {"G007C: 00"});  // no clock: never busy
    unit.setClock([&now] { return now; }, 0x100);
    unit.setBootloadBusyMs(12000);
    EXPECT_EQ(unit.handle("G000C"), QStringList {"G000C: 00000100"});
    now += 2500;
    EXPECT_EQ(unit.handle("G000C"), QStringList {"G000C: 00000102"});
    unit.handle("!P00");
    now += 11999;
    EXPECT_EQ(unit.handle("G007C"), QStringList {"G007C: 01"});
    // The exact limit: at 11999 ms the loader is still busy, at 12000 ms it is free.
    now += 1;
    EXPECT_EQ(unit.handle("G007C"), QStringList {"G007C: 00"});
    // A processor bootload starts the uptime again; it does not make the loader busy.
    unit.handle("!B");
    // The uptime restarts at zero, not at the start value 0x100; 61 seconds later it reads 0x3D.
    EXPECT_EQ(unit.handle("G000C"), QStringList {"G000C: 00000000"});
    EXPECT_EQ(unit.handle("G007C"), QStringList {"G007C: 00"});
    now += 61000;
    EXPECT_EQ(unit.handle("G000C"), QStringList {"G000C: 0000003D"});
}

// Each case runs twice, with no version to load and with 0x020205, and compares the same reads
// with one of the two lists. The target shows the version in its own form: G0000 replaces the
// upper six digits and keeps 170C01, while the light bar splits 02020500 over two registers.
TEST(FixtureUnit, ABootloadLeavesTheLoadedVersionWhereItsRequestSendsIt)
{
    struct Case
    {
        const char* request;
        QStringList reads;
        QStringList before;  // before the bootload, or without a version to load
        QStringList after;
    };
    const Case cases[] = {
        {"!B", {"G0000"}, {"G0000: 02011E170C01"}, {"G0000: 020205170C01"}},
        {"!M", {"G009B"}, {"ERROR: 02"}, {"G009B: 02020500"}},
        {"!P00", {"P01"}, {"P01: 01030000"}, {"P01: 02020500"}},
        {"!P1", {"R0103", "R0104"}, {"R0103: 0103", "R0104: 0000"}, {"R0103: 0202", "R0104: 0500"}},
        {"!PC0", {"RC001", "RC003", "RC004"}, {"ERROR: 02", "ERROR: 02", "ERROR: 02"},
         {"RC001: 2020500", "RC003: 0202", "RC004: 0500"}},
        {"!P01", {"YFF01000902"}, {"YFF01000902: 000001"}, {"YFF01000902: 022501"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        for (const quint32 loaded : {0u, 0x020205u}) {
            // A new unit for each run, so a version loaded by one case cannot show in the next.
            FixtureUnit unit;
            unit.setPowerRegister(1, 0x01030000);
            unit.setLightBars(2, 0x01030000, 0x3000);
            unit.setBusDevice(0xC0, 0x7000);
            // The memory bank read of this case is answered by DALI gear, so there has to be some
            // on the bus. Its version bytes read 02 and 25, the last two parts sharing one byte.
            if (QString(c.request) == "!P01") {
                unit.addDaliChild();
                unit.addDaliChild();
            }
            // Has to be set before the request, since the bootload is what applies it.
            unit.setVersionAfterBootload(loaded);
            unit.handle(c.request);
            QStringList read;
            for (const QString& r : c.reads)
                read << unit.handle(r);
            EXPECT_EQ(read, loaded ? c.after : c.before);
        }
    }
}
