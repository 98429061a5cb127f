// After a map load: fixtures and gateways read without a position are laid
// out in columns, and the map's short addresses go into the cache.

#include <QHash>
#include <algorithm>

#include "gateway.h"
#include "kxdebug.h"
#include "mainwindow.h"
#include "mapitem.h"
#include "pmu.h"
#include "rvmodel.h"
#include "rvzone.h"
#include "shortaddresscache.h"

namespace {

constexpr double kStep = 32;

// Moves the record and its item; the item's next move starts from there.
void placeAt(MapPlacement* record, const QPointF& at)
{
    record->setPosition(at);
    record->m_hasMapPosition = true;
    if (MapItem* item = record->mapItem())
        item->lastPos = at;
}

}  // namespace

void MainWindow::cleanupUnpositionedFixtures()
{
    KXDebug(200, "void MainWindow::cleanupUnpositionedFixtures()") << "Map contained fixtures with no coordinates";
    QList<PMU*> fixtures = m_model->m_pmus;
    std::stable_sort(fixtures.begin(), fixtures.end(), [](PMU* a, PMU* b) { return a->m_EEsn < b->m_EEsn; });

    // Each zone with unplaced fixtures is one column; zones come in network
    // order A01 ... H16 and, within a network, by their lowest serial number.
    QHash<QString, QList<RVZone*>> zonesOfNetwork;
    QHash<RVZone*, QList<PMU*>> unplaced;
    QList<PMU*> withoutZone;
    for (PMU* p : std::as_const(fixtures)) {
        RVZone* zone = m_model->getRVZonebyID(p->m_zoneId);
        if (!zone) {
            if (!p->m_hasMapPosition)
                withoutZone << p;
            continue;
        }
        QList<RVZone*>& zones = zonesOfNetwork[zone->m_networkId];
        if (!zones.contains(zone))
            zones << zone;
        if (!p->m_hasMapPosition)
            unplaced[zone] << p;
    }

    double x = 0;
    for (char group = 'A'; group <= 'H'; ++group) {
        for (int index = 1; index <= 16; ++index) {
            const QString networkId = QLatin1Char(group) + QStringLiteral("%1").arg(index, 2, 10, QLatin1Char('0'));
            for (RVZone* zone : zonesOfNetwork.value(networkId)) {
                const QList<PMU*> column = unplaced.value(zone);
                if (column.isEmpty())
                    continue;
                x += kStep;
                double y = 0;
                for (PMU* p : column)
                    placeAt(p, QPointF(x, y += kStep));
            }
        }
    }
    // Fixtures whose zone is not in the map get a column of their own.
    if (!withoutZone.isEmpty()) {
        x += kStep;
        double y = 0;
        for (PMU* p : std::as_const(withoutZone))
            placeAt(p, QPointF(x, y += kStep));
    }
    int k = 0;
    for (Gateway* g : std::as_const(m_model->m_gateways)) {
        if (!g->m_hasMapPosition)
            placeAt(g, QPointF(x + kStep, kStep * ++k));
    }
}

void MainWindow::updateCacheWithMapShortAddrs()
{
    ShortAddressCache* cache = ShortAddressCache::Instance();
    const bool wasBlocked = cache->blockSignals(true);
    for (PMU* p : std::as_const(m_model->m_pmus)) {
        if (p->m_wsrc != 0 && p->m_wsrc != quint16(p->m_EEsn & 0xFFFF))
            cache->setSNAddress(static_cast<unsigned long>(p->m_EEsn), p->m_wsrc, false);
    }
    cache->blockSignals(wasBlocked);
}
