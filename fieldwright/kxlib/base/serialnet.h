#pragma once
// What the two AT-command (SerialNet) gateway kinds share: the patterns of
// the answer and payload lines, the command texts and the scan of the lines
// received for a command.

#include <QRegularExpression>
#include <QStringList>

#include "kxdebug.h"

class QTime;

namespace serialnet {

struct Patterns
{
    QRegularExpression data {QStringLiteral("^DATA ([0-9A-Fa-f]*),(\\d*),(\\d*):")};
    QRegularExpression reg {QStringLiteral("^([SGKLOPRY])([0-9A-Fa-f]*): ([0-9A-Fa-f]*)")};
    QRegularExpression bang {QStringLiteral("^!([ULNBMKYAW]|P\\d?): ")};
    QRegularExpression bangUsb {QStringLiteral("^!([ULNBMKYAWX]|P\\d?): ")};
    QRegularExpression discovery {QStringLiteral("^D: ([0-9A-Fa-f]*)")};
    QRegularExpression text {QStringLiteral("^T: (.*)")};
    QRegularExpression deviceError {QStringLiteral("^ERROR: ([0-9A-Fa-f]*)")};
    QRegularExpression b {QStringLiteral("^B([0-9A-Fa-f]*): ([0-9A-Fa-f]*)")};
    QRegularExpression c {QStringLiteral("^C([0-9A-Fa-f]*): ([0-9A-Fa-f]*)")};
    QRegularExpression batteryBootload {QStringLiteral("^!PC\\d: ")};
    QRegularExpression gPrime {QStringLiteral("^(G')([0-9a-fA-F]*): ([0-9A-Fa-f]*)")};
};
const Patterns& patterns();

QString hex(quint64 value, int width, bool upper);
QString timeText(const QTime& t);
// A command or answer line for the log: key values hidden, control characters spelt out.
QString loggable(const QString& text);

// A bang payload answers the pending command.
bool bangAnswers(const QString& payload, const QString& expected);

enum class Scan { None, Ok, Error };
// Drops the echo lines, then takes the first "OK" line (or, without one, the first
// "ERROR" line) out of the list: removed when it is only the word, else the word is
// cut out of it. reply: the first line left, "?" when none is left.
Scan scanReplies(QStringList& lines, const QStringList& echoes, QString* reply);

// The prefix line of a device command, "ATDU" for a broadcast (serial number 0);
// false when no short address is cached for the serial number.
bool devicePrefix(quint64 sn, QString& prefix, quint16& address);

// The gateway's own short address for a join: 0xFFFF asks for one made from its serial number.
quint16 sourceAddress(quint64 sn, quint16 requested);
QStringList joinSteps(quint64 panid, quint64 chmask, int role, quint16 source);
QString discoveryCommand(quint8 a, quint8 b);
// Whole milliseconds of 2^n, capped to what a timer takes.
int pow2Ms(int n, double factor = 1.0);
int clampMs(double ms);
QString rssiCommand(quint16 address);
// The signal strength in a "+WRSSI:" reply; false for a reply of another form.
bool parseRssi(const QString& reply, int& rssi);
QString versionCommand(quint16 address);
// Success with the "SerialNet v." line, failure for no lines, unexpected without one.
KXResult findVersion(const QStringList& lines, QString& version, const char* function);

}  // namespace serialnet
