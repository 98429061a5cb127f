#include "mapitemrect.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>

MapItemRect::MapItemRect(unsigned int id) : MapItem(id)
{
}

MapItemRect::MapItemRect(const MapItemRect* other, unsigned int id) : MapItem(id)
{
    if (!other)
        return;
    m_color = other->m_color;
    setRect(other->rect());
}

void MapItemRect::setRect(const QRectF& r)
{
    prepareGeometryChange();
    setPosExactly(r.topLeft());
    localRect = QRectF(0, 0, r.width(), r.height());
    update();
}

QRectF MapItemRect::rect() const
{
    return QRectF(pos().x(), pos().y(), localRect.width(), localRect.height());
}

QRectF MapItemRect::boundingRect() const
{
    return localRect.adjusted(-6, -6, 6, 6);
}

void MapItemRect::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    painter->setBrush(Qt::NoBrush);
    if (option->state & QStyle::State_Selected) {
        painter->setPen(QPen(highlightColor, 12));
        painter->drawRect(localRect);
    }
    painter->setPen(QPen(m_color, 1));
    painter->drawRect(localRect);
}

bool MapItemRect::toDomElementWorker(QDomElement element, int)
{
    element.setAttribute(QStringLiteral("x"), QString("%1").arg(pos().x()));
    element.setAttribute(QStringLiteral("y"), QString("%1").arg(pos().y()));
    element.setAttribute(QStringLiteral("w"), QString("%1").arg(localRect.width()));
    element.setAttribute(QStringLiteral("h"), QString("%1").arg(localRect.height()));
    return true;
}

RVOpenStatus MapItemRect::fromDomElementWorker(RVModel*, int, bool)
{
    double v[4] = {};
    const char* names[4] = {"x", "y", "w", "h"};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = getAttribute(QString::fromLatin1(names[i])).toDouble(&ok);
        if (!ok)
            return RVOpenStatus::ContentError;
    }
    setRect(v[0], v[1], v[2], v[3]);
    return RVOpenStatus::Success;
}
