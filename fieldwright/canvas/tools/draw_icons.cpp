// Draws the program's own toolbar and table pictures (fieldwright/resources/Icons)
// as plain shapes, so that they ship without anyone else's licence.
// Usage: draw_icons OUT_DIR [DEMO_OUT_DIR]   (writes every picture below, 48 x 48
// pixels; the tabletop demonstration's into DEMO_OUT_DIR, fieldwright/resources/DemoIcons)

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

namespace {

const QColor kInk(0x37, 0x47, 0x4f);
const QColor kBlue(0x1e, 0x88, 0xe5);
const QColor kGreen(0x43, 0xa0, 0x47);
const QColor kRed(0xe5, 0x39, 0x35);
const QColor kAmber(0xff, 0xb3, 0x00);
const QColor kPaper(0xfa, 0xfa, 0xfa);
const QColor kGrey(0x9e, 0x9e, 0x9e);

// Round caps and joins soften the small shapes, but a cap also lengthens a line by half the pen's
// width at each end, which counts when a stroke ends near the picture's edge.
QPen pen(const QColor& c, double w = 3.0)
{
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Everything scales with r: for r = 9 the white strokes are 3 wide and 9 long, or 12 with their
// round caps, inside a disc 18 across. Callers draw it last so that it lies on top. Like the other
// helpers, it leaves its own pen and brush set in the painter.
void plus(QPainter& p, QPointF at, double r, const QColor& c = kGreen)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(at, r, r);
    p.setPen(pen(Qt::white, r / 3));
    p.drawLine(at + QPointF(-r / 2, 0), at + QPointF(r / 2, 0));
    p.drawLine(at + QPointF(0, -r / 2), at + QPointF(0, r / 2));
}

// The tip is the exact point given and the body extends backwards from it. Angles are in degrees
// with y pointing down, so 0 is right, 90 is down and -90 is up. This is the opposite turn to the
// angles of drawArc.
void arrowHead(QPainter& p, QPointF tip, double angleDeg, double size, const QColor& c)
{
    const double a = angleDeg * M_PI / 180.0;
    const QPointF back(std::cos(a) * size, std::sin(a) * size);
    // The direction turned by a right angle and shortened, making the base 1.2 times the length.
    // With angle 0 and size 10 the other two corners lie 10 to the left of the tip and 6 above and
    // below it.
    const QPointF side(-back.y() * 0.6, back.x() * 0.6);
    QPolygonF head {tip, tip - back + side, tip - back - side};
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(head);
}

// The outline is centred on the edge, so the disc reaches one pixel beyond r.
void fixture(QPainter& p, QPointF at, double r)
{
    p.setPen(pen(kInk, 2));
    p.setBrush(kAmber);
    p.drawEllipse(at, r, r);
}

// Five rising bars, the first count of them filled.
void signalBars(QPainter& p, int count)
{
    for (int i = 0; i < 5; ++i) {
        // Heights run 8, 15, 22, 29, 36. The top is worked out from the height so that all the
        // bars stand on y = 42, and the last one ends at x = 43, inside the picture.
        const double h = 8 + 7 * i;
        p.setPen(pen(kInk, 1.5));
        // A count of 3 fills bars 0 to 2. A count of 0 would leave all of them empty, and one
        // above 5 would look the same as 5.
        p.setBrush(i < count ? kGreen : kPaper);
        p.drawRect(QRectF(5 + 8 * i, 42 - h, 6, h));
    }
}

// The maker's mark: "KX" on a blue tile.
void kxMark(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(2, 2, 44, 44), 9, 9);
    QFont f;
    f.setBold(true);
    // A pixel size, not a point size, keeps the letters in proportion to the tile whatever the
    // screen resolution is.
    f.setPixelSize(24);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(2, 2, 44, 44), Qt::AlignCenter, QStringLiteral("KX"));
}

