#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "jsonprint.h"
#include "resourceid.h"

using api::ResourceID;
using api::ResourceIDFromString;

TEST(ResourceIDTest, TextFormVectors)
{
    const struct { std::int64_t n; const char* text; } cases[] = {
        {1, "2"}, {57, "Z"}, {58, "21"}, {100, "2J"}, {123456789, "bUKpk"},
        {std::numeric_limits<std::int64_t>::max(), "npL6MjP8Qfc"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResourceID::of(c.n).String(), c.text) << c.n;
        auto id = ResourceIDFromString(c.text);
        ASSERT_TRUE(id) << c.text;
        EXPECT_EQ(*id, ResourceID::of(c.n)) << c.text;
    }
}

TEST(ResourceIDTest, UnsetAndNonPositive)
{
    for (const char* text : {"", "null", "NULL", "nUlL", "Null"}) {
        auto id = ResourceIDFromString(text);
        ASSERT_TRUE(id) << text;
        EXPECT_FALSE(id->Valid) << text;
        EXPECT_EQ(id->String(), "null");
    }
    for (const char* text : {"1", "111"}) {
        auto id = ResourceIDFromString(text);
        ASSERT_TRUE(id);
        EXPECT_EQ(*id, ResourceID::of(0));
        EXPECT_EQ(id->String(), "");
    }
    EXPECT_EQ(ResourceID::of(-5).String(), "");
    EXPECT_EQ(ResourceIDFromString("112J").value(), ResourceID::of(100));
    // 2^63 keeps its 64 bits as the most negative number.
    auto wrapped = ResourceIDFromString("npL6MjP8Qfd");
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(wrapped->Int64, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(wrapped->String(), "");
}

TEST(ResourceIDTest, IllegalBytesNameTheirIndex)
{
    const struct { std::string text; int index; } cases[] = {
        {"0", 0}, {"l", 0}, {"I", 0}, {"O", 0}, {"\xc3\xa9", 0},
        {"2l", 1}, {"2J ", 2}, {" 2J", 0}, {"nullx", 2},
    };
    for (const auto& c : cases) {
        auto id = ResourceIDFromString(c.text);
        ASSERT_FALSE(id) << c.text;
        EXPECT_EQ(id.error(), "illegal base58 data at input byte " + std::to_string(c.index)) << c.text;
    }
}

TEST(ResourceIDTest, ValuesBeyond64BitsAreRefused)
{
    // 2^64 - 1 is the largest value that fits; 2^64 and longer texts do not.
    auto top = ResourceIDFromString("JPwcyDCgEup");
    ASSERT_TRUE(top);
    EXPECT_EQ(top->Int64, -1);
    for (const char* text : {"JPwcyDCgEuq", "ZZZZZZZZZZZZ", "2111111111111"}) {
        auto id = ResourceIDFromString(text);
        ASSERT_FALSE(id) << text;
        EXPECT_TRUE(id.error().starts_with("base58 value too large at input byte ")) << id.error();
    }
    // Leading zero digits add no value.
    EXPECT_TRUE(ResourceIDFromString("1111111111111111JPwcyDCgEup"));
}

TEST(ResourceIDTest, RoundTripsEveryPositiveNumber)
{
    std::mt19937_64 rng(58);
    std::vector<std::int64_t> numbers;
    for (std::int64_t p = 1; p < std::numeric_limits<std::int64_t>::max() / 58; p *= 58)
        numbers.insert(numbers.end(), {p - 1 > 0 ? p - 1 : 1, p, p + 1});
    for (int i = 0; i < 20000; ++i)
        numbers.push_back(std::int64_t(rng() >> 1) | 1);
    numbers.push_back(std::numeric_limits<std::int64_t>::max());
    for (auto n : numbers) {
        const auto text = ResourceID::of(n).String();
        ASSERT_LE(text.size(), 11u);
        ASSERT_EQ(ResourceIDFromString(text).value(), ResourceID::of(n)) << n;
    }
}

TEST(ResourceIDTest, JsonForm)
{
    EXPECT_EQ(ResourceID{}.MarshalJSON(), "null");
    EXPECT_EQ(ResourceID::of(100).MarshalJSON(), "\"2J\"");
    EXPECT_EQ(ResourceID::of(0).MarshalJSON(), "\"\"");

    const struct { const char* json; ResourceID want; } reads[] = {
        {"null", {}}, {"\"2J\"", ResourceID::of(100)}, {"\"null\"", {}}, {"\"NuLL\"", {}},
        {"\"x0\"", {}}, {"\"\"", ResourceID::of(0)}, {"\"ZZZZZZZZZZZZ\"", {}},
    };
    for (const auto& r : reads) {
        ResourceID id = ResourceID::of(7);
        EXPECT_TRUE(id.UnmarshalJSON(r.json)) << r.json;
        EXPECT_EQ(id, r.want) << r.json;
    }
    for (const char* bad : {"5", "true", "{}", "[]"}) {
        ResourceID id = ResourceID::of(7);
        EXPECT_FALSE(id.UnmarshalJSON(bad)) << bad;
        EXPECT_FALSE(id.Valid) << bad;
    }
}
