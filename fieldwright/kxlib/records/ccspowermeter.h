#pragma once
// A wireless power meter node: CT rating and wiring in its private settings.

#include "sensor.h"

class CCSPowerMeter : public Sensor
{
    Q_OBJECT

public:
    CCSPowerMeter();
    explicit CCSPowerMeter(QUuid uuid);
    ~CCSPowerMeter() override = default;

    QString getPrivateElementsAsJSON() override;
    RVOpenStatus setPrivateElementsFromJSON(const QString& json) override;

    double m_ctSize = 0;
    // 1 single phase, 3 three phase L-N, 4 three phase L-L.
    quint16 m_phases = 1;

private:
    void init();
};
