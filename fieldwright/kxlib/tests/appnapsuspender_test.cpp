/*
 * Checks that two AppNapSuspender objects hold separate activities, by following the process-wide
 * count and the log through suspend and resume.
 */
#include <gtest/gtest.h>

#include "appnapsuspender.h"
#include "logcapture.h"
#include "processactivity.h"

TEST(AppNapSuspender, EachHolderKeepsItsOwnActivity)
{
    // Other code in the process may hold activities, so the counts are compared with this start
    // value and not with 0.
    const int before = ProcessActivity::activeCount();
    fwtest::LogCapture log(999);
    AppNapSuspender first;
    AppNapSuspender second;
    EXPECT_EQ(ProcessActivity::activeCount(), before);
    first.suspend();
    second.suspend();
    EXPECT_EQ(ProcessActivity::activeCount(), before + 2);
    first.resume();
    EXPECT_EQ(ProcessActivity::activeCount(), before + 1);
    second.resume();
    EXPECT_EQ(ProcessActivity::activeCount(), before);
    EXPECT_EQ(log.matching("AppNapSuspender suspend").size(), 2);
    EXPECT_EQ(log.matching("AppNapSuspender resume").size(), 2);

    // Resuming with no activity held only logs.
    first.resume();
    EXPECT_EQ(ProcessActivity::activeCount(), before);
    EXPECT_EQ(log.matching("AppNapSuspender resume").size(), 3);
}
