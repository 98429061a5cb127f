/*
 * Feeds the shared quoting cases through ValidatePolicy and compares the quoted subject in the
 * error text.
 */
#include <gtest/gtest.h>

#include "goquotecases.h"
#include "kxpolicy.h"

TEST(KXPolicyQuoting, FailedSubjectsAreQuotedAsGoDoes)
{
    for (const auto& c : goQuoteCases()) {
        kxpolicy::PolicyDocument p;
        p.subjects = {"x:" + c.text};
        const auto r = kxpolicy::ValidatePolicy(p);
        ASSERT_FALSE(r) << c.name;
        // substr(1) drops the opening quote, which here stands before "x:".
        EXPECT_EQ(r.error(), "Failed validate subject \"x:" + c.quoted.substr(1) +
                                 ": wrong use of delimiter \":\" in subject")
            << c.name;
    }
}
