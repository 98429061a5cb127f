#pragma once
// Shared body of the small device items: footprint centred on the position,
// label switches and label box, outline pens, hover cursors, and moves
// reported to the record.

#include <QFont>
#include <QPen>

#include "mapitem.h"

class MapItemDevice : public MapItem
{
public:
    ~MapItemDevice() override = default;

    QRectF rect() const override;
    QRectF boundingRect() const override;

    // The local rectangle (the footprint around the origin).
    const QRectF& localRectangle() const { return localRect; }

    // The outline of a device that does not match the map.
    static constexpr QColor s_mismatchColor = QColor(192, 0, 0);
    // The fill of label boxes.
    static constexpr QColor s_labelBoxColor = QColor(230, 230, 230);

protected:
    // The two switches are the kind's own s_showNames and s_showSerialNumbers.
    MapItemDevice(unsigned int id, const QColor& color, const bool& showNames, const bool& showSerialNumbers);

    bool labelsShown() const { return *m_showNames || *m_showSerialNumbers; }
    bool namesShown() const { return *m_showNames; }
    // Takes r as the local rectangle, announcing the geometry change if it differs.
    void setLocalRect(const QRectF& r);
    // Gives the local rectangle the size, keeping its top-left corner.
    void setLocalSize(qreal width, qreal height);
    // Not selected while the subtle selection style is on: drawn without fill.
    static bool faded(bool selected) { return s_subtleSelected && !selected; }
    // A pen of the colour, 3 wide when selected, else 1.
    static QPen outlinePen(bool selected, const QColor& color = Qt::black);
    // The label text: the first 4 characters of the name while names are
    // shown (names win), else the serial text.
    QString labelText(const QString& name, const QString& serial) const;
    // A light grey box with corners rounded by 2 and the text centred in it.
    void drawLabel(QPainter* painter, const QRectF& box, const QString& text) const;
    // A meter dial in (−7, −7, 14, 14) with the painter's pen: white face,
    // a 1-wide needle and the lower segment filled with the colour.
    static void drawDial(QPainter* painter, const QColor& segment);
    // The last 4 digits of v written with at least 4 hexadecimal digits.
    static QString lastHex4(quint64 v, bool upper);

    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

    QRectF localRect;
    QFont font;

private:
    const bool* m_showNames;
    const bool* m_showSerialNumbers;
};
