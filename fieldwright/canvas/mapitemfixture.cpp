/*
 * Paints a fixture with the fill given to setFillColor and with an outline, badges and label read
 * from its record at each paint. Without a record it is a black-outlined shape with no badges or
 * label. The two static label switches are shared by all fixture items and decide the width, which
 * fixRect brings up to date. Moves go through itemChange, which applies the axis lock and grid and
 * reports the result to the record.
 */
#include "mapitemfixture.h"

#include <QCoreApplication>
#include <QCursor>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include "pmu.h"
#include "rvmodel.h"
#include "rvzone.h"

bool MapItemFixture::s_showNames = false;
bool MapItemFixture::s_showSerialNumbers = false;

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("MapItemFixture", text);
}

// A solid pen of the colour and width. The outlines take few colours and two
// widths: each pen is made once and shared by the paints that use it.
QPen sharedPen(const QColor& color, qreal width)
{
    // A plain search is enough because the list stays short: outlineColor yields five colours, and
    // light grey is used only at width 1, so a thread holds at most nine pens. Being thread_local,
    // the list needs no lock.
    thread_local QList<QPen> pens;
    for (const QPen& pen : std::as_const(pens)) {
        if (pen.widthF() == width && pen.color() == color)
            return pen;
    }
    QPen pen(color);
    pen.setWidthF(width);
    pens.append(pen);
    return pen;
}

}  // namespace

MapItemFixture::MapItemFixture(unsigned int id) : MapItem(id)
{
    m_color = QColor(32, 32, 128);
    font.setPixelSize(10);
    fixRect();
    setAcceptHoverEvents(true);
}

// Takes over place, fill and base colour but not the record, which setPMU must supply. A null
// other leaves a fresh item.
MapItemFixture::MapItemFixture(const MapItemFixture* other, unsigned int id) : MapItemFixture(id)
{
    if (!other)
        return;
    setPos(other->pos());
    fillBrush = other->fillBrush;
    m_color = other->m_color;
}

// Both rectangles are centred on the origin, 14.5 being half of 29 and 6.5 half of 13, so rect can
// work from the size alone. Paint calls this too, so a flipped label switch reaches each item at
// its next paint.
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

// 7.9 is cut to 7 and snaps to 0, where rounding first would give 8 and so 16. On the negative
// side -7.9 becomes -7 and also snaps to 0.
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

bool MapItemFixture::parkedAdapter() const
{
    return m_pmu && m_pmu->m_isKXA && m_pmu->m_networkId == QLatin1String("Z01");
}

QString MapItemFixture::toolTipText() const
{
    if (!m_pmu)
        return QString();
    RVModel* model = RVModel::Instance();
    const RVZone* zone = model->getRVZonebyID(m_pmu->m_zoneId);
    // Without the zone there is no network to compare with, so the tip ends here, before name and
    // serial number.
    if (!zone)
        return tr("Zone unknown");
    QString network = QStringLiteral("(%1)").arg(zone->m_networkId);
    if (!m_pmu->m_networkId.isEmpty() && m_pmu->m_networkId != zone->m_networkId)
        network += tr("\n* currently on %1").arg(m_pmu->m_networkId);
    // One call with all four strings substitutes them in a single pass, so a name that contains %2
    // is kept as it is.
    QString tip = tr("%1\nSN: %2\nZone: %3 %4").arg(m_pmu->m_mapName, m_pmu->getEESNStr(), zone->m_name, network);
    switch (m_pmu->getIcon(model)) {
    case 2: tip += tr("\nVerification pending"); break;
    case 3: tip += tr("\nDoesn't match Map"); break;
    case 4: tip += tr("\nDoesn't match Map, verification pending"); break;
    case 5: tip += tr("\nMatches map, but needs Lighting Sensor Configuration"); break;
    default: break;
    }
    if (m_pmu->isCoordinationMaster())
        tip += tr("\nCoordination Master");
    if (m_pmu->m_mapDaylight)
        tip += tr("\nDaylight Harvesting");
    if (m_pmu->m_isKXA && !m_pmu->isSensorOnly()) {
        if (m_pmu->m_expectedDaliChildCount == m_pmu->m_daliChildCount)
            tip += tr("\nChildren: %1").arg(m_pmu->m_daliChildCount);
        else
            tip += tr("\nExpected Children: %1\nFound Children: %2")
                       .arg(m_pmu->m_expectedDaliChildCount)
                       .arg(m_pmu->m_daliChildCount);
    }
    return tip;
}

