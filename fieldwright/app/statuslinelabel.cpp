/*
 * Limits how much width a label asks for and cuts the text only while painting. text() keeps the
 * full string, so the cut follows the label's present width at each paint.
 */
#include "statuslinelabel.h"

#include <QPainter>
#include <QStyle>

namespace {

// Characters a status-line text asks room for at least.
constexpr int kNarrowestChars = 16;

}  // namespace

QSize StatusLineLabel::sizeHint() const
{
    QSize size = QLabel::sizeHint();
    // With characters averaging 7 pixels and a limit of 40, a 500-pixel text asks for 280, while a
    // 120-pixel one keeps its 120.
    if (m_widestChars > 0)
        size.setWidth(qMin(size.width(), fontMetrics().averageCharWidth() * m_widestChars));
    return size;
}

QSize StatusLineLabel::minimumSizeHint() const
{
    QSize size = QLabel::minimumSizeHint();
    // Without this lower minimum, a long unwrapped text would stop the window from getting
    // narrower.
    size.setWidth(qMin(size.width(), fontMetrics().averageCharWidth() * kNarrowestChars));
    return size;
}

void StatusLineLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect room = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
    style()->drawItemText(&painter, room, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shown, foregroundRole());
}
