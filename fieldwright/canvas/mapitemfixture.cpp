#include "mapitemfixture.h"

#include <QCursor>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include "pmu.h"

bool MapItemFixture::s_showNames = false;
bool MapItemFixture::s_showSerialNumbers = false;

MapItemFixture::MapItemFixture(unsigned int id) : MapItem(id)
{
    m_color = QColor(32, 32, 128);
    font.setPixelSize(10);
    fixRect();
    setAcceptHoverEvents(true);
}

MapItemFixture::MapItemFixture(const MapItemFixture* other, unsigned int id) : MapItemFixture(id)
{
    if (!other)
        return;
    setPos(other->pos());
    fillBrush = other->fillBrush;
    m_color = other->m_color;
}

void MapItemFixture::fixRect()
{
    const bool labels = s_showNames || s_showSerialNumbers;
    const QRectF r = labels ? QRectF(-14.5, -6.5, s_defaultLabelWidth, s_defaultFixtureHeight)
                            : QRectF(-6.5, -6.5, s_defaultFixtureWidth, s_defaultFixtureHeight);
    if (r != localRect) {
        prepareGeometryChange();
        localRect = r;
    }
}

void MapItemFixture::setFillColor(const QColor& color)
{
    fillBrush = QBrush(color);
    update();
}

QPoint MapItemFixture::getSnappedPoint(const QPointF& p)
{
    return QPoint(snap(int(p.x())), snap(int(p.y())));
}

QRectF MapItemFixture::rect() const
{
    return QRectF(pos().x() - localRect.width() / 2, pos().y() - localRect.height() / 2, localRect.width(),
                  localRect.height());
}

QRectF MapItemFixture::boundingRect() const
{
    return localRect.adjusted(-1.3, -1.3, 1.3, 1.3);
}

void MapItemFixture::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    fixRect();
    const bool selected = option->state & QStyle::State_Selected;
    painter->setClipRect(option->exposedRect);
    QPen pen((s_subtleSelected && !selected) ? QColor(Qt::lightGray) : QColor(Qt::black));
    pen.setWidthF(selected ? 3.0 : 1.0);
    painter->setPen(pen);
    if (!isEnabled())
        painter->setBrush(QBrush(Qt::gray));
    else if (s_subtleSelected && !selected)
        painter->setBrush(Qt::NoBrush);
    else
        painter->setBrush(fillBrush);
    painter->drawRoundedRect(localRect, 2, 2);
    if ((s_showNames || s_showSerialNumbers) && m_pmu) {
        painter->setFont(font);
        const QString label = s_showNames ? m_pmu->m_mapName.left(4) : m_pmu->getEESNStr().right(4);
        painter->drawText(localRect, Qt::AlignCenter, label);
    }
}

QVariant MapItemFixture::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change != ItemPositionChange)
        return MapItem::itemChange(change, value);
    QPointF p = lockedAxes(value.toPointF());
    if (s_snapToGrid)
        p = getSnappedPoint(p);
    reportMove(p);
    return p;
}

void MapItemFixture::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    setCursor(Qt::ArrowCursor);
}

void MapItemFixture::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    setCursor(Qt::CrossCursor);
}
