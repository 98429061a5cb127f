#pragma once
// A text on the status line that keeps the window's size: cut with an
// ellipsis where its room ends, whole in its tooltip (set by the owner).

#include <QLabel>

class StatusLineLabel : public QLabel
{
public:
    using QLabel::QLabel;

    // The whole text where there is room, a few words where there is not.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Characters the text asks room for at most; 0: its whole width.
    void setWidestChars(int chars) { m_widestChars = chars; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_widestChars = 40;
};
