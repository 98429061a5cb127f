#pragma once
// Common interface of every lighting gateway link, and the map record of a gateway.

#include <QString>
#include <QTime>
#include <QUuid>

#include "elapsedmsecs.h"
#include "kxdebug.h"
#include "kxitem.h"
#include "mapplacement.h"

class PMU;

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
    virtual KXResult issuePMUCommand(PMU* pmu, const QString& command, QString& reply, int prefixLength,
                                     bool flag) = 0;
    virtual KXResult issuePMUCommand(quint64 sn, const QString& command, QString& reply, int prefixLength,
                                     bool flag1, bool flag2) = 0;
    virtual KXResult broadcastCommand(const QString& command, quint8 arg) = 0;
    virtual int getLastRSSI(quint16 shortAddress) = 0;
    virtual bool toPhysicalDevice() { return false; }
    virtual bool fromPhysicalDevice() { return false; }

    // Serial number as upper-case hexadecimal, 8 digits.
    QString getSNStr() const;
    void doSignalXYPositionChanged() override;
    KXResult joinNamedNetwork(const QString& nwid);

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
    qint32 m_deviceCommandTimeout = 0;
    qint32 m_discoveryTimeout = 0;
    qint32 m_discoveryWindow = 0;
    qint32 m_type = TypeNone;

signals:
    void signalPMUDiscovered(PMU* pmu);
    void signalDeviceDiscovered(quint64 a, quint64 b);
    void signalDiscoverTimeout();
    void signalXYPositionChanged(QUuid uuid);
};
