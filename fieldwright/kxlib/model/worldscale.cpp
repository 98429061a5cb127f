/*
 * Keeps four scale and offset numbers, compares them and stores them as child elements. The writer
 * emits all four, and the reader accepts them in any order and ignores other tags.
 */
#include "worldscale.h"

#include <cmath>

#include "kxdebug.h"
#include "mapnumber.h"

const QString WorldScale::s_tagname = QStringLiteral("WorldScale");

void WorldScale::clear()
{
    m_xPPM = m_yPPM = m_xOff = m_yOff = 0;
}

bool WorldScale::equals(const WorldScale& other, bool lenient) const
{
    const double mine[] = {m_xPPM, m_yPPM, m_xOff, m_yOff};
    const double theirs[] = {other.m_xPPM, other.m_yPPM, other.m_xOff, other.m_yOff};
    for (int i = 0; i < 4; ++i) {
        // Exact comparison, without a tolerance.
        if (mine[i] == theirs[i])
            continue;
        // Zero stands for unset here: 20 against 0 passes leniently, 20 against 25 fails. An
        // offset that is really 0 is treated the same way.
        if (lenient && (mine[i] == 0 || theirs[i] == 0))
            continue;
        return false;
    }
    return true;
}

void WorldScale::toDomElement(QDomDocument& doc, QDomElement& element) const
{
    const std::pair<const char*, double> values[] = {
        {"XPPM", m_xPPM}, {"YPPM", m_yPPM}, {"XOff", m_xOff}, {"YOff", m_yOff}};
    for (const auto& [tag, value] : values) {
        QDomElement child = doc.createElement(QString::fromLatin1(tag));
        child.appendChild(doc.createTextNode(MapNumber::general(value)));
        element.appendChild(child);
    }
}

void WorldScale::fromDomElement(const QDomElement& element)
{
    // Fields are not reset first, so an absent child leaves its old value. Of repeated tags the
    // last readable one wins.
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString tag = child.tagName();
        // Picks the target field by tag; a null pointer marks an unknown tag, which is skipped
        // without a log line.
        double* field = tag == QLatin1String("XPPM")   ? &m_xPPM
                        : tag == QLatin1String("YPPM") ? &m_yPPM
                        : tag == QLatin1String("XOff") ? &m_xOff
                        : tag == QLatin1String("YOff") ? &m_yOff
                                                       : nullptr;
        if (!field)
            continue;
        // Not a number, or not finite (nan, inf, and values beyond single
        // precision): the field keeps its value.
        double v = 0;
        if (MapNumber::parseFloat(child.text(), &v) && std::isfinite(v))
            *field = v;
        else
            KXDebug(100, "void WorldScale::fromDomElement(const QDomElement &)")
                << "Couldn't convert" << tag << "from" << child.text();
    }
}
