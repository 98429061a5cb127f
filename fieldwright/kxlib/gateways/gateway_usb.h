#pragma once
// The AT-command (SerialNet) lighting gateway on a USB serial line: the same
// commands as over telnet, through a line reader thread on the port. Keeps
// command statistics and logs them when it goes. A thread whose stop flag is
// set sends nothing, unless it runs a clean-up (KXWorker::StopDeadlineScope).

#include <QMutex>
#include <QStringList>
#include <QWaitCondition>

#include <atomic>

#include "gateway.h"

class QTimer;
class SerialThread;
namespace serialnet {
enum class Scan;
}

class Gateway_USB : public Gateway
{
    Q_OBJECT

public:
    // Opens the port at 115200 baud, 8N1, no flow control.
    explicit Gateway_USB(const QString& portName, KXClock* clock = nullptr);
    ~Gateway_USB() override;

    QString getProtocolName() const override { return QStringLiteral("SerialNet"); }
    KXResult getProtocolVersion(QString& version) override;
    KXResult getProtocolVersionFromPMU(PMU* pmu, QString& version) override;
    KXResult openConnection() override { return KXResult::Failure; }
    KXResult closeConnection() override { return KXResult::Failure; }
    KXResult reset() override { return KXResult::Failure; }
    bool isResponsive() override;
    bool isRealGateway() override;
    KXResult joinNetwork(int role, quint64 panid, quint64 chmask, quint16 shortAddress) override;
    KXResult joinNetwork(int role, quint64 panid, quint64 chmask, quint32 unused, quint16 shortAddress);
    KXResult leaveNetwork() override;
    KXResult discoverPMUs(quint8 a, quint8 b, quint8 radius) override;
    using Gateway::issuePMUCommand;
    KXResult issuePMUCommand(quint64 sn, const QString& command, QString& reply, int prefixLength, bool isRetry,
                             bool isEmber) override;
    KXResult broadcastCommand(const QString&, quint8) override { return KXResult::Failure; }
    int getLastRSSI(quint16 shortAddress) override;

    KXResult gatewayTextCommand(const QString& command, QString* reply);
    KXResult pmuCommand(quint64 sn, const QString& command);
    KXResult setAutoNet(int mode);
    KXResult readProtocolVersion(const QString& command, QString& version);
    void startDiscoverTimeout(int ms);
    void resetDiscoverTimeout(int ms);
    // The running discovery's timer; null before the first discovery.
    const QTimer* discoveryTimer() const { return m_discoverTimer; }

    KXClock* waitClock() const override { return m_clock; }

    // One group of command counters.
    struct Counters
    {
        qint32 total = 0;
        qint32 retries = 0;
        qint32 successes = 0;
        qint32 timeouts = 0;
        qint32 errors = 0;
        qint32 failures = 0;
        qint32 completionSum = 0;
        qint32 minimum = -1;
        qint32 maximum = 0;
    };
    Counters deviceCounters() const;
    Counters remoteCounters() const;
    Counters localCounters() const;

public slots:
    void slotRcvdLine(const QString& line);
    void slotDiscoverTimeout();
    void slotUsbDisconnected();

signals:
    void sigUsbDisconnected();

private:
    serialnet::Scan scanReplies(const QStringList& echoes, QString* reply);
    // Waits for the next received line or the USB loss, at most one short pass.
    void waitPass();
    void completed(Counters& group, int elapsedMs);
    void logStatistics() const;
    QTime now() const;

    QString m_portName;
    SerialThread* m_thread = nullptr;
    std::atomic<bool> m_discovering {false};
    std::atomic<bool> m_awaitingReply {false};
    QString m_PMUCmd;
    QString m_replyText;  // written before the awaiting flag is cleared
    std::atomic<quint32> m_targetAddress {0};
    QStringList m_replyList;
    mutable QMutex m_replyListLock;
    QWaitCondition m_lineArrived;
    QTimer* m_discoverTimer = nullptr;
    std::atomic<bool> m_usbLost {false};
    bool m_joined = false;
    mutable QMutex m_statsLock;
    Counters m_device;
    Counters m_remote;
    Counters m_local;
    KXClock* m_clock;
};
