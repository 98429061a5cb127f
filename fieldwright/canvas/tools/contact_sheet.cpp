// Draws every floor-plan item kind in its states (plain, selected, faded by
// the subtle selection, with name and serial-number labels, differing from
// the map) into one PNG for a person to look at.
// Usage: canvas_contact_sheet OUT.png

#include <QApplication>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <functional>

#include "bluetoothretrofit.h"
#include "canvasservices.h"
#include "ccspowermeter.h"
#include "gateway_ether.h"
#include "keypad.h"
#include "kxaiosensor.h"
#include "kxdebug.h"
#include "levkeypad.h"
#include "mapitemfixture.h"
#include "mapitemgateway.h"
#include "mapitemkeypad.h"
#include "mapitemlevkeypad.h"
#include "mapitemline.h"
#include "mapitemmbgateway.h"
#include "mapitemmeter.h"
#include "mapitempoint.h"
#include "mapitemrect.h"
#include "mapitemsensor.h"
#include "mapitemtext.h"
#include "mbgateway.h"
#include "meter.h"
#include "offlinefixture.h"
#include "rvmodel.h"
#include "rvzone.h"
#include "smartcord.h"
#include "temprhsensor.h"
#include "underdesksensor.h"
#include "vibesensor.h"

namespace {

// Pixel size of one square cell. The sheet has one column more than there are states and one row
// more than there are kinds, since row 0 and column 0 hold the captions.
constexpr int kCell = 128;
// Output pixels per scene unit. A cell therefore shows 128 / 3, about 42.7 units each way, centred
// on the scene's origin; anything further out than about 21.3 units is cut off.
constexpr int kScale = 3;

// The values double as column indexes and StateCount as the number of columns, so a new state goes
// before StateCount and needs its caption at the same position in kStateNames.
enum State { Plain, Selected, Subtle, Names, Serials, Differs, StateCount };
const char* const kStateNames[] = {"plain", "selected", "subtle", "names", "serials", "differs"};

// The label switches are static members, one pair per item class, so a call here affects every
// item of those classes at once and the caller has to put them back when it is done. A new item
// class with labels must be added to both lists.
void setLabels(bool names, bool serials)
{
    for (bool* s : {&MapItemFixture::s_showNames, &MapItemGateway::s_showNames, &MapItemKeypad::s_showNames,
                    &MapItemLevKeypad::s_showNames, &MapItemMBGateway::s_showNames, &MapItemMeter::s_showNames,
                    &MapItemSensor::s_showNames})
        *s = names;
    for (bool* s : {&MapItemFixture::s_showSerialNumbers, &MapItemGateway::s_showSerialNumbers,
                    &MapItemKeypad::s_showSerialNumbers, &MapItemLevKeypad::s_showSerialNumbers,
                    &MapItemMBGateway::s_showSerialNumbers, &MapItemMeter::s_showSerialNumbers,
                    &MapItemSensor::s_showSerialNumbers})
        *s = serials;
}

}  // namespace

