#include "mapitemline.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QStyleOptionGraphicsItem>

MapItemLine::MapItemLine(unsigned int id) : MapItem(id)
{
}

MapItemLine::MapItemLine(const MapItemLine* other, unsigned int id) : MapItem(id)
{
    if (!other)
        return;
    m_color = other->m_color;
    setLine(other->m_line.translated(other->pos()));
}

void MapItemLine::setLine(const QLineF& l)
{
    prepareGeometryChange();
    const QPointF origin(qMin(l.x1(), l.x2()), qMin(l.y1(), l.y2()));
    setPosExactly(origin);
    m_line = l.translated(-origin);
    update();
}

QRectF MapItemLine::rect() const
{
    return QRectF(m_line.p1(), m_line.p2()).normalized().translated(pos());
}

void MapItemLine::setRect(const QRectF& r)
{
    const QLineF scene = m_line.translated(pos());
    const QPointF left = scene.x1() <= scene.x2() ? scene.p1() : scene.p2();
    const QPointF right = scene.x1() <= scene.x2() ? scene.p2() : scene.p1();
    if (right.y() <= left.y())
        setLine(r.x(), r.y() + r.height(), r.x() + r.width(), r.y());
    else
        setLine(r.x(), r.y(), r.x() + r.width(), r.y() + r.height());
}

QRectF MapItemLine::boundingRect() const
{
    return QRectF(m_line.p1(), m_line.p2()).normalized().adjusted(-6, -6, 6, 6);
}

QPainterPath MapItemLine::shape() const
{
    QPainterPath path(m_line.p1());
    path.lineTo(m_line.p2());
    QPainterPathStroker stroker;
    stroker.setWidth(15);
    return stroker.createStroke(path);
}

void MapItemLine::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    if (option->state & QStyle::State_Selected) {
        painter->setPen(QPen(highlightColor, 12));
        painter->drawLine(m_line);
    }
    painter->setPen(QPen(m_color, 1));
    painter->drawLine(m_line);
}

bool MapItemLine::toDomElementWorker(QDomElement element, int)
{
    const QLineF l = m_line.translated(pos());
    element.setAttribute(QStringLiteral("x1"), QString("%1").arg(l.x1()));
    element.setAttribute(QStringLiteral("y1"), QString("%1").arg(l.y1()));
    element.setAttribute(QStringLiteral("x2"), QString("%1").arg(l.x2()));
    element.setAttribute(QStringLiteral("y2"), QString("%1").arg(l.y2()));
    return true;
}

RVOpenStatus MapItemLine::fromDomElementWorker(RVModel*, int, bool)
{
    double v[4] = {};
    const char* names[4] = {"x1", "y1", "x2", "y2"};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = getAttribute(QString::fromLatin1(names[i])).toDouble(&ok);
        if (!ok)
            return RVOpenStatus::ContentError;
    }
    setLine(v[0], v[1], v[2], v[3]);
    return RVOpenStatus::Success;
}
