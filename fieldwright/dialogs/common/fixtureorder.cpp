/*
 * Reorders work lists either by distance from a gateway on the map or by network id. Both
 * sortByDistance overloads feed one selection template, which differs only in how an item yields
 * its position and its log text. The list is replaced in one step at the end, after the picks are
 * complete.
 */
#include "fixtureorder.h"

#include <QPointF>

#include <algorithm>
#include <cmath>

#include "gateway.h"
#include "kxdebug.h"
#include "pmu.h"
#include "rvmodel.h"
#include "sensor.h"

namespace {

const char* const s_sortFn = "void sortByDistance(RVModel*, Gateway*, QList<T>&, bool, const QString&)";

// Picks, until none is left, the first remaining item nearest (or farthest) from the map's
// gateway; where(item) gives its position, name(item) its text in the log.
template <typename T, typename Where, typename Name>
void sortItemsByDistance(RVModel* model, Gateway* gateway, QList<T>& list, bool nearestFirst, const QString& workerName,
                         Where where, Name name)
{
    // A null model or gateway also leaves the list untouched. The later lambdas rely on this
    // check, since they use the model without testing it.
    if (!model || !gateway)
        return;
    // The position is that of the map's record with the same serial number, not that of the
    // gateway object passed in.
    Gateway* record = model->getGatewayBySN(gateway->getSN());
    if (!record)
        return;
    const double gx = record->x();
    const double gy = record->y();
    const auto distance = [&](const T& item) {
        const QPointF p = where(item);
        // The root does not alter the order, which is that of |dx| + |dy|: offsets of 3 and 4 give
        // sqrt(7), about 2.65.
        return std::sqrt(std::abs(p.x() - gx) + std::abs(p.y() - gy));
    };

    QList<T> remaining = list;
    QList<T> sorted;
    sorted.reserve(remaining.size());
    while (!remaining.isEmpty()) {
        int best = 0;
        double bestDistance = distance(remaining.first());
        for (int i = 1; i < remaining.size(); ++i) {
            const double d = distance(remaining.at(i));
            // Strict comparison: the earlier of two equal items is kept.
            if (nearestFirst ? d < bestDistance : d > bestDistance) {
                best = i;
                bestDistance = d;
            }
        }
        const T pick = remaining.at(best);
        KXDebug(999, s_sortFn) << workerName << "Sorted:" << name(pick) << bestDistance << remaining.size() << "left";
        sorted.append(pick);
        // Takes out every entry equal to the pick, so a value listed twice comes out once and the
        // result can be shorter than the input.
        remaining.removeAll(pick);
    }
    list = sorted;
}

}  // namespace

void sortByDistance(RVModel* model, Gateway* gateway, QList<PMU*>& list, bool nearestFirst, const QString& workerName)
{
    sortItemsByDistance(
        model, gateway, list, nearestFirst, workerName, [](const PMU* p) { return QPointF(p->x(), p->y()); },
        [](const PMU* p) { return p->getEESNStr(); });
}

void sortByDistance(RVModel* model, Gateway* gateway, QList<quint32>& serials, const QString& workerName)
{
    const auto where = [model](quint32 sn) {
        if (const PMU* p = model->getPMUbySN(sn))
            return QPointF(p->x(), p->y());
        if (const Sensor* s = model->getSensorBySN(sn))
            return QPointF(s->x(), s->y());
        return QPointF();
    };
    sortItemsByDistance(model, gateway, serials, true, workerName, where,
                        [](quint32 sn) { return QStringLiteral("%1").arg(sn, 8, 16, QLatin1Char('0')); });
}

bool pmuNetworkLessThan(const PMU* a, const PMU* b)
{
    return a->m_networkId < b->m_networkId;
}

void sortByNetwork(QList<PMU*>& list)
{
    // Being stable, it keeps the previous order within a network, so a sort by distance done
    // before it survives inside each network's run.
    std::stable_sort(list.begin(), list.end(), pmuNetworkLessThan);
}
