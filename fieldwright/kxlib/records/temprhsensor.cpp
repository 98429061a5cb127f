/*
 * Both constructors run init(), which sets type 3, a type whose map frequency, 60 here, sensor
 * programming writes out.
 */
#include "temprhsensor.h"

#include "kxservices.h"

TempRhSensor::TempRhSensor()
{
    init();
}

TempRhSensor::TempRhSensor(QUuid uuid) : Sensor(uuid)
{
    init();
}

void TempRhSensor::init()
{
    m_sensorType = 3;
    m_typeName = QStringLiteral("KX Temp/Rh Sensor");
    m_mapFrequency = 60;
    m_EEfrequency = 60;
    makeMapItem(KXServices::TempRhSensor, this);
}
