#include "daliballast.h"

#include "recordschema.h"

namespace models {

const RecordSchema<DaliBallast>& DaliBallast::schema()
{
    static const auto s_schema = RecordSchema<DaliBallast>("dali_ballasts", &DaliBallast::ID)
        .attr("deviceUUID", &DaliBallast::DeviceUUID)
        .attr("driverInputPower", &DaliBallast::DriverInputPower)
        .attr("driverOperationTime", &DaliBallast::DriverOperationTime)
        .attr("driverEnergyConsumption", &DaliBallast::DriverEnergyConsumption)
        .attr("maximumInputPower", &DaliBallast::MaximumInputPower)
        .attr("lampOperationTime", &DaliBallast::LampOperationTime)
        .attr("expectedLifetimeBallast", &DaliBallast::ExpectedLifetimeBallast)
        .attr("errorLamp", &DaliBallast::ErrorLamp)
        .attr("errorOverall", &DaliBallast::ErrorOverall)
        .attr("driverTemperature", &DaliBallast::DriverTemperature)
        .attr("zoneTitle", &DaliBallast::ZoneTitle)
        .attr("groupTitle", &DaliBallast::GroupTitle)
        .attr("lightLevel", &DaliBallast::LightLevel)
        .attr("deviceAddress", &DaliBallast::DeviceAddress)
        .attr("gtin", &DaliBallast::Gtin)
        .attr("colourTemperature", &DaliBallast::ColourTemperature)
        .attr("cri", &DaliBallast::CRI)
        .attr("daliSerial", &DaliBallast::DaliSerial)
        .attr("title", &DaliBallast::Title)
        .attr("updatedAt", &DaliBallast::UpdatedAt)
        .rel("node", "nodes", &DaliBallast::NodeID)
        .rel("group", "groups", &DaliBallast::GroupID)
        .texts(SetterTexts::lowerCase());
    return s_schema;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::DaliBallast>;
template struct models::ToOneSetter<models::DaliBallast>;
template const api::RecordOps& api::recordOps<models::DaliBallast>();
