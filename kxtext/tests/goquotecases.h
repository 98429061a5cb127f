#pragma once
#include <string>
#include <vector>

// Texts and what Go's %q (strconv.Quote) prints for them. None holds a ':' or
// a digit 0-7, and none reads as a hexadecimal number, so callers can put each
// into their own messages.
struct GoQuoteCase
{
    const char* name;
    std::string text;
    std::string quoted;
};

inline const std::vector<GoQuoteCase>& goQuoteCases()
{
    using namespace std::string_literals;
    static const std::vector<GoQuoteCase> s_cases = {
        {"plain", "plain text", R"("plain text")"},
        {"named escapes", "\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
        {"line feed", "one\ntwo", R"("one\ntwo")"},
        {"other controls", "\x00\x01\x1b\x1f\x7f"s, R"("\x00\x01\x1b\x1f\x7f")"},
        {"quotes", "say \"hi\" it's", R"("say \"hi\" it's")"},
        {"backslashes", "C\\dir\\", R"("C\\dir\\")"},
        {"printable unicode", "h\xc3\xa9llo \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80",
         "\"h\xc3\xa9llo \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80\""},
        {"replacement character", "\xef\xbf\xbd", "\"\xef\xbf\xbd\""},
        {"invalid byte", "x\xffy", R"("x\xffy")"},
        {"cut sequence", "\xe2\x82", R"("\xe2\x82")"},
        {"lead byte at end", "n\xc3", R"("n\xc3")"},
        {"surrogate", "\xed\xa0\x80", R"("\xed\xa0\x80")"},
        {"overlong slash", "\xc0\xaf", R"("\xc0\xaf")"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", R"("\xf4\x90\x80\x80")"},
        {"C1 control", "\xc2\x85", R"("\u0085")"},
        {"no-break space", "\xc2\xa0", R"("\u00a0")"},
        {"soft hyphen", "\xc2\xad", R"("\u00ad")"},
        {"zero width space", "\xe2\x80\x8b", R"("\u200b")"},
        {"line separator", "\xe2\x80\xa8", R"("\u2028")"},
        {"byte order mark", "\xef\xbb\xbf", R"("\ufeff")"},
        {"ideographic space", "\xe3\x80\x80", R"("\u3000")"},
        {"private use", "\xee\x80\x80", R"("\ue000")"},
        {"unassigned", "\xcd\xb8", R"("\u0378")"},
        {"language tag", "\xf3\xa0\x80\x81", R"("\U000e0001")"},
        {"last code point", "\xf4\x8f\xbf\xbf", R"("\U0010ffff")"},
        {"mixed", "t\xc3\xa9\tx\xff\"\xe2\x80\x8b", R"("t)" "\xc3\xa9" R"(\tx\xff\"\u200b")"},
    };
    return s_cases;
}
