#pragma once
// A sensor reached through a lighting gateway by its serial number.

#include "remotedevice.h"
#include "sensor.h"
#include "sensorprogramming.h"

class Sensor_Remote : public Sensor
{
    Q_OBJECT

public:
    Sensor_Remote();
    // Keeps the low 16 bits of the short address.
    Sensor_Remote(unsigned long serialNumber, unsigned int shortAddress);
    ~Sensor_Remote() override = default;

    KXResult toPhysicalSensor(RVModel* model, Sensor* mapRecord) override;
    void setGateway(Gateway* gateway) override;
    KXResult getRegister(unsigned long reg, QString& value) override;
    KXResult getRegister(unsigned long reg, unsigned long& value) override;
    KXResult setRegister(unsigned long reg, const QString& value) override;
    KXResult setRegister(unsigned long reg, unsigned long value, bool wide) override;
    KXResult changeNetwork(int role, unsigned long long panid, unsigned long chmask, unsigned int shortAddress,
                           bool plainCommand) override;
    KXResult setBootloaderImagePage(unsigned short page, const QString& data) override;
    KXResult getBootloaderImageChecksum(unsigned long length, unsigned long& checksum) override;
    KXResult bootloadPIC() override;

    KXResult setText(const QString& text);
    KXResult getText(QString& text);
    // What the last programming that failed could not write back (empty: the device is as
    // it was before that run).
    QStringList notPutBack() const { return m_written.notPutBack; }
    // Up to ten attempts, 2 s apart.
    KXResult sendBootloadCommand(QString& command);

protected:
    // The programming from a map record, the vibration sensor's mode (1 or 2) first, at the
    // longer reply time-out of an EZSP gateway.
    KXResult programFrom(RVModel* model, Sensor* mapRecord, unsigned int vibrationMode);

private:
    RemoteDevice::Target target() const;
    bool hasGateway(const char* function) const;

    SensorProgramming::Written m_written;
};
