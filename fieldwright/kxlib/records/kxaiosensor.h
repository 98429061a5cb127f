#pragma once
// An analogue input/output node: two analogue inputs and a set of Modbus
// channels, kept in its private settings.

#include <QMap>

#include "modbuschannel.h"
#include "sensor.h"
#include "wiochannel.h"

class KXAIOSensor : public Sensor
{
    Q_OBJECT

public:
    KXAIOSensor();
    explicit KXAIOSensor(QUuid uuid);
    ~KXAIOSensor() override;

    QString getPrivateElementsAsJSON() override;
    RVOpenStatus setPrivateElementsFromJSON(const QString& json) override;

    static void setChannelValuesToDefaults(WioChannel& channel);
    static void copyChannel(WioChannel& from, WioChannel& to);
    void setCh1(WioChannel& channel);
    void setCh2(WioChannel& channel);
    // Takes ownership; a different channel held under that number is freed.
    void setModbusChannel(ModbusChannel* channel);
    QMap<int, ModbusChannel*>& getModbusChannels() { return m_modbusChannels; }
    void clearModbusChannels();

    WioChannel m_ch1;
    WioChannel m_ch2;
    QMap<int, ModbusChannel*> m_modbusChannels;

private:
    void init();
};
