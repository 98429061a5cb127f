/*
 * Builds the whole usage export as one text from an Input filled beforehand; register values are
 * looked up there, not read from the fixture. csv() writes the header, counters and settings, then
 * whatIfList() cuts the events down to their newest run in time order, and writeAnalysis() works
 * on that run alone. There hourTable() turns the run into lit seconds per local hour, and spans()
 * into on, off and power-off stretches that are summed again for each projected delay. Both need
 * times that don't go backwards, so the cut comes first. writeEvents() then lists the full log,
 * including the events that were cut.
 */
#include "usagelogexport.h"

#include <QCoreApplication>

#include "fixtureregisters.h"
#include "kxdebug.h"

using FixtureEvents::s_lightState;
using FixtureEvents::s_power;
using FixtureEvents::s_sensor;

namespace {

// Looks texts up under the "DownloadLogDialog" context, so translations are found only if they are
// filed there; otherwise the source text comes back unchanged.
QString tr(const char* text)
{
    return QCoreApplication::translate("DownloadLogDialog", text);
}

const QString s_crlf = QStringLiteral("\r\n");

bool is(const ember_log_entry& e, quint8 type, quint32 value)
{
    return e.type == type && e.value == value;
}

QString localText(quint32 secs)
{
    return QDateTime::fromSecsSinceEpoch(secs).toString(Qt::TextDate);
}

// The separator and a text cell after it: a quoted cell opens right at the comma.
QString afterComma(const QString& text)
{
    const QString cell = UsageLogExport::textCell(text);
    // Many CSV readers treat a quote as the start of a quoted cell only when it directly follows
    // the comma; after a space, a comma inside the text would split the cell. So Bay 3 gives ",
    // Bay 3", but Bay 3, north gives ",\"Bay 3, north\"".
    return cell.startsWith(QLatin1Char('"')) ? QStringLiteral(",") + cell : QStringLiteral(", ") + cell;
}

// The result carries its own percent sign, 1 of 3 giving "33.33%", while "N/A" has none; csv() has
// to allow for both when it puts the result into a sentence.
QString percentOf(quint64 part, quint64 whole)
{
    if (whole == 0)
        return tr("N/A");
    return QString::number(double(part) * 100.0 / double(whole), 'f', 2) + QLatin1Char('%');
}

}  // namespace

// Each row of the projection is labelled with its value here plus 30, so this list gives rows 30
// to 300 in steps of 30, 360 to 600 in steps of 60, then 900, 1200, 1500 and 1800.
const QList<int>& UsageLogExport::extraDelays()
{
    static const QList<int> delays {0,   30,  60,  90,  120, 150, 180,  210,  240, 270,
                                    330, 390, 450, 510, 570, 870, 1170, 1470, 1770};
    return delays;
}

UsageLogExport::UsageLogExport(Input input) : m_in(std::move(input)) {}

QString UsageLogExport::textCell(const QString& text)
{
    QString cell = text;
    bool quote = false;
    // The empty check must come first, because front() needs at least one character. As an
    // example, =A1 becomes '=A1 and is then written inside quotes.
    if (!cell.isEmpty() && QStringLiteral("=+-@").contains(cell.front())) {
        cell.prepend(QLatin1Char('\''));
        quote = true;  // a spreadsheet shows the apostrophe's cell as text only inside quotes
    }
    if (cell.contains(QLatin1Char(',')) || cell.contains(QLatin1Char('"')) || cell.contains(QLatin1Char('\r'))
        || cell.contains(QLatin1Char('\n')))
        quote = true;
    if (!quote)
        return cell;
    // Inner quotes are doubled before the outer pair is added, or the outer pair would be doubled
    // too: 5" lamp becomes "5"" lamp".
    cell.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + cell + QLatin1Char('"');
}

