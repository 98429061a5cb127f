#include "vibesensor_remote.h"

KXResult VibeSensor_Remote::toPhysicalSensor(RVModel* model, Sensor* mapRecord)
{
    const KXResult r = programFrom(model, mapRecord, mapRecord->getMapMode() == 1 ? 1u : 2u);
    if (r.isSuccess())
        mapRecord->setEEMode(mapRecord->getMapMode());
    return r;
}