int main(int argc, char** argv)
{
    // Set before the QApplication is built, because the platform plugin is chosen in its
    // constructor. With offscreen the tool runs on a machine without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Checked after QApplication has taken its own options out of argc and argv, so that what is
    // left is the tool's own argument.
    if (argc < 2) {
        std::fprintf(stderr, "usage: canvas_contact_sheet OUT.png\n");
        return 2;
    }
    g_kxlibDebugLevel = 0;
    CanvasServices services;
    // Declared after services and so destroyed before it, which means the scope never outlives the
    // object it refers to.
    KXServicesScope servicesScope(services);
    RVModel* model = RVModel::Instance();
    RVZone* zone = model->createNewZone();
    zone->m_networkId = QStringLiteral("A01");
    zone->m_name = QStringLiteral("Zone 1");

    // Each maker gives a record's item; differs puts the record out of step
    // with the map. Serial numbers differ, as the model wants them to.
    quint32 serial = 0xA1B2C3;
    // Fills in the record completely before addSensor, then hands back the map item read from it
    // afterwards. A differing sensor has the map name "Sens" but the stored name "other";
    // otherwise both are the same. The serial is incremented first, so the start value itself is
    // never given out.
    auto sensor = [&](Sensor* s, bool differs) -> MapItem* {
        s->m_mapName = QStringLiteral("Sens");
        s->m_EEname = differs ? QStringLiteral("other") : s->m_mapName;
        s->m_EEsn = ++serial;
        s->m_zoneId = zone->m_zoneId;
        s->m_networkId = zone->m_networkId;
        model->addSensor(s);
        return s->m_mapItem;
    };
    // One entry per row: the caption and a maker that builds a fresh record on each call. Only the
    // fixture and the sensors act on the flag; the other makers ignore it, so their last column is
    // built just like the plain one.
    const std::vector<std::pair<const char*, std::function<MapItem*(bool)>>> kinds = {
        {"fixture",
         [&](bool differs) -> MapItem* {
             auto* pmu = new OfflineFixture();
             pmu->m_EEsn = ++serial;
             pmu->m_mapName = pmu->m_EEname = QStringLiteral("Lobby");
             // The fixture shows its difference through the network id, E05 against the zone's
             // A01, whereas the sensors do it through the name.
             pmu->m_networkId = differs ? QStringLiteral("E05") : zone->m_networkId;
             pmu->m_tbv = true;
             pmu->m_mapDaylight = true;
             model->addPMU(pmu, zone->m_uuid, true);
             return pmu->m_mapItem;
         }},
        {"gateway",
         [&](bool) -> MapItem* {
             auto* g = new Gateway_Ether(QString());
             g->m_name = QStringLiteral("North");
             g->m_sn = ++serial;
             model->addGateway(g);
             return g->m_mapItem;
         }},
        {"keypad",
         [&](bool) -> MapItem* {
             // The first argument follows the length of the list, so repeated calls give
             // successive numbers. The new keypad is then fetched as the last in the list.
             model->createKeypad(quint32(model->m_keypads.size() + 1), "Hall", ++serial, "10.0.0.5", "");
             return model->m_keypads.last()->m_mapItem;
         }},
        {"wireless keypad",
         [&](bool) -> MapItem* {
             model->createLevKeypad(QUuid::createUuid(), "Wall", ++serial, "");
             return model->m_levKeypads.last()->m_mapItem;
         }},
        {"power gateway",
         [&](bool) -> MapItem* {
             model->createMBGateway(QUuid::createUuid());
             model->m_mbGateways.last()->m_mapName = QStringLiteral("Power");
             return model->m_mbGateways.last()->m_mapItem;
         }},
        {"meter",
         [&](bool) -> MapItem* {
             model->createMeter(QUuid::createUuid());
             model->m_meters.last()->m_EEsn = ++serial;
             return model->m_meters.last()->m_mapItem;
         }},
        {"analogue", [&](bool d) { return sensor(new KXAIOSensor(), d); }},
        {"smart cord", [&](bool d) { return sensor(new SmartCord(), d); }},
        {"temp/rh", [&](bool d) { return sensor(new TempRhSensor(), d); }},
        {"vibration", [&](bool d) { return sensor(new VibeSensor(), d); }},
        {"under-desk", [&](bool d) { return sensor(new UnderdeskSensor(), d); }},
        {"ct meter", [&](bool d) { return sensor(new CCSPowerMeter(), d); }},
        {"bluetooth", [&](bool d) { return sensor(new BluetoothRetrofit(), d); }},
        {"path point",
         [&](bool) -> MapItem* {
             MapItem* point = services.createItem(KXServices::Point, RVModel::getNextId(), nullptr);
             model->m_pathPoints.append(point);
             // The point is already in the list here, so its size is the new point's number
             // counted from 1.
             services.setItemPoint(point, int(model->m_pathPoints.size()), QPointF());
             return point;
         }},
        {"line",
         [&](bool) -> MapItem* {
             quint32 id = 0;
             // The cast is unchecked and relies on createLine giving a MapItemLine; the rectangle
             // and text makers below do the same with their types. The end points lie around the
             // origin because that is the middle of the rendered cell.
             auto* line = static_cast<MapItemLine*>(model->createLine(id));
             line->setLine(-12, 8, 12, -8);
             return line;
         }},
        {"rectangle",
         [&](bool) -> MapItem* {
             quint32 id = 0;
             auto* rect = static_cast<MapItemRect*>(model->createRect(id));
             rect->setRect(QRectF(-12, -8, 24, 16));
             return rect;
         }},
        {"text",
         [&](bool) -> MapItem* {
             quint32 id = 0;
             auto* text = static_cast<MapItemText*>(model->createText(id));
             text->setText(QStringLiteral("Note"));
             return text;
         }},
    };

    QImage sheet(kCell * (StateCount + 1), kCell * int(kinds.size() + 1), QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (int s = 0; s < StateCount; ++s)
        painter.drawText(QRect(kCell * (s + 1), 0, kCell, kCell), Qt::AlignCenter, kStateNames[s]);
    for (int k = 0; k < int(kinds.size()); ++k) {
        painter.drawText(QRect(0, kCell * (k + 1), kCell, kCell), Qt::AlignCenter, kinds[k].first);
        for (int s = 0; s < StateCount; ++s) {
            // The switches are set before the maker runs and stay put until the cell is rendered,
            // so they hold both while the item is built and while it paints.
            MapItem::s_subtleSelected = s == Subtle;
            setLabels(s == Names, s == Serials);
            MapItem* item = kinds[k].second(s == Differs);
            // Each cell gets its own scene, so that nothing but the one item can appear in it.
            QGraphicsScene scene;
            scene.addItem(item);
            item->setSelected(s == Selected);
            // The caption row and column shift everything by one: state 2 of kind 1 lands at x = 3
            // * 128 = 384, y = 2 * 128 = 256. Source and target are both square, so render fills
            // the cell without distortion.
            const QRectF target(kCell * (s + 1), kCell * (k + 1), kCell, kCell);
            const qreal half = kCell / 2.0 / kScale;
            scene.render(&painter, target, QRectF(-half, -half, 2 * half, 2 * half));
            painter.setPen(QColor(220, 220, 220));
            painter.drawRect(target);
            item->setSelected(false);
            // A scene deletes the items it still holds when it is destroyed. Taking the item out
            // first leaves it to the model, which still has its record.
            scene.removeItem(item);
        }
    }
    // The painter must let go of the image before it is saved.
    painter.end();
    MapItem::s_subtleSelected = false;
    setLabels(false, false);
    const bool saved = sheet.save(QString::fromLocal8Bit(argv[1]), "PNG");
    // Runs whether or not the save worked, and while services still exists, so both ways out leave
    // the model emptied.
    model->purge();
    if (!saved) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %d kinds in %d states\n", argv[1], int(kinds.size()), int(StateCount));
    return 0;
}