QList<ember_log_entry> UsageLogExport::whatIfList(const QList<ember_log_entry>& events)
{
    if (events.isEmpty())
        return {};
    // Walks back from the last entry until a time is later than its successor's. Times 50, 10, 20,
    // 20, 30 stop at index 1, so 50 is dropped; equal times stay in the run.
    qsizetype first = events.size() - 1;
    while (first > 0 && events.at(first - 1).time <= events.at(first).time)
        --first;
    KXDebug(300, Q_FUNC_INFO) << QStringLiteral("%1 entries, cutting off at entry %2").arg(events.size()).arg(first - 1);
    const QList<ember_log_entry> list = events.mid(first);
    KXDebug(500, Q_FUNC_INFO) << QStringLiteral("Found %1 entries for what-if").arg(list.size());
    return list;
}

// Gives exactly one span per event, at the same index. An event that opens nothing, or whose end
// never comes, keeps kind None and duration 0 and so adds nothing to the sums. Light on at 100,
// sensor 2 at 400, light 0 at 430 and light on at 1000 give On 300, Off 600, None, None.
QList<UsageLogExport::Span> UsageLogExport::spans(const QList<ember_log_entry>& w)
{
    QList<Span> out;
    out.reserve(w.size());
    // The first later event that matches, or -1.
    auto later = [&w](qsizetype i, const std::function<bool(const ember_log_entry&)>& match) -> qsizetype {
        for (qsizetype j = i + 1; j < w.size(); ++j)
            if (match(w.at(j)))
                return j;
        return -1;
    };
    auto lightOn = [](const ember_log_entry& e) { return is(e, s_lightState, 2); };
    for (qsizetype i = 0; i < w.size(); ++i) {
        const ember_log_entry& e = w.at(i);
        Span span;
        qsizetype end = -1;
        SpanKind kind = None;
        if (is(e, s_lightState, 2)) {
            // The on span already ends at a sensor 2 event, even if the light goes out later; the
            // time from there on counts as off, and the projection adds its delay to that part.
            end = later(i, [](const ember_log_entry& x) {
                return is(x, s_lightState, 0) || is(x, s_sensor, 2) || is(x, s_power, 0);
            });
            kind = On;
        } else if (is(e, s_sensor, 2)) {
            end = later(i, lightOn);
            kind = Off;
        } else if (is(e, s_lightState, 0)) {
            // A light 0 right after a sensor 2 event opens no span, since the sensor event has
            // already opened one up to the same next light on; the gap would be counted twice.
            if (!(i > 0 && is(w.at(i - 1), s_sensor, 2))) {
                end = later(i, lightOn);
                kind = Off;
            }
        } else if (is(e, s_power, 0)) {
            end = later(i, lightOn);
            kind = PowerOff;
        }
        if (end >= 0) {
            span.kind = kind;
            span.duration = qint32(w.at(end).time - e.time);
        }
        out << span;
    }
    return out;
}

