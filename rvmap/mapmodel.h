/*
 * Gathers the records of one map file; MapReader::ReadMap fills them while it walks the children
 * of the root element.
 */
#pragma once
#include <vector>

#include "mapbackgroundimage.h"
#include "mapcreator.h"
#include "mapgateway.h"
#include "mapgroup.h"
#include "maplevitonkeypad.h"
#include "mappath.h"
#include "mappmu.h"
#include "maproom.h"
#include "mapsensor.h"
#include "mapsiteconfiguration.h"
#include "mapworldscale.h"
#include "mapzone.h"
#include "xmlname.h"

namespace rvmap {

// A map file read into plain records, every value kept as the text written.
struct MapModel
{
    XmlName XMLName;
    // The lists keep document order: a repeated element adds a record, and a list without elements
    // stays empty.
    std::vector<MapPMU> PmuList;
    std::vector<MapSensor> SensorList;
    std::vector<MapZone> ZoneList;
    std::vector<MapRoom> RoomList;
    std::vector<MapGateway> GatewayList;
    std::vector<MapGroup> GroupList;
    std::vector<MapLevitonKeypad> LevitonKeypadList;
    // From here on there is one record for each kind, which keeps its initial state if the element
    // is missing.
    MapBackgroundImage BackgroundImage;
    MapCreator Creator;
    MapSiteConfiguration SiteConfiguration;
    MapWorldScale WorldScale;
    MapPath Path;
};

}  // namespace rvmap
