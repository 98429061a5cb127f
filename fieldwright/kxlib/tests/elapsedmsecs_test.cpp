/*
 * Checks that elapsedMsecs counts an earlier "now" as the next day: 23:59:59.500 to 0:00:00.250
 * gives 500 + 250 = 750.
 */
#include <gtest/gtest.h>

#include "elapsedmsecs.h"

TEST(ElapsedMsecs, CountsForwardAcrossMidnight)
{
    struct Case { QTime start, now; int ms; };
    const Case cases[] = {
        {QTime(10, 0, 0, 0), QTime(10, 0, 1, 250), 1250},
        {QTime(10, 0, 0, 0), QTime(10, 0, 0, 0), 0},
        {QTime(23, 59, 59, 500), QTime(0, 0, 0, 250), 750},
        {QTime(0, 0, 0, 1), QTime(0, 0, 0, 0), 86399999},
    };
    for (const Case& c : cases)
        EXPECT_EQ(elapsedMsecs(c.start, c.now), c.ms) << c.start.toString().toStdString();
}
