#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <stop_token>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "clienterror.h"
#include "resourcemacros.h"
#include "concurrentcache.h"
#include "crudevent.h"
#include "eventqueue.h"
#include "eventstream.h"
#include "httpmessage.h"
#include "httptransport.h"
#include "msgidstore.h"
#include "tlssettings.h"
#include "tokenator.h"
#include "urlencoding.h"

#include "resourceid.h"

namespace api {
struct RecordOps;
}

// The record types; their headers are in models/ (all of them: client/records.h).
namespace models {
struct Area;
struct BatteryBackupConfig;
struct BatteryBackupNodeTest;
struct BatteryBackupTest;
struct Beacon;
struct BeaconGroup;
struct BeaconTag;
struct DaliBallast;
struct DataSource;
struct Gateway;
struct Geofence;
struct GeofenceAlarm;
struct GeofenceNode;
struct Group;
struct GroupOverride;
struct GroupPermission;
struct GroupSceneSetting;
struct GroupSetbackSetting;
struct GroupSetting;
struct IntervalFact;
struct Keypad;
struct KeypadButton;
struct ModbusGeneric;
struct ModbusPowerMeter;
struct ModbusPulseCounter;
struct Network;
struct Node;
struct NodePowerValue;
struct OccupancyAlarm;
struct OccupancyAlarmIncident;
struct Organization;
struct Policy;
struct ProductPowerValue;
struct Scene;
struct Sensor;
struct SensorData;
struct SensorDataAlarm;
struct SensorDataAlarmAnnotation;
struct SensorDataAlarmEvent;
struct SensorDataAlarmIncident;
struct SensorDataAlarmNotification;
struct SensorDataAlarmSubscription;
struct Site;
struct Tag;
struct User;
struct ZIDUSettings;
}  // namespace models

namespace solvane::client {

// Status and body of one authenticated exchange.
struct Reply
{
    int status = -1;
    std::string body;
};

// What the backend says a token stands for ("token_type", "user_id", ...).
using TokenInfo = nlohmann::json;

// The one object through which the records editor talks to the cloud backend.
class Client
{
public:
    static std::unique_ptr<Client> NewClient(std::string backendURL, TLSSettings tls,
                                             std::unique_ptr<Tokenator> tokenator);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    const std::string& BackendURL() const { return m_backendURL; }
    bool ChanBlock() const { return m_chanBlock; }
    void setChanBlock(bool block) { m_chanBlock = block; }
    size_t ChanBufSize() const { return m_chanBufSize; }
    void setChanBufSize(size_t size) { m_chanBufSize = size; }
    Tokenator& tokenator() { return *m_tokenator; }
    HttpTransport& httpClient() { return *m_client; }

    // A client with the same address and HTTP client that acts with the given token.
    std::unique_ptr<Client> Delegate(std::string token) const;

    // Sends a login message (never with a token, never following a redirect).
    Result<HttpResponse> loginRequest(const std::string& apiPath, const std::string& json);

    // Authenticated requests: the status is the reply's, whatever it is.
    Result<HttpResponse> AuthenticatedDo(HttpRequest request);
    Result<Reply> AuthenticatedGet(const std::string& path);
    Result<Reply> AuthenticatedPut(const std::string& path, const std::string& body);
    Result<Reply> AuthenticatedPost(const std::string& path, const std::string& body);
    Result<Reply> AuthenticatedPatch(const std::string& path, const std::string& body);
    Result<Reply> AuthenticatedDelete(const std::string& path);

    // The generic exchange on JSON:API documents. These return the reply body
    // on the expected status and the backend's error document otherwise.
    Result<std::string> getBody(const std::string& label, const std::string& path, const Query& query);
    Result<std::string> postBody(const std::string& label, const std::string& path, const std::string& document,
                                 const std::string& recordKey, const nlohmann::json& record);
    // Nothing on 204.
    Result<std::optional<std::string>> updateBody(const std::string& label, const std::string& path,
                                                  const std::string& document, const std::string& recordKey,
                                                  const nlohmann::json& record);
    Status del(const std::string& label, const std::string& path);
    // The error value of an unexpected reply: the error document, or the JSON decoder's error.
    static ClientError errorFromBody(const std::string& label, const std::string& body);
    static ClientError errorFromBody(const std::string& label, const std::string& body, nlohmann::json fields);

