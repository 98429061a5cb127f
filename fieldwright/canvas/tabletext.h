#pragma once
// Texts of the data tables: delays in short form, and the sort key of a text
// in which runs of digits compare by value.

#include <QString>

// "07s", "01m 30s", "25h 01m 01s"; the low 32 bits read as signed seconds.
QString convertDelayToStr(unsigned long delay);
// Blanks simplified, every run of digits rewritten from its value with at
// least ten digits.
QString makeStringSortSafe(const QString& text);
// The same, as text itself when it stays as it is, else written into room,
// whose block is kept from one text to the next.
const QString& makeStringSortSafe(const QString& text, QString& room);
