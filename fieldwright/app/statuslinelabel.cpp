#include "statuslinelabel.h"

#include <QPainter>
#include <QStyle>

namespace {

// Characters a status-line text asks room for at most, and at least.
constexpr int kWidestChars = 40;
constexpr int kNarrowestChars = 16;

}  // namespace

QSize StatusLineLabel::sizeHint() const
{
    QSize size = QLabel::sizeHint();
    size.setWidth(qMin(size.width(), fontMetrics().averageCharWidth() * kWidestChars));
    return size;
}

QSize StatusLineLabel::minimumSizeHint() const
{
    QSize size = QLabel::minimumSizeHint();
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
