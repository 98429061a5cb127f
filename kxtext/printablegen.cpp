// Writes the ranges of printable.inc. Not part of the build; run by hand when
// the Unicode version moves:
//   g++ printablegen.cpp -licuuc -o /tmp/printablegen && /tmp/printablegen
#include <cstdio>

#include <unicode/uchar.h>

namespace {

bool prints(UChar32 c)
{
    if (c == 0x20)
        return true;
    switch (u_charType(c)) {
    case U_UPPERCASE_LETTER: case U_LOWERCASE_LETTER: case U_TITLECASE_LETTER: case U_MODIFIER_LETTER:
    case U_OTHER_LETTER: case U_NON_SPACING_MARK: case U_ENCLOSING_MARK: case U_COMBINING_SPACING_MARK:
    case U_DECIMAL_DIGIT_NUMBER: case U_LETTER_NUMBER: case U_OTHER_NUMBER: case U_DASH_PUNCTUATION:
    case U_START_PUNCTUATION: case U_END_PUNCTUATION: case U_CONNECTOR_PUNCTUATION: case U_OTHER_PUNCTUATION:
    case U_INITIAL_PUNCTUATION: case U_FINAL_PUNCTUATION: case U_MATH_SYMBOL: case U_CURRENCY_SYMBOL:
    case U_MODIFIER_SYMBOL: case U_OTHER_SYMBOL:
        return true;
    default:
        return false;
    }
}

}  // namespace

int main()
{
    std::printf("// Unicode %s.\n", U_UNICODE_VERSION);
    bool in = false;
    UChar32 lo = 0;
    int n = 0;
    for (UChar32 c = 0; c <= 0x110000; ++c) {
        const bool p = c <= 0x10FFFF && prints(c);
        if (p && !in) {
            in = true;
            lo = c;
        } else if (!p && in) {
            in = false;
            std::printf("{0x%04X, 0x%04X},%s", lo, c - 1, ++n % 4 ? " " : "\n");
        }
    }
    std::printf("\n// %d ranges\n", n);
}
