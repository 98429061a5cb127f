#include "vibesensor_usb.h"

KXResult VibeSensor_USB::toPhysicalSensor(RVModel* model, Sensor* mapRecord)
{
    return programFrom(model, mapRecord, mapRecord->getMapMode() == 1 ? 1u : 2u);
}
