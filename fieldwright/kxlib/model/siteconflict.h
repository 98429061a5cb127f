#pragma once
// One setting in which two site configurations differ, as shown to the user.

#include <QString>

class SiteConflict
{
public:
    QString label;
    QString firstValue;
    QString secondValue;
};
