#include "underdesksensor.h"

#include "kxservices.h"

UnderdeskSensor::UnderdeskSensor()
{
    init();
}

UnderdeskSensor::UnderdeskSensor(QUuid uuid) : Sensor(uuid)
{
    init();
}

void UnderdeskSensor::init()
{
    m_sensorType = 9;
    m_typeName = QStringLiteral("Underdesk Sensor");

    makeMapItem(KXServices::UnderdeskSensor, this);
}