// The table is flat, 24 slots per day, indexed by day * 24 + hour. On an empty list firstDay is
// left as it was.
QVector<qint32> UsageLogExport::hourTable(const QList<ember_log_entry>& w, quint32 lastEnd, QDate& firstDay)
{
    if (w.isEmpty())
        return {};
    // Transitions: (time, on).
    QList<QPair<quint32, bool>> moves;
    bool on = false;
    for (const ember_log_entry& e : w) {
        // Any nonzero light value counts as on here, while spans() looks for 2 alone. The on flag
        // drops repeats, so the moves strictly alternate between on and off.
        if (!on && e.type == s_lightState && e.value != 0) {
            moves.append({e.time, true});
            on = true;
        } else if (on && (is(e, s_lightState, 0) || is(e, s_power, 0))) {
            moves.append({e.time, false});
            on = false;
        }
    }
    firstDay = QDateTime::fromSecsSinceEpoch(w.first().time).date();
    QDate lastDay = QDateTime::fromSecsSinceEpoch(w.last().time).date();
    // A light still on runs to the fixture's clock, which may lie on a later day.
    if (on) {
        const QDate clockDay = QDateTime::fromSecsSinceEpoch(lastEnd).date();
        if (clockDay > lastDay)
            lastDay = clockDay;
    }
    const qint64 days = firstDay.daysTo(lastDay) + 1;
    QVector<qint32> table(qsizetype(days * 24), 0);
    auto slotOf = [&firstDay](const QDateTime& t) { return firstDay.daysTo(t.date()) * 24 + t.time().hour(); };
    for (qsizetype i = 0; i < moves.size(); ++i) {
        if (!moves.at(i).second)
            continue;
        const quint32 startSecs = moves.at(i).first;
        // Only the last move can lack a successor, and then the light is still on, so lastEnd
        // closes it.
        const quint32 endSecs = i + 1 < moves.size() ? moves.at(i + 1).first : lastEnd;
        const QDateTime start = QDateTime::fromSecsSinceEpoch(startSecs);
        const QDateTime end = QDateTime::fromSecsSinceEpoch(endSecs);
        const qint64 s = slotOf(start);
        const qint64 e = slotOf(end);
        // Keeps the indexing below inside the table. An end in an earlier slot than its start
        // matches neither branch and adds nothing.
        if (s < 0 || e >= table.size())
            continue;
        if (s == e) {
            table[s] += qint32(qint64(endSecs) - qint64(startSecs));
        } else if (s < e) {
            // The first hour gets its remainder, the hours between are full, and the last gets
            // what has passed of it: on from 10:50:00 to 12:10:30 adds 600, 3600 and 630 seconds.
            table[s] += 3600 - (start.time().minute() * 60 + start.time().second());
            for (qint64 k = s + 1; k < e; ++k)
                table[k] += 3600;
            table[e] += end.time().minute() * 60 + end.time().second();
        }
    }
    return table;
}

void UsageLogExport::writeAnalysis(QString& out, const QList<ember_log_entry>& whatIf) const
{
    static const char* const fn = "void UsageLogExport::writeAnalysis()";
    QDate firstDay;
    const QVector<qint32> table = hourTable(whatIf, quint32(reg(PMU_UNIX_TIME_RTC)), firstDay);
    const qsizetype days = table.size() / 24;
    out += QStringLiteral("Active time by day and hour") + s_crlf;
    out += QStringLiteral(", ");
    for (qsizetype d = 0; d < days; ++d)
        out += firstDay.addDays(d).toString(QStringLiteral("MM/dd/yyyy")) + QStringLiteral(", ");
    out += tr("Total by hour") + s_crlf;
    // Rows are hours and columns are days, so the table is read across its day-major layout.
    for (int h = 0; h < 24; ++h) {
        out += QStringLiteral("%1:00, ").arg(h);
        qint64 sum = 0;
        for (qsizetype d = 0; d < days; ++d) {
            out += QString::number(table.at(d * 24 + h)) + QStringLiteral(", ");
            sum += table.at(d * 24 + h);
        }
        out += QString::number(sum) + s_crlf;
    }
    out += tr("Total by Date, ");
    for (qsizetype d = 0; d < days; ++d) {
        qint64 sum = 0;
        for (int h = 0; h < 24; ++h)
            sum += table.at(d * 24 + h);
        out += QString::number(sum) + QStringLiteral(", ");
    }
    out += s_crlf;
    out += s_crlf;

    out += QStringLiteral("Projected active % by sensor delay") + s_crlf;
    out += QStringLiteral("Delay, Active %") + s_crlf;
    const QList<Span> list = spans(whatIf);
    for (const int extra : extraDelays()) {
        qint64 onSum = 0, offSum = 0, powerOffSum = 0, onDelaySum = 0;
        for (const Span& s : list) {
            if (s.kind == On)
                onSum += s.duration;
            else if (s.kind == Off) {
                offSum += s.duration;
                // The light would have stayed on for the extra delay, but no longer than until it
                // came on again, so each off span adds at most its own length.
                onDelaySum += qMin<qint64>(s.duration, extra);
            } else if (s.kind == PowerOff)
                powerOffSum += s.duration;
        }
        KXDebug(100, fn) << "on_sum       :" << onSum;
        KXDebug(100, fn) << "on_sum_delay :" << onDelaySum;
        KXDebug(100, fn) << "off_sum      :" << offSum;
        KXDebug(100, fn) << "power_off_sum:" << powerOffSum;
        // With no on or off time there is no share to project, even if power-off time exists. The
        // test also keeps the divisor below from being 0.
        if (onSum + offSum == 0) {
            out += tr("N/A\r\n");
            continue;
        }
        // With On 300 and Off 600, extra 0 gives 300 / 900, written as "30, 33.33%", and extra 30
        // gives 330 / 900, written as "60, 36.67%". Power-off time enlarges the divisor only.
        const float share = float(onSum + onDelaySum) * 100.0f / float(onSum + offSum + powerOffSum);
        out += QString::number(extra + 30) + QStringLiteral(", ") + QString::number(share, 'f', 2)
               + QStringLiteral("%") + s_crlf;
    }
}

