/*
 * Checks the functions that turn values into table text: delays, names padded so that they sort by
 * number, sensor intervals and sensor modes, and the size a delegate asks for. Nearly all of it is
 * driven by lists of input and expected text, so a new edge case is one more entry.
 */
#include <gtest/gtest.h>

#include <QModelIndex>
#include <QStyleOptionViewItem>

#include "customitemdelegate.h"
#include "sensorcontainermodel.h"
#include "tabletext.h"

// Minutes appear from 60 and hours from 3600, and hours do not roll over into days: 90061 = 25 *
// 3600 + 60 + 1 gives 25h 01m 01s. The last two cases fix what happens past 32 bits: the results
// are those of the value cut to a signed int, -1 and 0. They need an unsigned long of 64 bits.
TEST(TableText, DelayTexts)
{
    const struct
    {
        unsigned long delay;
        const char* text;
    } cases[] = {
        {0, "00s"},          {7, "07s"},           {59, "59s"},         {60, "01m 00s"},
        {90, "01m 30s"},     {3599, "59m 59s"},    {3600, "1h 00m 00s"}, {86399, "23h 59m 59s"},
        {90061, "25h 01m 01s"}, {4294967295ul, "-1s"}, {4294967296ul, "00s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(convertDelayToStr(c.delay), QLatin1String(c.text)) << c.delay;
}

// Each run of ASCII digits is brought to ten digits, so that comparing texts orders them by
// number; whitespace is trimmed and its runs become one space. Surplus leading zeros are dropped.
// A longer number is split after its tenth digit and the rest padded anew: 123456789012 becomes
// 1234567890 followed by 0000000012.
TEST(TableText, SortSafeStrings)
{
    // Both forms; the one writing into a room reuses it from case to case,
    // shorter after longer.
    QString room = QStringLiteral("a room longer than the cases 1234567890");
    const auto expectSafe = [&](const QString& in, const QString& out) {
        EXPECT_EQ(makeStringSortSafe(in), out) << qPrintable(in);
        // The result may refer to the room or to the input itself, so it is valid just as long as
        // both are left alone.
        const QString& safe = makeStringSortSafe(in, room);
        EXPECT_EQ(safe, out) << qPrintable(in);
    };
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"F2", "F0000000002"},
        {"F10", "F0000000010"},
        {"Zone 7", "Zone 0000000007"},
        {"  Row   12b3  ", "Row 0000000012b0000000003"},
        {"A-10", "A-0000000010"},
        {"no digits", "no digits"},
        {"000000000001234", "0000001234"},
        {"123456789012", "12345678900000000012"},
    };
    for (const auto& c : cases)
        expectSafe(QString::fromLatin1(c.in), QString::fromLatin1(c.out));
    // Whitespace of every kind, padded and ten-digit numbers, other digits.
    const struct
    {
        QString in;
        QString out;
    } more[] = {
        {QStringLiteral("a\t\n b  5 "), QStringLiteral("a b 0000000005")},
        {QStringLiteral("F0000000002"), QStringLiteral("F0000000002")},
        {QStringLiteral("9999999999x"), QStringLiteral("9999999999x")},
        {QStringLiteral("00000000000000000007"), QStringLiteral("0000000007")},
        {QStringLiteral("10000000000"), QStringLiteral("10000000000000000000")},
        {QStringLiteral("\u00a0F\u0663 3\u00a0"), QStringLiteral("F\u0663 0000000003")},
        {QString(), QString()},
    };
    for (const auto& c : more)
        expectSafe(c.in, c.out);
    // Too large for 64 bits: left as it is up to the tenth digit, then the search goes on inside it.
    const QString big = QStringLiteral("123456789012345678901234");
    EXPECT_TRUE(makeStringSortSafe(big).startsWith(QStringLiteral("1234567890")));
    // Unpadded, F10 would sort before F2, because the character 1 comes before 2.
    EXPECT_LT(makeStringSortSafe(QStringLiteral("F2")), makeStringSortSafe(QStringLiteral("F10")));
    // A text that stays as it is is given back itself.
    const QString plain = QStringLiteral("no digits");
    // Compares addresses, not contents: an unchanged text must come back without a copy.
    EXPECT_EQ(&makeStringSortSafe(plain, room), &plain);
}

// Parts that are zero are left out and nothing is padded: 3660 gives 1h:1m and 61 gives 1m:1s. For
// modes the second argument decides whether names exist at all: with 6 an unknown mode is Error,
// with 3 even mode 1 is N.A.
TEST(TableText, SensorIntervalsAndModes)
{
    const struct
    {
        unsigned int seconds;
        const char* text;
    } cases[] = {{0, "N.A."},  {30, "30s"},      {61, "1m:1s"},   {90, "1m:30s"},
                 {3600, "1h"}, {3660, "1h:1m"}, {3725, "1h:2m:5s"}, {7260, "2h:1m"}};
    for (const auto& c : cases)
        EXPECT_EQ(SensorContainerModel::frequencyToString(c.seconds), QLatin1String(c.text)) << c.seconds;
    EXPECT_EQ(SensorContainerModel::modeToString(1, 6), QStringLiteral("Vibration"));
    EXPECT_EQ(SensorContainerModel::modeToString(2, 6), QStringLiteral("Impact"));
    EXPECT_EQ(SensorContainerModel::modeToString(9, 6), QStringLiteral("Error"));
    EXPECT_EQ(SensorContainerModel::modeToString(1, 3), QStringLiteral("N.A."));
}

TEST(TableText, DelegateAsksForFiftyByTwenty)
{
    CustomItemDelegate d;
    EXPECT_EQ(d.sizeHint(QStyleOptionViewItem(), QModelIndex()), QSize(50, 20));
}
