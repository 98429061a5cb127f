#include "fixtureorder.h"

#include <algorithm>
#include <cmath>

#include "gateway.h"
#include "kxdebug.h"
#include "pmu.h"
#include "rvmodel.h"

void sortByDistance(RVModel* model, Gateway* gateway, QList<PMU*>& list, bool nearestFirst, const QString& workerName)
{
    static const char* const fn = "void sortByDistance(RVModel*, Gateway*, QList<PMU*>&, bool, const QString&)";
    if (!model || !gateway)
        return;
    Gateway* record = model->getGatewayBySN(gateway->getSN());
    if (!record)
        return;
    const double gx = record->x();
    const double gy = record->y();
    const auto distance = [&](const PMU* p) { return std::sqrt(std::abs(p->x() - gx) + std::abs(p->y() - gy)); };

    QList<PMU*> remaining = list;
    QList<PMU*> sorted;
    sorted.reserve(remaining.size());
    while (!remaining.isEmpty()) {
        int best = 0;
        double bestDistance = distance(remaining.first());
        for (int i = 1; i < remaining.size(); ++i) {
            const double d = distance(remaining.at(i));
            // Strict comparison: the earlier of two equal fixtures is kept.
            if (nearestFirst ? d < bestDistance : d > bestDistance) {
                best = i;
                bestDistance = d;
            }
        }
        PMU* pick = remaining.at(best);
        KXDebug(999, fn) << workerName << "Sorted:" << pick->getEESNStr() << bestDistance << remaining.size()
                         << "left";
        sorted.append(pick);
        remaining.removeAll(pick);
    }
    list = sorted;
}

bool pmuNetworkLessThan(const PMU* a, const PMU* b)
{
    return a->m_networkId < b->m_networkId;
}

void sortByNetwork(QList<PMU*>& list)
{
    std::stable_sort(list.begin(), list.end(), pmuNetworkLessThan);
}