void UsageLogExport::writeEvents(QString& out) const
{
    out += s_crlf;
    if (m_in.events.isEmpty()) {
        out += QStringLiteral("No valid log events to export.") + s_crlf;
        out += QStringLiteral("No valid raw log events to export.") + s_crlf;
        return;
    }
    // The line end is part of the translated text, so a translation has to keep it.
    out += tr("Entry #, Timestamp, Event Type, Event State, Description\r\n");
    for (qsizetype i = 0; i < m_in.events.size(); ++i) {
        const ember_log_entry& e = m_in.events.at(i);
        const QDateTime t = QDateTime::fromSecsSinceEpoch(e.time);
        // Only the number shown is converted for battery events; the description is still given
        // the raw value.
        const quint32 shown = e.type == FixtureEvents::s_battery ? FixtureEvents::batteryCode(e.value) : e.value;
        out += QStringLiteral("%1, ").arg(i) + t.date().toString(QStringLiteral("MM/dd/yyyy")) + QLatin1Char(' ')
               + t.time().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(", ") + QString::number(e.type)
               + QStringLiteral(", ") + QString::number(shown) + afterComma(FixtureEvents::description(e.type, e.value))
               + s_crlf;
    }
    out += QStringLiteral("\nTrue raw log values:") + s_crlf;
    // Repeats each event with its time in epoch seconds and its value unconverted, so a battery
    // value can be compared with the code shown above.
    for (const ember_log_entry& e : m_in.events)
        out += QStringLiteral("%1,%2,%3").arg(e.time).arg(e.type).arg(e.value) + s_crlf;
}