    // Generic operations on records (defined in genericops.h, over the untyped
    // forms below).
    template <class Dest>
    Status get(const std::string& label, const std::string& path, const Query& query, Dest& destination);
    template <class T>
    Status post(const std::string& label, const std::string& path, const T& record, T& destination);
    template <class T>
    Status update(const std::string& label, const std::string& path, const T& record, T& destination);

    // The family of each collection: list, one record, cached, create, update, delete.
    SB_LIST_DECL(models::Area, GetAreas)
    SB_ONE_DECL(models::Area, Area)
    SB_CACHED_DECL(models::Area, Area)
    SB_LIST_DECL(models::ZIDUSettings, GetZIDUSettingss)
    SB_ONE_DECL(models::ZIDUSettings, ZIDUSettings)
    SB_CACHED_DECL(models::ZIDUSettings, ZIDUSettings)
    SB_WRITE_DECL(models::ZIDUSettings, ZIDUSettings)
    SB_LIST_DECL(models::Gateway, GetGateways)
    SB_ONE_DECL(models::Gateway, Gateway)
    SB_CACHED_DECL(models::Gateway, Gateway)
    SB_LIST_DECL(models::Network, GetNetworks)
    SB_ONE_DECL(models::Network, Network)
    SB_CACHED_DECL(models::Network, Network)
    SB_LIST_DECL(models::Node, GetNodes)
    SB_ONE_DECL(models::Node, Node)
    SB_CACHED_DECL(models::Node, Node)
    SB_LIST_DECL(models::NodePowerValue, GetNodePowerValues)
    SB_ONE_DECL(models::NodePowerValue, NodePowerValue)
    SB_CACHED_DECL(models::NodePowerValue, NodePowerValue)
    SB_WRITE_DECL(models::NodePowerValue, NodePowerValue)
    SB_LIST_DECL(models::Organization, GetOrganizations)
    SB_ONE_DECL(models::Organization, Organization)
    SB_CACHED_DECL(models::Organization, Organization)
    SB_LIST_DECL(models::Policy, GetPolicies)
    SB_ONE_DECL(models::Policy, Policy)
    SB_CACHED_DECL(models::Policy, Policy)
    SB_WRITE_DECL(models::Policy, Policy)
    SB_LIST_DECL(models::ProductPowerValue, GetProductPowerValues)
    SB_ONE_DECL(models::ProductPowerValue, ProductPowerValue)
    SB_CACHED_DECL(models::ProductPowerValue, ProductPowerValue)
    SB_WRITE_DECL(models::ProductPowerValue, ProductPowerValue)
    SB_LIST_DECL(models::Site, GetSites)
    SB_ONE_DECL(models::Site, Site)
    SB_CACHED_DECL(models::Site, Site)
    SB_LIST_DECL(models::User, GetUsers)
    SB_ONE_DECL(models::User, User)

