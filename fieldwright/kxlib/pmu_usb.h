#pragma once
// Fixture record whose device operations travel as command lines of the
// fixture-unit command set down the USB cable plugged into the fixture.

#include <QMutex>
#include <QString>

#include <atomic>

#include "pmu.h"

class SerialThread;

class PMU_USB : public PMU
{
    Q_OBJECT

public:
    explicit PMU_USB(const QString& portName);
    ~PMU_USB() override;

    // Sends one command (without its line end) and waits for its reply.
    KXResult pmuCommand(const QString& command, QString& reply);
    // Expects a reply that repeats the first prefixLength characters of the command.
    KXResult issueCommand(const QString& command, QString& reply, int prefixLength);
    // Whether a fixture answers on this port; stores its serial number.
    bool isRealPMUAtPort();

    QString portName() const { return m_portName; }
    int timeoutMs() const { return m_timeoutMs; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    bool usbDisconnected() const { return m_usbDisconnected; }

    bool toDomElementWorker(QDomElement element, int version) override;
    void setGateway(Gateway* gateway) override;

    KXResult readProtocolVersion(QString& version) override;
    KXResult setAutoNet(int on) override;
    KXResult getRegister(unsigned long reg, unsigned long& value) override;
    KXResult setRegister(unsigned long reg, unsigned long value, bool wide) override;
    KXResult getRegister(unsigned long reg, QString& value) override;
    KXResult setRegister(unsigned long reg, const QString& value) override;
    KXResult getPowerRegister(unsigned char reg, unsigned long& value) override;
    KXResult setPowerRegister(unsigned char reg, unsigned long value) override;
    KXResult getLightBarFirmwareCode(unsigned char bar, unsigned long& code) override;
    KXResult getLightBarRegister(unsigned char bar, unsigned char reg, unsigned long& value) override;
    KXResult setLightBarRegister(unsigned char bar, unsigned char reg, unsigned long value) override;
    KXResult getBatteryFirmwareCode(unsigned char battery, unsigned long& code) override;
    KXResult getBatteryRegister(unsigned char battery, unsigned char reg, unsigned long& value) override;
    KXResult getText(QString& text) override;
    KXResult setText(const QString& text) override;
    KXResult getLogEntry(int index, logEntry& entry) override;
    KXResult getEmberLogEntry(int index, QString& entry) override;
    KXResult resetUsage() override;
    KXResult resetLog() override;
    KXResult resetNewLog() override;
    KXResult reboot() override;
    KXResult rebootWireless() override;
    KXResult changeNetwork(int role, unsigned long long panid, unsigned long chmask, unsigned int shortAddress,
                           bool form) override;
    KXResult setBootloaderImagePage(unsigned short page, const QString& data) override;
    KXResult getBootloaderImageChecksum(unsigned long length, unsigned long& checksum) override;
    KXResult bootloadPIC() override;
    KXResult bootloadWireless() override;
    KXResult bootloadPower() override;
    KXResult bootloadLightBar(unsigned int bar) override;
    KXResult bootloadPGEDriverBoard(unsigned int board) override;
    KXResult bootloadBattery(unsigned int battery) override;
    KXResult enumerateKXA() override;
    KXResult analyzePowerForKXA() override;
    KXResult readDaliMemoryBank(unsigned char child, unsigned char bank, unsigned char offset, unsigned char length,
                                QString& reply) override;
    KXResult readDaliMinDim(QString& reply) override;
    KXResult writeDaliDimCurve(unsigned char child, QList<int>& curve, QString& reply) override;
    KXResult setup_set_dtr(unsigned char value, QString& reply) override;
    KXResult setup_set_dtr1(unsigned char value, QString& reply) override;
    KXResult dali_command(unsigned char child, unsigned char command, unsigned char kind, QString& reply) override;

signals:
    void sigUsbDisconnected();

public slots:
    void slotRcvdLine(const QString& line);
    void slotUsbDisconnected();

private:
    void setExpectedReply(const QString& prefix);
    QString expectedReply();
    KXResult notAvailable(const char* function);
    void logStatistics();

    QString m_portName;
    SerialThread* m_serialThread = nullptr;
    QMutex m_replyLock;  // guards m_expectedReply and m_lastReply
    QString m_expectedReply;
    QString m_lastReply;
    std::atomic<bool> m_waitingForReply {false};
    int m_timeoutMs = 8000;
    std::atomic<bool> m_usbDisconnected {false};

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