// The first matching case wins: no record, parked adapter, mismatch, calibration needed, faded,
// then plain black. A mismatch therefore stays red even on an item faded by the subtle style.
QColor MapItemFixture::outlineColor(bool selected) const
{
    if (!m_pmu)
        return Qt::black;
    if (parkedAdapter())
        return Qt::darkGray;
    RVModel* model = RVModel::Instance();
    const RVZone* zone = model->getRVZonebyID(m_pmu->m_zoneId);
    // A named constant lets either branch be bound by reference, without copying the string.
    static const QString noNetwork;
    const QString& zoneNetwork = zone ? zone->m_networkId : noNetwork;
    const int state = m_pmu->getCommState(model, zone);
    if (state == 0 || state == 2 || state == 4 ||
        (!m_pmu->m_networkId.isEmpty() && m_pmu->m_networkId != zoneNetwork && m_pmu->m_EEsn != 0))
        return QColor(192, 0, 0);
    if (m_pmu->needsKXACalibration())
        return Qt::magenta;
    if (s_subtleSelected && !selected)
        return Qt::lightGray;
    return Qt::black;
}

QString MapItemFixture::label() const
{
    if (!m_pmu)
        return QString();
    return s_showNames ? m_pmu->m_mapName.left(4) : m_pmu->getEESNStr().right(4);
}

void MapItemFixture::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    painter->setClipRect(option->exposedRect);
    fixRect();
    const bool selected = option->state & QStyle::State_Selected;
    const bool faded = s_subtleSelected && !selected;
    if (parkedAdapter() || !isEnabled())
        painter->setBrush(QBrush(Qt::gray));
    else if (faded)
        painter->setBrush(Qt::NoBrush);
    else
        painter->setBrush(fillBrush);
    const QColor outline = outlineColor(selected);
    m_pen = sharedPen(outline, selected ? 3.0 : 1.0);
    painter->setPen(m_pen);
    painter->drawRoundedRect(localRect, 2, 2);

    if (m_pmu) {
        const qreal x = localRect.x(), y = localRect.y(), w = localRect.width(), h = localRect.height();
        // Badges are outlined 1 wide: unselected, that is the pen already set.
        bool thinPen = !selected;
        // Each badge is a 5 by 5 square in a corner of a shape 13 high and 13 or 29 wide, so
        // neighbours stay at least 3 apart. On a selected item the first badge drawn swaps the
        // 3-wide pen for a thin one, which later badges reuse.
        auto badge = [&](bool on, const QColor& color, qreal bx, qreal by) {
            if (!on)
                return;
            if (!thinPen) {
                painter->setPen(sharedPen(outline, 1.0));
                thinPen = true;
            }
            painter->setBrush(color);
            painter->drawRect(QRectF(bx, by, 5, 5));
        };
        badge(m_pmu->m_tbv, Qt::cyan, x + w - 5, y + h - 5);
        badge(m_pmu->m_mapDaylight, Qt::yellow, x + w - 5, y);
        badge(m_pmu->isCoordinationMaster(), Qt::red, x, y);
        badge(m_pmu->m_flags & 0x80, QColor(0, 221, 0), x, y + h - 5);
    }
    if ((s_showNames || s_showSerialNumbers) && m_pmu) {
        painter->setPen(!isEnabled() ? QColor(Qt::darkGray) : faded ? QColor(Qt::lightGray) : QColor(Qt::black));
        painter->setFont(font);
        painter->drawText(localRect, Qt::AlignCenter, label());
    }
}

QVariant MapItemFixture::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change != ItemPositionChange)
        return MapItem::itemChange(change, value);
    // A fixture's grid takes the whole units of the place.
    QPointF p = value.toPointF();
    // Does the work of ruledPos itself, because getSnappedPoint of this class cuts the fraction
    // first. An exact move skips both rules but is still reported, and the place reported is the
    // one returned to Qt.
    if (!isExactMove()) {
        p = lockedAxes(p);
        if (s_snapToGrid)
            p = getSnappedPoint(p);
    }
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
