/*
 * Draws canvas items into off-screen images and checks their pixels, then checks tool tips,
 * labels, grid snapping and axis locks. A test puts a device or fixture record into the shared
 * RVModel instance, changes the record's fields, and works with the map item that hangs on the
 * record. Single pixels are compared with a table of expected colours, and whole fixture scenes
 * with a second, simpler painter. Display switches are static members of the item classes, so they
 * outlast a test, and the teardown turns off the label and subtle-selection ones. Scenes are
 * short-lived and must give their items back before they are destroyed.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <functional>

#include "../../kxlib/tests/testpmu.h"
#include "bluetoothretrofit.h"
#include "canvasservices.h"
#include "ccspowermeter.h"
#include "gateway_ether.h"
#include "keypad.h"
#include "kxaiosensor.h"
#include "levkeypad.h"
#include "mapitemfixture.h"
#include "mapitemgateway.h"
#include "mapitemkeypad.h"
#include "mapitemlevkeypad.h"
#include "mapitemmbgateway.h"
#include "mapitemmeter.h"
#include "mapitempoint.h"
#include "mapitemsensor.h"
#include "mbgateway.h"
#include "meter.h"
#include "rvmodel.h"
#include "rvrule.h"
#include "rvzone.h"
#include "smartcord.h"
#include "temprhsensor.h"
#include "underdesksensor.h"
#include "vibesensor.h"

namespace {

// Items are drawn ten times their size around the origin on this background,
// which no item uses, so "unfilled" and "white" tell apart.
const QColor kBackground(10, 20, 30);
// Image pixels for one item unit.
constexpr int kScale = 10;
// Units shown on either side of the item's position, so images are 2 * 20 * 10 = 400 pixels
// square. A sample coordinate must be at least -20 and below 20, or it falls outside the image.
constexpr int kHalf = 20;

// Draws the area around the item's position; samples are in its local coordinates.
QImage render(QGraphicsItem* item, bool selected)
{
    QGraphicsScene scene;
    scene.addItem(item);
    // Qt ignores this for an item that is disabled or not selectable, so such an item is drawn
    // unselected whatever the caller asked.
    item->setSelected(selected);
    const QPointF at = item->pos();
    QImage image(2 * kHalf * kScale, 2 * kHalf * kScale, QImage::Format_ARGB32);
    image.fill(kBackground);
    {
        QPainter painter(&image);
        // Source and target are both square, so the default aspect-ratio handling changes nothing
        // and one unit is exactly ten pixels.
        scene.render(&painter, QRectF(image.rect()), QRectF(at.x() - kHalf, at.y() - kHalf, 2 * kHalf, 2 * kHalf));
    }
    item->setSelected(false);
    // A QGraphicsScene deletes the items it still holds when it is destroyed. The item must leave
    // first, because its record still points to it.
    scene.removeItem(item);
    return image;
}

// Maps a local point to its pixel: (-6.5, 0) becomes ((-6.5 + 20) * 10, (0 + 20) * 10) = (135,
// 200).
QColor sample(const QImage& image, QPointF local)
{
    return image.pixelColor(int((local.x() + kHalf) * kScale), int((local.y() + kHalf) * kScale));
}

// The colour over the background, for translucent fills.
QColor over(const QColor& c)
{
    // Ordinary alpha blending, rounded to the nearest integer. For (0, 200, 255) at alpha 128, a
    // is about 0.502 and the result over the background is (5, 110, 143).
    const double a = c.alphaF();
    auto mix = [a](int s, int d) { return int(s * a + d * (1 - a) + 0.5); };
    return QColor(mix(c.red(), kBackground.red()), mix(c.green(), kBackground.green()),
                  mix(c.blue(), kBackground.blue()));
}

// Allows a difference of 2 per channel, since the painter may round a blend differently from
// over(). Alpha is not compared.
bool near(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2 && qAbs(a.blue() - b.blue()) <= 2;
}

// Gives a test an empty model with one zone on network "A01". The services object must be declared
// before the scope that refers to it: members are built in this order and destroyed in reverse.
class ItemPaint : public ::testing::Test
{
protected:
    CanvasServices services;
    KXServicesScope servicesScope{services};

    void SetUp() override
    {
        model = RVModel::Instance();
        // The model is a single shared instance, so whatever an earlier test left in it has to go
        // first.
        model->purge();
        zone = model->createNewZone();
        zone->m_networkId = QStringLiteral("A01");
        RVRule* rule = model->getRVRulebyUUID(zone->m_ruleUuid);
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs on without
        // the rule.
        ASSERT_NE(rule, nullptr);
        rule->m_activeLevel = 0xFFFFFFFF;
        rule->m_inactiveLevel = 0xFFFFFFFF;
    }
    void TearDown() override
    {
        // These are statics, so a switch left on would change what the next test draws. The axis
        // locks of MapItem are not in the list; the test that uses them turns them off itself.
        for (bool* s : {&MapItem::s_subtleSelected, &MapItemFixture::s_showNames, &MapItemFixture::s_showSerialNumbers,
                        &MapItemGateway::s_showNames, &MapItemGateway::s_showSerialNumbers,
                        &MapItemKeypad::s_showNames, &MapItemKeypad::s_showSerialNumbers,
                        &MapItemLevKeypad::s_showNames, &MapItemLevKeypad::s_showSerialNumbers,
                        &MapItemMBGateway::s_showNames, &MapItemMBGateway::s_showSerialNumbers,
                        &MapItemMeter::s_showNames, &MapItemMeter::s_showSerialNumbers,
                        &MapItemSensor::s_showNames, &MapItemSensor::s_showSerialNumbers})
            *s = false;
        model->purge();
        // Carries out pending deleteLater requests now, without needing a running event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A fixture in the zone that matches the map (state 1).
    TestPMU* matchingFixture()
    {
        // The serial number is the same on each call, so the paint table adds several fixtures
        // with one number, and addPMU is expected to accept them.
        auto* pmu = new TestPMU(0x0A00BEEF, QStringLiteral("Lobby 1"));
        pmu->m_EEname = pmu->m_mapName;
        pmu->m_networkId = zone->m_networkId;
        // The delay belongs to the zone's rule, not to the fixture, so it is set to the sum this
        // fixture needs to count as matching.
        model->getRVRulebyUUID(zone->m_ruleUuid)->m_delay = pmu->m_minDelay + pmu->m_EEdelay;
        EXPECT_TRUE(model->addPMU(pmu, zone->m_uuid, true));
        // Confirms the starting state, so that a colour seen later comes from the change a case
        // makes and not from a bad setup.
        EXPECT_EQ(pmu->getCommState(model), 1);
        return pmu;
    }

    RVModel* model = nullptr;
    RVZone* zone = nullptr;
};

struct Sample
{
    QPointF at;
    QColor color;
};

// One row of the paint table. The make function runs when the row's turn comes, not when the table
// is built, so a row can switch a static style on without affecting the rows before it.
struct PaintCase
{
    const char* name;
    std::function<QGraphicsItem*()> make;  // the item, its record set up for the state
    bool selected;
    std::vector<Sample> samples;
};

}  // namespace

TEST_F(ItemPaint, EveryKindAndStateIsDrawnAsSpecified)
{
    const QColor red(192, 0, 0), white(Qt::white), black(Qt::black);
    const QColor gatewayFill = over(QColor(0, 200, 255, 128));
    QColor zoneColor;
    // The zone's colour comes from the model, so fixture fills are compared with what the model
    // reports and not with a fixed value.
    model->getColorForZone(zone, zoneColor);

    // Wraps a change to a fixture's record into a make function. The change is applied after the
    // fixture was checked as matching, so a row differs from state 1 by that change alone.
    auto fixture = [&](std::function<void(TestPMU*)> state) {
        // The state function is copied because the parameter is gone when the returned lambda
        // runs. The rest is captured by reference, which is enough as the table does not outlive
        // the test.
        return [&, state]() -> QGraphicsItem* {
            TestPMU* pmu = matchingFixture();
            state(pmu);
            return pmu->m_mapItem;
        };
    };
    quint64 serial = 0x100;
    // Gives each sensor a new serial number, starting at 0x101. With differs set, the stored name
    // no longer equals the map name: the analogue and temperature rows then expect a red outline,
    // while the under-desk and bluetooth rows still expect black.
    auto sensorOf = [&](Sensor* s, bool differs) -> QGraphicsItem* {
        s->m_EEsn = ++serial;
        s->m_mapName = QStringLiteral("S1");
        s->m_EEname = differs ? QStringLiteral("other") : s->m_mapName;
        s->m_zoneId = zone->m_zoneId;
        s->m_networkId = zone->m_networkId;
        EXPECT_TRUE(model->addSensor(s));
        return s->m_mapItem;
    };
    auto subtle = [](bool on) { MapItem::s_subtleSelected = on; };

    // Samples sit where one part of the drawing is alone, such as -6.5 on a fixture's left
    // outline. The selected fixture is also sampled at -5.5, one unit further in, where its wider
    // outline must still be black.
    const std::vector<PaintCase> cases = {
        // Fixture outline (left edge), fill (centre) and badges (corners).
        {"fixture matching", fixture([](TestPMU*) {}), false, {{{-6.5, 0}, black}, {{0, 0}, zoneColor}}},
        {"fixture selected", fixture([](TestPMU*) {}), true, {{{-6.5, 0}, black}, {{-5.5, 0}, black}}},
        {"fixture never read", fixture([](TestPMU* p) { p->m_EEsn = 0; }), false, {{{-6.5, 0}, red}}},
        {"fixture other network", fixture([](TestPMU* p) { p->m_networkId = QStringLiteral("E05"); }), false,
         {{{-6.5, 0}, red}}},
        {"fixture command failed", fixture([](TestPMU* p) { p->m_lastCommandState = 3; }), false, {{{-6.5, 0}, red}}},
        {"fixture calibration outstanding", fixture([](TestPMU* p) { p->m_isKXA = true; }), false,
         {{{-6.5, 0}, QColor(Qt::magenta)}}},
        {"fixture parked adapter",
         fixture([](TestPMU* p) {
             // Both settings are needed for the grey look. With m_isKXA alone, as in the row
             // above, the outline is magenta.
             p->m_isKXA = true;
             p->m_networkId = QStringLiteral("Z01");
         }),
         false, {{{-6.5, 0}, QColor(Qt::darkGray)}, {{0, 0}, QColor(Qt::gray)}}},
        {"fixture disabled", fixture([](TestPMU* p) { static_cast<MapItem*>(p->m_mapItem)->setEnabled(false); }),
         false, {{{0, 0}, QColor(Qt::gray)}}},
        {"fixture subtle", fixture([&](TestPMU*) { subtle(true); }), false,
         {{{-6.5, 0}, QColor(Qt::lightGray)}, {{0, 0}, kBackground}}},
        {"fixture subtle selected", fixture([&](TestPMU*) { subtle(true); }), true,
         {{{-6.5, 0}, black}, {{0, 0}, zoneColor}}},
        {"fixture badges",
         fixture([](TestPMU* p) {
             // One flag for each corner, with y growing downwards: cyan bottom right, yellow top
             // right, red top left and green bottom left. The centre sample checks that the badges
             // leave the zone colour visible in the middle.
             p->m_tbv = true;
             p->m_mapDaylight = true;
             p->setIsCoordinationMaster(true);
             p->m_flags |= 0x80;
         }),
         false,
         {{{4, 4}, QColor(Qt::cyan)}, {{4, -4}, QColor(Qt::yellow)}, {{-4, -4}, QColor(Qt::red)},
          {{-4, 4}, QColor(0, 221, 0)}, {{0, 0}, zoneColor}}},

        // Devices.
        {"gateway", [&] { auto* g = new Gateway_Ether(QString()); model->addGateway(g); return g->m_mapItem; }, false,
         {{{0, -5}, gatewayFill}, {{0, -7}, black}, {{-10, 6}, kBackground}}},
        {"keypad",
         [&] { model->createKeypad(1, "K", 2, "10.0.0.1", ""); return model->m_keypads.last()->m_mapItem; }, false,
         {{{0, 0}, QColor(100, 220, 100)}, {{5, 5}, white}, {{-7, 0}, black}}},
        {"keypad subtle",
         [&] {
             // The style stays on while the item is drawn, and the loop below turns it off
             // afterwards. Here the green centre of the plain keypad becomes white.
             subtle(true);
             model->createKeypad(1, "K", 2, "10.0.0.1", "");
             return model->m_keypads.last()->m_mapItem;
         },
         false, {{{0, 0}, white}, {{5, 5}, white}}},
        {"wireless keypad",
         [&] { model->createLevKeypad(QUuid::createUuid(), "L", 3, ""); return model->m_levKeypads.last()->m_mapItem; },
         false, {{{0, 0}, QColor(255, 149, 0)}, {{5, 5}, white}}},
        {"wireless keypad subtle",
         [&] {
             // Unlike the keypad above, the centre keeps its colour and the area around it is left
             // unfilled, so the background shows at (5, 5).
             subtle(true);
             model->createLevKeypad(QUuid::createUuid(), "L", 3, "");
             return model->m_levKeypads.last()->m_mapItem;
         },
         false, {{{0, 0}, QColor(255, 149, 0)}, {{5, 5}, kBackground}}},
        {"power gateway",
         [&] { model->createMBGateway(QUuid::createUuid()); return model->m_mbGateways.last()->m_mapItem; }, false,
         {{{-8, 4}, gatewayFill}, {{0, -3.5}, black}, {{-10.5, 0}, black}}},
        {"meter", [&] { model->createMeter(QUuid::createUuid()); return model->m_meters.last()->m_mapItem; }, false,
         {{{0, 5.5}, QColor(190, 190, 255)}, {{0, -5}, white}, {{7, 0}, black}}},

        // Sensor pictograms: inside, outside, and the state outline.
        {"analogue sensor", [&] { return sensorOf(new KXAIOSensor(), false); }, false,
         {{{0, -3}, QColor(150, 150, 255)}, {{0, 6}, kBackground}, {{0, -7}, black}}},
        {"analogue sensor differs", [&] { return sensorOf(new KXAIOSensor(), true); }, false, {{{0, -7}, red}}},
        {"smart cord", [&] { return sensorOf(new SmartCord(), false); }, false,
         {{{0, 0}, QColor(255, 140, 0)}, {{5.5, 5.5}, kBackground}}},
        {"smart cord subtle", [&] { subtle(true); return sensorOf(new SmartCord(), false); }, false,
         {{{0, 0}, kBackground}, {{0, -7}, black}}},
        {"temperature sensor", [&] { return sensorOf(new TempRhSensor(), false); }, false,
         {{{0, 3}, QColor(100, 255, 100)}, {{5, -5}, kBackground}, {{0, 5}, black}}},
        {"temperature sensor differs", [&] { return sensorOf(new TempRhSensor(), true); }, false, {{{0, 5}, red}}},
        {"vibration sensor", [&] { return sensorOf(new VibeSensor(), false); }, false,
         {{{0, -4}, QColor(255, 100, 100)}, {{0, 3}, QColor(255, 100, 100)}, {{-5, -1}, kBackground}}},
        {"under-desk sensor", [&] { return sensorOf(new UnderdeskSensor(), true); }, false,
         {{{5, 0}, QColor(255, 224, 224)}, {{6.5, 6.5}, kBackground}, {{7, 0}, black}}},
        {"under-desk sensor subtle", [&] { subtle(true); return sensorOf(new UnderdeskSensor(), false); }, false,
         {{{5, 0}, QColor(255, 224, 224)}}},
        {"bluetooth retrofit differs", [&] { return sensorOf(new BluetoothRetrofit(), true); }, false,
         {{{5, 0}, QColor(224, 224, 255)}, {{7, 0}, black}}},
        {"power meter node", [&] { return sensorOf(new CCSPowerMeter(), false); }, false,
         {{{0, 5.5}, QColor(255, 165, 0)}, {{0, -5}, white}}},

        // Path point: translucent red square, dark grey frame, black centre dot; gone under subtle selection.
        {"path point",
         [&] {
             // The point is put into the model's list by hand and nothing in this test deletes it.
             // Its red at alpha 64 over the background comes to (71, 15, 22).
             auto* point = static_cast<MapItemPoint*>(services.createItem(KXServices::Point, 1, nullptr));
             model->m_pathPoints.append(point);
             return point;
         },
         false, {{{-6, -6}, over(QColor(255, 0, 0, 64))}, {{-8, 0}, QColor(Qt::darkGray)}, {{0, 0}, black}}},
        {"path point subtle",
         [&] {
             subtle(true);
             auto* point = static_cast<MapItemPoint*>(services.createItem(KXServices::Point, 1, nullptr));
             model->m_pathPoints.append(point);
             return point;
         },
         false, {{{-6, -6}, kBackground}, {{-8, 0}, kBackground}}},
    };
    // Records of earlier rows stay in the model, but render() gives each item a scene of its own,
    // so they cannot show up in a later picture.
    for (const PaintCase& c : cases) {
        SCOPED_TRACE(c.name);
        QGraphicsItem* item = c.make();
        // Ends the whole test on a null item, which render() would dereference.
        ASSERT_NE(item, nullptr);
        const QImage image = render(item, c.selected);
        for (const Sample& s : c.samples) {
            const QColor got = sample(image, s.at);
            EXPECT_TRUE(near(got, s.color)) << "at " << s.at.x() << "," << s.at.y() << ": got " << got.name().toStdString()
                                           << " want " << s.color.name().toStdString();
        }
        // Must come after the drawing, as the style is read while painting. Without it, the rows
        // that follow a subtle row would be drawn subtle too.
        subtle(false);
    }
}

namespace {

// A fixture drawn the plain way, from its record and item as they stand: the
// picture a fixture's paint must give, pixel for pixel.
class PlainFixture : public QGraphicsItem
{
public:
    // Position and selection are copied once, here. The record, the enabled state and the
    // rectangle are read from the fixture at each paint.
    explicit PlainFixture(MapItemFixture* of) : m_of(of)
    {
        setPos(of->pos());
        // The flag has to be set before setSelected, which ignores items that are not selectable.
        setFlag(ItemIsSelectable);
        // Takes the selection the fixture really has. A disabled fixture refuses selection, so the
        // value the test asked for could differ.
        setSelected(of->isSelected());
    }
    QRectF boundingRect() const override { return m_of->boundingRect(); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) override
    {
        const PMU* pmu = m_of->pmu();
        const QRectF r = m_of->boundingRect().adjusted(1.3, 1.3, -1.3, -1.3);
        // The outline path lies 1.3 inside the bounding rectangle, but half of a selected outline
        // is 1.5 wide, so it would stick out by 0.2. For an item without the extended style option
        // flag, exposedRect is the bounding rectangle, and the clip cuts that strip off.
        painter->setClipRect(option->exposedRect);
        const bool selected = option->state & QStyle::State_Selected;
        const bool faded = MapItem::s_subtleSelected && !selected;
        const bool parked = pmu->m_isKXA && pmu->m_networkId == QLatin1String("Z01");
        // Grey comes first: a parked or disabled fixture stays filled under the subtle style,
        // where other unselected fixtures lose their fill.
        if (parked || !m_of->isEnabled())
            painter->setBrush(QBrush(Qt::gray));
        else if (faded)
            painter->setBrush(Qt::NoBrush);
        else
            painter->setBrush(m_of->fillColor());
        const QColor outline = outlineOf(pmu, selected, parked);
        QPen pen(outline);
        pen.setWidthF(selected ? 3.0 : 1.0);
        painter->setPen(pen);
        painter->drawRoundedRect(r, 2, 2);
        // Badge frames take the outline's colour but stay one unit wide, even on a selected
        // fixture.
        painter->setPen(QPen(outline, 1));
        const qreal x = r.x(), y = r.y(), w = r.width(), h = r.height();
        // Badges are 5 by 5 and lie inside r, flush with its corners. If r ran from -6 to 6, the
        // right-hand ones would start at 6 - 5 = 1.
        const struct
        {
            bool on;
            QColor color;
            QPointF at;
        } badges[] = {{pmu->m_tbv, Qt::cyan, {x + w - 5, y + h - 5}},
                      {pmu->m_mapDaylight, Qt::yellow, {x + w - 5, y}},
                      {pmu->isCoordinationMaster(), Qt::red, {x, y}},
                      {(pmu->m_flags & 0x80) != 0, QColor(0, 221, 0), {x, y + h - 5}}};
        for (const auto& b : badges) {
            if (b.on) {
                painter->setBrush(b.color);
                painter->drawRect(QRectF(b.at, QSizeF(5, 5)));
            }
        }
        if (MapItemFixture::s_showNames || MapItemFixture::s_showSerialNumbers) {
            // Disabled wins over faded, as it does for the fill.
            painter->setPen(!m_of->isEnabled() ? QColor(Qt::darkGray) : faded ? QColor(Qt::lightGray) : QColor(Qt::black));
            QFont font;
            // A size in pixels rather than points keeps the text independent of the image's
            // resolution, and it scales with the painter like the rest of the item.
            font.setPixelSize(10);
            painter->setFont(font);
            painter->drawText(r, Qt::AlignCenter, m_of->label());
        }
    }

private:
    // The first test that applies decides, so the order is the rule: parked, mismatch,
    // calibration, subtle style, plain black. A mismatch therefore hides an outstanding
    // calibration, and red and magenta stay visible under the subtle style.
    static QColor outlineOf(const PMU* pmu, bool selected, bool parked)
    {
        if (parked)
            return Qt::darkGray;
        RVModel* model = RVModel::Instance();
        const RVZone* zone = model->getRVZonebyID(pmu->m_zoneId);
        // An unknown zone gives an empty network name, so a fixture with a network and a nonzero
        // m_EEsn then counts as being on the wrong one and turns red.
        const QString zoneNetwork = zone ? zone->m_networkId : QString();
        const int state = pmu->getCommState(model);
        if (state == 0 || state == 2 || state == 4 ||
            (!pmu->m_networkId.isEmpty() && pmu->m_networkId != zoneNetwork && pmu->m_EEsn != 0))
            return QColor(192, 0, 0);
        if (pmu->needsKXACalibration())
            return Qt::magenta;
        if (MapItem::s_subtleSelected && !selected)
            return Qt::lightGray;
        return Qt::black;
    }

    // Not owned. The fixture must outlive this item, which holds here because the plain scenes end
    // inside the loop that uses them.
    MapItemFixture* m_of;
};

}  // namespace

// A scene of fixtures in every state that changes outline, fill, badges or
// label is drawn exactly as the plain drawing of the same fixtures, selected
// or not, under the subtle selection style and each label switch, at the
// zooms and with and without the antialiasing the view and export use.
TEST_F(ItemPaint, FixtureScenesAreDrawnPixelForPixelAsThePlainDrawing)
{
    quint64 serial = 0x0A001000;
    std::vector<std::pair<TestPMU*, bool>> fixtures;  // record, selected
    // Adds one fixture to a grid six wide. The eighth, with i = 7, is placed at (40 * 1 + 20, 32 *
    // 1 + 16) = (60, 48).
    auto add = [&](bool selected, std::function<void(TestPMU*)> state) {
        auto* pmu = new TestPMU(++serial, QStringLiteral("Fixture %1").arg(fixtures.size() + 1));
        pmu->m_EEname = pmu->m_mapName;
        pmu->m_networkId = zone->m_networkId;
        pmu->m_EEdelay = pmu->deviceDelayFor(1);
        const int i = int(fixtures.size());
        pmu->setPosition(QPointF(40.0 * (i % 6) + 20, 32.0 * (i / 6) + 16));
        EXPECT_TRUE(model->addPMU(pmu, zone->m_uuid, true));
        // Runs after addPMU, so what it sets, such as the zone id 0x7777, is what gets drawn.
        state(pmu);
        fixtures.emplace_back(pmu, selected);
    };
    auto badges = [](TestPMU* p) {
        p->m_tbv = true;
        p->m_mapDaylight = true;
        p->setIsCoordinationMaster(true);
        p->m_flags |= 0x80;
    };
    // The same delay that add() passes to deviceDelayFor, so an unchanged fixture matches its
    // rule. The assertion after the loop checks this on the first one.
    model->getRVRulebyUUID(zone->m_ruleUuid)->m_delay = 1;
    // The twelve states are added twice, first unselected and then to be selected, 24 fixtures in
    // four rows.
    for (bool selected : {false, true}) {
        add(selected, [](TestPMU*) {});
        add(selected, [](TestPMU* p) { p->m_EEname = QStringLiteral("other"); });
        add(selected, [](TestPMU* p) { p->m_EEsn = 0; });
        add(selected, [](TestPMU* p) { p->m_networkId = QStringLiteral("E05"); });
        add(selected, [](TestPMU* p) { p->m_lastCommandState = 3; });
        add(selected, [](TestPMU* p) { p->m_zoneId = 0x7777; });
        add(selected, [](TestPMU* p) { p->m_isKXA = true; });
        add(selected, [](TestPMU* p) {
            p->m_isKXA = true;
            p->m_networkId = QStringLiteral("Z01");
        });
        add(selected, [](TestPMU* p) { static_cast<MapItem*>(p->m_mapItem)->setEnabled(false); });
        add(selected, badges);
        add(selected, [&](TestPMU* p) {
            badges(p);
            p->m_EEname.clear();
        });
        // A badge on a fixture whose outline is red, so the badge's frame must be red as well.
        add(selected, [&](TestPMU* p) {
            p->m_tbv = true;
            p->m_EEsn = 0;
        });
    }
    ASSERT_EQ(fixtures.front().first->getCommState(model), 1);

    QGraphicsScene drawn;
    for (auto& [pmu, selected] : fixtures) {
        drawn.addItem(pmu->m_mapItem);
        pmu->m_mapItem->setSelected(selected);
    }
    // Measured once and used for both scenes in every round, so the two pictures of a pair share
    // one mapping even if fixRect changes the rectangles.
    const QRectF area = drawn.itemsBoundingRect().adjusted(-4, -4, 4, 4);
    auto picture = [&](QGraphicsScene& scene, double zoom, bool antialiased) {
        // Fractions are cut off: an area 250 wide at zoom 0.37 gives 92 pixels. Both scenes get
        // the same size, so the cut cannot cause a difference.
        QImage image(QSize(int(area.width() * zoom), int(area.height() * zoom)), QImage::Format_ARGB32);
        image.fill(kBackground);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, antialiased);
        scene.render(&painter, QRectF(image.rect()), area);
        // The painter would otherwise still be active on the image while it is returned, since
        // locals are destroyed after the return value is made.
        painter.end();
        return image;
    };
    // Round 0 shows no labels, round 1 names and round 2 serial numbers.
    for (int labels = 0; labels < 3; ++labels) {
        MapItemFixture::s_showNames = labels == 1;
        MapItemFixture::s_showSerialNumbers = labels == 2;
        for (bool subtleStyle : {false, true}) {
            MapItem::s_subtleSelected = subtleStyle;
            // Brings the rectangles in line with the switches just set. This must precede the
            // plain items, which take their bounds from the fixtures.
            for (auto& f : fixtures)
                static_cast<MapItemFixture*>(f.first->m_mapItem)->fixRect();
            // Built anew for each style because a PlainFixture does not tell its scene when the
            // fixture's rectangle changes. The scene owns its plain items and deletes them at the
            // end of the round.
            QGraphicsScene plain;
            for (auto& f : fixtures)
                plain.addItem(new PlainFixture(static_cast<MapItemFixture*>(f.first->m_mapItem)));
            for (double zoom : {1.0, 0.37, 2.5}) {
                for (bool antialiased : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "labels " << labels << " subtle " << subtleStyle << " zoom "
                                                    << zoom << " antialiased " << antialiased);
                    // An exact comparison with no tolerance: both sides go through the same paint
                    // engine, so equal drawing must give equal pixels.
                    EXPECT_TRUE(picture(drawn, zoom, antialiased) == picture(plain, zoom, antialiased));
                }
            }
        }
    }
    // The model still holds these fixtures, so they must be out of the scene before it is
    // destroyed and deletes what is left in it.
    for (auto& f : fixtures)
        drawn.removeItem(f.first->m_mapItem);
}

// Label switches stay on once set, so the later label checks run with both on and show that names
// win over serial numbers.
TEST_F(ItemPaint, ToolTipsAndLabels)
{
    auto* gateway = new Gateway_Ether(QString());
    gateway->m_sn = 0x1A2B;
    gateway->m_name = QStringLiteral("North");
    gateway->m_networkId = QStringLiteral("A01");
    ASSERT_TRUE(model->addGateway(gateway));
    // Assigned again so that the checks below hold whatever addGateway did to the number.
    gateway->m_sn = 0x1A2B;
    auto* gatewayItem = static_cast<MapItemGateway*>(gateway->m_mapItem);
    EXPECT_EQ(gatewayItem->toolTipText(), QStringLiteral("Gateway: North\nSN: 00001a2b\nNetwork: A01"));
    MapItemGateway::s_showSerialNumbers = true;
    EXPECT_EQ(gatewayItem->label(), QStringLiteral("1A2B"));
    MapItemGateway::s_showNames = true;
    // Labels are cut to four characters, so "North" becomes "Nort". The serial label above has
    // four digits, where the tool tip pads to eight.
    EXPECT_EQ(gatewayItem->label(), QStringLiteral("Nort"));

    ASSERT_TRUE(model->createMeter(QUuid::createUuid()));
    Meter* meter = model->m_meters.last();
    // The same number appears in two forms: decimal 255 in the tool tip and four hexadecimal
    // digits, 00ff, in the label.
    meter->m_EEsn = 255;
    meter->m_mapName = QStringLiteral("Main");
    meter->m_modbusAddress = 7;
    auto* meterItem = static_cast<MapItemMeter*>(meter->m_mapItem);
    EXPECT_EQ(meterItem->toolTipText(), QStringLiteral("Meter: Main\nSN: 255\nGroup: \nModbus Addr: 7"));
    MapItemMeter::s_showSerialNumbers = true;
    EXPECT_EQ(meterItem->label(), QStringLiteral("00ff"));

    // Sensor serial labels: upper case from getSNStr, or lower case by kind.
    KXAIOSensor aio;
    BluetoothRetrofit btr;
    // Both sensors live on the stack outside the model, yet already have items. Their labels keep
    // the last four digits of 0xA1B2C3.
    aio.m_EEsn = btr.m_EEsn = 0xA1B2C3;
    MapItemSensor::s_showSerialNumbers = true;
    EXPECT_EQ(static_cast<MapItemSensor*>(aio.m_mapItem)->label(), QStringLiteral("B2C3"));
    EXPECT_EQ(static_cast<MapItemSensor*>(btr.m_mapItem)->label(), QStringLiteral("b2c3"));
    EXPECT_EQ(static_cast<MapItemSensor*>(btr.m_mapItem)->toolTipText(),
              QStringLiteral("BTR: \nSN: 00A1B2C3\nGroup: "));

    // Fixture tool tip: zone, network note and states.
    auto* pmu = new TestPMU(0xBEEF, QStringLiteral("Desk"));
    pmu->m_networkId = QStringLiteral("E05");
    // The zone is moved to another network than the fixture's, which is what brings the "currently
    // on" line into the tool tip.
    zone->m_networkId = QStringLiteral("A05");
    zone->m_name = QStringLiteral("Office");
    ASSERT_TRUE(model->addPMU(pmu, zone->m_uuid, true));
    pmu->setIsCoordinationMaster(true);
    auto* fixtureItem = static_cast<MapItemFixture*>(pmu->m_mapItem);
    EXPECT_EQ(fixtureItem->toolTipText(),
              QStringLiteral("Desk\nSN: 0000BEEF\nZone: Office (A05)\n* currently on E05\nDoesn't match Map\n"
                             "Coordination Master"));
    EXPECT_EQ(fixtureItem->outlineColor(false), QColor(192, 0, 0));
    // With a zone id that no zone has, the tool tip shrinks to this one note, even though the
    // fixture still has its name and serial number.
    pmu->m_zoneId = 0x7777;
    EXPECT_EQ(fixtureItem->toolTipText(), QStringLiteral("Zone unknown"));
    MapItemFixture::s_showSerialNumbers = true;
    EXPECT_EQ(fixtureItem->label(), QStringLiteral("BEEF"));
    MapItemFixture::s_showNames = true;
    EXPECT_EQ(fixtureItem->label(), QStringLiteral("Desk"));

    auto* point = static_cast<MapItemPoint*>(services.createItem(KXServices::Point, 9, nullptr));
    // The tool tip must show the index 3 given here, not the 9 passed to createItem.
    services.setItemPoint(point, 3, QPointF(160, 48));
    QGraphicsScene scene;
    scene.addItem(point);
    // Adding the point to render()'s own scene takes it out of the one above, and render() then
    // leaves it in no scene. The tool tip and lastPos are checked after this drawing.
    render(point, false);
    EXPECT_EQ(point->toolTip(), QStringLiteral("Index 3 at 160, 48"));
    EXPECT_EQ(point->lastPos, QPointF(160, 48));
    // Neither a scene nor the model holds the point now, so the test deletes it.
    delete point;
}

// The grid and axis rules of a move, for the rounding kinds and the fixture.
TEST_F(ItemPaint, MovesSnapAndLockAsTheGridRuleSays)
{
    auto* gateway = new Gateway_Ether(QString());
    ASSERT_TRUE(model->addGateway(gateway));
    TestPMU* pmu = matchingFixture();
    QGraphicsScene scene;
    MapItem* g = gateway->m_mapItem;
    MapItem* f = pmu->m_mapItem;
    scene.addItem(g);
    scene.addItem(f);
    // The gateway lands as if rounded to whole units first and then to a multiple of 16, halves
    // away from zero: 7.6 becomes 8 and then 16, -7.6 becomes -8 and then -16. The fixture skips
    // the first step, so 7.6 is below half a cell and lands on 0.
    const struct
    {
        MapItem* item;
        QPointF to;
        QPointF lands;
    } moves[] = {
        {g, {7.4, 8}, {0, 16}},    {g, {-8.2, -7.4}, {-16, 0}}, {g, {-7.6, 0}, {-16, 0}},
        {g, {15.9, 15.9}, {16, 16}}, {f, {15.9, 15.9}, {16, 16}}, {g, {7.6, 7.6}, {16, 16}},
        {f, {7.6, 7.6}, {0, 0}},   {f, {-8.2, -7.4}, {-16, 0}},
    };
    for (const auto& m : moves) {
        m.item->setPos(m.to);
        EXPECT_EQ(m.item->pos(), m.lands) << m.to.x() << "," << m.to.y();
    }
    // The fixture's last move must also have reached its record, not just the item on the canvas.
    EXPECT_EQ(pmu->position(), QPointF(-16, 0));

    // A known start while no lock is on. With the x lock the move to (64, 64) then changes x alone
    // and gives (64, 32).
    g->setPos(32, 32);
    MapItem::s_xOnly = true;
    g->setPos(64, 64);
    EXPECT_EQ(g->pos(), QPointF(64, 32));
    // With both locks on, neither coordinate may change.
    MapItem::s_yOnly = true;
    g->setPos(96, 96);
    EXPECT_EQ(g->pos(), QPointF(64, 32));
    MapItem::s_xOnly = false;
    g->setPos(0, 0);
    EXPECT_EQ(g->pos(), QPointF(64, 0));
    MapItem::s_yOnly = false;

    // Selecting doubles the z value, which lifts the item above unselected ones of its kind, and
    // deselecting must bring it back.
    EXPECT_EQ(g->zValue(), 16384);
    g->setSelected(true);
    EXPECT_EQ(g->zValue(), 32768);
    g->setSelected(false);
    EXPECT_EQ(g->zValue(), 16384);
    scene.removeItem(g);
    scene.removeItem(f);
}
