#include <gtest/gtest.h>

#include <openssl/x509.h>

#include "x509name.h"

TEST(X509Name, CommonNameInUtf8LastOneWins)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, std::string>> entries;  // type, bytes
        std::string cn;
    } cases[] = {
        {"none", {}, ""},
        {"plain", {{MBSTRING_ASC, "Gateway CA"}}, "Gateway CA"},
        {"utf-8", {{MBSTRING_UTF8, "Z\xc3\xbcrich"}}, "Z\xc3\xbcrich"},
        {"bmp string", {{V_ASN1_BMPSTRING, std::string("\x00Z\x00\xfc", 4)}}, "Z\xc3\xbc"},
        {"several", {{MBSTRING_ASC, "first"}, {MBSTRING_ASC, "second"}}, "second"},
    };
    for (const auto& c : cases) {
        X509_NAME* name = X509_NAME_new();
        X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Org"), -1, -1,
                                   0);
        for (const auto& [type, bytes] : c.entries)
            ASSERT_EQ(X509_NAME_add_entry_by_NID(name, NID_commonName, type,
                                                 reinterpret_cast<const unsigned char*>(bytes.data()),
                                                 static_cast<int>(bytes.size()), -1, 0),
                      1)
                << c.name;
        EXPECT_EQ(pt7usb::commonName(name), c.cn) << c.name;
        X509_NAME_free(name);
    }
    EXPECT_EQ(pt7usb::commonName(nullptr), "");
}
