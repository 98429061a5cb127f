#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>
#include <QThread>

#include <functional>
#include <memory>

#include "bodyworker.h"
#include "fixtureevents.h"
#include "fixturelogreader.h"
#include "fixtureregisters.h"
#include "fixtureunitpty.h"
#include "logcapture.h"
#include "pmu_usb.h"

namespace {

// Register numbers the service tools use by name.
static_assert(PMU_SERIAL_NUMBER == 0x0002 && PMU_POWER_UP_TIME_IN_SECONDS == 0x000C
              && PMU_NUMBER_OF_LOG_ENTRIES == 0x0015 && PMU_MINIMUM_DIMMING_VALUE == 0x002D
              && PMU_POWER_CALIBRATION_A_0 == PMU_MARLOK_POWER_INTERCEPT && PMU_MARLOK_POWER_P_OFF == 0x0036
              && BLE_BEACON_FILTERING == 0x00A4);

}  // namespace

TEST(FixtureRegisters, DescriptionPadsTheValueAndAppendsTheLine)
{
    const struct
    {
        unsigned long reg;
        QString value;
        QString expectStart;  // the value as padded, then the line's start
        QString contains;
    } cases[] = {
        {0x0002, "12", "12        PMU_SERIAL_NUMBER ", "0x0002 // 4B RW"},
        {0x0003, "5E0000AB", "5E0000AB  PMU_UNIX_TIME_RTC ", "0x0003 // 4B RW POSIX UTC time, 32 bits"},
        {0x0003, "123456789A", "123456789A  PMU_UNIX_TIME_RTC ", "0x0003 // 4B RW"},
        {0x0083, "0", "0         PMU_LINEARIZATION_PROFILE_I ", "0x0083 // 2B RW BAK linearization"},
        {0x0068, "3", "3         PMU_NUMBER_OF_LIGHT_BARS ", "0x0068 // 1B R(W) Zarn 3"},
        {0x0016, "1", "1         PMU_CONFIG_CALIBRATION_P0 ", "0x0016 // see the calibration documentation"},
        {0x00A4, "0", "0         BLE_BEACON_FILTERING ", "0x00A4 // 8B RW filter settings"},
    };
    for (const auto& c : cases) {
        QString v = c.value;
        FixtureRegisters::getRegisterDescription(c.reg, v);
        EXPECT_TRUE(v.startsWith(c.expectStart)) << qPrintable(v);
        EXPECT_TRUE(v.contains(c.contains)) << qPrintable(v);
        EXPECT_EQ(v, c.value.leftJustified(8) + FixtureRegisters::descriptionLine(c.reg));
    }
    // The number starts at one column whatever the name's length.
    EXPECT_EQ(FixtureRegisters::descriptionLine(0x0002).indexOf("0x0002"),
              FixtureRegisters::descriptionLine(0x0058).indexOf("0x0058"));
}

TEST(FixtureRegisters, BeyondTheTableOnlyPadsAndTwoNamesHaveNoSize)
{
    for (const unsigned long reg : {0x00A5ul, 0x00A8ul, 0x1234ul}) {
        QString v = QStringLiteral("1");
        FixtureRegisters::getRegisterDescription(reg, v);
        EXPECT_EQ(v, QStringLiteral("1       ")) << reg;
    }
    const QString line = FixtureRegisters::descriptionLine(0x002E);
    EXPECT_TRUE(line.startsWith("  PMU_POWER_CALIBRATION_A_0 or PMU_MARLOK_POWER_INTERCEPT ")) << qPrintable(line);
    EXPECT_TRUE(line.endsWith("0x002E")) << qPrintable(line);
    // Every register up to 0x00A4 has its row, numbered as the table runs.
    for (unsigned long r = 0; r <= FixtureRegisters::s_lastDescribed; ++r) {
        ASSERT_NE(FixtureRegisters::info(r), nullptr) << r;
        EXPECT_EQ(FixtureRegisters::info(r)->number, r);
    }
}

