// The log form of records, compiled once with the JSON serializer.
#include <nlohmann/json.hpp>

#include "beacon.h"
#include "beacontag.h"
#include "datasource.h"
#include "geofence.h"
#include "geofencealarmincident.h"
#include "group.h"
#include "groupscenesetting.h"
#include "groupsetbacksetting.h"
#include "groupsetting.h"
#include "keypad.h"
#include "modbusgeneric.h"
#include "modbuspowermeter.h"
#include "modbuspulsecounter.h"
#include "occupancyalarm.h"
#include "occupancyalarmincident.h"
#include "scene.h"
#include "sensor.h"
#include "sensordata.h"
#include "sensordataalarm.h"
#include "sensordataalarmincident.h"
#include "tag.h"
#include "srvquery.h"

namespace srv {

// Gives the short text by which loadIDs and loadID name a record in their failure messages. It
// works for a type that has GetID and MarshalAttributes.
template <class R>
std::string describe(const R& r)
{
    auto attrs = r.MarshalAttributes();
    // MarshalAttributes can come back without a value; a "?" then takes its place, so the record
    // can still be named by its id. With "7" from GetID that reads {id:7 ?}.
    return "{id:" + r.GetID() + " " + (attrs ? attrs->dump() : std::string("?")) + "}";
}

// The template's body stands in a .cpp, so other translation units can link only to the types
// instantiated in this list. A new record type passed to loadIDs or loadID needs its own line
// here, or the program fails to link.
template std::string describe(const models::Beacon&);
template std::string describe(const models::BeaconTag&);
template std::string describe(const models::DataSource&);
template std::string describe(const models::Geofence&);
template std::string describe(const models::GeofenceAlarmIncident&);
template std::string describe(const models::Group&);
template std::string describe(const models::GroupSceneSetting&);
template std::string describe(const models::GroupSetbackSetting&);
template std::string describe(const models::GroupSetting&);
template std::string describe(const models::Keypad&);
template std::string describe(const models::ModbusGeneric&);
template std::string describe(const models::ModbusPowerMeter&);
template std::string describe(const models::ModbusPulseCounter&);
template std::string describe(const models::OccupancyAlarm&);
template std::string describe(const models::OccupancyAlarmIncident&);
template std::string describe(const models::Scene&);
template std::string describe(const models::Sensor&);
template std::string describe(const models::SensorData&);
template std::string describe(const models::SensorDataAlarm&);
template std::string describe(const models::SensorDataAlarmIncident&);
template std::string describe(const models::Tag&);

} // namespace srv
