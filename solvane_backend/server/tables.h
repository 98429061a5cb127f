/*
 * Gives code that maps records two things: the record structs as incomplete types, and for each of
 * them a declared specialisation of tableOf that yields its schema. A caller can therefore name a
 * schema without including the record's own header. The mapper's templates reach a table through
 * tableOf<R>(), so the record type alone picks the table at compile time. The struct list and the
 * specialisation list hold the same types in the same order, and a type added to one needs its
 * entry in the other.
 */
#pragma once

// The record types that the mapper keeps in tables; each one's table is
// declared beside its server-side operations.

namespace models {
// Incomplete types are enough here, since a template argument and a reference to TableSchema<R>
// need no size or members. Code that reads a field or creates a record must include that record's
// header.
struct Organization;
struct Site;
struct Area;
struct Network;
struct Node;
struct User;
struct Group;
struct GroupPermission;
struct GroupSetting;
struct GroupSetbackSetting;
struct GroupSceneSetting;
struct GroupOverride;
struct Scene;
struct Keypad;
struct KeypadButton;
struct DaliBallast;
struct BatteryBackupConfig;
struct BatteryBackupTest;
struct BatteryBackupNodeTest;
struct ModbusGeneric;
struct ModbusPowerMeter;
struct ModbusPulseCounter;
struct NodePowerValue;
struct ProductPowerValue;
struct DataSource;
struct Sensor;
struct Tag;
struct Beacon;
// The link tables beacon_tags_beacons and tags_nodes have no struct in this list; the tests fill
// them with plain SQL.
struct BeaconGroup;
struct BeaconTag;
struct IntervalFact;
struct SensorData;
struct OccupancyAlarm;
struct OccupancyAlarmIncident;
struct SensorDataAlarm;
struct SensorDataAlarmIncident;
struct SensorDataAlarmSubscription;
struct SensorDataAlarmEvent;
struct SensorDataAlarmNotification;
struct SensorDataAlarmAnnotation;
} // namespace models

namespace db {

// Declared without a body, which is enough for returning it by reference. Calling a member of a
// schema needs the full class.
template <class R>
class TableSchema;
// Returns a reference to const, so callers share one schema object that must outlive the call, and
// they cannot change it.
template <class R>
const TableSchema<R>& tableOf();

// An explicit specialisation must be declared before the first use that would instantiate the
// primary template, in each source file with such a use; otherwise the program is ill-formed and
// the compiler need not say so. A full specialisation is an ordinary function, so its definition
// belongs in one source file unless marked inline.
template <> const TableSchema<models::Organization>& tableOf<models::Organization>();
template <> const TableSchema<models::Site>& tableOf<models::Site>();
template <> const TableSchema<models::Area>& tableOf<models::Area>();
template <> const TableSchema<models::Network>& tableOf<models::Network>();
template <> const TableSchema<models::Node>& tableOf<models::Node>();
template <> const TableSchema<models::User>& tableOf<models::User>();
template <> const TableSchema<models::Group>& tableOf<models::Group>();
template <> const TableSchema<models::GroupPermission>& tableOf<models::GroupPermission>();
template <> const TableSchema<models::GroupSetting>& tableOf<models::GroupSetting>();
template <> const TableSchema<models::GroupSetbackSetting>& tableOf<models::GroupSetbackSetting>();
template <> const TableSchema<models::GroupSceneSetting>& tableOf<models::GroupSceneSetting>();
template <> const TableSchema<models::GroupOverride>& tableOf<models::GroupOverride>();
template <> const TableSchema<models::Scene>& tableOf<models::Scene>();
template <> const TableSchema<models::Keypad>& tableOf<models::Keypad>();
template <> const TableSchema<models::KeypadButton>& tableOf<models::KeypadButton>();
template <> const TableSchema<models::DaliBallast>& tableOf<models::DaliBallast>();
template <> const TableSchema<models::BatteryBackupConfig>& tableOf<models::BatteryBackupConfig>();
template <> const TableSchema<models::BatteryBackupTest>& tableOf<models::BatteryBackupTest>();
template <> const TableSchema<models::BatteryBackupNodeTest>& tableOf<models::BatteryBackupNodeTest>();
template <> const TableSchema<models::ModbusGeneric>& tableOf<models::ModbusGeneric>();
template <> const TableSchema<models::ModbusPowerMeter>& tableOf<models::ModbusPowerMeter>();
template <> const TableSchema<models::ModbusPulseCounter>& tableOf<models::ModbusPulseCounter>();
template <> const TableSchema<models::NodePowerValue>& tableOf<models::NodePowerValue>();
template <> const TableSchema<models::ProductPowerValue>& tableOf<models::ProductPowerValue>();
template <> const TableSchema<models::DataSource>& tableOf<models::DataSource>();
template <> const TableSchema<models::Sensor>& tableOf<models::Sensor>();
template <> const TableSchema<models::Tag>& tableOf<models::Tag>();
template <> const TableSchema<models::Beacon>& tableOf<models::Beacon>();
template <> const TableSchema<models::BeaconGroup>& tableOf<models::BeaconGroup>();
template <> const TableSchema<models::BeaconTag>& tableOf<models::BeaconTag>();
// The schema doesn't decide which database holds the rows: srv::Get and queryPaginated choose the
// time-series handle when the record has an IsTsdb member.
template <> const TableSchema<models::IntervalFact>& tableOf<models::IntervalFact>();
template <> const TableSchema<models::SensorData>& tableOf<models::SensorData>();
template <> const TableSchema<models::OccupancyAlarm>& tableOf<models::OccupancyAlarm>();
template <> const TableSchema<models::OccupancyAlarmIncident>& tableOf<models::OccupancyAlarmIncident>();
template <> const TableSchema<models::SensorDataAlarm>& tableOf<models::SensorDataAlarm>();
template <> const TableSchema<models::SensorDataAlarmIncident>& tableOf<models::SensorDataAlarmIncident>();
template <> const TableSchema<models::SensorDataAlarmSubscription>& tableOf<models::SensorDataAlarmSubscription>();
template <> const TableSchema<models::SensorDataAlarmEvent>& tableOf<models::SensorDataAlarmEvent>();
template <> const TableSchema<models::SensorDataAlarmNotification>& tableOf<models::SensorDataAlarmNotification>();
template <> const TableSchema<models::SensorDataAlarmAnnotation>& tableOf<models::SensorDataAlarmAnnotation>();

} // namespace db
