#include "remoteform.h"

#include <algorithm>
#include <iterator>

#include "pmu_remote.h"
#include "sensor_remote.h"

std::unique_ptr<PMU_Remote> remoteFormOf(const PMU& map)
{
    const unsigned int shortAddress = map.m_wsrc != 0 ? map.m_wsrc : unsigned(map.m_EEsn & 0xFFFF);
    auto r = std::make_unique<PMU_Remote>(static_cast<unsigned long>(map.m_EEsn), shortAddress);
    r->m_EEfwRevDate = map.m_EEfwRevDate;
    r->m_EEprodCode = map.m_EEprodCode;
    r->m_EEpicFwCode = map.m_EEpicFwCode;
    r->m_flags = map.m_flags;
    r->m_networkId = map.m_networkId;
    r->prodCodeWasUpdated();
    r->m_numLightBars = map.m_numLightBars;
    r->m_numBatteries = map.m_numBatteries;
    r->m_lastCommandState = map.m_lastCommandState;
    std::copy(std::begin(map.m_EELightBarFWVer), std::end(map.m_EELightBarFWVer), std::begin(r->m_EELightBarFWVer));
    std::copy(std::begin(map.m_EELightBarFwCode), std::end(map.m_EELightBarFwCode), std::begin(r->m_EELightBarFwCode));
    return r;
}

std::unique_ptr<Sensor_Remote> remoteFormOf(const Sensor& map)
{
    auto r = std::make_unique<Sensor_Remote>(static_cast<unsigned long>(map.m_EEsn), map.m_wsrc);
    r->m_networkId = map.m_networkId;
    r->m_zoneId = map.m_zoneId;
    return r;
}
