#pragma once
#include <string>
#include <string_view>

namespace kxtext {

// The text in double quotes with Go's escapes (%q, strconv.Quote): \a \b \f \n
// \r \t \v, \\ and \", \xNN for each byte that is not valid UTF-8 and for other
// ASCII controls, \uNNNN or \UNNNNNNNN for code points that do not print;
// printable characters stay as they are.
std::string goQuote(std::string_view text);

// Whether a code point prints (Go's unicode.IsPrint): a letter, mark, number,
// punctuation, symbol or the ASCII space.
bool isPrint(char32_t c);

}  // namespace kxtext
