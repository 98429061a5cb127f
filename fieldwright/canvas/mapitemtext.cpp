#include "mapitemtext.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

const int MapItemText::m_fontSizes[11] = {7, 9, 12, 14, 16, 18, 24, 36, 48, 72, 144};
int MapItemText::m_lastFontSizeIndex = 2;

MapItemText::MapItemText(unsigned int id)
    : MapItem(id), m_text(QCoreApplication::translate("MapItemText", "Text Label"))
{
    setFontSizeIndex(m_lastFontSizeIndex);
}

MapItemText::MapItemText(MapItemText* other, unsigned int id) : MapItemText(id)
{
    if (!other)
        return;
    m_color = other->m_color;
    m_text = other->m_text;
    m_font = other->m_font;
    m_fontSizeIndex = other->m_fontSizeIndex;
    setPosExactly(other->pos());
}

void MapItemText::setFontSizeIndex(int index)
{
    prepareGeometryChange();
    m_fontSizeIndex = index;
    m_font.setPointSize(m_fontSizes[index]);
    update();
}

void MapItemText::setText(const QString& text)
{
    prepareGeometryChange();
    m_text = text;
    update();
}

void MapItemText::increaseFontSize()
{
    if (m_fontSizeIndex >= 10)
        return;
    setFontSizeIndex(m_fontSizeIndex + 1);
    m_lastFontSizeIndex = m_fontSizeIndex;
}

void MapItemText::decreaseFontSize()
{
    if (m_fontSizeIndex <= 0)
        return;
    setFontSizeIndex(m_fontSizeIndex - 1);
    m_lastFontSizeIndex = m_fontSizeIndex;
}

int MapItemText::findClosestValidPointSize(int size)
{
    if (size < 8 || size > 144)
        return 0;
    for (int i = 1; i < 11; ++i) {
        if (size <= m_fontSizes[i])
            return i;
    }
    return 0;
}

QRectF MapItemText::rect() const
{
    const QFontMetricsF fm(m_font);
    return QRectF(pos().x(), pos().y(), fm.horizontalAdvance(m_text), fm.height());
}

QRectF MapItemText::boundingRect() const
{
    const QFontMetricsF fm(m_font);
    return QRectF(-6, -6, fm.horizontalAdvance(m_text) + 12, fm.height() + 12);
}

void MapItemText::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    const QFontMetricsF fm(m_font);
    const QRectF box(0, 0, fm.horizontalAdvance(m_text), fm.height());
    painter->setFont(m_font);
    if (option->state & QStyle::State_Selected) {
        painter->setPen(highlightColor);
        painter->setBrush(highlightColor);
        painter->drawRect(QRectF(-2, 0, box.width() + 4, box.height()));
    }
    painter->setPen(m_color);
    painter->drawText(box, Qt::AlignLeft | Qt::AlignTop, m_text);
}

bool MapItemText::toDomElementWorker(QDomElement element, int)
{
    element.setAttribute(QStringLiteral("x"), QString("%1").arg(pos().x()));
    element.setAttribute(QStringLiteral("y"), QString("%1").arg(pos().y()));
    element.setAttribute(QStringLiteral("font"), m_font.family());
    element.setAttribute(QStringLiteral("size"), QString::number(m_font.pointSize()));
    element.setAttribute(QStringLiteral("text"), m_text);
    return true;
}

RVOpenStatus MapItemText::fromDomElementWorker(RVModel*, int, bool)
{
    bool ok = false;
    const double x = getAttribute(QStringLiteral("x")).toDouble(&ok);
    if (!ok)
        return RVOpenStatus::ContentError;
    const double y = getAttribute(QStringLiteral("y")).toDouble(&ok);
    if (!ok)
        return RVOpenStatus::ContentError;
    setPosExactly(QPointF(x, y));
    m_font.setFamily(getAttribute(QStringLiteral("font")));
    const int size = getAttribute(QStringLiteral("size")).toInt(&ok);
    if (!ok)
        return RVOpenStatus::ContentError;
    setFontSizeIndex(findClosestValidPointSize(size));
    setText(getAttribute(QStringLiteral("text")));
    return RVOpenStatus::Success;
}
