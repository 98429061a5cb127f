#pragma once
// The map's scale in map units per metre, with an offset kept beside it.

#include <QString>

class WorldScale
{
public:
    WorldScale() = default;
    virtual ~WorldScale() = default;

    static const QString s_tagname;

    double m_xPPM = 0;
    double m_yPPM = 0;
    double m_xOff = 0;
    double m_yOff = 0;
};
