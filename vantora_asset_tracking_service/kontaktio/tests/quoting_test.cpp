/*
 * Feeds each shared quoting case to New as a URL and to GetUniqueID as a namespace, and expects
 * the Go-style quoted text in both errors.
 */
#include <gtest/gtest.h>

#include "goquotecases.h"
#include "kontaktio.h"

TEST(KontaktIoQuoting, BadAddressesAndIdsAreQuotedAsGoDoes)
{
    kontaktio::KontaktIoConfig config;
    config.KontaktIoUrl = "http://127.0.0.1:1";
    auto k = kontaktio::KontaktIo::New(config);
    ASSERT_TRUE(k) << k.error();
    // A case must fail both as a URL and by not being 20 characters long.
    for (const auto& c : goQuoteCases()) {
        kontaktio::KontaktIoConfig bad;
        bad.KontaktIoUrl = c.text;
        const auto made = kontaktio::KontaktIo::New(bad);
        ASSERT_FALSE(made) << c.name;
        EXPECT_EQ(made.error(), "invalid url: " + c.quoted) << c.name;

        const auto r = (*k)->GetUniqueID(c.text, "0123456789ab");
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error().message, "invalid namespace " + c.quoted + ": not 20 chars") << c.name;
    }
}
