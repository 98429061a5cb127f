#pragma once
#include <cstddef>
#include <string>

// Output conventions of every command: colours, printf-style texts, quoting.
namespace vntadmin {

std::string blue(const std::string& text);
std::string red(const std::string& text);
std::string green(const std::string& text);

// printf into a text.
[[gnu::format(printf, 1, 2)]] std::string strf(const char* format, ...);

// Text in double quotes with backslash escapes for quotes, backslashes and
// control or non-printable characters (the %q form).
std::string quote(const std::string& text);

// A text as Go's %-*.*s and %*s print it: cut to `precision` characters
// (no cut when negative), then padded with blanks to `width` characters, on
// the right (`left`) or on the left. Characters are UTF-8 code points.
std::string fmtText(const std::string& text, int width, int precision = -1, bool left = true);
// Number of UTF-8 code points.
size_t charCount(const std::string& text);

// The text with terminal control characters escaped (\xNN for C0 controls
// other than line feed and tab, DEL and escapes that are not this program's
// colours; \u00NN for C1 controls), so text from arguments and replies
// cannot drive the terminal.
std::string escapeControls(const std::string& text);

// Writes the text to standard output, its control characters escaped.
void print(const std::string& text);

}  // namespace vntadmin
