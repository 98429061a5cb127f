// Resource calls of the lighting collections: battery backups, DALI ballasts,
// keypads, Modbus devices and scenes.
#include "client.h"
#include "genericops.h"
#include "records.h"

namespace solvane::client {

namespace {
SB_PATH_ID(bbcPathID, "battery_backup_configs")
SB_PATH_ID(bbtPathID, "battery_backup_tests")
SB_PATH_ID(bbntPathID, "battery_backup_node_tests")
SB_PATH_ID(daliPathID, "dali_ballasts")
SB_PATH_ID(keypadPathID, "keypads")
SB_PATH_ID(keypadButtonPathID, "keypad_buttons")
SB_PATH_ID(modbusGenericPathID, "modbus_generics")
SB_PATH_ID(modbusPowerMeterPathID, "modbus_power_meters")
SB_PATH_ID(modbusPulseCounterPathID, "modbus_pulse_counters")
SB_PATH_ID(scenePathID, "scenes")
}  // namespace

SB_LIST_DEF(models::BatteryBackupConfig, GetBatteryBackupConfigs, "battery_backup_configs")
SB_ONE_DEF(models::BatteryBackupConfig, BatteryBackupConfig, bbcPathID)
SB_WRITE_DEF(models::BatteryBackupConfig, BatteryBackupConfig, "battery_backup_configs", bbcPathID)
SB_LIST_DEF(models::BatteryBackupTest, GetBatteryBackupTests, "battery_backup_tests")
SB_ONE_DEF(models::BatteryBackupTest, BatteryBackupTest, bbtPathID)
SB_WRITE_DEF(models::BatteryBackupTest, BatteryBackupTest, "battery_backup_tests", bbtPathID)
SB_LIST_DEF(models::BatteryBackupNodeTest, GetBatteryBackupNodeTests, "battery_backup_node_tests")
SB_ONE_DEF(models::BatteryBackupNodeTest, BatteryBackupNodeTest, bbntPathID)
SB_WRITE_DEF(models::BatteryBackupNodeTest, BatteryBackupNodeTest, "battery_backup_node_tests", bbntPathID)

SB_LIST_DEF(models::DaliBallast, GetDaliBallasts, "dali_ballasts")
SB_ONE_DEF(models::DaliBallast, DaliBallast, daliPathID)
SB_CACHED_DEF(models::DaliBallast, DaliBallast, "dali_ballast-%s")
SB_WRITE_DEF(models::DaliBallast, DaliBallast, "dali_ballasts", daliPathID)

Result<uint32_t> Client::GetNextNodeSerial()
{
    // The serial sequence lives in the server's database; a client has no handle to it.
    return fail(ClientError::Kind::Other, "failed to get a serial number: no database handle");
}

SB_LIST_DEF(models::Keypad, GetKeypads, "keypads")
SB_ONE_DEF(models::Keypad, Keypad, keypadPathID)
SB_CACHED_DEF(models::Keypad, Keypad, "keypad-%s")
SB_LIST_DEF(models::KeypadButton, GetKeypadButtons, "keypad_buttons")
SB_ONE_DEF(models::KeypadButton, KeypadButton, keypadButtonPathID)
SB_CACHED_DEF(models::KeypadButton, KeypadButton, "keypad-button-%s")

SB_LIST_DEF(models::ModbusGeneric, GetModbusGenerics, "modbus_generics")
SB_ONE_DEF(models::ModbusGeneric, ModbusGeneric, modbusGenericPathID)
SB_CACHED_DEF(models::ModbusGeneric, ModbusGeneric, "modbus-generic-%s")
SB_LIST_DEF(models::ModbusPowerMeter, GetModbusPowerMeters, "modbus_power_meters")
SB_ONE_DEF(models::ModbusPowerMeter, ModbusPowerMeter, modbusPowerMeterPathID)
SB_CACHED_DEF(models::ModbusPowerMeter, ModbusPowerMeter, "modbus-power-meter-%s")
SB_LIST_DEF(models::ModbusPulseCounter, GetModbusPulseCounters, "modbus_pulse_counters")
SB_ONE_DEF(models::ModbusPulseCounter, ModbusPulseCounter, modbusPulseCounterPathID)
SB_CACHED_DEF(models::ModbusPulseCounter, ModbusPulseCounter, "modbus-pulse-counter-%s")

// Scenes send their own request and do not check the status.
Result<std::vector<models::Scene>> Client::GetScenes(const Query& query)
{
    std::vector<models::Scene> out;
    if (Status ok = getUnchecked("GetScenes", "scenes", query, out); !ok)
        return std::unexpected(ok.error());
    return out;
}

Result<models::Scene> Client::GetScene(const std::string& id)
{
    models::Scene out;
    if (Status ok = getUnchecked("GetScene", scenePathID(id), {}, out, "scene_id", id); !ok)
        return std::unexpected(ok.error());
    return out;
}
SB_CACHED_DEF(models::Scene, Scene, "scene-%s")

}  // namespace solvane::client
