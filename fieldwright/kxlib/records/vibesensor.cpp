#include "vibesensor.h"

#include "kxdebug.h"
#include "kxservices.h"

VibeSensor::VibeSensor()
{
    makeSensor();
}

VibeSensor::VibeSensor(QUuid uuid) : Sensor(uuid)
{
    makeSensor();
}

void VibeSensor::makeSensor()
{
    m_sensorType = 6;
    m_typeName = QStringLiteral("Vibration Sensor");
    m_mapFrequency = 60;
    m_EEfrequency = 60;
    m_mapMode = 1;
    m_EEmode = 1;
    makeMapItem(KXServices::VibeSensor, this);
}

void VibeSensor::setMapMode(unsigned int mode)
{
    if (mode != 1 && mode != 2) {
        KXDebug(100, Q_FUNC_INFO) << "Illegal vibration sensor mode, ignoring: " << mode;
        return;
    }
    m_mapMode = mode;
}

void VibeSensor::setEEMode(unsigned int mode)
{
    if (mode != 1 && mode != 2) {
        KXDebug(100, Q_FUNC_INFO) << "Illegal vibration sensor mode, ignoring: " << mode;
        return;
    }
    m_EEmode = mode;
}
