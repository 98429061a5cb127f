#pragma once
// A zone: the fixtures and sensors that share one network, one rule and
// optionally one room.

#include <QString>
#include <QUuid>

#include "kxitem.h"

class RVZone : public KXItem
{
    Q_OBJECT

public:
    // Behaviour bits of m_flags.
    enum Flag : quint32 {
        IgnoreOccupancy = 1,
        SafetyLighting = 2,
        CoordinationEnabled = 4,
        DaylightHarvesting = 16,
    };

    RVZone() : m_uuid(QUuid::createUuid()) {}
    ~RVZone() override = default;

    static QString getXmlTag() { return QStringLiteral("RVZone"); }

    bool toDomElementWorker(QDomElement element, int version) override;
    RVOpenStatus fromDomElementWorker(RVModel* model, int version, bool merge) override;

    // Verification state of the zone's fixtures and sensors: 2 when any
    // differs from the map, else 1 when any matches, else 0.
    int getCommState(RVModel* model) const;

    // Takes 1 (freezer), 2 (ambient) or 65535 (not set); logs and ignores others.
    void setTemperature(int temperature);
    int temperature() const { return m_temperature; }

    quint16 m_incomingZoneId = 0;
    QUuid m_uuid;
    quint16 m_zoneId = 0;
    QString m_name;
    QString m_description;
    qint32 m_temperature = 65535;
    QUuid m_ruleUuid;
    QUuid m_roomUuid;
    bool m_expanded = false;
    quint32 m_flags = DaylightHarvesting;
    QString m_networkId = QStringLiteral("A01");
    quint32 m_rampUpSpeed = 0;
    quint32 m_rampDownSpeed = 0;
};