    // Lighting: battery backups, DALI ballasts, keypads, Modbus devices, scenes.
    SB_LIST_DECL(models::BatteryBackupConfig, GetBatteryBackupConfigs)
    SB_ONE_DECL(models::BatteryBackupConfig, BatteryBackupConfig)
    SB_WRITE_DECL(models::BatteryBackupConfig, BatteryBackupConfig)
    SB_LIST_DECL(models::BatteryBackupTest, GetBatteryBackupTests)
    SB_ONE_DECL(models::BatteryBackupTest, BatteryBackupTest)
    SB_WRITE_DECL(models::BatteryBackupTest, BatteryBackupTest)
    SB_LIST_DECL(models::BatteryBackupNodeTest, GetBatteryBackupNodeTests)
    SB_ONE_DECL(models::BatteryBackupNodeTest, BatteryBackupNodeTest)
    SB_WRITE_DECL(models::BatteryBackupNodeTest, BatteryBackupNodeTest)
    SB_LIST_DECL(models::DaliBallast, GetDaliBallasts)
    SB_ONE_DECL(models::DaliBallast, DaliBallast)
    SB_CACHED_DECL(models::DaliBallast, DaliBallast)
    SB_WRITE_DECL(models::DaliBallast, DaliBallast)
    // Needs the server's database, which this client never has.
    Result<uint32_t> GetNextNodeSerial();
    SB_LIST_DECL(models::Keypad, GetKeypads)
    SB_ONE_DECL(models::Keypad, Keypad)
    SB_CACHED_DECL(models::Keypad, Keypad)
    SB_LIST_DECL(models::KeypadButton, GetKeypadButtons)
    SB_ONE_DECL(models::KeypadButton, KeypadButton)
    SB_CACHED_DECL(models::KeypadButton, KeypadButton)
    SB_LIST_DECL(models::ModbusGeneric, GetModbusGenerics)
    SB_ONE_DECL(models::ModbusGeneric, ModbusGeneric)
    SB_CACHED_DECL(models::ModbusGeneric, ModbusGeneric)
    SB_LIST_DECL(models::ModbusPowerMeter, GetModbusPowerMeters)
    SB_ONE_DECL(models::ModbusPowerMeter, ModbusPowerMeter)
    SB_CACHED_DECL(models::ModbusPowerMeter, ModbusPowerMeter)
    SB_LIST_DECL(models::ModbusPulseCounter, GetModbusPulseCounters)
    SB_ONE_DECL(models::ModbusPulseCounter, ModbusPulseCounter)
    SB_CACHED_DECL(models::ModbusPulseCounter, ModbusPulseCounter)
    SB_LIST_DECL(models::Scene, GetScenes)
    SB_ONE_DECL(models::Scene, Scene)
    SB_CACHED_DECL(models::Scene, Scene)

    // Groups, their permissions and settings.
    SB_LIST_DECL(models::Group, GetGroups)
    SB_ONE_DECL(models::Group, Group)
    SB_CACHED_DECL(models::Group, Group)
    Result<std::vector<models::Group>> GetGroupChildren(const std::string& id);
    Result<std::vector<models::Group>> GetGroupDirectChildren(const std::string& id);
    Result<std::vector<models::Group>> GetGroupLeafChildren(const std::string& id);
    Result<std::vector<std::string>> GetGroupChildIDs(const std::string& id);
    Result<std::map<std::string, models::Group>> BuildGroupMap();
    SB_LIST_DECL(models::GroupPermission, GetGroupPermissions)
    SB_ONE_DECL(models::GroupPermission, GroupPermission)
    SB_CACHED_DECL(models::GroupPermission, GroupPermission)
    SB_WRITE_DECL(models::GroupPermission, GroupPermission)
    SB_LIST_DECL(models::GroupSetting, GetGroupSettings)
    SB_ONE_DECL(models::GroupSetting, GroupSetting)
    SB_LIST_DECL(models::GroupSetbackSetting, GetGroupSetbackSettings)
    SB_ONE_DECL(models::GroupSetbackSetting, GroupSetbackSetting)
    SB_LIST_DECL(models::GroupOverride, GetGroupOverrides)
    SB_ONE_DECL(models::GroupOverride, GroupOverride)
    SB_LIST_DECL(models::GroupSceneSetting, GetGroupSceneSettings)
    SB_ONE_DECL(models::GroupSceneSetting, GroupSceneSetting)
    Result<models::GroupSetting> GetGroupDirectSetting(const std::string& groupID);
    Result<models::GroupSetbackSetting> GetGroupDirectSetbackSetting(const std::string& groupID);
    Result<models::GroupOverride> GetGroupDirectOverride(const std::string& groupID);
    Result<models::GroupSceneSetting> GetDirectGroupSceneSetting(const std::string& sceneID, const std::string& groupID);
    Result<models::GroupSetting> GetGroupEffectiveSetting(const std::string& groupID);
    Result<models::GroupSetbackSetting> GetGroupEffectiveSetbackSetting(const std::string& groupID);
    Result<models::GroupOverride> GetGroupEffectiveOverride(const std::string& groupID);
    Result<models::GroupSceneSetting> GetEffectiveGroupSceneSetting(const std::string& sceneID,
                                                                    const std::string& groupID);
    Result<std::map<std::string, std::optional<models::GroupSetting>>> BuildGroupEffectiveSettingMap();
    Result<std::map<std::string, std::optional<models::GroupSetbackSetting>>> BuildGroupEffectiveSetbackSettingMap();
    Result<std::map<std::string, std::optional<models::GroupOverride>>> BuildGroupEffectiveOverrideMap();
    Result<std::map<std::string, std::optional<models::GroupSceneSetting>>> BuildEffectiveGroupSceneSettingMap(
        const std::string& sceneID);

