#pragma once
// A Modbus power meter; a kind of sensor whose sensor group is its meter group.

#include "sensor.h"

class Meter : public Sensor
{
    Q_OBJECT

public:
    Meter();
    explicit Meter(QUuid uuid);
    ~Meter() override = default;

    static QString getXmlTag() { return QStringLiteral("Meter"); }

    RVOpenStatus fromDomElementWorker(RVModel* model, int version, bool merge) override;
    QString getPrivateElementsAsJSON() override;
    RVOpenStatus setPrivateElementsFromJSON(const QString& json) override;

    QString m_meterType;
    quint16 m_modbusAddress = 0;
    double m_ctSize = 0;
    quint32 m_oldMBGatewayId = 0;
    QUuid m_mbGatewayUuid;
    quint16 m_phases = 1;

private:
    void setup();
};
