#pragma once
// An AT-command lighting gateway reached over telnet. The link itself is
// the telnet gateway code's; this record holds the gateway's identity.

#include "gateway.h"

class Gateway_Ether : public Gateway
{
    Q_OBJECT

public:
    explicit Gateway_Ether(const QString& address);
    ~Gateway_Ether() override = default;

    QString getProtocolName() const override { return QStringLiteral("SerialNet"); }
    KXResult getProtocolVersion(QString& version) override;
    KXResult getProtocolVersionFromPMU(PMU* pmu, QString& version) override;
    bool isEthernet() override { return true; }
    KXResult openConnection() override;
    KXResult closeConnection() override;
    KXResult reset() override;
    bool isResponsive() override { return false; }
    bool isRealGateway() override { return false; }
    KXResult joinNetwork(int role, quint64 panid, quint64 chmask, quint16 shortAddress) override;
    KXResult leaveNetwork() override;
    KXResult discoverPMUs(quint8 a, quint8 b, quint8 c) override;
    using Gateway::issuePMUCommand;
    KXResult issuePMUCommand(quint64 sn, const QString& command, QString& reply, int prefixLength, bool isRetry,
                             bool isEmber) override;
    KXResult broadcastCommand(const QString& command, quint8 arg) override;
    int getLastRSSI(quint16 shortAddress) override;
};
