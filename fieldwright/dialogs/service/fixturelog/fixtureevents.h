#pragma once
// One downloaded event of a fixture unit's event log, whatever the log form,
// and the texts the system shows for an event.

#include <QString>

struct logEntry;

// Kept in download order.
struct ember_log_entry
{
    quint32 time = 0;  // seconds since 1970-01-01 00:00 UTC; 0 when the event carries no time
    quint8 type = 0;
    quint32 value = 0;
};

namespace FixtureEvents {

// Event types the usage analysis looks at.
inline constexpr quint8 s_power = 0;
inline constexpr quint8 s_lightState = 1;
inline constexpr quint8 s_sensor = 3;
inline constexpr quint8 s_battery = 8;

// An old-form event: the low 32 bits of its time, its type, its data as the value.
ember_log_entry fromLogEntry(const logEntry& entry);

// The description of an event (empty for types and values that have none).
QString description(quint8 type, quint32 value);
// Battery events: which battery (1 or 2) and the event code without the battery bit.
int batteryNumber(quint32 value);
quint32 batteryCode(quint32 value);

// Takes byteCount (1 to 4) bytes of hexadecimal digits from the front of text into
// value; false, with text unchanged, when they are missing or not hexadecimal.
bool peelHexFromString(QString& text, int byteCount, unsigned int& value);

}  // namespace FixtureEvents
