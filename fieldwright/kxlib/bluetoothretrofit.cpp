#include "bluetoothretrofit.h"

#include "mapitemhooks.h"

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
    makeMapItem(MapItemHooks::BluetoothRetrofit);
}