QByteArray UsageLogExport::csv() const
{
    QString out;
    out += QStringLiteral("Log Data Export") + s_crlf;
    out += QStringLiteral("Export Time:, ") + m_in.exportTime.toString(Qt::TextDate) + s_crlf;
    out += tr("Exported by:, ") + tr("Fieldwright Version ") + m_in.appVersion + tr(" Build ") + m_in.appBuild + s_crlf;
    // Both arguments go into one arg() call, so a percent sign in the release text can't be
    // mistaken for a placeholder. The checksum is padded to eight upper-case hex digits: 1a2b
    // becomes 0x00001A2B.
    out += tr(",Fixtures file %1 (0x%2)\r\n")
               .arg(m_in.catalogueRelease,
                    QStringLiteral("%1").arg(m_in.catalogueChecksum, 8, 16, QLatin1Char('0')).toUpper());
    out += QStringLiteral(",Library Version: ") + m_in.libraryBuild + s_crlf;
    out += s_crlf;
    out += QStringLiteral("Fixture Name:") + afterComma(m_in.name.isEmpty() ? QStringLiteral("NBE-HB-3") : m_in.name)
           + s_crlf;
    out += QStringLiteral("Serial Number:, ")
           + QStringLiteral("%1").arg(reg(PMU_SERIAL_NUMBER), 8, 16, QLatin1Char('0')).toUpper() + s_crlf;
    out += QStringLiteral("Firmware Version:") + afterComma(m_in.firmware) + s_crlf;
    // Only this line depends on the ember flag; the analysis uses the same clock register either
    // way to close a light that is still on.
    if (!m_in.ember)
        out += QStringLiteral("Fixture Clock:, ") + localText(quint32(reg(PMU_UNIX_TIME_RTC))) + s_crlf;
    out += QStringLiteral("Sensor Events:, %1").arg(reg(PMU_USAGE_SENSOR_EVENTS)) + s_crlf;
    out += QStringLiteral("\r\nAnalysis based on Powered-On time:") + s_crlf;
    const quint64 active = reg(PMU_USAGE_ACTIVE_SECONDS);
    const quint64 inactive = reg(PMU_USAGE_INACTIVE_SECONDS);
    // Both counters at 0 have no share; "N/A" instead of the division's nan.
    const QString activeShare = percentOf(active, active + inactive);
    const QString inactiveShare = percentOf(inactive, active + inactive);
    // The share brings its own percent sign, so the text first reads "(33.33%%)" or "(N/A%)";
    // replacing "%)" with ")" leaves "(33.33%)" or "(N/A)".
    out += tr("Active Seconds:, %1 (%2%)\r\n").arg(active).arg(activeShare).replace(QLatin1String("%)"), QLatin1String(")"));
    out += tr("Inactive Seconds:, %1 (%2%)\r\n").arg(inactive).arg(inactiveShare).replace(QLatin1String("%)"), QLatin1String(")"));
    out += QStringLiteral("Wh Usage:, %1").arg(reg(PMU_USAGE_WH)) + s_crlf;
    out += QStringLiteral("\r\nCurrent Fixture Settings") + s_crlf;
    auto level = [this](unsigned long overrideReg, unsigned long dipReg) {
        const quint64 o = reg(overrideReg);
        // An override of 0xFFFF means none is set, so the other register counts. Without a
        // conversion function the hardware level is written as it is.
        const quint64 hw = o == 0xFFFF ? reg(dipReg) : o;
        return m_in.swDimFromHwDim ? quint64(m_in.swDimFromHwDim(static_cast<unsigned long>(hw))) : hw;
    };
    out += QStringLiteral("Active Dimming Level:, %1").arg(level(PMU_LIGHT_OVERRIDE_ACTIVE_LEVEL, PMU_LIGHT_ACTIVE_LEVEL))
           + s_crlf;
    out += QStringLiteral("Inactive Dimming Level:, %1")
               .arg(level(PMU_LIGHT_OVERRIDE_INACTIVE_LEVEL, PMU_LIGHT_INACTIVE_LEVEL))
           + s_crlf;
    const quint64 delayOverride = reg(PMU_SENSOR_OVERRIDE_DELAY_TIME);
    // The offset is added whichever register the delay came from.
    const quint64 delay = (delayOverride == 0xFFFF ? reg(PMU_SENSOR_DELAY_TIME) : delayOverride) + m_in.delayOffset;
    out += QStringLiteral("Sensor Delay (sec):, %1").arg(delay) + s_crlf;
    out += s_crlf;

    // The run is empty only when there are no events at all; the analysis is then left out and
    // writeEvents() says so.
    const QList<ember_log_entry> whatIf = whatIfList(m_in.events);
    if (!whatIf.isEmpty())
        writeAnalysis(out, whatIf);
    writeEvents(out);
    // Characters outside Latin-1, for instance in a fixture name or a translation, don't survive
    // this step.
    return out.toLatin1();
}
