// Map-file elements of the sensor, keypad, Modbus and sensor-group records,
// read and written with real floor-plan items.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "../../kxlib/tests/testpmu.h"
#include "bluetoothretrofit.h"
#include "canvasservices.h"
#include "ccspowermeter.h"
#include "keypad.h"
#include "kxaiosensor.h"
#include "levkeypad.h"
#include "mapitem.h"
#include "mapitemlevkeypad.h"
#include "mapitemsensor.h"
#include "mbgateway.h"
#include "meter.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"
#include "sensorgroup.h"
#include "smartcord.h"
#include "temprhsensor.h"
#include "testhome.h"
#include "underdesksensor.h"
#include "unknownitem.h"
#include "vibesensor.h"

// Readable failures for texts.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using Attrs = QMap<QString, QString>;

// The pairs go into a QMap, which iterates in key order. QDomNamedNodeMap promises no order, so
// without this copy two equal elements could give different texts.
Attrs attrs(const QDomElement& e)
{
    Attrs a;
    const QDomNamedNodeMap map = e.attributes();
    for (int i = 0; i < map.count(); ++i)
        a.insert(map.item(i).nodeName(), map.item(i).nodeValue());
    return a;
}

QDomElement parse(const QString& xml)
{
    static QList<QDomDocument> docs;  // keep every parsed element's document alive
    QDomDocument doc;
    // This is EXPECT and not ASSERT because gtest's ASSERT macros need a function returning void.
    // On malformed XML the failure is noted with the text, and the caller still goes on with
    // whatever element the document holds.
    EXPECT_TRUE(doc.setContent(xml)) << qPrintable(xml);
    docs.append(doc);
    return doc.documentElement();
}

// The element as text; attributes sorted so that texts compare.
QString canonical(const QDomElement& e)
{
    QString out = QLatin1Char('<') + e.tagName();
    const Attrs a = attrs(e);
    for (auto it = a.begin(); it != a.end(); ++it)
        out += QStringLiteral(" %1=\"%2\"").arg(it.key(), it.value());
    // Values and texts are added unescaped. The result is meant for comparing; it parses again as
    // XML only when no value holds a double quote, an ampersand or an opening angle bracket.
    out += QLatin1Char('>');
    // Children keep their document order, since for them the order is part of the content, unlike
    // for attributes.
    for (QDomNode n = e.firstChild(); !n.isNull(); n = n.nextSibling()) {
        // Comments are character data as well, so a comment holding c and a plain text c give the
        // same output here. A test that must tell them apart has to count nodes too.
        if (n.isElement())
            out += canonical(n.toElement());
        else
            out += n.toCharacterData().data();
    }
    return out + QStringLiteral("</") + e.tagName() + QLatin1Char('>');
}

// Creates the element under the caller's tag and lets the record fill it. The tag is not taken
// from the record, so a gateway or meter has to be written with the Sensor tag by the caller.
QDomElement write(KXItem& record, const QString& tag, int version = 13)
{
    static QList<QDomDocument> docs;
    QDomDocument doc;
    docs.append(doc);
    QDomElement e = doc.createElement(tag);
    doc.appendChild(e);
    // A false result is a test failure here, whereas saveMap takes it as a request to leave the
    // record out.
    EXPECT_TRUE(record.toDomElement(e, version));
    return e;
}

// Types 1 to 9 give a new record of the matching class, and any other number gives a null pointer.
// Callers use the result without a check, so they must pass a type in that range.
std::unique_ptr<Sensor> makeSensor(int type)
{
    switch (type) {
    case 1: return std::make_unique<Meter>();
    case 2: return std::make_unique<MBGateway>();
    case 3: return std::make_unique<TempRhSensor>();
    case 4: return std::make_unique<KXAIOSensor>();
    case 5: return std::make_unique<SmartCord>();
    case 6: return std::make_unique<VibeSensor>();
    case 7: return std::make_unique<CCSPowerMeter>();
    case 8: return std::make_unique<BluetoothRetrofit>();
    case 9: return std::make_unique<UnderdeskSensor>();
    default: return nullptr;
    }
}

// A "Sensor" element in the writer's forms, with the kind's config.
QString sensorXml(const QString& type, const QString& config, const QString& more = QString())
{
    // The type fills the last two digits of the uuid, the names and the type attribute, so it must
    // be two digits long, as in 04, or the uuid's last group is not twelve digits. The config
    // stands in single quotes because its JSON is full of double quotes. The other values are
    // spelled as the writer spells them, such as upper-case eight-digit sn, lower-case four-digit
    // map_zone_id and two decimals for x and y, since the round trip compares texts.
    return QStringLiteral(
               "<Sensor uuid=\"{6f1c2a9e-0000-4000-8000-0000000000%1}\" map_name=\"Hall %1\" name=\"Hall %1\""
               " type=\"%1\" sn=\"0012ABCD\" map_zone_id=\"00a3\" description=\"d\" group_id=\"0000002A\""
               " tbv=\"0\" networkid=\"A01\" wsrc=\"1F2E\" prodcode=\"00000104\" hwrev=\"00000103\""
               " fwrevdate=\"02010C170A1F\" eui64=\"000D6F0001020304\" map_frequency=\"0000003C\""
               " ee_frequency=\"0000001E\" map_mode=\"2\" ee_mode=\"1\" x=\"12.35\" y=\"-7.50\" config='%2' %3/>")
        .arg(type, config, more);
}

// Gives each test a purged model with one zone. Records under test are mostly read against this
// model without being added to it; a test that wants a clash of uuid, id or name appends a record
// itself.
class DeviceElements : public ::testing::Test
{
protected:
    CanvasServices services;
    // The scope is bound to services, so it must be declared after it: members are built in this
    // order and destroyed in reverse, which ends the scope before the object goes away.
    KXServicesScope servicesScope{services};

    void SetUp() override
    {
        m = std::make_unique<RVModel>();
        m->purge();
        m->createRVZone(zoneUuid);
        // The zone can be looked up only once it has been created. Tests take its id and network
        // id to build records that match it.
        zone = m->getRVZonebyUUID(zoneUuid);
    }
    void TearDown() override
    {
        // The model goes first, so that objects passed to deleteLater up to this point are still
        // caught by the flush at the end.
        m.reset();
        // The three switches are static and outlive the test. ReadingNeverMovesTheItem changes
        // them, and without this reset the next test would run with its locks.
        MapItem::s_snapToGrid = true;
        MapItem::s_xOnly = false;
        MapItem::s_yOnly = false;
        // No event loop runs between tests, so deferred deletions would stay queued; this call
        // carries them out now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Reads the element into the record and writes it again: the same element.
    void expectRoundTrip(KXItem& record, const QString& xml, int version = 13)
    {
        const QDomElement in = parse(xml);
        // The expected text is taken before the record sees the element, so a reader that altered
        // its input would be noticed.
        const QString expected = canonical(in);
        // ASSERT leaves just this helper, not the calling test, so the checks after the call still
        // run.
        ASSERT_EQ(record.fromDomElement(in, m.get(), version, false), RVOpenStatus::Success) << qPrintable(xml);
        // The record is written as version 13 whatever version was read, so the input must already
        // be in the form of version 13.
        EXPECT_EQ(canonical(write(record, in.tagName())), expected);
    }

    std::unique_ptr<RVModel> m;
    QUuid zoneUuid;
    // Points to the zone found in m and is not deleted here; it must not be used after m is reset.
    RVZone* zone = nullptr;
};

// Numbers are strings with at most six significant digits: 1500000 needs seven, so it appears as
// 1.5e+06. Keys are sorted, and the channels are sorted by number, not by name, which is why b
// comes before a.
const QString kAio = QStringLiteral(
    "{\"ch1gain\":\"0.5\",\"ch1mode\":\"2\",\"ch1name\":\"Flow\",\"ch1offset\":\"-1.25\",\"ch1rangemax\":\"100\","
    "\"ch1rangemin\":\"0\",\"ch1units\":\"l/s\",\"ch2gain\":\"0.000579976\",\"ch2mode\":\"1\",\"ch2name\":\"\","
    "\"ch2offset\":\"1.5e+06\",\"ch2rangemax\":\"2\",\"ch2rangemin\":\"0\",\"ch2units\":\"\","
    "\"modbusChannels\":[{\"channel\":2,\"name\":\"b\"},{\"channel\":5,\"name\":\"a\"}]}");
// 65535 is the largest address that fits in 16 bits, so the round trip covers the upper limit.
const QString kMeter = QStringLiteral(
    "{\"ct_size\":\"200.00\",\"mb_address\":\"65535\",\"mb_gateway\":\"{0b7a1c44-1111-4222-8333-444455556666}\","
    "\"meter_type\":\"Veris E5x\",\"phases\":\"4\"}");
// The address is padded to sixteen hex digits although a MAC address fills only twelve.
const QString kGateway = QStringLiteral("{\"ip_address\":\"0.0.0.0\",\"mac_address\":\"00000090E8123456\"}");
const QString kPower = QStringLiteral("{\"ct_size\":\"100.00\",\"phases\":\"3\"}");

}  // namespace

