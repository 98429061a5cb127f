#include "sensorprogramming.h"

#include "devicepause.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"
#include "sensor.h"

namespace SensorProgramming {

namespace {

KXResult readNumberText(Sensor* device, unsigned long reg, quint64& value)
{
    QString text;
    const KXResult r = device->getRegister(reg, text);
    if (!r.isSuccess())
        return r;
    bool ok = false;
    const quint64 v = text.toULongLong(&ok, 16);
    if (!ok)
        return KXResult::Unexpected;
    value = v;
    return KXResult::Success;
}

}  // namespace

KXResult program(const Road& road, RVModel* model, Sensor* mapRecord)
{
    Sensor* d = road.device;
    auto pause = [&road] {
        if (road.remote)
            DevicePause::wait(1000);
    };

    d->m_EEname = mapRecord->m_mapName;
    KXResult r = road.setText(d, d->m_EEname);
    if (!r.isSuccess())
        return r;
    mapRecord->m_EEname = d->m_EEname;

    quint64 fw = 0;
    r = readNumberText(d, 0x0000, fw);
    if (!r.isSuccess())
        return r;
    mapRecord->m_EEfwRevDate = fw;

    pause();
    unsigned long value = 0;
    r = d->getRegister(0x0001, value);
    if (!r.isSuccess())
        return r;
    d->m_EEprodCode = value;
    mapRecord->m_EEprodCode = value;

    pause();
    r = d->getRegister(0x0002, value);
    if (!r.isSuccess())
        return r;
    d->m_EEsn = value;
    mapRecord->m_EEsn = value;

    pause();
    quint64 eui = 0;
    r = readNumberText(d, 0x008E, eui);
    if (!r.isSuccess())
        return r;
    mapRecord->m_EEeui64 = eui;
    pause();

    if (d->m_sensorType == 9) {
        // Thermopile configuration of the under-desk sensor.
        r = d->setRegister(0x00A2, QStringLiteral("5889074345C40F34"));
        if (!r.isSuccess())
            return r;
        pause();
    }
    if (d->m_sensorType != 5 && d->m_sensorType != 8 && d->m_sensorType != 9) {
        r = d->setRegister(0x0017, static_cast<unsigned long>(mapRecord->m_mapFrequency), false);
        if (!r.isSuccess())
            return r;
        mapRecord->m_EEfrequency = mapRecord->m_mapFrequency;
        pause();
    }
    r = d->setRegister(0x0020, 0xFFFFul, false);
    if (!r.isSuccess())
        return r;
    pause();

    r = d->getRegister(0x003A, value);
    if (!r.isSuccess())
        return r;
    d->m_EEhwRev = value;
    mapRecord->m_EEhwRev = value;

    RVZone* zone = model ? model->getRVZonebyID(mapRecord->m_zoneId) : nullptr;
    RVNetwork* network = zone ? model->getRVNetworkByNwid(zone->m_networkId) : nullptr;
    if (!network)
        return KXResult::Failure;
    const QString nwid =
        RVNetwork::nwidFromGroupAndFreq(network->m_groupNumber, network->m_freqIndex, network->m_encrypted);
    if (!road.remote || d->m_networkId != nwid) {
        pause();
        r = d->changeNetwork(0, network->panid(), static_cast<unsigned long>(network->chmask()),
                             road.remote ? d->m_wsrc : 0u, false);
        if (!r.isSuccess())
            return r;
    }
    mapRecord->m_networkId = nwid;
    return KXResult::Success;
}

KXResult writeVibrationMode(Sensor* device, unsigned int mode)
{
    static const char* const vibration[5] = {"10", "1500", "01", "03", "10"};
    static const char* const impact[5] = {"04", "0019", "00", "03", "10"};
    const char* const* values = mode == 1 ? vibration : impact;
    for (int i = 0; i < 5; ++i) {
        const KXResult r = device->setRegister(0x0101 + i, QString::fromLatin1(values[i]));
        if (!r.isSuccess())
            return r;
        DevicePause::wait(1000);
    }
    return KXResult::Success;
}

bool isPageText(const QString& data, const char* function)
{
    if (data.size() == 64)
        return true;
    KXDebug(100, function) << "Bootloader page must be 64 characters, not" << int(data.size());
    return false;
}

KXResult checkPageEcho(const QString& data, const QString& echo, const char* function)
{
    if (echo == data)
        return KXResult::Success;
    KXDebug(100, function) << "return value didn't match:";
    KXDebug(100, function) << "1:" << data;
    KXDebug(100, function) << "2:" << echo;
    return KXResult::Unexpected;
}

}  // namespace SensorProgramming
