#include "fixtureevents.h"

#include <QCoreApplication>

#include "pmu.h"

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("FixtureEvents", text);
}

QString powerText(quint32 value)
{
    switch (value) {
    case 0: return tr("fixture powered OFF");
    case 1: return tr("fixture powered ON");
    case 2: return tr("fixture power restored");
    case 3: return tr("fixture power soft reset");
    case 4: return tr("fixture emergency power active");
    case 5: return tr("fixture emergency power inactive");
    case 6: return tr("fixture emergency power failed");
    default: return tr("unknown power event");
    }
}

QString lightStateText(quint32 value)
{
    switch (value) {
    case 0: return tr("fixture lights off");
    case 1:
    case 2: return tr("motion sensor active - fixture lights on");
    case 4: return tr("remote trigger - fixture lights on");
    default: return QString();
    }
}

QString temperatureText(quint32 value)
{
    QString text = tr("temperature event ");
    const quint32 low = value & 0xFF;
    if (value == 0)
        return text + tr("normal operation");
    if (low & 0x4)
        return text + tr("emergency shutdown");
    if (low & 0x2)
        return text + tr("high threshold dimming");
    if (low & 0x1)
        return text + tr("low threshold dimming");
    return text + tr("unknown temperature event");
}

QString batteryText(quint32 code)
{
    static const char* const texts[] = {
        QT_TRANSLATE_NOOP("FixtureEvents", "backup power activated"),
        QT_TRANSLATE_NOOP("FixtureEvents", "backup power deactivated"),
        QT_TRANSLATE_NOOP("FixtureEvents", "backup power failure: battery disconnected"),
        QT_TRANSLATE_NOOP("FixtureEvents", "backup power failure: battery over temperature"),
        QT_TRANSLATE_NOOP("FixtureEvents", "backup power failure: lightbar current sourced from psu, not battery"),
        QT_TRANSLATE_NOOP("FixtureEvents", "backup power failure: backup power voltage out of range"),
        QT_TRANSLATE_NOOP("FixtureEvents", "backup power failure: battery drained"),
        QT_TRANSLATE_NOOP("FixtureEvents",
                          "backup power failure: unexpected lightbar pattern (or pattern could not be verified)"),
        QT_TRANSLATE_NOOP("FixtureEvents", "battery test started"),
        QT_TRANSLATE_NOOP("FixtureEvents", "battery test stopped"),
        QT_TRANSLATE_NOOP("FixtureEvents", "battery disconnected"),
        QT_TRANSLATE_NOOP("FixtureEvents", "battery charge temperature exceeded"),
        QT_TRANSLATE_NOOP("FixtureEvents", "battery last error cleared"),
        QT_TRANSLATE_NOOP("FixtureEvents", "backup power failure: UL/CE certification mismatch"),
    };
    if (code < std::size(texts))
        return tr(texts[code]);
    return tr("unknown battery event");
}

QString resetReason(quint32 value)
{
    static const char* const texts[] = {
        QT_TRANSLATE_NOOP("FixtureEvents", "unknown (%1)"),
        QT_TRANSLATE_NOOP("FixtureEvents", "fib bootloader (%1)"),
        QT_TRANSLATE_NOOP("FixtureEvents", "ember bootloader (%1)"),
        QT_TRANSLATE_NOOP("FixtureEvents", "external reset (%1)"),
        QT_TRANSLATE_NOOP("FixtureEvents", "power on (%1)"),
        QT_TRANSLATE_NOOP("FixtureEvents", "watchdog reset (%1)"),
        QT_TRANSLATE_NOOP("FixtureEvents", "software reset (%1)"),
        QT_TRANSLATE_NOOP("FixtureEvents", "software crash (%1)"),
        QT_TRANSLATE_NOOP("FixtureEvents", "flash failure (%1)"),
        QT_TRANSLATE_NOOP("FixtureEvents", "fatal hardware failure (%1)"),
        QT_TRANSLATE_NOOP("FixtureEvents", "fault (%1)"),
    };
    const quint32 reason = (value >> 8) & 0xFF;
    if (reason < std::size(texts))
        return tr(texts[reason]).arg(value & 0xFF);
    return QString();
}

}  // namespace

ember_log_entry FixtureEvents::fromLogEntry(const logEntry& entry)
{
    ember_log_entry e;
    e.time = quint32(entry.timestamp & 0xFFFFFFFFu);
    e.type = entry.eventType;
    e.value = entry.eventState;
    return e;
}

int FixtureEvents::batteryNumber(quint32 value)
{
    return (value & 0x80) ? 2 : 1;
}

quint32 FixtureEvents::batteryCode(quint32 value)
{
    return value & ~quint32(0x80);
}

QString FixtureEvents::description(quint8 type, quint32 value)
{
    switch (type) {
    case 0: return powerText(value);
    case 1: return lightStateText(value);
    case 3: return tr("motion sensor inactive");
    case 4: return tr("network watchdog tripped");
    case 5: return temperatureText(value);
    case 6: return value == 0 ? tr("all lightbars on") : tr("lightbar event: code %1").arg(value);
    case 7: return tr("real-time clock sync");
    case 8: return tr("battery %1 event: ").arg(batteryNumber(value)) + batteryText(batteryCode(value));
    case 9: return tr("i2c watchdog reset");
    case 10: return tr("registers restored from external backup");
    case 11: return tr("ember reset: ") + resetReason(value);
    case 128: return tr("light rules changed");
    default: return QString();
    }
}

bool FixtureEvents::peelHexFromString(QString& text, int byteCount, unsigned int& value)
{
    if (byteCount < 1 || byteCount > 4)
        return false;
    const int digits = 2 * byteCount;
    if (text.size() < digits)
        return false;
    const QStringView head = QStringView(text).left(digits);
    // toUInt takes a sign and blanks; the device sends bare digits only.
    for (const QChar c : head) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return false;
    }
    bool ok = false;
    const unsigned int parsed = head.toUInt(&ok, 16);
    if (!ok)
        return false;
    value = parsed;
    text.remove(0, digits);
    return true;
}
