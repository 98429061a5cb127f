#pragma once
// Raw serial port on the POSIX terminal interface of one serial device node.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>

#include "secretmask.h"

class SerialPort : public QObject
{
    Q_OBJECT
public:
    explicit SerialPort(const QString& portName);
    ~SerialPort() override;

    // 1 when the port is open afterwards, 0 on failure. hardwareFlow selects
    // 2 stop bits with RTS/CTS flow control; otherwise 8N1 without flow control.
    int openPort(unsigned int rate, bool hardwareFlow);
    int closePort();
    bool isOpen() const { return m_open; }
    // Writes the first length bytes; returns the count written, 0 on failure.
    int writeBytes(const QByteArray& data, int length);
    int bytesAvailable();
    // One read of at most length bytes; the buffer holds length + 1 bytes.
    int readBytes(char* buffer, int length);
    // Waits up to ms milliseconds until the port has input or wakeFd is readable.
    void waitForInput(int ms, int wakeFd);

    QString portName() const { return m_portName; }
    bool usbLost() const { return m_usbLost; }
    // Off for links that log their own frames (and mask what they carry).
    void setLogWrites(bool on) { m_logWrites = on; }
    void setLogReads(bool on) { m_logReads = on; }

signals:
    // Emitted at most once: the device behind the port has gone.
    void sigUsbDisconnected();

private:
    // Logs a failed call and notes a lost device; quiet once the device is lost.
    void reportFailure(const char* function, const QString& text, int err);
    bool deviceGone(int err) const;

    QString m_portName;
    bool m_open = false;
    std::atomic<bool> m_usbLost{false};
    int m_handle = -1;
    bool m_logWrites = true;
    bool m_logReads = true;
    SecretMask m_txMask;
    SecretMask m_rxMask;
};
