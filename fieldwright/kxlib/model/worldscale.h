#pragma once
// The map's scale in map units per metre, with an offset kept beside it.

#include <QDomDocument>
#include <QDomElement>
#include <QString>

class WorldScale
{
public:
    WorldScale() = default;
    virtual ~WorldScale() = default;

    static const QString s_tagname;

    void clear();
    // Lenient: a 0 on either side matches anything.
    bool equals(const WorldScale& other, bool lenient) const;
    // Appends "XPPM", "YPPM", "XOff" and "YOff" to the element.
    void toDomElement(QDomDocument& doc, QDomElement& element) const;
    // Takes each of the four children that reads as a number; the rest stay.
    void fromDomElement(const QDomElement& element);

    double m_xPPM = 0;
    double m_yPPM = 0;
    double m_xOff = 0;
    double m_yOff = 0;
};
