#pragma once

// The record types that the mapper keeps in tables; each one's table is
// declared beside its server-side operations.

namespace models {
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
} // namespace models

namespace db {

template <class R>
class TableSchema;
template <class R>
const TableSchema<R>& tableOf();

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

} // namespace db
