#pragma once
// The remote form of a map record that a wireless run talks through, so that
// the run never binds the map's own record to its radio and the record is
// written only on the GUI thread.

#include <memory>

class PMU;
class PMU_Remote;
class Sensor;
class Sensor_Remote;

std::unique_ptr<PMU_Remote> remoteFormOf(const PMU& map);
std::unique_ptr<Sensor_Remote> remoteFormOf(const Sensor& map);
