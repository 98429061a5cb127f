/*
 * Binds the shared collection steps to beacon_tags and offers them as the assettaglabel command,
 * with an extra column that counts the beacons of each label.
 */
#include "beaconcollections.h"
#include "families.h"

namespace vntadmin {

namespace {

void labelHeader()
{
    print(strf("%-11s  %-24s  %-9s", "id", "name", "asset tag ct") + "\n" +
          strf("%-11s  %-24s  %-9s", "--", "----", "------------") + "\n");
}

void labelRow(const models::BeaconTag& l)
{
    // Right-aligns the count to 12, the length of the "asset tag ct" title, which overruns its own
    // 9-wide field.
    print(strf("%-11s  %-24s  %12zu\n", l.ID.String().c_str(), l.Name.c_str(), l.BeaconIDs.size()));
}

const beaconsets::Set<models::BeaconTag> kLabels{
    {"assettaglabel", "atl", "asset tag label commands", "beacon_tags", "GetBeaconTags", "label",
     "asset_tag_label_id"},
    &solvane::client::Client::GetBeaconTag,
    patchAssetTagLabel,
    labelHeader,
    labelRow,
};

}  // namespace

CLI::App_p assetTagLabelCommand()
{
    return kLabels.command();
}

}  // namespace vntadmin
