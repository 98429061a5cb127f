#pragma once
// The map record of one wireless sensor node and the base of every
// sensor-like kind (meters, power gateways, environment sensors).

#include <QString>
#include <QUuid>

#include "kxdebug.h"
#include "kxitem.h"
#include "mapplacement.h"

class Gateway;
class RVModel;

class Sensor : public KXItem, public MapPlacement
{
    Q_OBJECT

public:
    Sensor();
    explicit Sensor(QUuid uuid);
    ~Sensor() override;

    static QString getXmlTag() { return QStringLiteral("Sensor"); }

    bool toDomElementWorker(QDomElement element, int version) override;
    RVOpenStatus fromDomElementWorker(RVModel* model, int version, bool merge) override;

    virtual QString getPrivateElementsAsJSON();
    virtual RVOpenStatus setPrivateElementsFromJSON(const QString& json);
    virtual KXResult toPhysicalSensor(RVModel* model, Sensor* mapRecord);
    virtual quint32 getMapMode() { return m_mapMode; }
    virtual void setMapMode(unsigned int mode) { m_mapMode = mode; }
    virtual quint32 getEEMode() { return m_EEmode; }
    virtual void setEEMode(unsigned int mode) { m_EEmode = mode; }
    virtual bool isEmber() { return true; }
    virtual void setGateway(Gateway*) {}
    virtual Gateway* getGateway() { return m_gateway; }
    virtual KXResult getRegister(unsigned long reg, QString& value);
    virtual KXResult getRegister(unsigned long reg, unsigned long& value);
    virtual KXResult setRegister(unsigned long reg, const QString& value);
    virtual KXResult setRegister(unsigned long reg, unsigned long value, bool verify);
    virtual KXResult changeNetwork(int role, unsigned long long panid, unsigned long chmask,
                                   unsigned int shortAddress, bool form);
    virtual KXResult setBootloaderImagePage(unsigned short page, const QString& data);
    virtual KXResult getBootloaderImageChecksum(unsigned long length, unsigned long& checksum);
    virtual KXResult bootloadPIC();

    // Serial number as upper-case hexadecimal, at least 8 digits.
    QString getSNStr() const;
    QString getEEfwRevDateStr() const;
    QString getEEhwRevStr() const;
    // 1 when the device matches the map, 2 when it differs.
    int getCommState(RVModel* model);
    // 1 or 3 by the state, one more while a verification is pending.
    int getIcon(RVModel* model);
    // Writes the new network into the device's registers and gives the command
    // that moves the device there.
    KXResult prepareToChangeNetwork(int role, unsigned long long extPanId, unsigned long chmask,
                                    unsigned int shortAddress, QString& command, bool plainCommand);
    void doSignalXYPositionChanged() override;

    QUuid m_uuid;
    QString m_mapName;
    QString m_EEname;
    qint32 m_sensorType = 65535;
    QString m_typeName;
    quint64 m_EEsn = 0;
    quint16 m_zoneId = 0;
    QString m_description;
    Gateway* m_gateway = nullptr;
    quint64 m_groupId = 0xFFFFFFFF;
    bool m_tbv = false;
    QString m_networkId;
    quint16 m_wsrc = 0;
    quint64 m_EEprodCode = 0;
    quint64 m_EEhwRev = 0;
    quint64 m_EEfwRevDate = 0;
    quint64 m_EEeui64 = 0;
    quint32 m_mapFrequency = 0;
    quint32 m_EEfrequency = 0;
    quint32 m_mapMode = 0;
    quint32 m_EEmode = 0;

signals:
    void signalXYPositionChanged(QUuid uuid);
};
