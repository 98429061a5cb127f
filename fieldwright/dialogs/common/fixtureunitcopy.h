#pragma once
// A worker's own record of a fixture, bound to the worker's gateway: what its exchanges read
// of the unit (who it is, what kind of unit and firmware, its DALI children) and whether it
// answered last, copied from the map's record on the GUI thread.

#include "pmu_remote.h"

class FixtureUnitCopy : public PMU_Remote
{
public:
    FixtureUnitCopy(const PMU& from, Gateway* gateway);
};
