#pragma once
// A Modbus power gateway that reads the site's power meters; a kind of sensor.

#include <optional>

#include "sensor.h"

class MBGateway : public Sensor
{
    Q_OBJECT

public:
    MBGateway();
    explicit MBGateway(QUuid uuid);
    ~MBGateway() override = default;

    // Tag of the elements of older map files; newer ones hold "Sensor".
    static QString getXmlTag() { return QStringLiteral("MBGateway"); }
    static void getSupportedTypeName(QString& name);

    RVOpenStatus fromDomElementWorker(RVModel* model, int version, bool merge) override;
    QString getPrivateElementsAsJSON() override;
    RVOpenStatus setPrivateElementsFromJSON(const QString& json) override;

    // MAC address as AA:BB:CC:DD:EE:FF.
    QString getMACAddressStr() const;
    void copy(MBGateway* other);

    QString m_mbgwType = QStringLiteral("MGate-MB3170");
    quint64 m_macAddress = 0;
    // "0.0.0.0": the gateway takes its address by DHCP.
    QString m_ipAddress;
    // The "id" of an element of an older file; none otherwise.
    std::optional<quint32> m_oldId;

private:
    void init();
};