    // Sensors, alarms and asset tracking.
    SB_LIST_DECL(models::Beacon, GetBeacons)
    SB_ONE_DECL(models::Beacon, Beacon)
    SB_CACHED_DECL(models::Beacon, Beacon)
    SB_WRITE_DECL(models::Beacon, Beacon)
    SB_LIST_DECL(models::BeaconGroup, GetBeaconGroups)
    SB_ONE_DECL(models::BeaconGroup, BeaconGroup)
    SB_CACHED_DECL(models::BeaconGroup, BeaconGroup)
    SB_WRITE_DECL(models::BeaconGroup, BeaconGroup)
    SB_LIST_DECL(models::BeaconTag, GetBeaconTags)
    SB_ONE_DECL(models::BeaconTag, BeaconTag)
    SB_WRITE_DECL(models::BeaconTag, BeaconTag)
    SB_LIST_DECL(models::DataSource, GetDataSources)
    SB_ONE_DECL(models::DataSource, DataSource)
    SB_CACHED_DECL(models::DataSource, DataSource)
    Result<std::vector<models::DataSource>> GetDataSourcesForNode(const std::string& nodeID);
    SB_LIST_DECL(models::Geofence, GetGeofences)
    SB_ONE_DECL(models::Geofence, Geofence)
    SB_CACHED_DECL(models::Geofence, Geofence)
    SB_POST_DECL(models::Geofence, Geofence)
    SB_DELETE_DECL(models::Geofence, Geofence)
    Result<std::vector<models::GeofenceNode>> GetGeofenceNodes(const std::string& geofenceID);
    Result<std::map<std::string, models::Geofence>> BuildGeofenceMap();
    Result<api::ResourceID> GetGeofenceSiteID(const models::Geofence& geofence);
    Result<std::vector<models::GeofenceNode>> GetAllGeofenceNode();
    SB_ONE_DECL(models::GeofenceNode, GeofenceNode)
    SB_CACHED_DECL(models::GeofenceNode, GeofenceNode)
    SB_LIST_DECL(models::GeofenceAlarm, GetGeofenceAlarms)
    SB_ONE_DECL(models::GeofenceAlarm, GeofenceAlarm)
    SB_CACHED_DECL(models::GeofenceAlarm, GeofenceAlarm)
    SB_POST_DECL(models::GeofenceAlarm, GeofenceAlarm)
    SB_DELETE_DECL(models::GeofenceAlarm, GeofenceAlarm)
    Result<models::IntervalFact> PostIntervalFact(const models::IntervalFact& fact);
    SB_LIST_DECL(models::OccupancyAlarm, GetOccupancyAlarms)
    SB_ONE_DECL(models::OccupancyAlarm, OccupancyAlarm)
    SB_CACHED_DECL(models::OccupancyAlarm, OccupancyAlarm)
    Result<std::vector<models::OccupancyAlarm>> GetAllAlarms();
    Result<std::map<std::string, models::OccupancyAlarm>> BuildOccupancyAlarmMap();
    Result<models::OccupancyAlarm> GetOccupancyAlarmWithGeofenceID(const std::string& geofenceID);
    Result<std::vector<api::ResourceID>> GetSensorDataSubscriptions(const std::string& occupancyAlarmID);
    Result<api::ResourceID> GetOccupancySiteID(const models::OccupancyAlarm& alarm);
    SB_LIST_DECL(models::OccupancyAlarmIncident, GetOccupancyAlarmIncidents)
    SB_ONE_DECL(models::OccupancyAlarmIncident, OccupancyAlarmIncident)
    SB_POST_DECL(models::OccupancyAlarmIncident, OccupancyAlarmIncident)
    SB_LIST_DECL(models::Sensor, GetSensors)
    SB_ONE_DECL(models::Sensor, Sensor)
    SB_WRITE_DECL(models::Sensor, Sensor)
    Result<models::SensorData> PostSensorData(const models::SensorData& datum);
    SB_LIST_DECL(models::SensorDataAlarm, GetSensorDataAlarms)
    SB_ONE_DECL(models::SensorDataAlarm, SensorDataAlarm)
    SB_CACHED_DECL(models::SensorDataAlarm, SensorDataAlarm)
    SB_LIST_DECL(models::SensorDataAlarmAnnotation, GetSensorDataAlarmAnnotations)
    SB_ONE_DECL(models::SensorDataAlarmAnnotation, SensorDataAlarmAnnotation)
    SB_POST_DECL(models::SensorDataAlarmAnnotation, SensorDataAlarmAnnotation)
    SB_LIST_DECL(models::SensorDataAlarmEvent, GetSensorDataAlarmEvents)
    SB_ONE_DECL(models::SensorDataAlarmEvent, SensorDataAlarmEvent)
    SB_POST_DECL(models::SensorDataAlarmEvent, SensorDataAlarmEvent)
    SB_LIST_DECL(models::SensorDataAlarmIncident, GetSensorDataAlarmIncidents)
    SB_ONE_DECL(models::SensorDataAlarmIncident, SensorDataAlarmIncident)
    SB_POST_DECL(models::SensorDataAlarmIncident, SensorDataAlarmIncident)
    SB_LIST_DECL(models::SensorDataAlarmNotification, GetSensorDataAlarmNotifications)
    SB_ONE_DECL(models::SensorDataAlarmNotification, SensorDataAlarmNotification)
    SB_POST_DECL(models::SensorDataAlarmNotification, SensorDataAlarmNotification)
    SB_LIST_DECL(models::SensorDataAlarmSubscription, GetSensorDataAlarmSubscriptions)
    SB_ONE_DECL(models::SensorDataAlarmSubscription, SensorDataAlarmSubscription)
    Result<std::vector<models::SensorDataAlarmSubscription>> GetAllSensorDataAlarmSubscription(const Query& query = {});
    SB_LIST_DECL(models::Tag, GetTags)
    SB_ONE_DECL(models::Tag, Tag)
    SB_CACHED_DECL(models::Tag, Tag)

