#include "vibesensor_remote.h"

#include "gateway.h"
#include "sensorprogramming.h"

KXResult VibeSensor_Remote::toPhysicalSensor(RVModel* model, Sensor* mapRecord)
{
    const Gateway::DeviceTimeoutScope longer(m_gateway && m_gateway->isEmberGateway() ? m_gateway : nullptr, 20000);
    const KXResult r = SensorProgramming::writeVibrationMode(this, mapRecord->getMapMode());
    if (!r.isSuccess())
        return r;
    mapRecord->setEEMode(mapRecord->getMapMode());
    return Sensor_Remote::toPhysicalSensor(model, mapRecord);
}
