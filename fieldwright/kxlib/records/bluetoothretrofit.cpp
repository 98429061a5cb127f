#include "bluetoothretrofit.h"

#include "kxservices.h"

BluetoothRetrofit::BluetoothRetrofit()
{
    init();
}

BluetoothRetrofit::BluetoothRetrofit(QUuid uuid) : Sensor(uuid)
{
    init();
}

void BluetoothRetrofit::init()
{
    m_sensorType = 8;
    m_typeName = QStringLiteral("BTR");
    makeMapItem(KXServices::BluetoothRetrofit, this);
}
