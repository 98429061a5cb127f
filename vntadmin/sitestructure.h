#pragma once
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "helpers.h"

namespace rvmap {
struct MapModel;
struct MapSensor;
}

// The site-structure steps that other command families and the map upload call.
namespace vntadmin {

class Context;

// Network names (kx_network_id) to network identifiers, as the map import builds them.
using NetworkTable = std::map<std::string, api::ResourceID>;
// Upper-case zone id of the map to its upper-case network name.
using ZoneTable = std::map<std::string, std::string>;

// Hexadecimal of at most 32 bits with no "0x" prefix allowed.
inline std::expected<std::uint32_t, std::string> hexNoPrefix(const std::string& text)
{
    auto v = hexStringToUint64(text.starts_with("0x") ? "0x" + text : text);
    if (!v)
        return std::unexpected(v.error());
    return static_cast<std::uint32_t>(*v);
}

// Upload state of one map-upload run.
extern std::string siteID;
extern std::string areaID;
extern std::map<std::uint32_t, models::Gateway> newGateways;
extern std::map<std::string, models::Network> nwsWithNewNodes;
extern bool groupsWereChanged;
extern bool dataSourcesWerePatched;

// site.cpp
bool validCurrency(const std::string& code);
// Seconds since 1970 (UTC) of YYYYMMDD or YYYYMMDD-HHMM.
std::expected<std::int64_t, std::string> validStartTime(const std::string& text);
void listSiteHeader();
void listSite(const models::Site& site);
void listSiteHeaderCsv();
void listSiteCsv(const models::Site& site);
std::expected<models::Site, std::string> createSite(const std::string& org, const std::string& name,
                                                    const std::string& address, const std::string& zone, double lat,
                                                    double lon, const std::string& currency);

Done dumpSite(bool includeNodes, const models::Site& site);
Done wipeSite(const std::string& siteID, bool preview);

// area.cpp
void listAreaHeader(const std::string& prefix);
void listArea(const models::Area& area);
std::expected<models::Area, std::string> createArea(const std::string& siteID, const std::string& name, double xScale,
                                                    double yScale, double xOffset, double yOffset);
Done wipeArea(const std::string& areaID, bool preview);
Done deleteAreasAndTheirImagesForSite(const std::string& siteID, bool preview);

// image.cpp
std::expected<std::vector<models::Image>, std::string> getImages(const solvane::client::Query& query);
std::expected<models::Image, std::string> getImage(const std::string& id);
void listImageHeader();
void listImage(const models::Image& image);
std::expected<std::pair<models::Site, models::Area>, std::string> getSiteAndAreaForImage(const models::Image& image);
std::expected<models::Image, std::string> createImage(const std::string& mediaType, const std::string& name,
                                                      const std::string& areaID, const std::string& data,
                                                      std::int64_t width, std::int64_t height, double xScale,
                                                      double yScale, double xOffset, double yOffset);
Done createImageFromMapImage(const rvmap::MapModel& map, const std::string& areaID, bool existing);

// path.cpp
std::expected<models::Path, std::string> getPath(const std::string& id);
std::expected<std::vector<models::Path>, std::string> getPaths(const solvane::client::Query& query);
std::expected<models::Path, std::string> createPath(const std::string& name, const std::string& orgShortName,
                                                    const std::string& points);
Done createPathFromMapPathPoints(const std::string& mapPoints, const std::string& orgShortName,
                                 const std::string& areaID);
Done validatePointsString(const std::string& points);
std::expected<std::string, std::string> convertMapPointsToPathPoints(const std::string& mapPoints);

// tag.cpp
std::expected<std::vector<models::Tag>, std::string> getTags(const solvane::client::Query& query);
std::expected<models::Tag, std::string> getTag(const std::string& id);
// The tag named by the command's tag_id flag (which must be given).
std::expected<models::Tag, std::string> getTagFromFlag(Context& c);
std::expected<models::Tag, std::string> createTag(const std::string& name, const std::string& siteID);
void listTagHeader();
void listTags(const std::vector<models::Tag>& tags);
Done deleteTagsForSite(const std::string& siteID, bool preview);
// Go's default text of a point in time: "2006-01-02 15:04:05.999 -0700 MST".
std::string goTimeText(const api::TimeStamp& t);

// timeZoneTable.cpp: map display names to time-zone database names.
std::map<std::string, std::string> getTimeZoneMap();

// network.cpp
void listNetworkHeader();
void listNetworks(const std::vector<models::Network>& networks);
std::expected<models::Network, std::string> createNetwork(const std::string& name, const std::string& kxNetworkID,
                                                          const std::string& gatewayID, const models::Area& area);
// The area's networks of that name; the name is checked first.
std::expected<std::vector<models::Network>, std::string> getKXNetworksInArea(const std::string& kxNetworkID,
                                                                             const models::Area& area);
std::expected<std::map<std::string, models::Network>, std::string> getNetworkStringMap(const std::string& areaID);
std::expected<NetworkTable, std::string> createNetworksFromMapFile(const rvmap::MapModel& map,
                                                                   const models::Area& area);
Done deleteNetworksForSite(const std::string& siteID, bool preview);

// gateway.cpp
void listGatewayHeader();
Done listGateways(std::vector<models::Gateway> gateways);
std::expected<models::Gateway, std::string> createGateway(const std::string& serial, const std::string& name,
                                                          const std::string& networkID, double x, double y,
                                                          bool autoPatchExisting);
std::expected<models::Gateway, std::string> getGatewayFromIDorSN(const std::string& text);
Done createGatewaysFromMapFile(const rvmap::MapModel& map, const NetworkTable& networks, const models::Area& area);
Done deleteGatewaysForSite(const std::string& siteID, bool preview);

// group.cpp
struct GroupIDMap
{
    std::map<std::string, models::Group> groups;  // by identifier text
    api::ResourceID root;
};
std::expected<GroupIDMap, std::string> getGroupIDMap(const std::string& siteID);
void groupListIterate(const GroupIDMap& map, const std::vector<api::ResourceID>& ids, int indent, bool showLeaf,
                      bool onlyEmpty);
std::expected<std::map<std::string, models::Group>, std::string> getGroupStringMap(const std::string& siteID);
std::expected<std::vector<models::Node>, std::string> getGroupNodes(const std::string& groupID);
ActionResult listGroupNodes(const std::string& groupID, bool csv);
std::expected<int, std::string> countNonLeafGroups(const std::string& siteID);
std::expected<models::Group, std::string> createGroup(const std::string& siteID, const std::string& name,
                                                      const std::string& parentID);
// Found flag and the group of that name in the site.
std::expected<std::pair<bool, models::Group>, std::string> getGroupByNameAndSiteID(const std::string& name,
                                                                                   const std::string& siteID);
Done createGroupsFromMapfile(const rvmap::MapModel& map);
Done groupValidateSettings(const std::string& siteID);
Done deleteGroupsForSite(const std::string& siteID, bool preview);
Done groupDeleteEmptySubGroups(const std::string& groupID);

// keypad.cpp
std::expected<models::Keypad, std::string> createKeypad(const std::string& nodeID, const std::string& groupID,
                                                        std::uint32_t buttonCount);
Done createKeypadsFromMapfile(const rvmap::MapModel& map, const std::string& rootGroupID, bool allFourButtons);
Done deleteScenesForSite(const std::string& siteID, bool preview);

// data_source.cpp
std::string sensorDeviceTypeToStr(api::SensorDeviceType type);
void listDataSourceHeader();
void listDataSource(const models::DataSource& dataSource);
// The node-review table of data sources, printed in the given order.
void listDataSources(const std::vector<models::DataSource>& dataSources);
// The record as far as it got, and an error text (empty on success).
std::pair<models::DataSource, std::string> createDataSource(const api::ResourceID& siteID,
                                                            const api::ResourceID& nodeID,
                                                            const api::ResourceID& sensorID, std::int64_t deviceType,
                                                            std::int64_t channel, std::int64_t dataType, double gain,
                                                            double offset, double min, double max, double x, double y,
                                                            const std::string& units, const std::string& name,
                                                            bool active);

// sensor.cpp
void listsensorHeader();
void listsensors(const std::vector<models::Sensor>& sensors);
std::pair<models::Sensor, std::string> createSensor(const api::ResourceID& siteID, const api::ResourceID& deviceID,
                                                    const std::string& name, std::int64_t deviceType, double x,
                                                    double y);

// power_meter.cpp
void listPowerMeterHeader();
void listPowerMeters(const std::vector<models::ModbusPowerMeter>& meters);
std::expected<models::ModbusPowerMeter, std::string> createPowerMeter(const std::string& serial,
                                                                      const models::Node& node, std::int64_t type,
                                                                      std::int64_t address, std::int64_t phases,
                                                                      double ctSize);
// Whether a meter has exactly this serial string, with the first such meter.
std::expected<std::pair<bool, models::ModbusPowerMeter>, std::string> powerMeterExists(const std::string& serial);
Done deletePowerMetersForSite(const std::string& siteID, bool preview);
// Puts the data source into a new tag of that name; failures are printed.
void createTagForDataSource(const api::ResourceID& siteID, const std::string& name, const models::DataSource& d);
std::expected<models::ModbusPowerMeter, std::string> createWattNodePowerMeter(const std::string& config,
                                                                              const models::Node& node);
Done createPowerDataSources(const api::ResourceID& siteID, const api::ResourceID& nodeID,
                            const api::ResourceID& sensorID, std::int64_t deviceType, std::int64_t phases);
Done updateVibeDataSources(const api::ResourceID& nodeID, const api::ResourceID& siteID, const std::string& mode);

// node.cpp
std::string nameForNodeType(std::int64_t type);
// Whether a node has this serial number, with the first such node.
std::expected<std::pair<bool, models::Node>, std::string> nodeExists(std::uint32_t serial);
std::expected<models::Node, std::string> getNodeBySnOrID(const std::string& text);
Done patchLeafGroupName(bool quiet, const models::Node& node);
void listNodeHeader(bool showTags);
Done listNodes(const std::vector<models::Node>& nodes, bool showTags, bool onlySensors);
Done deleteNodesForSite(const std::string& siteID, bool preview);
// Every path below the root that is no directory, depth first in lexical order.
std::expected<std::vector<std::string>, std::string> filePathWalkDir(const std::string& root);

// node_power_values.cpp
// Every organisation, site, network and area the login may read.
struct NodeChain
{
    std::vector<models::Organization> orgs;
    std::vector<models::Site> sites;
    std::vector<models::Network> networks;
    std::vector<models::Area> areas;
};
std::expected<NodeChain, std::string> readChain();
// The organisations a node belongs to through its network, area and site.
std::vector<models::Organization> orgsOfNode(const NodeChain& chain, const models::Node& node);
// The record as far as it was filled, and an error text (empty on success).
std::pair<models::NodePowerValue, std::string> createNodePowerValue(const models::Node& node, std::int64_t mindim,
                                                                    double p0, double p1, double p100);
Done validateNodePowerValue(std::uint64_t prodCode, double p0, double p1, double p100, models::Node node);

// bbConfig.cpp
std::expected<models::BatteryBackupConfig, std::string> createBBConfig(const std::string& nodeID,
                                                                       api::BatteryType type);
Done createBBConfigsFromMapfile(const rvmap::MapModel& map);

// The attribute texts of one map item.
struct MapItemAttrs
{
    std::string sn, x, y, prodCode, p0, p1, p100, mode, config;
    bool ignoreExistingNodes = false;
};
std::expected<models::Node, std::string> createNodeFromMapItem(const api::ResourceID& siteID, const ZoneTable& zones,
                                                               const std::map<std::string, models::Network>& networks,
                                                               const std::string& name, const std::string& zoneID,
                                                               std::int64_t nodeType, const MapItemAttrs& item);
ZoneTable zoneTableOf(const rvmap::MapModel& map);

// What a map Sensor element's "type" becomes: a Modbus power meter ("01") or a node of that type.
struct MapSensorKind
{
    bool powerMeter = false;
    std::int64_t nodeType = 0;
};
std::optional<MapSensorKind> nodeTypeForMapSensorType(const std::string& type);
std::expected<std::vector<models::DataSource>, std::string> getSortedDataSourcesForNode(const std::string& nodeID);
Done populateDataSourceForVTNWIO(models::DataSource& d, const rvmap::MapSensor& element);
Done handleDataSources(const models::Node& node, const rvmap::MapSensor& element);
Done createLightNodesFromMapfile(const rvmap::MapModel& map, const std::string& areaID, bool ignoreExisting);
Done createSensorNodesFromMapfile(const rvmap::MapModel& map, const std::string& areaID, bool ignoreExisting);
Done groupNodesFromMapfile(const rvmap::MapModel& map, const std::string& siteID);
std::expected<models::Node, std::string> findWioNodeFromUuid(const rvmap::MapModel& map, const std::string& uuid);
Done createOldSchoolPowerMetersFromMapfile(const rvmap::MapModel& map, const std::string& siteID);

// Checks of the map items that each upload step reads, run before the upload
// changes anything: a map that one of them refuses is not uploaded at all.
Done checkMapImage(const rvmap::MapModel& map);        // image.cpp
Done checkMapGateways(const rvmap::MapModel& map);     // gateway.cpp
Done checkMapGroups(const rvmap::MapModel& map);       // group.cpp
Done checkMapNodeItems(const rvmap::MapModel& map);    // node.cpp: fixtures, sensors, meters, keypads

// upload.cpp
bool checkForDuplicateNames(const rvmap::MapModel& map);
Done uploadMap(const rvmap::MapModel& map, const models::Area& area, bool existing, bool autoYes,
               bool ignoreExistingNodes);

}  // namespace vntadmin