// The badge is drawn after the disc so that it overlaps the upper right edge. With its outline it
// reaches x = 46 and y = 2, which still fits in the picture.
void dot(QPainter& p, const QColor& fill, bool badge)
{
    p.setPen(pen(kInk, 2.5));
    p.setBrush(fill);
    p.drawEllipse(QPointF(24, 24), 15, 15);
    if (badge) {
        p.setPen(pen(kInk, 2));
        p.setBrush(kAmber);
        p.drawEllipse(QPointF(37, 11), 8, 8);
    }
}

// The white strokes end about 11.3 from the centre, or 13.8 with their caps, so they stay within
// the disc's radius of 18.
void cross(QPainter& p, const QColor& disc)
{
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(QPointF(24, 24), 18, 18);
    p.setPen(pen(Qt::white, 5));
    p.drawLine(QPointF(16, 16), QPointF(32, 32));
    p.drawLine(QPointF(32, 16), QPointF(16, 32));
}

// The handle comes first so that the lens hides its inner end. The lens is centred on (20, 20),
// not on the picture's middle, and the signs that the zoom pictures put in it are placed around
// that point.
void magnifier(QPainter& p)
{
    p.setPen(pen(kInk, 5));
    p.drawLine(QPointF(30, 30), QPointF(42, 42));
    p.setPen(pen(kInk, 3));
    p.setBrush(kPaper);
    p.drawEllipse(QPointF(20, 20), 13, 13);
}

// The table flag wins: when it is set, split and o are not looked at. Without split the whole
// frame is one map pane and o has no effect. With split, Vertical puts the map above the table and
// Horizontal puts it to the left, the same sense as a Qt splitter's orientation.
void layout(QPainter& p, bool split, Qt::Orientation o, bool table)
{
    const QRectF r(5, 9, 38, 30);
    p.setPen(pen(kInk, 2.5));
    p.setBrush(kPaper);
    p.drawRect(r);
    if (table) {
        p.setPen(pen(kInk, 1.5));
        // Gives row lines at 17, 24, 31 and 38, the last just above the frame's lower edge at 39.
        for (double y = 17; y < 39; y += 7)
            p.drawLine(QPointF(5, y), QPointF(43, y));
        p.drawLine(QPointF(18, 9), QPointF(18, 39));
        return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue.lighter(150));
    if (!split)
        p.drawRect(r.adjusted(3, 3, -3, -3));
    else if (o == Qt::Vertical)
        p.drawRect(QRectF(8, 12, 32, 11));
    else
        p.drawRect(QRectF(8, 12, 15, 24));
    // The blue pane was filled without an outline, so a pen has to be set again before the table
    // lines are drawn.
    p.setPen(pen(kInk, 1.5));
    if (split && o == Qt::Vertical) {
        // Only 29 and 34 are drawn, since 39 is the frame's own edge. They lie below the map pane,
        // which ends at y = 23.
        for (double y = 29; y < 39; y += 5)
            p.drawLine(QPointF(8, y), QPointF(40, y));
    } else if (split) {
        // Lines at 16, 22, 28 and 34, starting at x = 27 to leave a gap beside the map pane, which
        // ends at x = 23.
        for (double y = 16; y < 39; y += 6)
            p.drawLine(QPointF(27, y), QPointF(40, y));
    }
}

