#pragma once
// A name whose last field (its last run of digits or of letters) can be
// stepped up or down, to propose the next name in a series.

#include <QString>

class KXName : public QString
{
public:
    KXName() = default;
    KXName(const QString& s) : QString(s) {}

    // Steps the last field; true when the text changed.
    bool updateField(bool increment);
};
