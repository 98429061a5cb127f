#pragma once
// Fixture record whose device operations travel as command lines of the
// fixture-unit command set down the USB cable plugged into the fixture.
// A command waits for its reply on the calling thread, which may be any but
// the window's: one thread at a time uses the object, and the thread's stop
// flag ends the wait. A thread whose stop flag is set sends nothing, unless it
// runs a clean-up (KXWorker::StopDeadlineScope). The line reader calls back on
// its own thread.

#include <QMutex>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "pmucommandset.h"

class KXClock;
class RVNetwork;
class SerialThread;

class PMU_USB : public PMUCommandSet
{
    Q_OBJECT

public:
    explicit PMU_USB(const QString& portName);
    ~PMU_USB() override;

    // Sends one command (without its line end) and waits for its reply.
    KXResult pmuCommand(const QString& command, QString& reply);
    // The same with a time-out of its own for this one command (0: timeoutMs()).
    KXResult pmuCommand(const QString& command, QString& reply, int timeoutMs);
    // Expects a reply that repeats the first prefixLength characters of the command.
    KXResult issueCommand(const QString& command, QString& reply, int prefixLength);
    // Whether a fixture answers on this port; stores its serial number.
    bool isRealPMUAtPort();
    // Makes one light bar reboot (a write of the reboot guard to its register A0).
    KXResult rebootLightBar(unsigned char bar);
    // Value the light bars' firmware checks before it reboots.
    static constexpr unsigned int s_lightBarRebootGuard = 0xB007;

    QString portName() const { return m_portName; }
    int timeoutMs() const { return m_timeoutMs; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    // Clock of the reply waits (KXClock::current() unless set).
    void setClock(KXClock* clock) { m_clock = clock; }
    KXClock* clock() const;
    bool usbDisconnected() const { return m_usbDisconnected; }

    void setGateway(Gateway* gateway) override;

    // EEPROM of the unit (cable only).
    KXResult resetEEPROM();
    KXResult getEEPROM(int address, QString& text);

    // The radio module behind the cable: "W" and an AT command.
    KXResult checkConnection();
    KXResult resetRadio();
    KXResult enableRadioEcho(bool on);
    KXResult setRadioResults(int n);
    KXResult setRadioRegister(const QString& name, const QString& value);
    KXResult getRadioRegister(const QString& name, QString& value);
    KXResult readProtocolVersion(QString& version) override;
    KXResult setAutoNet(int mode) override;
    KXResult leaveNetwork();
    KXResult rejoinNetwork();
    // Success when the unit is on a network, failure (3) when it is not.
    KXResult isJoined();
    bool initWirelessModule();
    KXResult joinNetwork(int role, unsigned long long panid, unsigned long chmask, unsigned int shortAddress,
                         bool skipCheck);
    KXResult joinNetwork(int role, RVNetwork* network, unsigned int shortAddress);
    KXResult toPhysicalFixture(RVModel* model, PMU_Remote* mapRecord) override;
    KXResult fromPhysicalFixture() override;

signals:
    void sigUsbDisconnected();

public slots:
    void slotRcvdLine(const QString& line);
    void slotUsbDisconnected();

protected:
    QString attributeType() const override { return QStringLiteral("PMU_USB"); }
    KXResult exchange(const QString& request, int prefixLength, QString& reply, int timeoutMs) override;
    KXResult issuedExchange(const QString& request, int prefixLength, QString& reply) override
    {
        return issueCommand(request, reply, prefixLength);
    }
    QString origin() const override;
    int replyTimeoutMs() const override { return m_timeoutMs; }

private:
    // A radio command answered by "OK" alone (or an error).
    KXResult okCommand(const char* function, const QString& line);
    void setExpectedReply(const QString& prefix);
    void wakeWaiter();
    // Wakes a waiting command when the line handler leaves.
    struct WakeWaiter
    {
        explicit WakeWaiter(PMU_USB* p) : pmu(p) {}
        ~WakeWaiter() { pmu->wakeWaiter(); }
        PMU_USB* pmu;
    };
    QString expectedReply();
    void logStatistics();

    QString m_portName;
    SerialThread* m_serialThread = nullptr;
    QMutex m_replyLock;  // guards m_expectedReply and m_lastReply
    QString m_expectedReply;
    QString m_lastReply;
    std::atomic<bool> m_waitingForReply {false};
    int m_timeoutMs = 8000;
    KXClock* m_clock = nullptr;
    std::atomic<bool> m_usbDisconnected {false};
    std::mutex m_wakeLock;
    std::condition_variable m_wake;

    int m_totalCommands = 0;
    int m_retries = 0;
    int m_successes = 0;
    int m_timeouts = 0;
    int m_errors = 0;
    int m_failures = 0;
    int m_totalCompletionMs = 0;
    int m_minCompletionMs = -1;
    int m_maxCompletionMs = 0;
};
