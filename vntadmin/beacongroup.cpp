/*
 * Binds the shared collection steps to beacon_groups and offers them as the assettaggroup command.
 * The constant Set has static lifetime, which the command needs because its actions keep a pointer
 * to it.
 */
#include "beaconcollections.h"
#include "families.h"

namespace vntadmin {

namespace {

void groupHeader()
{
    print(strf("%-11s  %-24s", "id", "name") + "\n" + strf("%-11s  %-24s", "--", "----") + "\n");
}

void groupRow(const models::BeaconGroup& g)
{
    print(strf("%-11s  %-24s\n", g.ID.String().c_str(), g.Name.c_str()));
}

const beaconsets::Set<models::BeaconGroup> kGroups{
    {"assettaggroup", "atg", "asset tag group commands", "beacon_groups", "GetBeaconGroups", "group",
     "asset_tag_group_id"},
    &solvane::client::Client::GetBeaconGroup,
    patchAssetTagGroup,
    groupHeader,
    groupRow,
};

}  // namespace

CLI::App_p assetTagGroupCommand()
{
    return kGroups.command();
}

}  // namespace vntadmin
