#include <gtest/gtest.h>

#include "secretmask.h"

TEST(SecretMask, HidesKeyRegisterValuesOnly)
{
    struct Case { QString in, out; };
    const Case cases[] = {
        {"S0073 0011AABB\r", "S0073 ********\r"},
        {"G0073: 0011AABB", "G0073:*********"},
        {"  S0073: 0011", "  S0073:*****"},
        {"G0073", "G0073"},
        {"S003B 0050C2BDAF000107", "S003B 0050C2BDAF000107"},
        {"S00730 1234", "S00730 1234"},
        {"T BUS0073 X", "T BUS0073 X"},
        {"S0073 AB\rS0002 CD\n", "S0073 **\rS0002 CD\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SecretMask::maskLine(c.in), c.out) << c.in.toStdString();
}

TEST(SecretMask, StreamPiecesKeepTheirLineContext)
{
    SecretMask mask;
    EXPECT_EQ(mask.feed(QString("G00")), "G00");
    EXPECT_EQ(mask.feed(QString("73: A")), "73:**");
    EXPECT_EQ(mask.feed(QByteArray("BC\r\nG0002: 1")), QByteArray("**\r\nG0002: 1"));
    EXPECT_EQ(mask.feed(QString("2\r")), "2\r");
}

TEST(SecretMask, RepliesOfKeyCommandsAreMasked)
{
    EXPECT_TRUE(SecretMask::isSecretPrefix("G0073"));
    EXPECT_TRUE(SecretMask::isSecretPrefix("S0073"));
    EXPECT_FALSE(SecretMask::isSecretPrefix("G0002"));
    EXPECT_EQ(SecretMask::maskValue("G0073", "ABCD"), "****");
    EXPECT_EQ(SecretMask::maskValue("G0002", "ABCD"), "ABCD");
}
