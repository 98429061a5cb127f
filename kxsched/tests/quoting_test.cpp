/*
 * Runs each shared quoting case through Weekdays validation and expects the rejected text, quoted,
 * twice in the error message.
 */
#include <gtest/gtest.h>

#include "goquotecases.h"
#include "weekdays.h"

TEST(WeekdaysQuoting, RejectedTextsAreQuotedAsGoDoes)
{
    for (const auto& c : goQuoteCases()) {
        const auto r = kxsched::Weekdays(c.text).Validate();
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error(), "Found excessive/unsupported characters " + c.quoted + " in Weekday string " + c.quoted)
            << c.name;
    }
}
