/*
 * Saves the map's background picture to an XML element and loads it back, with the descriptive
 * values as attributes and the picture data as the element's text, so a value added to one worker
 * needs its counterpart in the other.
 */
#include "mapbackgroundimage.h"

bool MapBackgroundImage::toDomElementWorker(QDomElement element, int)
{
    element.setAttribute(QStringLiteral("name"), m_name);
    element.setAttribute(QStringLiteral("mimetype"), m_mimeType);
    element.setAttribute(QStringLiteral("scale"), QString::number(m_scale));
    element.setAttribute(QStringLiteral("opacity"), QString::number(m_opacity));
    element.setAttribute(QStringLiteral("width"), QString::number(m_size.width()));
    element.setAttribute(QStringLiteral("height"), QString::number(m_size.height()));
    element.appendChild(element.ownerDocument().createTextNode(QString::fromLatin1(m_data)));
    return true;
}

RVOpenStatus MapBackgroundImage::fromDomElementWorker(RVModel*, int, bool)
{
    // An absent attribute takes the fallback given here: no scale loads as 1, no width and height
    // as 0 by 0.
    m_name = getAttribute(QStringLiteral("name"));
    m_mimeType = getAttribute(QStringLiteral("mimetype"), QStringLiteral("unknown"));
    m_scale = getAttribute(QStringLiteral("scale"), QStringLiteral("1")).toDouble();
    m_opacity = getAttribute(QStringLiteral("opacity"), QStringLiteral("1")).toDouble();
    m_size = QSize(getAttribute(QStringLiteral("width"), QStringLiteral("0")).toInt(),
                   getAttribute(QStringLiteral("height"), QStringLiteral("0")).toInt());
    m_data = text().trimmed().toLatin1();
    // The picture now lives in m_data; clearing the text keeps the record from holding it twice.
    setText(QString());
    return RVOpenStatus::Success;
}