TEST(FixtureEvents, DescriptionTexts)
{
    const struct
    {
        quint8 type;
        quint32 value;
        const char* text;
    } cases[] = {
        {0, 0, "fixture powered OFF"},
        {0, 6, "fixture emergency power failed"},
        {0, 7, "unknown power event"},
        {1, 0, "fixture lights off"},
        {1, 2, "motion sensor active - fixture lights on"},
        {1, 4, "remote trigger - fixture lights on"},
        {1, 3, ""},
        {1, 5, ""},
        {2, 9, ""},
        {3, 2, "motion sensor inactive"},
        {5, 0, "temperature event normal operation"},
        {5, 0x107, "temperature event emergency shutdown"},
        {5, 0x03, "temperature event high threshold dimming"},
        {5, 0x01, "temperature event low threshold dimming"},
        {5, 0x100, "temperature event unknown temperature event"},
        {6, 0, "all lightbars on"},
        {6, 3, "lightbar event: code 3"},
        {8, 0x82, "battery 2 event: backup power failure: battery disconnected"},
        {8, 0x0D, "battery 1 event: backup power failure: UL/CE certification mismatch"},
        {8, 0x0E, "battery 1 event: unknown battery event"},
        {11, 0x0503, "ember reset: watchdog reset (3)"},
        {11, 0x0B01, "ember reset: "},
        {128, 0, "light rules changed"},
        {200, 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FixtureEvents::description(c.type, c.value), QString::fromLatin1(c.text))
            << int(c.type) << " " << c.value;
    EXPECT_EQ(FixtureEvents::batteryCode(0x82), 2u);
}

TEST(FixtureEvents, PeelHexFromString)
{
    const struct
    {
        const char* text;
        int bytes;
        bool ok;
        unsigned int value;
        const char* rest;
    } cases[] = {
        {"12053C04D2", 1, true, 0x12, "053C04D2"},
        {"04D2", 2, true, 0x04D2, ""},
        {"FFFFFFFF00", 4, true, 0xFFFFFFFFu, "00"},
        {"12", 0, false, 0, "12"},
        {"1234567890", 5, false, 0, "1234567890"},
        {"123", 2, false, 0, "123"},
        {"zz12", 1, false, 0, "zz12"},
        {"+1", 1, false, 0, "+1"},
        {" 1", 1, false, 0, " 1"},
    };
    for (const auto& c : cases) {
        QString text = QString::fromLatin1(c.text);
        unsigned int value = 0;
        EXPECT_EQ(FixtureEvents::peelHexFromString(text, c.bytes, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(text, QString::fromLatin1(c.rest)) << c.text;
    }
}

TEST(FixtureLogReader, RingSpans)
{
    const struct
    {
        quint16 tail, head, powerUp, limit;
        bool reads;
        quint16 start;
        quint32 count;
        const char* error;
    } cases[] = {
        {0x0000, 0x0010, 0xFFFF, 0, true, 0x0000, 16, ""},
        {0x0000, 0x0010, 0x7FF0, 0, true, 0x7FF0, 32, ""},
        {0x0000, 0x0123, 0x0123, 0, true, 0x0123, 32768, ""},
        {0x0000, 0x0010, 0x0100, 100, true, 0x7FAC, 100, ""},
        {0x0000, 0x0010, 0x0100, 0, true, 0x0100, 32528, ""},
        {0x0000, 0x0010, 0xFFFF, 16, true, 0x0000, 16, ""},
        {0xFFFF, 0xFFFF, 0xFFFF, 0, false, 0, 0, ""},
        {0x0000, 0xFFFF, 0x0004, 0, false, 0, 0, "Bogus log index (0004, ffff)"},
        {0x8001, 0x0004, 0xFFFF, 0, false, 0, 0, "Bogus log index (8001, 0004)"},
    };
    for (const auto& c : cases) {
        quint16 start = 0;
        quint32 count = 0;
        QString error;
        EXPECT_EQ(FixtureLogReader::ringSpan(c.tail, c.head, c.powerUp, c.limit, start, count, error), c.reads)
            << c.head << " " << c.powerUp;
        EXPECT_EQ(error, QString::fromLatin1(c.error));
        if (c.reads) {
            EXPECT_EQ(start, c.start) << c.head << " " << c.powerUp;
            EXPECT_EQ(count, c.count) << c.head << " " << c.powerUp;
        }
    }
    EXPECT_EQ(FixtureLogReader::oldFormStart(1500, 1000), 500u);
    EXPECT_EQ(FixtureLogReader::oldFormStart(1500, 0), 0u);
    EXPECT_EQ(FixtureLogReader::oldFormStart(900, 1000), 0u);
}

namespace {

// A fixture on a cable: the simulated unit on a pseudo-terminal.
struct CableLog : ::testing::Test
{
    void SetUp() override
    {
        pmu = std::make_unique<PMU_USB>(pty.slavePath());
        bool real = false;
        fwtest::runOnAWorker([&] { real = pmu->isRealPMUAtPort(); });
        ASSERT_TRUE(real);
        pty.unit().setRegister(PMU_POWER_UP_TIME_IN_SECONDS, QStringLiteral("00000064"));
        mark = int(pty.unit().requests().size());
    }
    QStringList requestsSince() { return pty.unit().requests().mid(mark); }
    // A read of the cable, off the window's thread as the program's are.
    static FixtureLogReader::Outcome onWorker(const std::function<FixtureLogReader::Outcome()>& read)
    {
        FixtureLogReader::Outcome outcome = FixtureLogReader::Failed;
        fwtest::runOnAWorker([&] { outcome = read(); });
        return outcome;
    }
    QStringList logRequests() { return requestsSince().filter(QRegularExpression("^[KL]")); }
    static QStringList ringRequests(int from, int count)
    {
        QStringList r;
        for (int k = 0; k < count; ++k)
            r << QStringLiteral("K%1").arg((from + k) & 0x7FFF, 4, 16, QLatin1Char('0')).toUpper() + "01";
        return r;
    }

    fwpeer::FixtureUnitPty pty;
    std::unique_ptr<PMU_USB> pmu;
    int mark = 0;
};

}  // namespace

TEST_F(CableLog, EmberEventsCarryTheClockDelta)
{
    QStringList texts {QStringLiteral("12053C04D2")};
    for (int i = 1; i < 16; ++i)
        texts << QStringLiteral("11%1%2FF").arg(i % 4, 2, 10, QLatin1Char('0')).arg(i, 2, 16, QLatin1Char('0'));
    pty.unit().setEmberLog(texts, 0x0000, 0x0010, 0xFFFF);
    FixtureLogReader reader(pmu.get(), 0);
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    ASSERT_EQ(onWorker([&] { return reader.readEmberForm(); }), FixtureLogReader::Done) << qPrintable(reader.error());
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    EXPECT_EQ(logRequests(), QStringList {"K"} + ringRequests(0, 16));
    ASSERT_EQ(reader.entries().size(), 16);
    const ember_log_entry first = reader.entries().first();
    EXPECT_EQ(first.type, 5);
    EXPECT_EQ(first.value, 1234u);
    EXPECT_GE(qint64(first.time), before - 100 + 60);
    EXPECT_LE(qint64(first.time), after - 100 + 60);
    EXPECT_EQ(qint64(first.time), reader.clockDelta() + 60);
    EXPECT_EQ(reader.entries().at(3).type, 3);
    EXPECT_EQ(reader.entries().at(3).value, 0xFFu);
    EXPECT_EQ(qint64(reader.entries().at(3).time), reader.clockDelta() + 3);
}

TEST_F(CableLog, EmberRingWrapsAtTheTop)
{
    QStringList texts;
    for (int i = 0; i < FixtureLogReader::s_ringSize; ++i)
        texts << QStringLiteral("0001");
    pty.unit().setEmberLog(texts, 0x0000, 0x0010, 0x7FF0);
    FixtureLogReader reader(pmu.get(), 0);
    ASSERT_EQ(onWorker([&] { return reader.readEmberForm(); }), FixtureLogReader::Done) << qPrintable(reader.error());
    EXPECT_EQ(logRequests(), QStringList {"K"} + ringRequests(0x7FF0, 32));
    EXPECT_EQ(reader.entries().size(), 32);
}

TEST_F(CableLog, EmberReadsStopAtTheirErrors)
{
    const struct
    {
        QStringList extentsReply;  // empty: the unit's own
        QStringList texts;
        const char* error;
        int attempts;  // requests of the failing event
    } cases[] = {
        {{"K: 00000010FFF"}, {}, "Error reading log head/tail", 0},
        {{"K: 00000010FFFF0"}, {}, "Error reading log head/tail", 0},
        {{"K: 0000XX10FFFF"}, {}, "Error parsing head", 0},
        {{"K: 00000010FFFG"}, {}, "Error parsing powerUp", 0},
        {{}, {"0001", "0001", "0001"}, "Get log entry returned an error.", FixtureLogReader::s_attempts},
    };
    for (const auto& c : cases) {
        mark = int(pty.unit().requests().size());
        pty.script().clear();
        pty.unit().setEmberLog(c.texts, 0x0000, 0x0005, 0xFFFF);
        if (!c.extentsReply.isEmpty())
            pty.script().reply(QStringLiteral("K"), c.extentsReply);
        FixtureLogReader reader(pmu.get(), 0);
        EXPECT_EQ(onWorker([&] { return reader.readEmberForm(); }), FixtureLogReader::Failed) << c.error;
        EXPECT_EQ(reader.error(), QString::fromLatin1(c.error));
        EXPECT_EQ(int(requestsSince().count(QStringLiteral("K000301"))), c.attempts) << c.error;
        EXPECT_FALSE(requestsSince().contains(QStringLiteral("K000401")));
    }

    pty.unit().setRegister(PMU_POWER_UP_TIME_IN_SECONDS, QStringLiteral("xyz"));
    FixtureLogReader reader(pmu.get(), 0);
    EXPECT_EQ(onWorker([&] { return reader.readEmberForm(); }), FixtureLogReader::Failed);
    EXPECT_EQ(reader.error(), QStringLiteral("Getting uptime returned an error."));
}

// The first text that does not parse ends the list: the events before it stay, no error.
TEST_F(CableLog, EmberParseFailureKeepsTheEventsBefore)
{
    fwtest::LogCapture log(100);
    pty.unit().setEmberLog({"0001", "100105", "500112345678FF", "0001"}, 0x0000, 0x0004, 0xFFFF);
    FixtureLogReader reader(pmu.get(), 0);
    EXPECT_EQ(onWorker([&] { return reader.readEmberForm(); }), FixtureLogReader::Done);
    ASSERT_EQ(reader.entries().size(), 2);
    EXPECT_EQ(reader.entries().at(0).time, 0u);  // no time bytes: no time
    EXPECT_EQ(reader.entries().at(1).value, 0u);  // no value bytes
    EXPECT_EQ(qint64(reader.entries().at(1).time), reader.clockDelta() + 5);
    EXPECT_EQ(log.matching(QStringLiteral("Event size for time too large (5)")).size(), 1);
}

TEST_F(CableLog, OldFormReadsTheNewestFromItsStart)
{
    for (quint32 i = 0; i < 1500; ++i)
        pty.unit().addLogEntry({1000 + i, quint8(i % 4), quint8(i % 256)});
    {
        FixtureLogReader reader(pmu.get(), 1000);
        int asked = 0;
        reader.setCancelled([&] { return asked++ > 0; });  // after the first request
        EXPECT_EQ(onWorker([&] { return reader.readOldForm(1500); }), FixtureLogReader::Cancelled);
        EXPECT_EQ(logRequests(), QStringList {"L01F4"});
        ASSERT_EQ(reader.entries().size(), 1);
        EXPECT_EQ(reader.entries().first().time, 1500u);
    }
    mark = int(pty.unit().requests().size());
    FixtureLogReader reader(pmu.get(), 3);
    QList<qint64> progress;
    reader.setProgress([&](qint64 k, qint64 n) { progress << k * 10000 + n; });
    EXPECT_EQ(onWorker([&] { return reader.readOldForm(1500); }), FixtureLogReader::Done);
    EXPECT_EQ(logRequests(), (QStringList {"L05D9", "L05DA", "L05DB"}));
    ASSERT_EQ(reader.entries().size(), 3);
    EXPECT_EQ(reader.entries().last().time, 2499u);
    EXPECT_EQ(reader.entries().last().type, 3);
    EXPECT_EQ(reader.entries().last().value, quint32(1499 % 256));
    EXPECT_EQ(progress, (QList<qint64> {14971500, 14981500, 14991500}));

    // An index the unit does not hold fails five times, then ends the read.
    mark = int(pty.unit().requests().size());
    FixtureLogReader past(pmu.get(), 0);
    EXPECT_EQ(onWorker([&] { return past.readOldForm(1502); }), FixtureLogReader::Failed);
    EXPECT_EQ(past.error(), QStringLiteral("Get log entry returned an error."));
    EXPECT_EQ(int(requestsSince().count(QStringLiteral("L05DC"))), FixtureLogReader::s_attempts);
    EXPECT_EQ(past.entries().size(), 1500);
}