// One canonical element of every sensor kind: read, then written identically.
TEST_F(DeviceElements, EverySensorKindRoundTrips)
{
    // Kinds with an empty config here must write the attribute as an empty text, since the
    // compared element contains it.
    const struct { int type; QString config; } cases[] = {
        {1, kMeter}, {2, kGateway}, {3, QString()}, {4, kAio}, {5, QString()},
        {6, QString()}, {7, kPower}, {8, QString()}, {9, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto sensor = makeSensor(c.type);
        // The type is padded to two decimal digits, so 4 becomes 04, as the uuid in sensorXml and
        // the writer's type attribute need.
        expectRoundTrip(*sensor, sensorXml(QStringLiteral("%1").arg(c.type, 2, 10, QLatin1Char('0')), c.config));
        EXPECT_EQ(sensor->m_sensorType, c.type);
        // The round trip alone would also pass if the reader merely kept the texts, so the parsed
        // values are checked too: sn and map_zone_id are hexadecimal.
        EXPECT_EQ(sensor->m_EEsn, 0x12ABCDu);
        EXPECT_EQ(sensor->m_zoneId, 0xA3);
        EXPECT_DOUBLE_EQ(sensor->y(), -7.5);
    }
}

TEST_F(DeviceElements, SensorReaderRefusesAndDefaults)
{
    const QString minimal = QStringLiteral("<Sensor uuid=\"%1\" sn=\"1\" map_zone_id=\"0001\" %2/>");
    // Each case adds one bad value to an element that has the required sn and zone. The hex 10000
    // is one more than 16 bits hold and 100000000 one more than 32 bits hold, so numbers that do
    // not fit are refused and not cut.
    const struct { QString more; RVOpenStatus status; } cases[] = {
        {QStringLiteral("x=\"abc\""), RVOpenStatus::ContentError},
        {QStringLiteral("wsrc=\"10000\""), RVOpenStatus::ContentError},
        {QStringLiteral("hwrev=\"zz\""), RVOpenStatus::ContentError},
        {QStringLiteral("map_frequency=\"100000000\""), RVOpenStatus::ContentError},
        {QStringLiteral("ee_mode=\"-1\""), RVOpenStatus::ContentError},
        {QStringLiteral("config='{\"ct_size\":\"x\"}'"), RVOpenStatus::ContentError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.more.toStdString());
        // This kind is used because the last case needs a record that reads ct_size from its
        // config.
        CCSPowerMeter s;
        EXPECT_EQ(s.fromDomElement(parse(minimal.arg(QUuid::createUuid().toString(), c.more)), m.get(), 13, false),
                  c.status);
    }
    // Missing sn, missing zone, a zone of five digits.
    for (const QString& xml : {QStringLiteral("<Sensor map_zone_id=\"0001\"/>"), QStringLiteral("<Sensor sn=\"1\"/>"),
                               QStringLiteral("<Sensor sn=\"1\" map_zone_id=\"10000\"/>")}) {
        SmartCord s;
        EXPECT_EQ(s.fromDomElement(parse(xml), m.get(), 13, false), RVOpenStatus::ContentError) << qPrintable(xml);
    }

    // Defaults: group zz reads 0xFFFF, names cut to 32, an absent x reads 0.
    TempRhSensor s;
    // A value set beforehand shows that an absent x resets the position to 0 and does not leave
    // the old one.
    s.setX(40);
    const QString name(40, QLatin1Char('n'));
    ASSERT_EQ(s.fromDomElement(parse(QStringLiteral("<Sensor sn=\"5\" map_zone_id=\"0001\" group_id=\"zz\" "
                                                    "map_name=\"%1\" name=\"%1\" y=\"3\"/>")
                                         .arg(name)),
                               m.get(), 13, false),
              RVOpenStatus::Success);
    EXPECT_EQ(s.m_groupId, 0xFFFFu);
    EXPECT_EQ(s.m_mapName.size(), 32);
    EXPECT_EQ(s.m_EEname.size(), 32);
    EXPECT_EQ(s.m_mapFrequency, 60u);
    EXPECT_DOUBLE_EQ(s.x(), 0);
    const QDomElement out = write(s, Sensor::getXmlTag());
    // An unreadable group is stored and written as 0000FFFF, which differs from the FFFFFFFF of a
    // record that was never given a group, checked below.
    EXPECT_EQ(out.attribute(QStringLiteral("group_id")), QStringLiteral("0000FFFF"));
    EXPECT_EQ(out.attribute(QStringLiteral("y")), QStringLiteral("3.00"));
    EXPECT_EQ(out.attribute(QStringLiteral("config")), QString());
    // attribute() returns an empty text for a missing attribute as well, so the presence of config
    // needs its own check.
    EXPECT_TRUE(out.hasAttribute(QStringLiteral("config")));
    EXPECT_EQ(write(*std::make_unique<SmartCord>(), Sensor::getXmlTag()).attribute(QStringLiteral("group_id")),
              QStringLiteral("FFFFFFFF"));
    BluetoothRetrofit b;
    ASSERT_EQ(b.fromDomElement(parse(QStringLiteral("<Sensor sn=\"5\" map_zone_id=\"1\" x=\"12.345\"/>")), m.get(),
                               13, false),
              RVOpenStatus::Success);
    // Positions are rounded to two decimals on writing, so 12.345 comes out as 12.35, and the
    // absent y as 0.00.
    EXPECT_EQ(write(b, Sensor::getXmlTag()).attribute(QStringLiteral("x")), QStringLiteral("12.35"));
    EXPECT_EQ(write(b, Sensor::getXmlTag()).attribute(QStringLiteral("y")), QStringLiteral("0.00"));
}

TEST_F(DeviceElements, SensorIdentityAndNamesInTheMap)
{
    // Takes the name Hall in the map before any sensor is read. The pointer is kept because the
    // unit is renamed further down.
    auto* pmu = new TestPMU(77, QStringLiteral("Hall"));
    ASSERT_TRUE(m->addPMU(pmu, zoneUuid, true));
    const QString xml = QStringLiteral("<Sensor uuid=\"%1\" map_name=\"%2\" sn=\"1\" map_zone_id=\"0001\"/>");
    const QUuid first = QUuid::createUuid();

    auto a = new VibeSensor;
    ASSERT_EQ(a->fromDomElement(parse(xml.arg(first.toString(), QStringLiteral("Hall"))), m.get(), 13, false),
              RVOpenStatus::Success);
    // Hall belongs to the unit, so the reader gives the sensor the next free name and still
    // reports success: a name clash is resolved, a uuid clash is not.
    EXPECT_EQ(a->m_mapName, QStringLiteral("Hall #2"));
    m->m_sensors.append(a);

    // The uuid of the first sensor comes again under an unused name, so the uuid alone causes the
    // conflict.
    VibeSensor again;
    EXPECT_EQ(again.fromDomElement(parse(xml.arg(first.toString(), QStringLiteral("x"))), m.get(), 13, false),
              RVOpenStatus::MergeConflict);

    // Now Hall #2 is held by the unit and by the first sensor. The wanted name already ends in a
    // number, and the reader counts on to Hall #3 and does not append a second number as in Hall
    // #2 #2.
    pmu->m_mapName = QStringLiteral("Hall #2");
    VibeSensor b;
    ASSERT_EQ(b.fromDomElement(parse(xml.arg(QUuid::createUuid().toString(), QStringLiteral("Hall #2"))), m.get(),
                               13, false),
              RVOpenStatus::Success);
    EXPECT_EQ(b.m_mapName, QStringLiteral("Hall #3"));
}

// A pending verification is read back; the icon shows it.
TEST_F(DeviceElements, PendingVerificationSurvivesTheFile)
{
    SmartCord s;
    // The element carries the zone's own id, as four hex digits, and its network id, so the comm
    // state is 1 and the icon is due to tbv, not to a network mismatch.
    ASSERT_EQ(s.fromDomElement(parse(QStringLiteral("<Sensor sn=\"1\" map_zone_id=\"%1\" networkid=\"%2\" tbv=\"1\"/>")
                                         .arg(zone->m_zoneId, 4, 16, QLatin1Char('0'))
                                         .arg(zone->m_networkId)),
                               m.get(), 13, false),
              RVOpenStatus::Success);
    EXPECT_TRUE(s.m_tbv);
    EXPECT_EQ(s.getCommState(m.get()), 1);
    EXPECT_EQ(s.getIcon(m.get()), 2);
    EXPECT_EQ(write(s, Sensor::getXmlTag()).attribute(QStringLiteral("tbv")), QStringLiteral("1"));

    LevKeypad k;
    // The network id x does not match the zone. Without tbv such a keypad shows icon 3, as
    // LevKeypadElement checks; with it the icon is 4, so the pending state takes precedence.
    ASSERT_EQ(k.fromDomElement(parse(QStringLiteral("<LevKeypad sn=\"1\" map_zone_id=\"%1\" networkid=\"x\" tbv=\"1\"/>")
                                         .arg(zone->m_zoneId, 4, 16, QLatin1Char('0'))),
                               m.get(), 13, false),
              RVOpenStatus::Success);
    EXPECT_TRUE(k.m_tbv);
    EXPECT_EQ(k.getIcon(m.get()), 4);
    EXPECT_EQ(write(k, LevKeypad::getXmlTag()).attribute(QStringLiteral("tbv")), QStringLiteral("1"));
}

// Grid and axis locks are for moves on the canvas, not for reading a file.
TEST_F(DeviceElements, ReadingNeverMovesTheItem)
{
    MapItem::s_snapToGrid = true;
    MapItem::s_xOnly = true;
    // Both coordinates have a fraction, so a snap to whole units while reading would change them.
    const QString pos = QStringLiteral("x=\"13.25\" y=\"7.75\"");
    std::vector<std::pair<std::unique_ptr<KXItem>, QString>> cases;
    cases.emplace_back(std::make_unique<UnderdeskSensor>(),
                       QStringLiteral("<Sensor sn=\"1\" map_zone_id=\"0001\" %1/>").arg(pos));
    cases.emplace_back(std::make_unique<LevKeypad>(),
                       QStringLiteral("<LevKeypad sn=\"1\" map_zone_id=\"0001\" %1/>").arg(pos));
    cases.emplace_back(std::make_unique<Keypad>(), QStringLiteral("<Keypad id=\"1\" sn=\"1\" %1/>").arg(pos));
    cases.emplace_back(std::make_unique<MBGateway>(), QStringLiteral("<MBGateway id=\"1\" %1/>").arg(pos));
    // The first pass reads with the x lock set and the second with the y lock set, on the same
    // records. There is no model, and reading a record a second time must succeed.
    for (int pass = 0; pass < 2; ++pass) {
        MapItem::s_xOnly = pass == 0;
        MapItem::s_yOnly = pass == 1;
        for (auto& [record, xml] : cases) {
            SCOPED_TRACE(xml.toStdString());
            const QDomElement e = parse(xml);
            // The MBGateway element belongs to the old format, so it is read as version 8, but it
            // is written under the Sensor tag like the other sensor kinds.
            ASSERT_EQ(record->fromDomElement(e, nullptr, e.tagName() == QStringLiteral("MBGateway") ? 8 : 13, false),
                      RVOpenStatus::Success);
            const QDomElement out = write(*record, e.tagName() == QStringLiteral("MBGateway") ? Sensor::getXmlTag()
                                                                                                : e.tagName());
            EXPECT_EQ(out.attribute(QStringLiteral("x")), QStringLiteral("13.25"));
            EXPECT_EQ(out.attribute(QStringLiteral("y")), QStringLiteral("7.75"));
        }
    }
    // The first case is a sensor, which the casts rely on. The item's lastPos must agree with the
    // position read, not just the record's x and y.
    auto* item = static_cast<MapItemSensor*>(static_cast<Sensor*>(cases[0].first.get())->mapItem());
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(static_cast<Sensor*>(cases[0].first.get())->m_hasMapPosition);
    EXPECT_EQ(item->lastPos, QPointF(13.25, 7.75));

    LevKeypad unplaced;
    ASSERT_EQ(unplaced.fromDomElement(parse(QStringLiteral("<LevKeypad sn=\"1\" map_zone_id=\"0001\"/>")), nullptr, 13,
                                      false),
              RVOpenStatus::Success);
    // x also reads 0 for an item placed at 0, so the flag is what tells an unplaced record from
    // one at the origin.
    EXPECT_FALSE(unplaced.m_hasMapPosition);
    EXPECT_EQ(unplaced.x(), 0);
}

TEST_F(DeviceElements, MeterAndGatewaySettings)
{
    // Address and phases are checked after failures too, and they show how far the reader got.
    // Address 9 is kept when ct_size or phases is bad, while a refused address leaves 0. Absent
    // phases are accepted and give 1, and a bad phases text is an error. 4294967296 is 2 to the
    // 32nd, which would turn into 0 if it were cut to 32 bits.
    const struct { QString json; RVOpenStatus status; quint16 address; quint16 phases; } meters[] = {
        {QStringLiteral("{\"mb_address\":\"7\",\"ct_size\":\"5\"}"), RVOpenStatus::Success, 7, 1},
        {QStringLiteral("{\"mb_address\":\"65535\",\"ct_size\":\"5\",\"phases\":\"3\"}"), RVOpenStatus::Success,
         65535, 3},
        // A larger Modbus address would wrap to another unit.
        {QStringLiteral("{\"mb_address\":\"70000\",\"ct_size\":\"5\"}"), RVOpenStatus::ContentError, 0, 1},
        {QStringLiteral("{\"mb_address\":\"4294967296\",\"ct_size\":\"5\"}"), RVOpenStatus::ContentError, 0, 1},
        {QStringLiteral("{\"mb_address\":\"9\",\"ct_size\":\"x\"}"), RVOpenStatus::ContentError, 9, 1},
        {QStringLiteral("{\"mb_address\":\"9\",\"ct_size\":\"5\",\"phases\":\"ab\"}"), RVOpenStatus::ContentError, 9,
         1},
    };
    for (const auto& c : meters) {
        SCOPED_TRACE(c.json.toStdString());
        Meter meter;
        meter.m_meterType = QStringLiteral("old");
        EXPECT_EQ(meter.setPrivateElementsFromJSON(c.json), c.status);
        EXPECT_EQ(meter.m_modbusAddress, c.address);
        EXPECT_EQ(meter.m_phases, c.phases);
        EXPECT_TRUE(meter.m_mbGatewayUuid.isNull());
    }

    MBGateway g;
    EXPECT_EQ(g.getMACAddressStr(), QStringLiteral("00:00:00:00:00:00"));
    EXPECT_EQ(g.getPrivateElementsAsJSON(), QStringLiteral("{\"ip_address\":\"\",\"mac_address\":\"0000000000000000\"}"));
    // The mac_address is missing, so the config is refused, and the ip_address that was present is
    // not stored either.
    EXPECT_EQ(g.setPrivateElementsFromJSON(QStringLiteral("{\"ip_address\":\"1.2.3.4\"}")), RVOpenStatus::ContentError);
    EXPECT_TRUE(g.m_ipAddress.isEmpty());
    // Old files may spell the address with dashes, with colons or bare, in either case of letters;
    // all three must give the same upper-case text with colons.
    for (const QString& mac : {QStringLiteral("00-90-E8-12-34-56"), QStringLiteral("00:90:e8:12:34:56"),
                               QStringLiteral("0090E8123456")}) {
        MBGateway old;
        ASSERT_EQ(old.fromDomElement(parse(QStringLiteral("<MBGateway mac_address=\"%1\"/>").arg(mac)), nullptr, 8,
                                     false),
                  RVOpenStatus::Success);
        EXPECT_EQ(old.getMACAddressStr(), QStringLiteral("00:90:E8:12:34:56"));
    }

    // copy takes over the uuid, the Modbus address and the position, but not the phases: the
    // source has the default 1 and the target keeps its 3. Afterwards both records carry the same
    // uuid.
    Meter target;
    target.m_phases = 3;
    Meter source;
    source.m_modbusAddress = 12;
    source.setX(30);
    target.copy(&source);
    EXPECT_EQ(target.m_uuid, source.m_uuid);
    EXPECT_EQ(target.m_modbusAddress, 12);
    EXPECT_EQ(target.x(), 30);
    EXPECT_EQ(target.m_phases, 3);
}

TEST_F(DeviceElements, InputOutputNodeSettings)
{
    KXAIOSensor fresh;
    // The channel settings are written as JSON strings even when they are numbers, so they are
    // read with toString; modbusChannels is a real array.
    const QJsonObject o = QJsonDocument::fromJson(fresh.getPrivateElementsAsJSON().toUtf8()).object();
    EXPECT_EQ(o.value(QStringLiteral("ch1mode")).toString(), QStringLiteral("1"));
    EXPECT_EQ(o.value(QStringLiteral("ch2rangemax")).toString(), QStringLiteral("0"));
    EXPECT_TRUE(o.value(QStringLiteral("modbusChannels")).toArray().isEmpty());

    KXAIOSensor node;
    // Gain, offset and range of both channels, with names, units and modes left out, which the
    // reader must accept.
    const QString channels = QStringLiteral(
        "\"ch1gain\":\"2\",\"ch1offset\":\"0\",\"ch1rangemin\":\"0\",\"ch1rangemax\":\"1\","
        "\"ch2gain\":\"0\",\"ch2offset\":\"0\",\"ch2rangemin\":\"0\",\"ch2rangemax\":\"1\"");
    ASSERT_EQ(node.setPrivateElementsFromJSON(QStringLiteral(
                  "{%1,\"modbusChannels\":[{\"channel\":5,\"name\":\"x\"},{\"channel\":2,\"name\":\"b\"},"
                  "{\"channel\":5,\"name\":\"a\"},{\"channel\":\"7\"},{\"channel\":2.5}]}")
                                              .arg(channels)),
              RVOpenStatus::Success);
    EXPECT_EQ(node.m_ch1.mode, 1);
    EXPECT_EQ(node.m_ch1.gain, 2);
    // The text "7" and the fraction 2.5 are not whole JSON numbers, so both end up as channel 0,
    // while 2 and 5 are kept. Of the two entries for channel 5 the later one wins, so its name is
    // a.
    ASSERT_EQ(node.m_modbusChannels.keys(), QList<int>({0, 2, 5}));
    EXPECT_EQ(node.m_modbusChannels.value(5)->name, QStringLiteral("a"));

    // The gain is missing, so the config is refused, yet the name read before it stays in the
    // record. A failed read can therefore leave a record partly changed.
    KXAIOSensor broken;
    EXPECT_EQ(broken.setPrivateElementsFromJSON(QStringLiteral("{\"ch1name\":\"n\",\"ch1offset\":\"0\"}")),
              RVOpenStatus::ContentError);
    EXPECT_EQ(broken.m_ch1.name, QStringLiteral("n"));
    EXPECT_EQ(broken.setPrivateElementsFromJSON(QStringLiteral("{%1,\"ch2mode\":\"x\"}").arg(channels)),
              RVOpenStatus::ContentError);

    CCSPowerMeter power;
    EXPECT_EQ(power.setPrivateElementsFromJSON(QStringLiteral("{\"ct_size\":\"50\"}")), RVOpenStatus::Success);
    EXPECT_EQ(power.m_phases, 1);
    // The same holds here: ct_size is stored before the bad phases text is reached, so 60 remains
    // after the error.
    EXPECT_EQ(power.setPrivateElementsFromJSON(QStringLiteral("{\"ct_size\":\"60\",\"phases\":\"z\"}")),
              RVOpenStatus::ContentError);
    EXPECT_EQ(power.m_ctSize, 60);
}

TEST_F(DeviceElements, KeypadAndGroupElements)
{
    Keypad k(1, QStringLiteral("Lobby"), 0xABCD, QStringLiteral("10.1.1.9"), QStringLiteral("d"));
    k.setX(4);
    const QDomElement out = write(k, Keypad::getXmlTag());
    // A keypad's sn is written without padding, as ABCD, but its id is padded to eight digits.
    EXPECT_EQ(out.attribute(QStringLiteral("sn")), QStringLiteral("ABCD"));
    EXPECT_EQ(out.attribute(QStringLiteral("id")), QStringLiteral("00000001"));
    Keypad back;
    // The canonical text can be parsed again here because no value of this keypad needs escaping.
    expectRoundTrip(back, canonical(out));
    EXPECT_EQ(back.m_sn, 0xABCDu);
    // The model now holds id 2 and sn hex 10, which the first two cases below run into.
    m->m_keypads.append(new Keypad(2, QStringLiteral("a"), 0x10, QString(), QString()));

    // Either a taken id or a taken sn is enough for a conflict. The id 100000003 has nine hex
    // digits and is cut to its low 32 bits, giving 3, where a sensor's map_frequency of that
    // length is refused.
    const struct { QString xml; RVOpenStatus status; } keypads[] = {
        {QStringLiteral("<Keypad id=\"2\" sn=\"11\"/>"), RVOpenStatus::MergeConflict},
        {QStringLiteral("<Keypad id=\"3\" sn=\"10\"/>"), RVOpenStatus::MergeConflict},
        {QStringLiteral("<Keypad id=\"3\"/>"), RVOpenStatus::ContentError},
        {QStringLiteral("<Keypad id=\"100000003\" sn=\"11\"/>"), RVOpenStatus::Success},
    };
    for (const auto& c : keypads) {
        Keypad r;
        EXPECT_EQ(r.fromDomElement(parse(c.xml), m.get(), 13, false), c.status) << qPrintable(c.xml);
        if (c.status == RVOpenStatus::Success) {
            EXPECT_EQ(r.m_id, 3u);
            EXPECT_EQ(r.m_typeName, QStringLiteral("Philips Ethernet Controller Keypad"));
            EXPECT_EQ(r.m_modelName, QStringLiteral("418-000061-00"));
        }
    }

    const QString group = QStringLiteral(
        "<SensorGroup id=\"0000002A\" name=\"Meters\" type=\"-1\" flags=\"00000010\" description=\"d\"></SensorGroup>");
    SensorGroup g;
    expectRoundTrip(g, group);
    // The old MeterGroup tag has no type and gives type 1. A bad type is an error and leaves the
    // default -1, but an unreadable id or flags value is tolerated and flags reads 0.
    const struct { QString xml; RVOpenStatus status; qint32 type; quint32 flags; } groups[] = {
        {QStringLiteral("<MeterGroup id=\"7\" name=\"M\"/>"), RVOpenStatus::Success, 1, 0},
        {QStringLiteral("<SensorGroup id=\"8\" type=\"x\"/>"), RVOpenStatus::ContentError, -1, 0},
        {QStringLiteral("<SensorGroup id=\"zz\" type=\"3\" flags=\"q\"/>"), RVOpenStatus::Success, 3, 0},
    };
    for (const auto& c : groups) {
        SensorGroup r;
        EXPECT_EQ(r.fromDomElement(parse(c.xml), m.get(), 13, false), c.status) << qPrintable(c.xml);
        EXPECT_EQ(r.m_type, c.type);
        EXPECT_EQ(r.m_flags, c.flags);
    }
    // An element without attributes clashes with a group made by the default constructor, so two
    // such groups cannot both be in a model.
    m->m_sensorGroups.append(new SensorGroup);
    SensorGroup second;
    EXPECT_EQ(second.fromDomElement(parse(QStringLiteral("<SensorGroup/>")), m.get(), 13, false),
              RVOpenStatus::MergeConflict);
}

TEST_F(DeviceElements, LevKeypadElement)
{
    LevKeypad k;
    expectRoundTrip(k, QStringLiteral(
                           "<LevKeypad uuid=\"{11111111-2222-4333-8444-555566667777}\" map_name=\"Door\" sn=\"00C0FFEE\""
                           " map_zone_id=\"00ff\" description=\"\" tbv=\"0\" networkid=\"B02\" wsrc=\"00A1\""
                           " prodcode=\"00000201\" hwrev=\"00000801\" fwrevdate=\"01020318050A\""
                           " eui64=\"000D6F0000000001\" x=\"1.00\" y=\"2.50\"></LevKeypad>"));
    // The upper byte 08 is the eighth letter and the lower byte 01 the number, which gives H1.
    EXPECT_EQ(k.getEEhwRevStr(), QStringLiteral("H1"));
    // The six bytes are three version parts and then year, month and day: 01 02 03 is 1.2.3, hex
    // 18 is 24 for 2024, 05 is May and hex 0A is the 10th.
    EXPECT_EQ(k.getEEfwRevDateStr(), QStringLiteral("1.2.3 (2024-05-10)"));
    m->m_levKeypads.append(new LevKeypad(k.m_uuid));
    LevKeypad dup;
    EXPECT_EQ(dup.fromDomElement(parse(QStringLiteral("<LevKeypad uuid=\"%1\" sn=\"1\" map_zone_id=\"1\"/>")
                                           .arg(k.m_uuid.toString())),
                                 m.get(), 13, false),
              RVOpenStatus::MergeConflict);
    LevKeypad bad;
    EXPECT_EQ(bad.fromDomElement(parse(QStringLiteral("<LevKeypad map_zone_id=\"1\"/>")), m.get(), 13, false),
              RVOpenStatus::ContentError);
    k.m_zoneId = zone->m_zoneId;
    k.m_networkId = zone->m_networkId;
    EXPECT_EQ(k.getCommState(m.get()), 1);
    // Network ids are compared with case: the same id in lower case counts as a mismatch. The
    // check needs a zone whose id contains a letter.
    k.m_networkId = zone->m_networkId.toLower();
    EXPECT_EQ(k.getCommState(m.get()), 2);
    EXPECT_EQ(k.getIcon(m.get()), 3);
}

TEST_F(DeviceElements, RevisionTextsStateAndModes)
{
    // Upper bytes 1 to 26 stand for A to Z, followed by the lower byte in decimal, so 0x030C is
    // C12. With an upper byte of 0, or of 0x1B, which is 27 and past Z, the whole value is shown
    // in hex.
    const struct { quint64 value; const char* text; } hw[] = {
        {0x0100, "A0"}, {0x1AFF, "Z255"}, {0x00FF, "0xff"}, {0x1B00, "0x1b00"}, {0x030C, "C12"}, {0, "0x0"}};
    SmartCord s;
    for (const auto& c : hw) {
        s.m_EEhwRev = c.value;
        EXPECT_EQ(s.getEEhwRevStr(), QLatin1String(c.text));
    }
    // Zero means that no revision is known. In the last value hex 1F gives month 31, which is no
    // valid date, so the version is still shown and the brackets stay empty.
    const struct { quint64 value; const char* text; } fw[] = {
        {0, "N.A."}, {0x02010C170A1Full, "2.1.12 (2023-10-31)"}, {0x010203171F1Full, "1.2.3 ()"}};
    for (const auto& c : fw) {
        s.m_EEfwRevDate = c.value;
        EXPECT_EQ(s.getEEfwRevDateStr(), QLatin1String(c.text));
    }

    s.m_zoneId = zone->m_zoneId;
    s.m_networkId = zone->m_networkId;
    s.m_EEprodCode = 9;
    EXPECT_EQ(s.getCommState(m.get()), 1);
    s.m_networkId += QLatin1Char('x');
    EXPECT_EQ(s.getCommState(m.get()), 2);
    EXPECT_EQ(s.getIcon(m.get()), 3);

    VibeSensor v;
    EXPECT_EQ(v.getMapMode(), 1u);
    // Modes outside 1 and 2 are ignored, not clamped: after 3 the mode is still 1 and not 2.
    v.setMapMode(3);
    v.setEEMode(0);
    EXPECT_EQ(v.getMapMode(), 1u);
    EXPECT_EQ(v.getEEMode(), 1u);
    v.setMapMode(2);
    EXPECT_EQ(v.getMapMode(), 2u);
    UnderdeskSensor u(QUuid::createUuid());
    // This kind starts with map frequency 0, unlike TempRhSensor, which has 60 after reading an
    // element without that attribute.
    EXPECT_EQ(u.m_mapFrequency, 0u);
    EXPECT_EQ(u.m_typeName, QStringLiteral("Underdesk Sensor"));
}

namespace {

// Records the register writes of a network change; fails the nth one.
template <class Base>
class Recording : public Base
{
public:
    // prepareToChangeNetwork sends its writes through this virtual method, so the override sees
    // them in order without a device. The register is noted in hex, as in 3b=value.
    KXResult setRegister(unsigned long reg, const QString& value) override
    {
        writes.append(QStringLiteral("%1=%2").arg(reg, 0, 16).arg(value));
        // The write is recorded before this test, so failAt counts from 1 and the failing write is
        // in the list as well.
        return writes.size() == failAt ? KXResult::Timeout : KXResult::Success;
    }
    QStringList writes;
    // A list size is never negative, so -1 means that no write fails.
    qsizetype failAt = -1;
};

}  // namespace

TEST_F(DeviceElements, NetworkChangeRegisters)
{
    QStringList keys(17, QString(32, QLatin1Char('0')));
    // This entry gets its own recognisable text, so the value written to register 73 shows whether
    // it was picked.
    keys[3] = QStringLiteral("00112233445566778899AABBCCDDEEFF");
    // The key list is static and shared with other tests, so it is put back at the end. The checks
    // in between are EXPECT and not ASSERT, because an early return would skip that.
    const QStringList saved = RVNetwork::s_EncryptionKeys;
    RVNetwork::s_EncryptionKeys = keys;

    Recording<SmartCord> s;
    QString command = QStringLiteral("unchanged");
    EXPECT_EQ(s.prepareToChangeNetwork(1, 0xDECAFBAD, 0x800, 5, command, false), KXResult::Success);
    // The order is fixed: register 3b with sixteen hex digits, 3c with eight, then the key in 73.
    // The command text is set when these writes have succeeded.
    EXPECT_EQ(s.writes, QStringList({QStringLiteral("3b=00000000DECAFBAD"), QStringLiteral("3c=00000800"),
                                     QStringLiteral("73=") + QString(32, QLatin1Char('0'))}));
    EXPECT_EQ(command, QStringLiteral("!N1"));

    Recording<LevKeypad> k;
    EXPECT_EQ(k.prepareToChangeNetwork(0, 0x12348003, 1, 0, command, true), KXResult::Success);
    // The value is keys[3] with its bytes in reverse order: the last pair FF comes first and the
    // first pair 00 last.
    EXPECT_EQ(k.writes.last(), QStringLiteral("73=FFEEDDCCBBAA99887766554433221100"));
    EXPECT_EQ(command, QStringLiteral("!N"));

    Recording<SmartCord> bad;
    command = QStringLiteral("unchanged");
    EXPECT_EQ(bad.prepareToChangeNetwork(0, 0x8000, 1, 0, command, true), KXResult::Failure);
    // The failure comes after 3b and 3c have been written and before the key, and the caller's
    // command stays as it was. A failed change can thus leave registers already written.
    EXPECT_EQ(bad.writes.size(), 2);
    EXPECT_EQ(command, QStringLiteral("unchanged"));

    Recording<SmartCord> failing;
    failing.failAt = 2;
    // The result of the failed write is passed on unchanged, and the third register is not tried.
    EXPECT_EQ(failing.prepareToChangeNetwork(0, 1, 1, 0, command, true), KXResult::Timeout);
    EXPECT_EQ(failing.writes.size(), 2);
    RVNetwork::s_EncryptionKeys = saved;
}

// An element of a newer version comes back whole, child elements included.
TEST_F(DeviceElements, UnknownElementKeepsItsSubtree)
{
    // The second case mixes texts, an empty element, a comment, an escaped ampersand and a second
    // level of nesting, so order and node kinds matter as well as attributes.
    const QString cases[] = {
        QStringLiteral("<Foo a=\"1\"><Bar b=\"2\">t</Bar></Foo>"),
        QStringLiteral("<Foo a=\"1\" c=\"3\">x<Bar/>y<!--c--><Baz><Q z=\"&amp;\">deep</Q></Baz></Foo>"),
        QStringLiteral("<Foo>only text</Foo>"),
    };
    for (const QString& xml : cases) {
        UnknownItem item(QStringLiteral("Foo"));
        const QDomElement in = parse(xml);
        const QString expected = canonical(in);
        const int children = in.childNodes().count();
        ASSERT_EQ(item.fromDomElement(in, m.get(), 13, false), RVOpenStatus::Success);
        QDomDocument doc;
        QDomElement out = doc.createElement(item.m_tag);
        doc.appendChild(out);
        ASSERT_TRUE(item.toDomElement(out, 13));
        EXPECT_EQ(canonical(out), expected);
        // The canonical text cannot tell the text y followed by the comment c from a single text
        // yc; the number of child nodes can.
        EXPECT_EQ(out.childNodes().count(), children);
    }
    UnknownItem item(QStringLiteral("Foo"));
    ASSERT_EQ(item.fromDomElement(parse(cases[0]), m.get(), 13, false), RVOpenStatus::Success);
    QDomDocument doc;
    QDomElement out = doc.createElement(item.m_tag);
    doc.appendChild(out);
    item.toDomElement(out, 13);
    // This compares the serialized XML itself. An indent of -1 adds no line breaks, trimmed
    // removes outer white space, and with one attribute per element in this case attribute order
    // cannot matter.
    EXPECT_EQ(doc.toString(-1).trimmed(), cases[0]);
}

namespace {

// The records of a map file's root, made by tag and sensor type.
std::vector<std::unique_ptr<KXItem>> readMap(const QDomElement& root, RVModel* model, int version)
{
    std::vector<std::unique_ptr<KXItem>> records;
    // Records come back in the order of the elements, and callers rely on that when they pick them
    // by index.
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        std::unique_ptr<KXItem> r;
        const QString tag = e.tagName();
        if (tag == Sensor::getXmlTag())
            r = makeSensor(e.attribute(QStringLiteral("type")).toInt());
        else if (tag == MBGateway::getXmlTag())
            r = std::make_unique<MBGateway>();
        else if (tag == Meter::getXmlTag())
            r = std::make_unique<Meter>();
        else if (tag == SensorGroup::getXmlTag() || tag == QStringLiteral("MeterGroup"))
            r = std::make_unique<SensorGroup>();
        else if (tag == Keypad::getXmlTag())
            r = std::make_unique<Keypad>();
        else if (tag == LevKeypad::getXmlTag())
            r = std::make_unique<LevKeypad>();
        else
            r = std::make_unique<UnknownItem>(tag);
        // A failed read is reported but the record is still added, so the indexes after it do not
        // shift.
        EXPECT_EQ(r->fromDomElement(e, model, version, false), RVOpenStatus::Success) << qPrintable(tag);
        records.push_back(std::move(r));
    }
    return records;
}

QString tagOf(KXItem* r)
{
    // Gateways and meters are sensors too, so they match here and get the Sensor tag. This is how
    // elements of an old map change their tag on saving.
    if (qobject_cast<Sensor*>(r))
        return Sensor::getXmlTag();
    if (qobject_cast<SensorGroup*>(r))
        return SensorGroup::getXmlTag();
    if (qobject_cast<Keypad*>(r))
        return Keypad::getXmlTag();
    if (qobject_cast<LevKeypad*>(r))
        return LevKeypad::getXmlTag();
    // The cast is unchecked: whatever is none of the kinds above must be an UnknownItem, so a new
    // record class needs its own branch before this line.
    return static_cast<UnknownItem*>(r)->m_tag;
}

// Writes the records into a map file and gives its text.
QString saveMap(const std::vector<std::unique_ptr<KXItem>>& records, const QString& path)
{
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("Map"));
    root.setAttribute(QStringLiteral("version"), 13);
    doc.appendChild(root);
    for (const auto& r : records) {
        QDomElement e = doc.createElement(tagOf(r.get()));
        // An element joins the document only if its record agrees to be written.
        if (r->toDomElement(e, 13))
            root.appendChild(e);
    }
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(doc.toByteArray());
    // The file must be closed before it is opened again. Reading it back means that the returned
    // text has passed through the file's UTF-8 bytes.
    f.close();
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromUtf8(f.readAll());
}

