#include <gtest/gtest.h>

#include "fixturerecorddelta.h"
#include "pmu_remote.h"

TEST(FixtureRecordDelta, CarriesOnlyWhatTheCopyChangedAndKeepsTheMapsOwnEdits)
{
    PMU_Remote map(0x71000001, 0x0001);
    map.m_mapName = "Hall";
    map.m_flags = 0x10;
    PMU_Remote copy;
    PMU_Remote sent;
    FixtureRecordDelta::copyValues(map, copy);
    FixtureRecordDelta::copyValues(copy, sent);
    EXPECT_EQ(copy.m_EEsn, 0x71000001u);
    EXPECT_EQ(copy.m_mapName, "Hall");
    EXPECT_TRUE(FixtureRecordDelta::take(copy, sent).isEmpty());

    // The worker learns; meanwhile the map's record is edited on the GUI thread.
    copy.m_EEsn = 0x71000002;
    copy.m_EELightBarFWVer[3] = 0x0102;
    copy.m_EEDaliDimCurve = {1, 2, 3};
    copy.m_flags |= 0x40;
    map.m_mapName = "Hall 2";
    map.m_flags |= 0x8;

    const FixtureRecordDelta d = FixtureRecordDelta::take(copy, sent);
    ASSERT_FALSE(d.isEmpty());
    d.applyTo(map);
    EXPECT_EQ(map.m_EEsn, 0x71000002u);
    EXPECT_EQ(map.m_EELightBarFWVer[3], 0x0102u);
    EXPECT_EQ(map.m_EEDaliDimCurve, (QList<int> {1, 2, 3}));
    EXPECT_EQ(map.m_flags, 0x10u | 0x8u | 0x40u);
    EXPECT_EQ(map.m_mapName, "Hall 2");
    EXPECT_TRUE(FixtureRecordDelta::take(copy, sent).isEmpty());

    // A bit the copy clears is cleared on the map, the others stay.
    copy.m_flags &= ~0x40u;
    FixtureRecordDelta::take(copy, sent).applyTo(map);
    EXPECT_EQ(map.m_flags, 0x10u | 0x8u);
}
