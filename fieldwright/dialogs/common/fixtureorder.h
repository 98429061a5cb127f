#pragma once
// The order in which a gateway's worker visits its fixtures: by their distance
// from the gateway on the map, shared by the sync, calibration and firmware
// update workers.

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
