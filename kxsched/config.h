#pragma once
#include <memory>
#include <string>

#include "schedlogger.h"

namespace kxsched {

// Site settings handed to a schedule: logger, time zone, position and feature flag.
struct Config
{
    std::shared_ptr<SchedLogger> Logger;
    std::string TzLocation;  // empty: UTC
    double Lat = 0;
    double Long = 0;
    int FeatureFlag = 0;  // 1: only schedule types -1 and 2
};

}  // namespace kxsched
