/*
 * Maps six models to their database tables by pairing column names with the members that hold the
 * values. Each tableOf specialization builds its schema in a function-local static on the first
 * call and returns a reference to that same object afterwards, so the reference stays valid. The
 * ID columns form a chain from node through network, area and site to organization, while a user
 * points straight at an organization. No write hooks are registered here, so nothing in these
 * schemas stamps UpdatedAt.
 */
#include "area.h"
#include "mapper.h"
#include "network.h"
#include "node.h"
#include "organization.h"
#include "site.h"
#include "tables.h"
#include "user.h"

namespace db {

using namespace models;

template <>
const TableSchema<Organization>& tableOf<Organization>()
{
    static const auto t = TableSchema<Organization>("organizations", &Organization::ID)
        .col("id", &Organization::ID)
        .col("name", &Organization::Name)
        .col("short_name", &Organization::ShortName)
        .col("updated_at", &Organization::UpdatedAt);
    return t;
}

template <>
const TableSchema<Site>& tableOf<Site>()
{
    static const auto t = TableSchema<Site>("sites", &Site::ID)
        .col("id", &Site::ID)
        .col("organization_id", &Site::OrganizationID)
        .col("name", &Site::Name)
        .col("address", &Site::Address)
        .col("tz_location", &Site::TimeZoneLocation)
        .col("lat", &Site::Lat)
        .col("long", &Site::Long)
        .col("updated_at", &Site::UpdatedAt);
    return t;
}

template <>
const TableSchema<Area>& tableOf<Area>()
{
    static const auto t = TableSchema<Area>("areas", &Area::ID)
        .col("id", &Area::ID)
        .col("site_id", &Area::SiteID)
        .col("name", &Area::Name)
        .col("updated_at", &Area::UpdatedAt);
    return t;
}

template <>
const TableSchema<Network>& tableOf<Network>()
{
    static const auto t = TableSchema<Network>("networks", &Network::ID)
        .col("id", &Network::ID)
        .col("area_id", &Network::AreaID)
        .col("name", &Network::Name)
        .col("updated_at", &Network::UpdatedAt);
    return t;
}

template <>
const TableSchema<Node>& tableOf<Node>()
{
    // Hand-written SQL names product_code, network_id and sn directly, so renaming a column here
    // means changing those queries too.
    static const auto t = TableSchema<Node>("nodes", &Node::ID)
        .col("id", &Node::ID)
        .col("network_id", &Node::NetworkID)
        .col("product_code", &Node::ProductCode)
        .col("node_type", &Node::NodeType)
        .col("sn", &Node::SerialNumber)
        .col("name", &Node::Name)
        .col("attributes", &Node::Attributes)
        .col("updated_at", &Node::UpdatedAt);
    return t;
}

template <>
const TableSchema<User>& tableOf<User>()
{
    // The two role flags are stored without the Is prefix of their members.
    static const auto t = TableSchema<User>("users", &User::ID)
        .col("id", &User::ID)
        .col("organization_id", &User::OrganizationID)
        .col("name", &User::Name)
        .col("email", &User::Email)
        .col("superuser", &User::IsSuperuser)
        .col("org_admin", &User::IsOrgAdmin)
        .col("updated_at", &User::UpdatedAt);
    return t;
}

} // namespace db
