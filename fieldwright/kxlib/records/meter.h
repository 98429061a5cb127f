#pragma once
// A Modbus power meter; a kind of sensor whose sensor group is its meter group.

#include <optional>

#include <QList>

#include "sensor.h"

class Meter : public Sensor
{
    Q_OBJECT

public:
    Meter();
    explicit Meter(QUuid uuid);
    ~Meter() override = default;

    // Tag of the elements of older map files; newer ones hold "Sensor".
    static QString getXmlTag() { return QStringLiteral("Meter"); }
    static void getSupportedTypeNames(QList<QString>& names);

    RVOpenStatus fromDomElementWorker(RVModel* model, int version, bool merge) override;
    QString getPrivateElementsAsJSON() override;
    RVOpenStatus setPrivateElementsFromJSON(const QString& json) override;

    void copy(Meter* other);

    QString m_meterType;
    quint16 m_modbusAddress = 0;
    double m_ctSize = 0;
    // The gateway "id" of an element of an older file; none otherwise.
    std::optional<quint32> m_oldMBGatewayId;
    // The Modbus gateway, or the input/output node, the meter hangs on.
    QUuid m_mbGatewayUuid;
    // 1 single phase, 3 three phase L-N, 4 three phase L-L.
    quint16 m_phases = 1;

    void setup();
};
