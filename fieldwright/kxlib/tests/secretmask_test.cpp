#include <gtest/gtest.h>

#include <QStringList>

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

TEST(SecretMask, SkippedPiecesKeepTheLineContext)
{
    // Whatever was skipped, the piece fed afterwards is masked as if all had been fed.
    struct Case { QStringList skipped; QString fed, out; };
    const QList<Case> cases = {
        {{"G00", "73: A"}, "BC\r", "**\r"},
        {{"S0073 AB\r", "G0002: 1"}, "2\r", "2\r"},
        {{"S0002 CD\nG0", "07"}, "3: 99", "3:***"},
        {{"B0000 0123456789ABCDEF0123456789"}, "S0073 1", "S0073 1"},
        {{"G0073: 11\r\n"}, "G0073: 22", "G0073:***"},
    };
    for (const Case& c : cases) {
        SecretMask mask;
        for (const QString& s : c.skipped)
            mask.skip(s);
        EXPECT_EQ(mask.feed(c.fed), c.out) << c.skipped.join('|').toStdString();
        SecretMask bytes;
        for (const QString& s : c.skipped)
            bytes.skip(s.toLatin1());
        EXPECT_EQ(bytes.feed(c.fed), c.out) << c.skipped.join('|').toStdString();
    }
}
