// The JSON forms of the server side, compiled once with the JSON library:
// columns of JSON-form field types and records in log texts.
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
#include "jsoncodec.h"
#include "jsonforms.h"
#include "keypad.h"
#include "kxschedulingcodec.h"
#include "modbusgeneric.h"
#include "modbuspowermeter.h"
#include "modbuspulsecounter.h"
#include "nodeattributes.h"
#include "occupancyalarm.h"
#include "occupancyalarmincident.h"
#include "pgvalue.h"
#include "scene.h"
#include "sensor.h"
#include "sensordata.h"
#include "sensordataalarm.h"
#include "sensordataalarmincident.h"
#include "srvquery.h"
#include "tag.h"

namespace db {

// A NULL cell becomes JSON null and still succeeds, so the codec that follows decides what a
// missing value means.
ReadStatus readJsonText(Cell c, api::Json& out)
{
    if (!c) {
        out = nullptr;
        return {};
    }
    // With exceptions turned off, bad input, an empty string included, gives a discarded value
    // that must be tested before out is used.
    out = api::Json::parse(c->begin(), c->end(), nullptr, false);
    if (out.is_discarded())
        return std::unexpected("column holds no JSON: " + std::string(*c));
    return {};
}

// The member templates are defined in this source, so a field type kept as JSON needs an explicit
// instantiation below or its uses do not link. A codec that yields no JSON makes write() return an
// empty value.
template <class T>
Value PgCodec<T>::write(const T& v)
{
    auto j = api::JsonCodec<T>::write(v);
    if (!j)
        return std::nullopt;
    return j->dump();
}

template <class T>
ReadStatus PgCodec<T>::read(Cell c, T& v)
{
    api::Json j;
    if (auto st = readJsonText(c, j); !st)
        return st;
    return api::JsonCodec<T>::read(j, v);
}

// The JSON-form field types of the tables.
template struct PgCodec<api::NodeAttributes>;
template struct PgCodec<kxsched::KXScheduling>;

} // namespace db

namespace srv {

// Appends without looking for an entry of the same user, and changes only the record in memory;
// storing the group is left to the caller.
void appendPermission(models::Group& g, const api::Permission& p)
{
    if (!g.Permissions)
        g.Permissions.emplace();
    // Both inner pairs start with a string, so the library builds one object from them and not an
    // array of arrays.
    g.Permissions->push_back(api::Json{{"user_id", p.UserID}, {"permit_control", p.PermitControl}});
}

// Failed marshalling shows as {id:12 ?}, so a log line can still be written for a record whose
// attributes cannot be formed.
template <class R>
std::string describe(const R& r)
{
    auto attrs = r.MarshalAttributes();
    return "{id:" + r.GetID() + " " + (attrs ? attrs->dump() : std::string("?")) + "}";
}

// A type passed to describe() from another source needs its line here, since the body is visible
// in this one only.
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
