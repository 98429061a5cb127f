#pragma once
// A Modbus power gateway that reads the site's power meters; a kind of sensor.

#include "sensor.h"

class MBGateway : public Sensor
{
    Q_OBJECT

public:
    MBGateway();
    explicit MBGateway(QUuid uuid);
    ~MBGateway() override = default;

    static QString getXmlTag() { return QStringLiteral("MBGateway"); }

    RVOpenStatus fromDomElementWorker(RVModel* model, int version, bool merge) override;
    QString getPrivateElementsAsJSON() override;
    RVOpenStatus setPrivateElementsFromJSON(const QString& json) override;

    // MAC address as 12 upper-case hexadecimal digits.
    QString getMACAddressStr() const;

    QString m_mbgwType = QStringLiteral("MGate-MB3170");
    quint64 m_macAddress = 0;
    QString m_ipAddress;
    quint32 m_oldId = 0;

private:
    void init();
};
