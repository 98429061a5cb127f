#include "vibesensor.h"

#include "mapitemhooks.h"

VibeSensor::VibeSensor()
{
    init();
}

VibeSensor::VibeSensor(QUuid uuid) : Sensor(uuid)
{
    init();
}

void VibeSensor::init()
{
    m_sensorType = 6;
    m_typeName = QStringLiteral("Vibration Sensor");
    m_mapFrequency = 60;
    m_EEfrequency = 60;
    m_mapMode = 1;
    m_EEmode = 1;
    makeMapItem(MapItemHooks::VibeSensor);
}
