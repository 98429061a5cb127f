/*
 * Both constructors run init(), which sets sensor type 5, a type whose frequency register sensor
 * programming leaves unwritten.
 */
#include "smartcord.h"

#include "kxservices.h"

SmartCord::SmartCord()
{
    init();
}

SmartCord::SmartCord(QUuid uuid) : Sensor(uuid)
{
    init();
}

void SmartCord::init()
{
    m_sensorType = 5;
    m_typeName = QStringLiteral("KX Smart Cord");
    m_mapFrequency = 60;
    m_EEfrequency = 60;
    makeMapItem(KXServices::SmartCord, this);
}
