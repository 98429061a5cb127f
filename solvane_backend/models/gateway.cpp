#include "gateway.h"

#include "recordschema.h"

namespace models {

const RecordSchema<Gateway>& Gateway::schema()
{
    static const auto s_schema = RecordSchema<Gateway>("gateways", &Gateway::ID)
        .attr("sn", &Gateway::SerialNumber)
        .attr("name", &Gateway::Name)
        .attr("pos_x", &Gateway::PosX)
        .attr("pos_y", &Gateway::PosY)
        .attr("updated_at", &Gateway::UpdatedAt)
        .rel("network", "networks", &Gateway::NetworkID)
        .rel("nodes", "nodes", &Gateway::NodeIDs)
        .texts(SetterTexts::namingType("Gateway"));
    return s_schema;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::Gateway>;
template struct models::ToOneSetter<models::Gateway>;
template struct models::ToManySetter<models::Gateway>;
template const api::RecordOps& api::recordOps<models::Gateway>();
