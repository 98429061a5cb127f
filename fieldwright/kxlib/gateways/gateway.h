#pragma once
// Common interface of every lighting gateway link, and the map record of a gateway.

#include <QString>
#include <QTime>
#include <QUuid>

#include <atomic>
#include <functional>

#include "elapsedmsecs.h"
#include "kxdebug.h"
#include "kxitem.h"
#include "mapplacement.h"

class KXClock;
class PMU;
class QHostAddress;

class Gateway : public KXItem, public MapPlacement
{
    Q_OBJECT

public:
    // Stored gateway types.
    enum Type : int { TypeNone = 0, TypeUSB = 1, TypeEther = 2, TypeUSBEmber = 3, TypeTCPEmber = 4 };

    Gateway();
    ~Gateway() override;

    static QString getXmlTag() { return QStringLiteral("Gateway"); }

    bool toDomElementWorker(QDomElement element, int version) override;
    RVOpenStatus fromDomElementWorker(RVModel* model, int version, bool merge) override;

    virtual QString getProtocolName() const = 0;
    virtual KXResult getProtocolVersion(QString& version) = 0;
    virtual KXResult getProtocolVersionFromPMU(PMU* pmu, QString& version) = 0;
    virtual QString getAddress() { return m_address; }
    virtual void setName(QString name) { m_name = name; }
    virtual QString getName() { return m_name; }
    virtual void setSN(quint64 sn) { m_sn = sn; }
    virtual quint64 getSN() { return m_sn; }
    virtual QString getNetworkID() { return m_networkId; }
    virtual bool isEthernet() { return false; }
    virtual bool isDHCP() { return m_dhcp || m_address.isEmpty(); }
    virtual QString toString() const { return QStringLiteral("Gateway"); }
    virtual KXResult openConnection() = 0;
    virtual KXResult closeConnection() = 0;
    virtual KXResult reset() = 0;
    virtual bool isResponsive() = 0;
    virtual bool isRealGateway() = 0;
    virtual KXResult joinNetwork(int role, quint64 panid, quint64 chmask, quint16 shortAddress) = 0;
    virtual KXResult leaveNetwork() = 0;
    virtual KXResult discoverPMUs(quint8 a, quint8 b, quint8 c) = 0;
    // Record form: the same in every kind. Logs, refuses serial number 0, hands the command to
    // the serial-number form and records the outcome on the fixture.
    virtual KXResult issuePMUCommand(PMU* pmu, const QString& command, QString& reply, int prefixLength,
                                     bool isRetry);
    // One command to one device by serial number; waits for the reply within
    // deviceCommandTimeout(). isEmber: the device's radio is an EZSP radio.
    virtual KXResult issuePMUCommand(quint64 sn, const QString& command, QString& reply, int prefixLength,
                                     bool isRetry, bool isEmber) = 0;
    virtual KXResult broadcastCommand(const QString& command, quint8 arg) = 0;
    virtual int getLastRSSI(quint16 shortAddress) = 0;
    virtual bool toPhysicalDevice() { return false; }
    virtual bool fromPhysicalDevice() { return false; }

    // Serial number as upper-case hexadecimal, 8 digits.
    QString getSNStr() const;
    void doSignalXYPositionChanged() override;
    KXResult joinNamedNetwork(const QString& nwid);
    // Puts the gateway's radio on its own network under that network's lock: up to six router
    // joins, then the gateway forms the network as coordinator. The caller releases the lock.
    // abort is read before each attempt and each wait; locked: the caller holds the lock. The
    // stop flag of the calling thread (KXWorker) ends the join as abort does, and the wait
    // for the lock too.
    KXResult joinNetworkWired(bool& abort, bool& locked, QString& message, bool& coordinated);
    KXResult joinNetworkWired(const std::atomic<bool>& abort, bool& locked, QString& message, bool& coordinated);
    // Clock of the gateway's waits.
    virtual KXClock* waitClock() const;

    // The protocol a module on the LAN reports (0 when it does not answer).
    static int getEtherDeviceProtocol(const QHostAddress& address);
    // The gateway for a module speaking the protocol, or null; the caller owns it.
    static Gateway* createEthernetGatewayForProtocol(const QHostAddress& address, int protocol);
    // An EZSP-host kind (USB or TCP).
    bool isEmberGateway() const { return m_type == TypeUSBEmber || m_type == TypeTCPEmber; }

    // Time-out of the device commands that the calling thread sends through this gateway: the
    // innermost DeviceTimeoutScope of this thread for this gateway, else m_deviceCommandTimeout.
    int deviceCommandTimeout() const;

    // Raises (or lowers) the device-command time-out for the commands that the creating thread
    // sends through one gateway while the scope lives. Other threads keep theirs, the gateway's
    // default is never written, and scopes nest. A null gateway makes the scope do nothing.
    class DeviceTimeoutScope
    {
    public:
        DeviceTimeoutScope(Gateway* gateway, int timeoutMs, const char* function = nullptr);
        ~DeviceTimeoutScope();
        DeviceTimeoutScope(const DeviceTimeoutScope&) = delete;
        DeviceTimeoutScope& operator=(const DeviceTimeoutScope&) = delete;

    private:
        const Gateway* m_gateway;
        int m_previous = 0;
        const char* m_function;
    };

    QUuid m_uuid;
    QString m_name = QStringLiteral("No name");
    QString m_address = QStringLiteral("Undefined");
    quint64 m_sn = 0;
    quint64 m_fwVersion = 0;
    quint64 m_prodCode = 0;
    qint32 m_role = 0;
    QString m_networkId;
    bool m_dhcp = true;
    QString m_netmask;
    QString m_router;
    qint32 m_textCommandTimeout = 0;
    // Default of deviceCommandTimeout(); commands that need another use a DeviceTimeoutScope.
    qint32 m_deviceCommandTimeout = 0;
    qint32 m_discoveryTimeout = 0;
    qint32 m_discoveryWindow = 0;
    qint32 m_type = TypeNone;

private:
    KXResult joinNetworkWired(const std::function<bool()>& aborted, bool& locked, QString& message, bool& coordinated);

signals:
    void signalPMUDiscovered(PMU* pmu);
    void signalDeviceDiscovered(quint64 a, quint64 b);
    void signalDiscoverTimeout();
    void signalXYPositionChanged(QUuid uuid);
};