QDomElement loadRoot(const QString& text)
{
    return parse(text);
}

}  // namespace

TEST_F(DeviceElements, WholeMapWrittenAndReadBackIsEqual)
{
    // The order of filling matters, as the checks below use indexes: 0 group, 1 gateway, 2 meter,
    // 3 input/output node, 4 power meter, 5 to 9 the types 3, 5, 6, 8 and 9, then keypad,
    // LevKeypad and the unknown element.
    std::vector<std::unique_ptr<KXItem>> records;
    auto* group = new SensorGroup;
    group->m_id = 0x2A;
    group->m_name = QStringLiteral("Meters");
    group->m_type = 1;
    records.emplace_back(group);
    // The vector owns the record from emplace_back on; the raw pointer stays valid while records
    // lives and is used to compare uuids after reading.
    auto* gw = new MBGateway;
    gw->m_macAddress = 0x0090E8123456;
    gw->m_ipAddress = QStringLiteral("10.0.0.5");
    gw->setX(12.35);
    records.emplace_back(gw);
    auto* meter = new Meter;
    meter->m_modbusAddress = 502;
    meter->m_ctSize = 100;
    meter->m_phases = 4;
    meter->m_mbGatewayUuid = gw->m_uuid;
    meter->m_groupId = 0x2A;
    records.emplace_back(meter);
    auto* aio = new KXAIOSensor;
    // The writer keeps six significant digits, so this becomes 0.000579976. The second save must
    // not change it further.
    aio->m_ch1.gain = 0.000579975579;
    aio->m_ch1.name = QStringLiteral("Flow \"in\"");
    // Channel 5 is added before 2 to show that the file has them in order of their numbers.
    aio->setModbusChannel(new ModbusChannel{5, QStringLiteral("e")});
    aio->setModbusChannel(new ModbusChannel{2, QStringLiteral("b")});
    records.emplace_back(aio);
    auto* power = new CCSPowerMeter;
    power->m_ctSize = 100;
    records.emplace_back(power);
    for (int type : {3, 5, 6, 8, 9})
        records.push_back(makeSensor(type));
    for (auto& r : records) {
        if (auto* s = qobject_cast<Sensor*>(r.get())) {
            s->m_mapName = QStringLiteral("S%1").arg(s->m_sensorType);
            // The type is part of name and sn, so the sensors differ from one another: the
            // gateway, type 2, gets 12ABCD plus 2, which is 12ABCF.
            s->m_EEsn = 0x12ABCD + quint64(s->m_sensorType);
            s->m_zoneId = 0xA3;
            s->m_EEfwRevDate = 0x02010C170A1F;
            s->m_tbv = s->m_sensorType == 6;
            s->setY(-2.5);
        }
    }
    records.emplace_back(new Keypad(7, QStringLiteral("Lobby"), 0xABCD, QStringLiteral("10.0.0.9"), QString()));
    auto* lev = new LevKeypad;
    lev->m_EEsn = 0xC0FFEE;
    lev->m_tbv = true;
    records.emplace_back(lev);
    auto* unknown = new UnknownItem(QStringLiteral("Foo"));
    unknown->fromDomElement(parse(QStringLiteral("<Foo a=\"1\"><Bar b=\"2\">t</Bar></Foo>")), nullptr, 13, false);
    records.emplace_back(unknown);

    const QString dir = QString::fromStdString(fwtest::freshDir().string());
    const QString first = saveMap(records, dir + QStringLiteral("/first.kxm"));
    // A separate empty model is used for reading back, so that nothing in the fixture's model can
    // cause a conflict or a changed name.
    RVModel other;
    other.purge();
    const auto back = readMap(loadRoot(first), &other, 13);
    ASSERT_EQ(back.size(), records.size());
    const QString second = saveMap(back, dir + QStringLiteral("/second.kxm"));
    EXPECT_EQ(second, first);
    // This comparison ignores attribute order. If only the text check above fails, the difference
    // lies in order or spelling, not in content.
    EXPECT_EQ(canonical(loadRoot(second)), canonical(loadRoot(first)));

    auto* meterBack = static_cast<Meter*>(back[2].get());
    EXPECT_EQ(meterBack->m_mbGatewayUuid, gw->m_uuid);
    EXPECT_EQ(meterBack->m_phases, 4);
    // The quotes in this name are escaped twice, once for JSON and once for the XML attribute, and
    // both must be undone.
    EXPECT_EQ(static_cast<KXAIOSensor*>(back[3].get())->m_ch1.name, QStringLiteral("Flow \"in\""));
    // Index 7 is the sensor of type 6, the one that was given tbv.
    EXPECT_TRUE(static_cast<Sensor*>(back[7].get())->m_tbv);
    EXPECT_TRUE(static_cast<LevKeypad*>(back[11].get())->m_tbv);

    // Every config is compact JSON with sorted keys that a JSON parser reads.
    const QDomElement root = loadRoot(first);
    int configs = 0;
    for (QDomElement e = root.firstChildElement(Sensor::getXmlTag()); !e.isNull();
         e = e.nextSiblingElement(Sensor::getXmlTag())) {
        const QString config = e.attribute(QStringLiteral("config"));
        if (config.isEmpty())
            continue;
        ++configs;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(config.toUtf8(), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << qPrintable(config);
        // Qt writes objects with sorted keys, so an equal text after parsing and writing shows
        // that the config was compact and sorted.
        EXPECT_EQ(QString::fromUtf8(doc.toJson(QJsonDocument::Compact)), config);
        const QStringList keys = doc.object().keys();
        qsizetype at = -1;
        for (const QString& key : keys) {
            // keys() is sorted, so the keys' places in the text must rise from one to the next.
            // Searching with quotes and colon avoids hits inside values.
            const qsizetype found = config.indexOf(QLatin1Char('"') + key + QStringLiteral("\":"));
            EXPECT_GT(found, at) << qPrintable(key);
            at = found;
        }
    }
    // Gateway, meter, input/output node and power meter have settings; the other five kinds write
    // an empty config. The count also guards against a loop that checked nothing.
    EXPECT_EQ(configs, 4);

    // The numbers' forms.
    const QDomElement g = root.firstChildElement(Sensor::getXmlTag());
    EXPECT_EQ(g.attribute(QStringLiteral("type")), QStringLiteral("02"));
    EXPECT_EQ(g.attribute(QStringLiteral("sn")), QStringLiteral("0012ABCF"));
    EXPECT_EQ(g.attribute(QStringLiteral("map_zone_id")), QStringLiteral("00a3"));
    EXPECT_EQ(g.attribute(QStringLiteral("group_id")), QStringLiteral("FFFFFFFF"));
    EXPECT_EQ(g.attribute(QStringLiteral("fwrevdate")), QStringLiteral("02010C170A1F"));
    EXPECT_EQ(g.attribute(QStringLiteral("eui64")), QString(16, QLatin1Char('0')));
    EXPECT_EQ(g.attribute(QStringLiteral("x")), QStringLiteral("12.35"));
    EXPECT_EQ(g.attribute(QStringLiteral("y")), QStringLiteral("-2.50"));
    EXPECT_EQ(g.attribute(QStringLiteral("config")),
              QStringLiteral("{\"ip_address\":\"10.0.0.5\",\"mac_address\":\"00000090E8123456\"}"));
    const QDomElement mt = g.nextSiblingElement(Sensor::getXmlTag());
    // The Modbus address is written in decimal, 502, unlike sn and the group id, which are
    // hexadecimal.
    EXPECT_EQ(mt.attribute(QStringLiteral("config")),
              QStringLiteral("{\"ct_size\":\"100.00\",\"mb_address\":\"502\",\"mb_gateway\":\"%1\","
                             "\"meter_type\":\"WattNode\",\"phases\":\"4\"}")
                  .arg(gw->m_uuid.toString()));
    EXPECT_EQ(mt.attribute(QStringLiteral("group_id")), QStringLiteral("0000002A"));
    const QString aioConfig = mt.nextSiblingElement().attribute(QStringLiteral("config"));
    EXPECT_TRUE(aioConfig.startsWith(QStringLiteral("{\"ch1gain\":\"0.000579976\",\"ch1mode\":\"1\"")));
    EXPECT_TRUE(aioConfig.endsWith(
        QStringLiteral("\"modbusChannels\":[{\"channel\":2,\"name\":\"b\"},{\"channel\":5,\"name\":\"e\"}]}")));
    EXPECT_EQ(root.firstChildElement(QStringLiteral("SensorGroup")).attribute(QStringLiteral("id")),
              QStringLiteral("0000002A"));
    EXPECT_EQ(root.firstChildElement(QStringLiteral("Keypad")).attribute(QStringLiteral("sn")), QStringLiteral("ABCD"));
    EXPECT_EQ(canonical(root.firstChildElement(QStringLiteral("Foo"))),
              QStringLiteral("<Foo a=\"1\"><Bar b=\"2\">t</Bar></Foo>"));
}

// An old map's gateways and meters come back as "Sensor" elements of their types.
TEST_F(DeviceElements, OldGatewayAndMeterElementsResaveAsSensors)
{
    // In this format the meter's sn is decimal while ids are hex, and the meter names its gateway
    // by the id 1A, not by a uuid.
    const QString v8 = QStringLiteral(
        "<Map version=\"8\">"
        "<MeterGroup id=\"2A\" name=\"Meters\"/>"
        "<MBGateway id=\"1A\" name=\"Plant\" type=\"MB-Other\" ip_address=\"10.0.0.5\""
        " mac_address=\"00-90-E8-12-34-56\" description=\"north\" x=\"10.5\" y=\"20\"/>"
        "<Meter name=\"Chiller\" type=\"EKM Omnimeter\" sn=\"1234\" meter_group_id=\"2A\" mb_address=\"7\""
        " ct_size=\"200\" mb_gateway=\"1A\" description=\"m\" x=\"1\" y=\"2\"/>"
        "</Map>");
    RVModel old;
    old.purge();
    auto records = readMap(parse(v8), &old, 8);
    ASSERT_EQ(records.size(), 3u);
    auto* gw = static_cast<MBGateway*>(records[1].get());
    auto* meter = static_cast<Meter*>(records[2].get());
    EXPECT_EQ(gw->m_oldId, 0x1Au);
    EXPECT_EQ(meter->m_oldMBGatewayId, 0x1Au);
    EXPECT_EQ(meter->m_groupId, 0x2Au);
    EXPECT_EQ(static_cast<SensorGroup*>(records[0].get())->m_type, 1);
    // The old element has no uuid, so the reader must supply one for the meter to refer to.
    EXPECT_FALSE(gw->m_uuid.isNull());
    // readMap reads records one by one and does not link them, so the link is made by hand. It
    // must be set before saving, since the new format stores the gateway's uuid.
    meter->m_mbGatewayUuid = gw->m_uuid;  // the model's pairing by old ids

    const QString text = saveMap(records, QString::fromStdString(fwtest::freshDir().string()) + QStringLiteral("/v13.kxm"));
    const QDomElement root = parse(text);
    const QDomElement g = root.firstChildElement(QStringLiteral("Sensor"));
    const QDomElement mt = g.nextSiblingElement(QStringLiteral("Sensor"));
    EXPECT_TRUE(root.firstChildElement(QStringLiteral("MBGateway")).isNull());
    EXPECT_TRUE(root.firstChildElement(QStringLiteral("Meter")).isNull());
    EXPECT_FALSE(root.firstChildElement(QStringLiteral("SensorGroup")).isNull());
    EXPECT_EQ(g.attribute(QStringLiteral("type")), QStringLiteral("02"));
    EXPECT_EQ(mt.attribute(QStringLiteral("type")), QStringLiteral("01"));
    // Decimal 1234 is hex 4D2, so the same number is written in the new form.
    EXPECT_EQ(mt.attribute(QStringLiteral("sn")), QStringLiteral("000004D2"));
    EXPECT_EQ(g.attribute(QStringLiteral("x")), QStringLiteral("10.50"));

    RVModel fresh;
    fresh.purge();
    const auto back = readMap(root, &fresh, 13);
    ASSERT_EQ(back.size(), 3u);
    auto* gw2 = qobject_cast<MBGateway*>(back[1].get());
    auto* meter2 = qobject_cast<Meter*>(back[2].get());
    // qobject_cast gives null for a wrong class, so this must come before the pointers are used.
    ASSERT_TRUE(gw2 && meter2);
    EXPECT_EQ(gw2->m_macAddress, 0x0090E8123456u);
    // A gateway's config holds the ip and mac address only, so the type MB-Other of the old
    // element does not come back.
    EXPECT_EQ(gw2->m_mbgwType, QStringLiteral("MGate-MB3170"));
    EXPECT_EQ(gw2->m_mapName, QStringLiteral("Plant"));
    EXPECT_EQ(meter2->m_EEsn, 1234u);
    EXPECT_EQ(meter2->m_modbusAddress, 7);
    EXPECT_EQ(meter2->m_ctSize, 200);
    EXPECT_EQ(meter2->m_meterType, QStringLiteral("EKM Omnimeter"));
    EXPECT_EQ(meter2->m_mbGatewayUuid, gw->m_uuid);
    EXPECT_EQ(meter2->m_groupId, 0x2Au);

    // In order: no sn, an sn that is not decimal, an address one above 16 bits, and no gateway.
    // The last case shows that an unreadable ct_size is tolerated in the old element, although the
    // same text in a config is an error.
    const struct { QString more; RVOpenStatus status; } broken[] = {
        {QStringLiteral("meter_group_id=\"1\" mb_address=\"1\" mb_gateway=\"1\""), RVOpenStatus::ContentError},
        {QStringLiteral("sn=\"12AB\" meter_group_id=\"1\" mb_address=\"1\" mb_gateway=\"1\""),
         RVOpenStatus::ContentError},
        {QStringLiteral("sn=\"1\" meter_group_id=\"1\" mb_address=\"65536\" mb_gateway=\"1\""),
         RVOpenStatus::ContentError},
        {QStringLiteral("sn=\"1\" meter_group_id=\"1\" mb_address=\"1\""), RVOpenStatus::ContentError},
        {QStringLiteral("sn=\"1\" meter_group_id=\"1\" mb_address=\"1\" mb_gateway=\"1\" ct_size=\"x\""),
         RVOpenStatus::Success},
    };
    for (const auto& c : broken) {
        Meter r;
        EXPECT_EQ(r.fromDomElement(parse(QStringLiteral("<Meter %1/>").arg(c.more)), nullptr, 8, false), c.status)
            << qPrintable(c.more);
    }
}