// The cross stays the same and only the blue arrow turns with the angle, which is measured as in
// arrowHead.
void crosshair(QPainter& p, double angleDeg)
{
    p.setPen(pen(kInk, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(24, 24), 7, 7);
    p.drawLine(QPointF(24, 13), QPointF(24, 35));
    p.drawLine(QPointF(13, 24), QPointF(35, 24));
    const double a = angleDeg * M_PI / 180.0;
    const QPointF dir(std::cos(a), std::sin(a));
    p.setPen(pen(kBlue, 4));
    // The shaft runs from 12 to 17 out from the centre. The head's tip is at 23 and its base at 23
    // - 9 = 14, so the two overlap and no gap shows. For angle 0 the tip is at x = 47, right at
    // the edge of the picture.
    p.drawLine(QPointF(24, 24) + dir * 12, QPointF(24, 24) + dir * 17);
    arrowHead(p, QPointF(24, 24) + dir * 23, angleDeg, 9, kBlue);
}

using Draw = std::function<void(QPainter&)>;

// Also serves as the picture for two names, as drawVerify does, which is why these two are
// functions and not lambdas in the table.
void drawSync(QPainter& p)
{
    p.setPen(pen(kBlue, 4.5)); p.setBrush(Qt::NoBrush);
    const QRectF r(9, 9, 30, 30);
    // drawArc counts in sixteenths of a degree, anticlockwise from three o'clock. The two arcs
    // cover 20 to 160 and 200 to 340 degrees, leaving gaps of 40 degrees at the left and right for
    // the arrow heads.
    p.drawArc(r, 20 * 16, 140 * 16);
    p.drawArc(r, 200 * 16, 140 * 16);
    // The upper arc ends near (10, 19) and this head carries it on downwards; the other takes the
    // lower arc up from its right end. The angles 110 and -70 are opposite directions, so both
    // arrows turn the same way round.
    arrowHead(p, QPointF(9.5, 27), 110, 10, kBlue);
    arrowHead(p, QPointF(38.5, 21), -70, 10, kBlue);
}

void drawVerify(QPainter& p)
{
    p.setPen(pen(kGreen, 3)); p.setBrush(kPaper);
    p.drawEllipse(QPointF(24, 24), 19, 19);
    p.setPen(pen(kGreen, 6));
    p.drawPolyline(QPolygonF {QPointF(14, 25), QPointF(21, 32), QPointF(34, 16)});
}

// Each key is the file name without its ending, so renaming one renames the output file. The table
// is built on the first call and lives until the program ends, so the returned reference stays
// good. A key listed twice would not be reported: the map keeps just one of them.
const std::map<QString, Draw>& pictures()
{
    static const std::map<QString, Draw> all = {
        {"New", [](QPainter& p) {
             QPainterPath page;
             page.moveTo(10, 5); page.lineTo(30, 5); page.lineTo(38, 13); page.lineTo(38, 43); page.lineTo(10, 43);
             page.closeSubpath();
             p.setPen(pen(kInk, 2.5)); p.setBrush(kPaper); p.drawPath(page);
             // The fold, drawn over the page whose corner was cut from (30, 5) to (38, 13).
             p.drawPolyline(QPolygonF {QPointF(30, 5), QPointF(30, 13), QPointF(38, 13)});
             plus(p, QPointF(35, 37), 9);
         }},
        {"Open", [](QPainter& p) {
             p.setPen(pen(kInk, 2.5)); p.setBrush(kAmber.darker(115));
             p.drawPolygon(QPolygonF {QPointF(4, 10), QPointF(18, 10), QPointF(22, 15), QPointF(40, 15),
                                      QPointF(40, 40), QPointF(4, 40)});
             // The front flap is drawn over the darker back and shares its lower edge, so the
             // folder looks open.
             p.setBrush(kAmber);
             p.drawPolygon(QPolygonF {QPointF(10, 21), QPointF(45, 21), QPointF(40, 40), QPointF(4, 40)});
         }},
        {"Save", [](QPainter& p) {
             p.setPen(pen(kInk, 2.5)); p.setBrush(kBlue);
             p.drawPolygon(QPolygonF {QPointF(6, 6), QPointF(36, 6), QPointF(42, 12), QPointF(42, 42), QPointF(6, 42)});
             p.setBrush(kPaper); p.drawRect(QRectF(13, 6, 20, 12));
             p.setBrush(kInk); p.drawRect(QRectF(26, 9, 4, 6));
             p.setBrush(kPaper); p.drawRect(QRectF(12, 26, 24, 16));
         }},
        {"Merge", [](QPainter& p) {
             p.setPen(pen(kInk, 4)); p.setBrush(Qt::NoBrush);
             // Both curves end at (24, 32) coming straight down, since their second control point
             // lies directly above. The blue shaft starts at 30 to cover the join.
             QPainterPath a; a.moveTo(8, 8); a.cubicTo(8, 24, 24, 20, 24, 32);
             QPainterPath b; b.moveTo(40, 8); b.cubicTo(40, 24, 24, 20, 24, 32);
             p.drawPath(a); p.drawPath(b);
             p.setPen(pen(kBlue, 4)); p.drawLine(QPointF(24, 30), QPointF(24, 36));
             // With the tip at y = 45 and size 10 the base is at 35, just above the shaft's end at
             // 36.
             arrowHead(p, QPointF(24, 45), 90, 10, kBlue);
         }},
        {"Sync", drawSync},
        {"Verify", drawVerify},
        // The wizard logos: the same pictures under the names the sync and verify wizard asks for.
        {"Sync48", drawSync},
        {"Verify48", drawVerify},
        {"Assign", [](QPainter& p) {
             p.setPen(pen(kInk, 2.5)); p.setBrush(kBlue.lighter(140));
             p.drawRoundedRect(QRectF(6, 26, 36, 14), 3, 3);
             p.setBrush(kGreen); p.setPen(Qt::NoPen);
             p.drawEllipse(QPointF(13, 33), 2.5, 2.5); p.drawEllipse(QPointF(21, 33), 2.5, 2.5);
             p.setPen(pen(kInk, 2.5)); p.drawLine(QPointF(34, 26), QPointF(34, 14));
             p.setBrush(Qt::NoBrush); p.setPen(pen(kBlue, 2.5));
             // Both arcs are centred on (34, 14), the top of the aerial, so they look like waves
             // coming from it. Moving the aerial means moving both rectangles.
             p.drawArc(QRectF(27, 7, 14, 14), 30 * 16, 120 * 16);
             p.drawArc(QRectF(22, 2, 24, 24), 35 * 16, 110 * 16);
         }},
        {"KX", kxMark},
        // The gateway assignment wizard's logos: an AT-command gateway (portal5) and a
        // Portal gateway (portal6), each a module box with its aerial.
        {"portal5", [](QPainter& p) {
             p.setPen(pen(kInk, 2.5)); p.setBrush(kGrey.lighter(130));
             p.drawRoundedRect(QRectF(6, 20, 36, 22), 4, 4);
             p.drawLine(QPointF(12, 20), QPointF(12, 6));
             p.setPen(Qt::NoPen); p.setBrush(kAmber);
             p.drawEllipse(QPointF(14, 31), 3, 3);
             p.setBrush(kGreen); p.drawEllipse(QPointF(24, 31), 3, 3);
             p.setBrush(kInk); p.drawRect(QRectF(31, 27, 7, 8));
         }},
        {"portal6", [](QPainter& p) {
             p.setPen(pen(kInk, 2.5)); p.setBrush(kBlue.lighter(150));
             p.drawRoundedRect(QRectF(6, 20, 36, 22), 4, 4);
             p.drawLine(QPointF(36, 20), QPointF(36, 8));
             p.setBrush(Qt::NoBrush); p.setPen(pen(kBlue, 2.5));
             // This arc too is centred on its aerial's tip, here (36, 8).
             p.drawArc(QRectF(29, 1, 14, 14), 20 * 16, 140 * 16);
             p.setPen(Qt::NoPen); p.setBrush(kGreen);
             p.drawEllipse(QPointF(14, 31), 3, 3); p.drawEllipse(QPointF(23, 31), 3, 3);
         }},
        {"Legend", [](QPainter& p) {
             const QColor c[] = {kBlue, kRed, kAmber};
             for (int i = 0; i < 3; ++i) {
                 // Rows at 11, 24 and 37, each a coloured dot with a line of text beside it.
                 const double y = 11 + 13 * i;
                 p.setPen(pen(kInk, 1.5)); p.setBrush(c[i]); p.drawEllipse(QPointF(11, y), 5, 5);
                 p.setPen(pen(kInk, 3)); p.drawLine(QPointF(21, y), QPointF(42, y));
             }
         }},
        {"ToolAddFixtures", [](QPainter& p) { fixture(p, QPointF(20, 20), 13); plus(p, QPointF(35, 35), 10); }},
        {"ToolAddFixturesGrid", [](QPainter& p) {
             for (int i = 0; i < 3; ++i)
                 for (int j = 0; j < 3; ++j)
                     fixture(p, QPointF(10 + 12 * i, 10 + 12 * j), 4.5);
             plus(p, QPointF(37, 37), 9);
         }},
        {"ToolAddZones", [](QPainter& p) {
             // The helper gives solid pens, so the dash style is set on a copy before the painter
             // takes it.
             QPen d = pen(kInk, 2.5); d.setStyle(Qt::DashLine); p.setPen(d); p.setBrush(kBlue.lighter(170));
             p.drawRect(QRectF(5, 5, 32, 30));
             plus(p, QPointF(36, 36), 10);
         }},
        {"ToolArrow", [](QPainter& p) {
             p.setPen(pen(kInk, 2.5)); p.setBrush(kPaper);
             p.drawPolygon(QPolygonF {QPointF(12, 5), QPointF(12, 38), QPointF(20, 30), QPointF(26, 43),
                                      QPointF(32, 40), QPointF(26, 28), QPointF(37, 28)});
         }},
        {"ToolSelect", [](QPainter& p) {
             QPen d = pen(kBlue, 2.5); d.setStyle(Qt::DashLine); p.setPen(d); p.setBrush(Qt::NoBrush);
             p.drawRect(QRectF(6, 6, 28, 28));
             p.setPen(pen(kInk, 2)); p.setBrush(kPaper);
             // The arrow is drawn after the dashed frame and filled, so it hides the frame's
             // corner beneath it.
             p.drawPolygon(QPolygonF {QPointF(26, 22), QPointF(26, 44), QPointF(31, 39), QPointF(35, 46),
                                      QPointF(39, 44), QPointF(35, 37), QPointF(42, 37)});
         }},
        {"ToolCrosshairs", [](QPainter& p) {
             p.setPen(pen(kRed, 3)); p.setBrush(Qt::NoBrush);
             p.drawEllipse(QPointF(24, 24), 13, 13);
             p.drawLine(QPointF(24, 4), QPointF(24, 44));
             p.drawLine(QPointF(4, 24), QPointF(44, 24));
         }},
        {"ToolFixture", [](QPainter& p) { fixture(p, QPointF(24, 24), 16); }},
        {"ToolLine", [](QPainter& p) {
             p.setPen(pen(kInk, 4)); p.drawLine(QPointF(9, 39), QPointF(39, 9));
             p.setPen(pen(kInk, 2)); p.setBrush(kPaper);
             p.drawRect(QRectF(5, 35, 8, 8)); p.drawRect(QRectF(35, 5, 8, 8));
         }},
        {"ToolRect", [](QPainter& p) {
             p.setPen(pen(kInk, 4)); p.setBrush(Qt::NoBrush); p.drawRect(QRectF(8, 11, 32, 26));
         }},
        {"ToolText", [](QPainter& p) {
             // Flat caps instead of the helper's round ones keep the letter's ends square. The
             // stem starts at the bar's middle line, y = 9, so the two strokes overlap.
             p.setPen(QPen(kInk, 6, Qt::SolidLine, Qt::FlatCap)); p.drawLine(QPointF(8, 9), QPointF(40, 9));
             p.drawLine(QPointF(24, 9), QPointF(24, 42));
         }},
        {"ToolSizeFixtures", [](QPainter& p) {
             fixture(p, QPointF(12, 36), 6); fixture(p, QPointF(32, 16), 12);
             p.setPen(pen(kBlue, 3)); p.drawLine(QPointF(8, 19), QPointF(8, 8)); p.drawLine(QPointF(8, 8), QPointF(19, 8));
         }},
        {"ToolSpaceFixtures", [](QPainter& p) {
             fixture(p, QPointF(8, 24), 6); fixture(p, QPointF(40, 24), 6);
             p.setPen(pen(kBlue, 3)); p.drawLine(QPointF(19, 24), QPointF(29, 24));
             // Each tip stops beside its fixture: the left disc ends at 8 + 6 = 14, or 15 with its
             // outline, where the tip is. The heads' bases, at 22 and 26, lie over the shaft.
             arrowHead(p, QPointF(15, 24), 180, 7, kBlue); arrowHead(p, QPointF(33, 24), 0, 7, kBlue);
         }},
        {"ToolWorld", [](QPainter& p) {
             p.setPen(pen(kInk, 2.5)); p.setBrush(kBlue.lighter(150));
             p.drawEllipse(QPointF(24, 24), 19, 19);
             p.setBrush(Qt::NoBrush); p.setPen(pen(kInk, 1.8));
             // A narrow ellipse of the same height as the globe gives two curved meridians in one
             // call.
             p.drawEllipse(QPointF(24, 24), 8, 19);
             p.drawLine(QPointF(5, 24), QPointF(43, 24));
             // At 10 above or below the centre the globe is about 16.2 wide on each side, so lines
             // reaching 15 each way stay inside the outline.
             p.drawLine(QPointF(9, 14), QPointF(39, 14)); p.drawLine(QPointF(9, 34), QPointF(39, 34));
         }},
        {"ToolMapOnly", [](QPainter& p) { layout(p, false, Qt::Horizontal, false); }},
        {"ToolTableOnly", [](QPainter& p) { layout(p, false, Qt::Horizontal, true); }},
        {"ToolTopAndBottom", [](QPainter& p) { layout(p, true, Qt::Vertical, false); }},
        {"ToolLeftAndRight", [](QPainter& p) { layout(p, true, Qt::Horizontal, false); }},
        {"X", [](QPainter& p) { cross(p, kGrey); }},
        {"fail", [](QPainter& p) { cross(p, kRed); }},
        {"lock", [](QPainter& p) {
             p.setPen(pen(kInk, 4)); p.setBrush(Qt::NoBrush);
             // The upper half of an ellipse, ending at y = 17 on both sides. The straight pieces
             // go on from there to 22, and the body, drawn next from y = 21, covers their ends.
             p.drawArc(QRectF(14, 5, 20, 24), 0, 180 * 16);
             p.drawLine(QPointF(14, 17), QPointF(14, 22)); p.drawLine(QPointF(34, 17), QPointF(34, 22));
             p.setPen(pen(kInk, 2.5)); p.setBrush(kAmber); p.drawRoundedRect(QRectF(9, 21, 30, 22), 3, 3);
             p.setBrush(kInk); p.drawEllipse(QPointF(24, 31), 3, 3);
         }},
        {"zoom", [](QPainter& p) {
             magnifier(p); p.setPen(pen(kInk, 3));
             p.drawLine(QPointF(14, 20), QPointF(26, 20)); p.drawLine(QPointF(20, 14), QPointF(20, 26));
         }},
        {"zoomout", [](QPainter& p) { magnifier(p); p.setPen(pen(kInk, 3)); p.drawLine(QPointF(14, 20), QPointF(26, 20)); }},
        {"zoomtofit", [](QPainter& p) {
             magnifier(p); p.setPen(pen(kInk, 2)); p.setBrush(Qt::NoBrush);
             // The four corner marks form a square from 13 to 27 around the lens's centre. Its
             // corners are about 9.9 from that centre, well inside the radius of 13.
             p.drawPolyline(QPolygonF {QPointF(13, 17), QPointF(13, 13), QPointF(17, 13)});
             p.drawPolyline(QPolygonF {QPointF(23, 13), QPointF(27, 13), QPointF(27, 17)});
             p.drawPolyline(QPolygonF {QPointF(13, 23), QPointF(13, 27), QPointF(17, 27)});
             p.drawPolyline(QPolygonF {QPointF(23, 27), QPointF(27, 27), QPointF(27, 23)});
         }},
        {"crosshairL", [](QPainter& p) { crosshair(p, 180); }},
        {"crosshairR", [](QPainter& p) { crosshair(p, 0); }},
        {"crosshairU", [](QPainter& p) { crosshair(p, -90); }},
        {"crosshairD", [](QPainter& p) { crosshair(p, 90); }},
        {"white_dot", [](QPainter& p) { dot(p, Qt::white, false); }},
        {"blue_dot", [](QPainter& p) { dot(p, kBlue, false); }},
        {"blue_dot_with_badge", [](QPainter& p) { dot(p, kBlue, true); }},
        {"red_dot", [](QPainter& p) { dot(p, kRed, false); }},
        {"red_dot_with_badge", [](QPainter& p) { dot(p, kRed, true); }},
        {"pink_dot", [](QPainter& p) { dot(p, QColor(0xf4, 0x8f, 0xb1), false); }},
        {"signal1", [](QPainter& p) { signalBars(p, 1); }},
        {"signal2", [](QPainter& p) { signalBars(p, 2); }},
        {"signal3", [](QPainter& p) { signalBars(p, 3); }},
        {"signal4", [](QPainter& p) { signalBars(p, 4); }},
        {"signal5", [](QPainter& p) { signalBars(p, 5); }},
        {"Program", [](QPainter& p) {
             p.setPen(pen(kInk, 2.5)); p.setBrush(kPaper);
             p.drawRoundedRect(QRectF(6, 8, 36, 28), 3, 3);
             p.setPen(pen(kGreen, 3));
             p.drawPolyline(QPolygonF {QPointF(12, 16), QPointF(18, 22), QPointF(12, 28)});
             p.drawLine(QPointF(21, 29), QPointF(31, 29));
             p.setPen(pen(kInk, 3)); p.drawLine(QPointF(16, 42), QPointF(32, 42));
         }},
        {"Serial", [](QPainter& p) {
             p.setPen(pen(kInk, 2.5)); p.setBrush(kPaper);
             p.drawRoundedRect(QRectF(4, 12, 40, 24), 3, 3);
             p.setPen(pen(kInk, 2));
             // Uneven spacing makes the strokes look like a bar code.
             for (double x : {9.0, 12.0, 17.0, 20.0, 26.0, 29.0, 35.0, 39.0})
                 p.drawLine(QPointF(x, 17), QPointF(x, 31));
         }},
        {"Wireless", [](QPainter& p) {
             p.setBrush(Qt::NoBrush);
             for (int i = 0; i < 3; ++i) {
                 // Radii of 10, 19 and 28 around (24, 38). The arcs span only the 90 degrees about
                 // the vertical, so the largest one reaches up to y = 10 and from about x = 4 to
                 // 44, and still fits.
                 const double r = 10 + 9 * i;
                 p.setPen(pen(kBlue, 3.5));
                 p.drawArc(QRectF(24 - r, 38 - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
             }
             p.setPen(Qt::NoPen); p.setBrush(kInk); p.drawEllipse(QPointF(24, 38), 4, 4);
         }},
    };
    return all;
}

// A bulb: lit (amber, with rays) or off (grey).
void bulb(QPainter& p, bool lit)
{
    if (lit) {
        p.setPen(pen(kAmber, 2.5));
        for (int i = 0; i < 5; ++i) {
            // Rays at -160, -125, -90, -55 and -20 degrees. Negative angles point upwards here, so
            // they fan out over the top and leave the base clear.
            const double a = (-160 + 35 * i) * M_PI / 180.0;
            p.drawLine(QPointF(24 + 16 * std::cos(a), 19 + 16 * std::sin(a)),
                       QPointF(24 + 21 * std::cos(a), 19 + 21 * std::sin(a)));
        }
    }
    p.setPen(pen(kInk, 2));
    p.setBrush(lit ? kAmber : kPaper);
    p.drawEllipse(QPointF(24, 19), 11, 11);
    p.setBrush(kGrey);
    // The base begins right below the glass, whose lower edge is at 19 + 11 = 30.
    p.drawRoundedRect(QRectF(18, 31, 12, 10), 2, 2);
    p.drawLine(QPointF(18, 36), QPointF(30, 36));
}

// Kept apart from pictures() because this set goes to its own directory and only when one is
// named. It follows the same rules for keys and lifetime.
const std::map<QString, std::function<void(QPainter&)>>& demoPictures()
{
    static const std::map<QString, std::function<void(QPainter&)>> all = {
        {"KX_Logo", kxMark},
        {"icon_lightbulb", [](QPainter& p) { bulb(p, true); }},
        {"icon_lightbulb_off", [](QPainter& p) { bulb(p, false); }},
        {"icon_time", [](QPainter& p) {
             p.setPen(pen(kInk, 2.5)); p.setBrush(kPaper);
             p.drawEllipse(QPointF(24, 24), 18, 18);
             p.drawLine(QPointF(24, 24), QPointF(24, 12));
             p.drawLine(QPointF(24, 24), QPointF(33, 29));
         }},
        {"icon_sun", [](QPainter& p) {
             p.setPen(pen(kAmber, 3));
             for (int i = 0; i < 8; ++i) {
                 // Steps of 45 degrees make a full circle. The rays start at 14, clear of the disc
                 // with its radius of 10.
                 const double a = i * M_PI / 4;
                 p.drawLine(QPointF(24 + 14 * std::cos(a), 24 + 14 * std::sin(a)),
                            QPointF(24 + 21 * std::cos(a), 24 + 21 * std::sin(a)));
             }
             p.setPen(pen(kInk, 2)); p.setBrush(kAmber);
             p.drawEllipse(QPointF(24, 24), 10, 10);
         }},
    };
    return all;
}

// Writes the set in the map's key order, not the order of the listing, and stops at the first
// picture that cannot be saved. Those already written stay there, and existing files of the same
// name are replaced.
bool drawAll(const std::map<QString, std::function<void(QPainter&)>>& set, const QString& dir)
{
    // Creates missing parent directories too and accepts one that exists. Its result is not looked
    // at; if the directory could not be made, the first save fails and is reported.
    QDir().mkpath(dir);
    for (const auto& [name, draw] : set) {
        QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents, so it must be cleared before drawing; what a
        // picture does not cover stays transparent.
        image.fill(Qt::transparent);
        // A fresh painter for each picture means that pens, brushes and fonts left set by one
        // drawing cannot affect the next.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
        // Finishes painting before the image is saved, while the painter is still attached to it.
        p.end();
        const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
        if (!image.save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // A platform chosen by the user is kept; only when none is set does the tool run without a
    // display. This has to come before the application object, which reads it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Needed although no window is opened, because kxMark draws text and Qt's fonts depend on the
    // application object. No widgets are used, so the plain GUI class is enough.
    QGuiApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: draw_icons OUT_DIR [DEMO_OUT_DIR]\n");
        return 2;
    }
    if (!drawAll(pictures(), QString::fromLocal8Bit(argv[1])))
        return 1;
    // The demonstration set is drawn only after the main one has succeeded. If it fails, the main
    // pictures remain on disk but the exit code is still 1; wrong usage gives 2.
    if (argc == 3 && !drawAll(demoPictures(), QString::fromLocal8Bit(argv[2])))
        return 1;
    return 0;
}
