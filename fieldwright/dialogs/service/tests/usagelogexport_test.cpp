/*
 * Checks the CSV text of the usage log export on hand-made input, with no fixture involved. The
 * Export helper starts from one complete set of registers and settings, and each test changes only
 * the registers, events or names it is about. Every call of text(), lines() or section() exports
 * the input again, so a change made between two checks takes effect. Times are built as local
 * wall-clock times, which is how the export prints them, so the expected texts do not depend on
 * the time zone.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>

#include "fixtureregisters.h"
#include "usagelogexport.h"

namespace {

// A day without a clock change in any common zone.
const QDate s_day(2026, 3, 10);

// Seconds since the epoch for a local time on the test day or dayOffset days later: at("01:15:00",
// 1) is 01:15 on 11 March 2026.
quint32 at(const char* hhmmss, int dayOffset = 0)
{
    return quint32(QDateTime(s_day.addDays(dayOffset), QTime::fromString(QString::fromLatin1(hhmmss), "HH:mm:ss"))
                       .toSecsSinceEpoch());
}

// In the rows expected below, type 1 reads as lights on with value 2 and as lights off with value
// 0; type 3 with value 2 begins an off span.
ember_log_entry event(quint8 type, quint32 value, quint32 time)
{
    ember_log_entry e;
    e.type = type;
    e.value = value;
    e.time = time;
    return e;
}

// A complete input with an empty event list, and ways to cut the exported text into lines and
// sections.
struct Export
{
    // An override of 0xFFFF means none is set, and the defaults cover both cases: the active level
    // comes from the plain register, 900 / 10 = 90, the inactive one from its override, 200 / 10 =
    // 20. The delay is 0 plus the offset of 30.
    Export()
    {
        in.name = QStringLiteral("Lobby 1");
        in.firmware = QStringLiteral("02011E170C01");
        in.exportTime = QDateTime(s_day, QTime(14, 0, 0));
        in.swDimFromHwDim = [](unsigned long hw) { return hw / 10; };
        in.delayOffset = 30;
        in.catalogueRelease = QStringLiteral("R42");
        in.catalogueChecksum = 0xAB12;
        in.appVersion = QStringLiteral("4.0.9");
        in.appBuild = QStringLiteral("2026-03-01 10:00:00 abc1234");
        in.libraryBuild = QStringLiteral("2026-03-01 10:00:01 abc1234");
        set(PMU_SERIAL_NUMBER, 0x0A12B456);
        set(PMU_UNIX_TIME_RTC, at("13:00:00"));
        set(PMU_LIGHT_OVERRIDE_ACTIVE_LEVEL, 0xFFFF);
        set(PMU_LIGHT_ACTIVE_LEVEL, 900);
        set(PMU_LIGHT_OVERRIDE_INACTIVE_LEVEL, 200);
        set(PMU_LIGHT_INACTIVE_LEVEL, 700);
        set(PMU_SENSOR_OVERRIDE_DELAY_TIME, 0xFFFF);
        set(PMU_SENSOR_DELAY_TIME, 0);
        set(PMU_USAGE_ACTIVE_SECONDS, 300);
        set(PMU_USAGE_INACTIVE_SECONDS, 900);
        set(PMU_USAGE_WH, 77);
        set(PMU_USAGE_SENSOR_EVENTS, 12);
    }
    // Registers are stored by their distance from the first one downloaded, so reg must lie within
    // the downloaded range.
    void set(unsigned long reg, quint64 value) { in.registers[reg - DownloadLogThread::s_firstRegister] = value; }
    QString text() const { return QString::fromLatin1(UsageLogExport(in).csv()); }
    // Splits at CR LF only; a bare line feed stays inside its line.
    QStringList lines() const { return text().split(QStringLiteral("\r\n")); }
    // The lines after the first line that is heading, up to the next empty one.
    QStringList section(const QString& heading) const
    {
        // The heading must match a whole line. If it is missing, the list is empty and the
        // caller's size check fails.
        const QStringList all = lines();
        const qsizetype from = all.indexOf(heading);
        if (from < 0)
            return {};
        QStringList out;
        for (qsizetype i = from + 1; i < all.size() && !all.at(i).isEmpty(); ++i)
            out << all.at(i);
        return out;
    }

    UsageLogExport::Input in;
};

}  // namespace

TEST(UsageLogExport, HeaderCountersAndSettings)
{
    Export e;
    // The Fixture Clock line is printed only when this is off; the second half of the test turns
    // it on.
    e.in.ember = false;
    const QStringList l = e.lines();
    ASSERT_GE(l.size(), 22);
    EXPECT_EQ(l[0], "Log Data Export");
    EXPECT_EQ(l[1], "Export Time:, " + e.in.exportTime.toString(Qt::TextDate));
    EXPECT_TRUE(l[1].startsWith("Export Time:, Tue Mar 10 14:00:00 2026")) << qPrintable(l[1]);
    EXPECT_EQ(l[2], "Exported by:, Fieldwright Version 4.0.9 Build 2026-03-01 10:00:00 abc1234");
    EXPECT_EQ(l[3], ",Fixtures file R42 (0x0000AB12)");
    EXPECT_EQ(l[4], ",Library Version: 2026-03-01 10:00:01 abc1234");
    EXPECT_EQ(l[5], "");
    EXPECT_EQ(l[6], "Fixture Name:, Lobby 1");
    EXPECT_EQ(l[7], "Serial Number:, 0A12B456");
    EXPECT_EQ(l[8], "Firmware Version:, 02011E170C01");
    EXPECT_EQ(l[9], "Fixture Clock:, " + QDateTime::fromSecsSinceEpoch(at("13:00:00")).toString(Qt::TextDate));
    const QStringList rest = l.mid(10, 12);
    // The shares are of the two counters together: 300 of 1200 seconds is 25 %, 900 is 75 %.
    EXPECT_EQ(rest, (QStringList {"Sensor Events:, 12", "", "Analysis based on Powered-On time:",
                                  "Active Seconds:, 300 (25.00%)", "Inactive Seconds:, 900 (75.00%)",
                                  "Wh Usage:, 77", "", "Current Fixture Settings",
                                  // the DIP-switch level behind an override of 0xFFFF; the override otherwise
                                  "Active Dimming Level:, 90", "Inactive Dimming Level:, 20",
                                  "Sensor Delay (sec):, 30", ""}));

    // An empty name is replaced by one the export supplies. The offset is added to an override as
    // well: 120 + 30 = 150.
    e.in.ember = true;
    e.in.name.clear();
    e.set(PMU_SENSOR_OVERRIDE_DELAY_TIME, 120);
    const QString t = e.text();
    EXPECT_FALSE(t.contains("Fixture Clock:"));
    EXPECT_TRUE(t.contains("\r\nFixture Name:, NBE-HB-3\r\n"));
    EXPECT_TRUE(t.contains("\r\nSensor Delay (sec):, 150\r\n"));
}

// Nothing downloaded, counters at 0: no analysis, and no share of nothing.
TEST(UsageLogExport, EmptyDownloadAndZeroCounters)
{
    // With both counters at 0 the share would be 0 / 0, which must come out as N/A and not as nan.
    Export e;
    e.set(PMU_USAGE_ACTIVE_SECONDS, 0);
    e.set(PMU_USAGE_INACTIVE_SECONDS, 0);
    const QString t = e.text();
    EXPECT_TRUE(t.contains("\r\nActive Seconds:, 0 (N/A)\r\nInactive Seconds:, 0 (N/A)\r\n")) << qPrintable(t);
    EXPECT_FALSE(t.contains("nan"));
    EXPECT_FALSE(t.contains("Active time by day and hour"));
    // Comparing the whole tail shows that nothing else is printed between the settings and the two
    // notices.
    EXPECT_TRUE(t.endsWith("Sensor Delay (sec):, 30\r\n\r\n\r\nNo valid log events to export.\r\n"
                           "No valid raw log events to export.\r\n"))
        << qPrintable(t);
}

TEST(UsageLogExport, ProjectedActiveShareBySensorDelay)
{
    Export e;
    // Gives 300 s on, 2400 s off and a last span without an end, as no event follows it. That last
    // span has no part in the shares, although the fixture's clock is at 13:00.
    e.in.events = {event(1, 2, at("10:15:00")), event(3, 2, at("10:20:00")), event(1, 2, at("11:00:00"))};
    const QList<UsageLogExport::Span> spans = UsageLogExport::spans(e.in.events);
    ASSERT_EQ(spans.size(), 3);
    EXPECT_EQ(spans[0].kind, UsageLogExport::On);
    EXPECT_EQ(spans[0].duration, 300);
    EXPECT_EQ(spans[1].kind, UsageLogExport::Off);
    EXPECT_EQ(spans[1].duration, 2400);
    EXPECT_EQ(spans[2].kind, UsageLogExport::None);

    const QStringList rows = e.section("Delay, Active %");
    ASSERT_EQ(rows.size(), 19);
    // 300 of 2700 s. A longer delay keeps the light on into the off span by the difference from
    // the present 30 s: at 600 it is 300 + 570 = 870 s, or 32.22 %, and at 1800 it is 2070 s, or
    // 76.67 %.
    EXPECT_EQ(rows.first(), "30, 11.11%");
    EXPECT_EQ(rows.at(14), "600, 32.22%");
    QStringList firstColumn;
    for (const QString& r : rows)
        firstColumn << r.section(',', 0, 0);
    EXPECT_EQ(firstColumn.join(' '), "30 60 90 120 150 180 210 240 270 300 360 420 480 540 600 900 1200 1500 1800");
    EXPECT_EQ(rows.last(), "1800, 76.67%");

    // Spans that are all power-off or none have no share.
    e.in.events = {event(0, 0, at("10:00:00")), event(1, 2, at("10:10:00"))};
    const QStringList none = e.section("Delay, Active %");
    // All nineteen rows are still written, each as N/A without its delay in front.
    EXPECT_EQ(none, QStringList(19, QStringLiteral("N/A")));
}

TEST(UsageLogExport, HourTableSplitsAnOnSpanAcrossHours)
{
    Export e;
    e.in.events = {event(1, 2, at("09:50:30")), event(1, 0, at("12:10:00"))};
    const QStringList rows = e.section("Active time by day and hour");
    // A heading with the dates, one row for each hour and the totals, so hour h is at index 1 + h.
    ASSERT_EQ(rows.size(), 1 + 24 + 1);
    EXPECT_EQ(rows[0], ", 03/10/2026, Total by hour");
    EXPECT_EQ(rows[1 + 8], "8:00, 0, 0");
    // From 9:50:30 to 10:00 is 570 s. With two full hours and the 600 s after 12:00, the day adds
    // up to 8370.
    EXPECT_EQ(rows[1 + 9], "9:00, 570, 570");
    EXPECT_EQ(rows[1 + 10], "10:00, 3600, 3600");
    EXPECT_EQ(rows[1 + 11], "11:00, 3600, 3600");
    EXPECT_EQ(rows[1 + 12], "12:00, 600, 600");
    EXPECT_EQ(rows[1 + 13], "13:00, 0, 0");
    EXPECT_EQ(rows[25], "Total by Date, 8370, ");

    // A light still on runs to the fixture's clock, on a later day than the last event.
    e.in.events = {event(1, 2, at("23:30:00"))};
    // Needed because the default clock, 13:00, is earlier than the event. The span of 6300 s is
    // split at midnight: 1800 s on the first day, 3600 + 900 = 4500 s on the second.
    e.set(PMU_UNIX_TIME_RTC, at("01:15:00", 1));
    const QStringList late = e.section("Active time by day and hour");
    ASSERT_EQ(late.size(), 26);
    EXPECT_EQ(late[0], ", 03/10/2026, 03/11/2026, Total by hour");
    EXPECT_EQ(late[1 + 23], "23:00, 1800, 0, 1800");
    EXPECT_EQ(late[1 + 0], "0:00, 0, 3600, 3600");
    EXPECT_EQ(late[1 + 1], "1:00, 0, 900, 900");
    EXPECT_EQ(late[25], "Total by Date, 1800, 4500, ");
}

// The analysis takes the events after the last clock reset; the rows list every event.
TEST(UsageLogExport, EventRowsAndRawValues)
{
    Export e;
    // The second event is stamped four hours before the first, so the clock was set back between
    // them. The analysis list begins with that event and leaves out the one at 12:00.
    e.in.events = {event(1, 2, at("12:00:00")), event(8, 0x82, at("08:00:00")), event(1, 2, at("10:15:00")),
                   event(1, 0, at("10:20:00"))};
    const QList<ember_log_entry> whatIf = UsageLogExport::whatIfList(e.in.events);
    ASSERT_EQ(whatIf.size(), 3);
    EXPECT_EQ(whatIf.first().type, 8);
    // Only the light from 10:15 to 10:20 counts in this hour.
    EXPECT_EQ(e.section("Active time by day and hour").at(1 + 10), "10:00, 300, 300");

    const QStringList rows = e.section("Entry #, Timestamp, Event Type, Event State, Description");
    ASSERT_EQ(rows.size(), 4 + 1 + 4);  // the raw heading begins with a bare line feed
    EXPECT_EQ(rows[4], "\nTrue raw log values:");
    EXPECT_EQ(rows[0], "0, 03/10/2026 12:00:00, 1, 2, motion sensor active - fixture lights on");
    // The state column shows 2 for the value 0x82; the raw list further down keeps the whole byte,
    // 130.
    EXPECT_EQ(rows[1], "1, 03/10/2026 08:00:00, 8, 2, battery 2 event: backup power failure: battery disconnected");
    EXPECT_EQ(rows[3], "3, 03/10/2026 10:20:00, 1, 0, fixture lights off");
    const QString t = e.text();
    EXPECT_TRUE(t.contains(QStringLiteral("\r\n\nTrue raw log values:\r\n%1,1,2\r\n%2,8,130\r\n")
                               .arg(at("12:00:00"))
                               .arg(at("08:00:00"))));
    EXPECT_TRUE(t.endsWith(QStringLiteral("%1,1,0\r\n").arg(at("10:20:00"))));
}

TEST(UsageLogExport, TextCellsFromTheDeviceAreNeutralised)
{
    // A text that begins with =, +, - or @ gets an apostrophe in front, so that a spreadsheet
    // takes it as text and not as a formula. Commas, quotes and line breaks put the cell in
    // quotes, with inner quotes doubled. A minus further in, as in "a-b", changes nothing.
    const struct
    {
        const char* text;
        const char* cell;
    } cases[] = {
        {"Lobby 1", "Lobby 1"},
        {"", ""},
        {"=cmd|' /C calc'!A0", "\"'=cmd|' /C calc'!A0\""},
        {"+1", "\"'+1\""},
        {"-5", "\"'-5\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"a-b", "a-b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UsageLogExport::textCell(QString::fromLatin1(c.text)), QString::fromLatin1(c.cell)) << c.text;

    Export e;
    // A quoted cell follows the comma directly, without the space a plain name has, because CSV
    // readers expect the opening quote to be the first character of the field.
    e.in.name = QStringLiteral("North, \"B\"");
    EXPECT_TRUE(e.text().contains("\r\nFixture Name:,\"North, \"\"B\"\"\"\r\n"));
    // Latin-1 out: a name beyond it is written with its stand-in character.
    e.in.name = QStringLiteral("Caf\u00e9 \u2603");
    // Looks at the bytes of csv() itself: the accented letter is the single byte E9, and the
    // character outside Latin-1 becomes a question mark.
    EXPECT_TRUE(UsageLogExport(e.in).csv().contains("Fixture Name:, Caf\xe9 ?\r\n"));
}