    // Record cache and change events.
    ConcurrentCache& cache() { return m_concurrentCache; }
    void Set(const std::string& key, std::any value, ConcurrentCache::Lifetime lifetime = std::nullopt);
    Status ClearCache(const std::string& prefix);
    static std::string GetCacheKey(const std::string& model);
    Result<std::shared_ptr<EventQueue>> CrudRegister(const std::string& model);
    void CrudUnregister(const std::string& model);
    Status Run(std::stop_token stop);
    void SeekPulsarMsgIDStore(std::shared_ptr<MsgIdStore> store);
    Status handle(const CrudEvent& event);
    // Attaches a change-event stream with its reader settings.
    void attachEventStream(std::shared_ptr<EventStreamClient> stream, std::optional<EventReaderOptions> readerCfg);
    bool hasMsgIdStore() const { return m_msgIdStore != nullptr; }

    // Token validation, permission check, backend log level.
    Result<TokenInfo> ValidateToken(const std::string& token);
    Result<TokenInfo> ValidateTokenAdvancedPermissions(const std::string& token, const std::string& resource);
    Status VerifyPermissions(const std::string& groupID, const TokenInfo& tokenInfo);
    Result<std::string> GetLogLevel();
    Result<std::string> SetLogLevel(const std::string& level);

private:
    Client(std::string backendURL, std::shared_ptr<HttpTransport> transport, std::unique_ptr<Tokenator> tokenator);
    Result<Reply> request(const char* form, const std::string& method, const std::string& path,
                          const std::optional<std::string>& body, const char* contentType);
    Result<TokenInfo> validateToken(const char* func, const std::string& token, const std::string& resource);
    Result<std::string> logLevelReply(const char* func, const Reply& reply);

