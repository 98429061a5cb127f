/*
 * Declares a text item that is both a KXItem and a MapItem record, with a pair of workers that
 * write it to XML and read it back. The font size is held as an index, next to a fixed table of
 * eleven sizes.
 */
#pragma once
// A text label on the floor plan; also a map record of its own.

#include <QFont>

#include "kxitem.h"
#include "mapitem.h"

class MapItemText : public KXItem, public MapItem
{
    Q_OBJECT

public:
    enum { Type = UserType + 3 };

    explicit MapItemText(unsigned int id);
    MapItemText(MapItemText* other, unsigned int id);
    ~MapItemText() override = default;

    static QString getXmlTag() { return QStringLiteral("MapItemText"); }

    int type() const override { return Type; }
    QRectF rect() const override;
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    bool toDomElementWorker(QDomElement element, int version) override;
    RVOpenStatus fromDomElementWorker(RVModel* model, int version, bool merge) override;

    void setText(const QString& text);
    QString labelText() const { return m_text; }
    const QFont& labelFont() const { return m_font; }
    int fontSizeIndex() const { return m_fontSizeIndex; }
    void increaseFontSize();
    void decreaseFontSize();
    // The size step of a point size.
    static int findClosestValidPointSize(int size);

    static const int m_fontSizes[11];
    // Static, so the labels share it: a change made through one label is seen by the others.
    static int m_lastFontSizeIndex;

private:
    void setFontSizeIndex(int index);

    QString m_text;
    QFont m_font;
    int m_fontSizeIndex = 2;
};
