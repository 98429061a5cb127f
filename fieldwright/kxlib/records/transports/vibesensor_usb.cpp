#include "vibesensor_usb.h"

#include "sensorprogramming.h"

KXResult VibeSensor_USB::toPhysicalSensor(RVModel* model, Sensor* mapRecord)
{
    const KXResult r = SensorProgramming::writeVibrationMode(this, mapRecord->getMapMode());
    if (!r.isSuccess())
        return r;
    return Sensor_USB::toPhysicalSensor(model, mapRecord);
}