    template <class T>
    Result<std::vector<T>> listOf(const std::string& label, const std::string& path, const Query& query);
    template <class T>
    Result<T> oneOf(const std::string& label, const std::string& path);
    template <class T>
    Result<std::shared_ptr<const T>> cachedOf(const std::string& keyFormat, const std::string& id,
                                              Result<T> (Client::*fetch)(const std::string& id));
    template <class T>
    Result<T> createOf(const std::string& label, const std::string& path, const T& record);
    template <class T>
    Result<T> updateOf(const std::string& label, const std::string& path, const T& record);
    template <class T>
    Result<T> firstOf(const std::string& label, const std::string& path, const Query& query);
    template <class T>
    Result<T> onlyOf(const std::string& func, const std::string& label, const std::string& path,
                     const std::string& groupID, const char* listField, const char* tooMany);
    template <class T>
    Result<T> postOwn(const char* func, const char* recordField, const char* errorName, const std::string& path,
                      const T& record);
    template <class T, class Fetch>
    Result<std::map<std::string, std::optional<T>>> effectiveMap(const char* func, api::ResourceID models::Group::*id,
                                                                Fetch fetch);
    Status matchSceneSetting(const std::vector<models::GroupSceneSetting>& settings, const std::string& groupID,
                             std::optional<models::GroupSceneSetting>& found);
    // A read that sends its own request and decodes the reply whatever its status.
    template <class Dest>
    Status getUnchecked(const std::string& label, const std::string& path, const Query& query, Dest& destination);
    // The same with the record's id under the key in its log entries.
    template <class Dest>
    Status getUnchecked(const std::string& label, const std::string& path, const Query& query, Dest& destination,
                        const char* idKey, const std::string& id);

    // The untyped forms of the generic operations: the record's document
    // table and the record, or a std::vector of records when list is set.
    Status getRecords(const std::string& label, const std::string& path, const Query& query,
                      const api::RecordOps& ops, void* destination, bool list);
    Status postRecord(const std::string& label, const std::string& path, const api::RecordOps& ops,
                      const void* record, void* destination);
    Status updateRecord(const std::string& label, const std::string& path, const api::RecordOps& ops,
                        const void* record, void* destination);
    Status getUncheckedRecords(const std::string& label, const std::string& path, const Query& query,
                               const api::RecordOps& ops, void* destination, bool list, const char* idKey,
                               const std::string* id);
    Status postOwnRecord(const char* func, const char* recordField, const char* errorName, const std::string& path,
                         const api::RecordOps& ops, const void* record, void* destination);
    // Logs the records found where one was expected and gives the error.
    static ClientError tooManyFound(const char* tooMany, const std::string& func, const std::string& groupID,
                                    const char* listField, const api::RecordOps& ops,
                                    const std::vector<const void*>& records);

    std::string m_backendURL;
    bool m_chanBlock = true;
    size_t m_chanBufSize = 1024;
    std::shared_ptr<EventStreamClient> m_pulsarCl;
    std::optional<EventReaderOptions> m_pulsarReaderCfg;
    std::map<std::string, std::shared_ptr<EventQueue>> m_registeredChans;
    mutable std::shared_mutex m_registeredChanMutex;
    std::shared_ptr<MsgIdStore> m_msgIdStore;
    std::unique_ptr<Tokenator> m_tokenator;
    std::shared_ptr<HttpTransport> m_client;
    ConcurrentCache m_concurrentCache;
};

}  // namespace solvane::client

