#pragma once
// A sensor on a USB serial cable: one command line at a time, each reply line
// matched to the command that waits for it. The thread's stop flag ends a wait;
// a thread whose stop flag is set sends nothing, unless it runs a clean-up
// (KXWorker::StopDeadlineScope).

#include <QMutex>
#include <QString>

#include <atomic>

#include "sensor.h"
#include "sensorprogramming.h"

class KXClock;
class SerialThread;

class Sensor_USB : public Sensor
{
    Q_OBJECT

public:
    explicit Sensor_USB(const QString& portName);
    ~Sensor_USB() override;

    KXResult toPhysicalSensor(RVModel* model, Sensor* mapRecord) override;
    KXResult getRegister(unsigned long reg, QString& value) override;
    KXResult getRegister(unsigned long reg, unsigned long& value) override;
    KXResult setRegister(unsigned long reg, const QString& value) override;
    KXResult setRegister(unsigned long reg, unsigned long value, bool wide) override;
    KXResult changeNetwork(int role, unsigned long long panid, unsigned long chmask, unsigned int shortAddress,
                           bool plainCommand) override;
    KXResult setBootloaderImagePage(unsigned short page, const QString& data) override;
    KXResult getBootloaderImageChecksum(unsigned long length, unsigned long& checksum) override;
    KXResult bootloadPIC() override;

    KXResult setText(const QString& text);
    KXResult getText(QString& text);
    // What the last programming that failed could not write back (empty: the device is as
    // it was before that run).
    QStringList notPutBack() const { return m_written.notPutBack; }
    // Up to ten attempts, 2 s apart.
    KXResult sendBootloadCommand(QString& command);
    // Sends one command as typed and waits for its reply: the value line its first word heads,
    // a bare "OK" or an error.
    KXResult sensorCommand(const QString& command, QString& reply);
    // Whether a sensor answers on the port; stores its serial number.
    bool isRealSensorAtPort();

    QString portName() const { return m_portName; }
    int commandTimeoutMs() const { return m_commandTimeoutMs; }
    void setCommandTimeoutMs(int ms) { m_commandTimeoutMs = ms; }
    // Clock of the reply waits (KXClock::current() unless set).
    void setClock(KXClock* clock) { m_clock = clock; }
    KXClock* clock() const;

signals:
    void sigUsbDisconnected();

protected:
    // The programming from a map record, the vibration sensor's mode (1 or 2) first.
    KXResult programFrom(RVModel* model, Sensor* mapRecord, unsigned int vibrationMode);

public slots:
    void slotRcvdLine(const QString& line);
    void slotUsbDisconnected();

private:
    struct Exchange
    {
        const char* function;
        QString command;
        QString expected;
        bool okEnds = false;
        int timeoutMs = 0;  // 0: m_commandTimeoutMs
        int logLevel = 200;
        bool replyOnFailure = true;
    };
    KXResult run(const Exchange& e, QString& reply);
    KXResult command(const QString& command, QString& reply, int timeoutMs);
    KXResult bootload(const QString& command, int timeoutMs);

    QString m_portName;
    std::atomic<bool> m_waitingForReply {false};
    QMutex m_replyLock;  // guards m_expectedReply, m_okEnds and m_reply
    QString m_expectedReply;
    bool m_okEnds = false;
    QString m_reply;
    SerialThread* m_serialThread = nullptr;
    int m_commandTimeoutMs = 8000;
    KXClock* m_clock = nullptr;
    std::atomic<bool> m_usbDisconnected {false};
    int m_totalCommands = 0;
    int m_successes = 0;
    int m_timeouts = 0;
    int m_errors = 0;
    int m_failures = 0;
    int m_totalCompletionMs = 0;
    int m_minCompletionMs = -1;
    int m_maxCompletionMs = 0;
    SensorProgramming::Written m_written;
};
