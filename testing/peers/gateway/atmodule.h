#pragma once
// A simulated SerialNet AT-command gateway module: the radio side of the
// AT-command gateways. Answers the module's own AT commands (with the
// settings of a SerialNet radio), carries "ATD<address>" and "ATDU" device
// commands to simulated fixtures, and hands their replies back as
// "DATA <address>,<broadcast>,<length>:<reply>" lines. No transport: the
// telnet and pseudo-terminal peers feed it bytes and carry its output.

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "fixtureunit.h"
#include "fixtureunitscript.h"
#include "serialnetmodule.h"

namespace fwpeer {

class AtModule
{
public:
    AtModule();

    // Bytes the host sent; complete lines (ended by a carriage return) are answered.
    void feed(const QByteArray& bytes);
    // Where the answers go, and what a scripted disconnect does.
    void setOutput(std::function<void(const QByteArray&)> output) { m_output = std::move(output); }
    void setDisconnect(std::function<void()> disconnect) { m_disconnect = std::move(disconnect); }
    // A fixture in range of the radio at a short address; the module owns it.
    FixtureUnit& addUnit(quint32 serialNumber, quint16 shortAddress);
    FixtureUnit* unit(quint16 shortAddress);

    // Misbehaviour of the module, by AT line ("ATI", "ATD1A2B", ...): silence,
    // disconnect, or other raw answer lines in place of its own.
    FixtureUnitScript& script() { return m_script; }
    // Misbehaviour of the fixtures, by request: their reply lines, before they become DATA lines.
    FixtureUnitScript& unitScript() { return m_unitScript; }

    // Answer lines of "ATI" in place of the radio's own.
    void setIdentity(const QStringList& lines);
    void setRadioSerial(quint64 serial);
    void setRssi(quint16 shortAddress, int rssi);
    SerialNetModule radio() const;
    void setRadio(const SerialNetModule& radio);

    // Sends a line to the host unasked.
    void sendLine(const QString& line);
    // AT lines received, oldest first; a device command shows as its prefix line, a
    // line break and its request ("ATD1A2B\nG0002").
    QStringList commands() const;
    void clearCommands();
    bool waitForCommands(int count, int timeoutMs);

private:
    void handleLine(const QString& line);
    void handleDevice(const QString& request);
    QStringList answer(const QString& line);
    void send(const QStringList& lines);
    QString dataLine(quint16 address, bool broadcast, const QString& reply) const;

    mutable QMutex m_lock;
    QByteArray m_partial;
    SerialNetModule m_radio;
    QMap<quint16, std::shared_ptr<FixtureUnit>> m_units;
    QMap<quint16, int> m_rssi;
    QStringList m_identity;
    quint64 m_radioSerial = 0x00000000C0FFEE01ull;
    bool m_devicePending = false;  // the next line is a device request
    bool m_deviceBroadcast = false;
    quint16 m_deviceAddress = 0;
    QString m_devicePrefix;
    FixtureUnitScript::Plan m_devicePlan;
    FixtureUnitScript m_script;
    FixtureUnitScript m_unitScript;
    mutable std::mutex m_waitLock;  // guards m_commands
    QStringList m_commands;
    std::condition_variable m_commandArrived;
    std::function<void(const QByteArray&)> m_output;
    std::function<void()> m_disconnect;
};

}  // namespace fwpeer
