/*
 * Turns the byte stream of a host into command lines and answers them as a radio module with
 * fixtures behind it. Bytes are gathered up to a carriage return; a line is then either a command
 * for the module itself or a device prefix, which makes the next line the request for one or all
 * fixtures. Scripted plans can replace, delay or suppress the answers on both levels. One mutex is
 * held from the arrival of bytes to the output callback, so the private methods rely on it being
 * locked; the command record has a lock of its own, which lets a test wait while a line is being
 * handled.
 */
#include "atmodule.h"

#include <QRegularExpression>
#include <QThread>

namespace fwpeer {

namespace {

QString hex(quint64 v, int width)
{
    return QStringLiteral("%1").arg(v, width, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

AtModule::AtModule() = default;

// Adding a second unit at the same short address replaces the first, and references or pointers to
// that one then end.
FixtureUnit& AtModule::addUnit(quint32 serialNumber, quint16 shortAddress)
{
    QMutexLocker locker(&m_lock);
    auto unit = std::make_shared<FixtureUnit>(serialNumber);
    // Units of the SerialNet era: firmware 1, a SerialNet radio.
    unit->setFirmwareVersion(0x010008000000ull);
    m_units.insert(shortAddress, unit);
    return *unit;
}

// Returns null if no unit has this address.
FixtureUnit* AtModule::unit(quint16 shortAddress)
{
    QMutexLocker locker(&m_lock);
    const auto it = m_units.constFind(shortAddress);
    return it == m_units.cend() ? nullptr : it->get();
}

void AtModule::setIdentity(const QStringList& lines)
{
    QMutexLocker locker(&m_lock);
    m_identity = lines;
}

void AtModule::setRadioSerial(quint64 serial)
{
    QMutexLocker locker(&m_lock);
    m_radioSerial = serial;
}

// An address with a signal strength but no unit still answers AT+WRSSI.
void AtModule::setRssi(quint16 shortAddress, int rssi)
{
    QMutexLocker locker(&m_lock);
    m_rssi.insert(shortAddress, rssi);
}

// Hands out a copy. To change one setting, take the copy, alter it and pass it to setRadio().
SerialNetModule AtModule::radio() const
{
    QMutexLocker locker(&m_lock);
    return m_radio;
}

void AtModule::setRadio(const SerialNetModule& radio)
{
    QMutexLocker locker(&m_lock);
    m_radio = radio;
}

QStringList AtModule::commands() const
{
    std::lock_guard lock(m_waitLock);
    return m_commands;
}

void AtModule::clearCommands()
{
    std::lock_guard lock(m_waitLock);
    m_commands.clear();
}

// Counts the commands held since the last clearCommands(). Returns false if the time runs out
// first.
bool AtModule::waitForCommands(int count, int timeoutMs)
{
    std::unique_lock lock(m_waitLock);
    return m_commandArrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return m_commands.size() >= count; });
}

void AtModule::sendLine(const QString& line)
{
    QMutexLocker locker(&m_lock);
    send({line});
}

// An unfinished line stays in m_partial for the next call, so commands may arrive in any pieces.
// Line feeds and NULs are skipped, which makes CR, CR LF and CR NUL equal line ends.
void AtModule::feed(const QByteArray& bytes)
{
    QMutexLocker locker(&m_lock);
    for (const char c : bytes) {
        if (c == '\n' || c == '\0')
            continue;
        if (c != '\r') {
            m_partial.append(c);
            continue;
        }
        const QString line = QString::fromLatin1(m_partial).trimmed();
        m_partial.clear();
        handleLine(line);
    }
}

// Joins the lines into one output call. An empty list sends nothing, so a scripted reply without
// lines acts like silence.
void AtModule::send(const QStringList& lines)
{
    QByteArray out;
    for (const QString& l : lines)
        out += l.toLatin1() + "\r\n";
    if (!out.isEmpty() && m_output)
        m_output(out);
}

// The length covers the reply alone: "G0002: 0A123456" from 0x1A2B becomes "DATA 1A2B,0,15:G0002:
// 0A123456".
QString AtModule::dataLine(quint16 address, bool broadcast, const QString& reply) const
{
    return QStringLiteral("DATA %1,%2,%3:%4").arg(hex(address, 4)).arg(broadcast ? 1 : 0).arg(reply.size()).arg(reply);
}

void AtModule::handleLine(const QString& line)
{
    // Tested before the check for an empty line, so an empty request still completes the device
    // command instead of leaving it pending.
    if (m_devicePending) {
        handleDevice(line);
        return;
    }
    if (line.isEmpty())
        return;
    // The echo precedes the plan, so a silenced command is still echoed.
    if (m_radio.echo())
        send({line});
    const FixtureUnitScript::Plan plan = m_script.planFor(line);

    static const QRegularExpression device(QStringLiteral("^ATD([0-9A-Fa-f]{4}|U)$"));
    const QRegularExpressionMatch d = device.match(line);
    // A device prefix is not recorded yet; handleDevice() records it together with its request as
    // one entry.
    if (!d.hasMatch()) {
        std::lock_guard wait(m_waitLock);
        m_commands << line;
    }
    m_commandArrived.notify_all();
    if (d.hasMatch()) {
        m_devicePending = true;
        m_devicePrefix = line;
        m_deviceBroadcast = d.captured(1) == QLatin1String("U");
        m_deviceAddress = m_deviceBroadcast ? 0 : quint16(d.captured(1).toUInt(nullptr, 16));
        // The plan was matched against the prefix and has used its turn, so it is kept until the
        // request arrives and takes effect there.
        m_devicePlan = plan;
        return;
    }
    if (plan.kind == FixtureUnitScript::Plan::Disconnect) {
        if (m_disconnect)
            m_disconnect();
        return;
    }
    if (plan.kind == FixtureUnitScript::Plan::Silence)
        return;
    if (plan.delayMs > 0)
        QThread::msleep(plan.delayMs);
    send(plan.replace ? plan.lines : answer(line));
}

// Handles what depends on the module's own settings and fixtures, and leaves the rest to the
// radio. Without an identity set, ATI is the radio's to answer too.
QStringList AtModule::answer(const QString& line)
{
    static const QRegularExpression identify(QStringLiteral("^ATR([0-9A-Fa-f]{8}),0,I$"));
    static const QRegularExpression rssi(QStringLiteral("^AT\\+WRSSI ([0-9A-Fa-f]{1,4})$"));
    static const QRegularExpression setGsn(QStringLiteral("^AT\\+GSN=([0-9A-Fa-f]{1,16})$"));
    const QStringList ok {QStringLiteral("OK")};
    const QStringList error {QStringLiteral("ERROR")};

    if (line == QLatin1String("ATI") && !m_identity.isEmpty())
        return m_identity;
    if (line == QLatin1String("AT+GSN?"))
        return {QStringLiteral("+GSN:") + hex(m_radioSerial, 16), QStringLiteral("OK")};
    if (const auto m = setGsn.match(line); m.hasMatch()) {
        m_radioSerial = m.captured(1).toULongLong(nullptr, 16);
        return ok;
    }
    if (const auto m = rssi.match(line); m.hasMatch()) {
        const quint16 address = quint16(m.captured(1).toUInt(nullptr, 16));
        // A known unit without a set strength reports -50; an address that is in neither map is an
        // error.
        if (!m_units.contains(address) && !m_rssi.contains(address))
            return error;
        return {QStringLiteral("+WRSSI:%1").arg(m_rssi.value(address, -50)), QStringLiteral("OK")};
    }
    if (const auto m = identify.match(line); m.hasMatch()) {
        const auto it = m_units.constFind(quint16(m.captured(1).toUInt(nullptr, 16)));
        if (it == m_units.cend())
            return error;
        return (*it)->radio().handle(QStringLiteral("ATI"));
    }
    return m_radio.handle(line);
}

void AtModule::handleDevice(const QString& request)
{
    m_devicePending = false;
    {
        std::lock_guard wait(m_waitLock);
        m_commands << m_devicePrefix + QLatin1Char('\n') + request;
    }
    m_commandArrived.notify_all();
    if (m_radio.echo())
        send({request});
    const FixtureUnitScript::Plan plan = m_devicePlan;
    if (plan.kind == FixtureUnitScript::Plan::Disconnect) {
        if (m_disconnect)
            m_disconnect();
        return;
    }
    if (plan.kind == FixtureUnitScript::Plan::Silence)
        return;
    if (plan.delayMs > 0)
        QThread::msleep(plan.delayMs);
    if (plan.replace) {
        send(plan.lines);
        return;
    }
    // The module confirms the command before any fixture answers, even if no unit has the address;
    // in that case this is the whole reply.
    send({QStringLiteral("OK")});

    QList<quint16> targets;
    if (m_deviceBroadcast)
        targets = m_units.keys();
    else if (m_units.contains(m_deviceAddress))
        targets << m_deviceAddress;
    static const QRegularExpression discovery(QStringLiteral("^D[0-9A-Fa-f]{4}$"));
    // A broadcast D request is answered here with the serial numbers and does not reach the units'
    // own handle().
    const bool discovering = m_deviceBroadcast && discovery.match(request).hasMatch();
    // The answers of all fixtures go out together.
    QStringList data;
    for (const quint16 address : std::as_const(targets)) {
        FixtureUnit& unit = *m_units.value(address);
        // Takes a turn for each fixture, so a rule with one turn affects just the first unit of a
        // broadcast, the one with the lowest address.
        const FixtureUnitScript::Plan unitPlan = m_unitScript.planFor(request);
        QStringList lines = discovering ? QStringList {QStringLiteral("D: ") + hex(unit.serialNumber(), 8)}
                                        : unit.handle(request);
        // The unit has carried out the request by now; silence holds back its reply, not the
        // effect.
        if (unitPlan.kind == FixtureUnitScript::Plan::Silence)
            continue;
        if (unitPlan.replace)
            lines = unitPlan.lines;
        if (unitPlan.delayMs > 0)
            QThread::msleep(unitPlan.delayMs);
        for (const QString& l : std::as_const(lines))
            data << dataLine(address, m_deviceBroadcast, l);
    }
    send(data);
}

}  // namespace fwpeer
