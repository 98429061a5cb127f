#include <gtest/gtest.h>

#include "goquote.h"
#include "goquotecases.h"

TEST(GoQuote, MatchesGoForEveryCase)
{
    EXPECT_EQ(kxtext::goQuote(""), "\"\"");
    for (const auto& c : goQuoteCases())
        EXPECT_EQ(kxtext::goQuote(c.text), c.quoted) << c.name;
}

TEST(GoQuote, PrintableEdges)
{
    struct Case
    {
        char32_t cp;
        bool prints;
    } cases[] = {
        {0x1F, false}, {0x20, true}, {0x7E, true}, {0x7F, false}, {0x9F, false}, {0xA0, false}, {0xA1, true},
        {0xAD, false}, {0x377, true}, {0x378, false}, {0x1680, false}, {0x2000, false}, {0xFFFD, true},
        {0xFFFE, false}, {0x1F600, true}, {0xE0100, true}, {0xE01F0, false}, {0x10FFFF, false}, {0x110000, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kxtext::isPrint(c.cp), c.prints) << std::hex << static_cast<uint32_t>(c.cp);
}
