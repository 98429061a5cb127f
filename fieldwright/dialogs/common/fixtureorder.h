#pragma once
// The order in which a gateway's worker visits its fixtures: by their distance
// from the gateway on the map, shared by the sync, calibration and firmware
// update workers; and the order of a run's fixtures by the network they are on.

#include <QList>
#include <QString>

class Gateway;
class PMU;
class RVModel;

// Reorders list by distance from the gateway's map record (found by its serial number):
// nearest first, or farthest first. The distance is the square root of |dx| + |dy|; ties keep
// their order; a gateway the map lacks leaves the list as it is. Each pick is logged (999)
// under workerName.
void sortByDistance(RVModel* model, Gateway* gateway, QList<PMU*>& list, bool nearestFirst,
                    const QString& workerName = QString());
// The same, nearest first, for serial numbers of fixtures and sensors: a serial stands where
// the map's fixture of that serial stands, else its sensor (0, 0 when neither).
void sortByDistance(RVModel* model, Gateway* gateway, QList<quint32>& serials, const QString& workerName = QString());

// Orders fixtures by the id of the network they are on (case-sensitive text order).
bool pmuNetworkLessThan(const PMU* a, const PMU* b);
// Sorts list by pmuNetworkLessThan.
void sortByNetwork(QList<PMU*>& list);
