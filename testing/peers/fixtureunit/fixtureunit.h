#pragma once
// Simulated fixture unit: a register store that answers request lines of the
// fixture-unit command set. No transport: the pty peer and in-process
// gateway peers feed it lines and carry its reply lines.

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>

namespace fwpeer {

class FixtureUnit
{
public:
    explicit FixtureUnit(quint32 serialNumber = 0x0A123456);

    // Reply lines for one request (without its line end). With echo on, the
    // request itself comes first, as the unit's terminal echoes it.
    QStringList handle(const QString& request);

    void setEcho(bool on);
    void setRegister(quint32 reg, const QString& value);
    QString registerValue(quint32 reg) const;
    bool hasRegister(quint32 reg) const;
    void setName(const QString& name);
    QString name() const;
    quint32 serialNumber() const;
    // Bytes of the loader image received so far through page writes.
    QByteArray image() const;
    // Requests received, oldest first.
    QStringList requests() const;
    int networkChanges() const;
    int bootloads() const;
    // Reboots of the processor ("!R") or the radio ("!W").
    int reboots() const;

private:
    QStringList answer(const QString& request);
    QByteArray imageLocked() const;

    mutable QMutex m_lock;
    quint32 m_serial;
    bool m_echo = false;
    QMap<quint32, QString> m_registers;
    QString m_name;
    QMap<quint16, QByteArray> m_pages;
    QStringList m_requests;
    int m_networkChanges = 0;
    int m_bootloads = 0;
    int m_reboots = 0;
};

}  // namespace fwpeer
