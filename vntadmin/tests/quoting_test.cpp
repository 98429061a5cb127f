/*
 * Checks vntadmin::quote against every goQuoteCases entry, naming the failing case.
 */
#include <gtest/gtest.h>

#include "goquotecases.h"
#include "output.h"

TEST(VntadminQuoting, QuoteMatchesGo)
{
    for (const auto& c : goQuoteCases())
        EXPECT_EQ(vntadmin::quote(c.text), c.quoted) << c.name;
}
