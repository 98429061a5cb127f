#pragma once
// Small map files for the shell's tests, written through a model of their own.

#include <QString>
#include <QUuid>

#include "pmu_remote.h"
#include "rvmodel.h"
#include "rvzone.h"

namespace fwtest {

// A map of `fixtures` fixtures in one zone, named prefix + number, laid out
// in rows of 20 from (48, 48) in steps of 32. True when written.
inline bool writeMap(const QString& path, int fixtures, const QString& prefix = QStringLiteral("Fixture"),
                     quint16* zoneId = nullptr)
{
    RVModel m;
    m.purge();
    QUuid zone;
    m.createRVZone(zone);
    if (zoneId)
        *zoneId = m.getRVZonebyUUID(zone)->m_zoneId;
    for (int i = 0; i < fixtures; ++i) {
        auto* p = new PMU_Remote();
        p->m_EEsn = 0x0A000000u + quint64(i);
        p->m_mapName = prefix + QString::number(i + 1);
        p->m_networkId = QStringLiteral("A01");
        p->setX(48 + 32 * (i % 20));
        p->setY(48 + 32 * (i / 20));
        if (!m.addPMU(p, zone, true)) {
            delete p;
            return false;
        }
    }
    return m.save(path) == RVSaveStatus::Success;
}

}  // namespace fwtest
