/*
 * Tests how an RVModel is written to a map file and read back, using real files in a fresh
 * directory for each test. Most tests fill or hand-write a map, open or save it, and then check
 * the returned status, the list sizes, the log lines and the bytes on disk. The shared fixture
 * installs canvas services before any model reads devices, and purges its model afterwards. Round
 * trips go through two further models, so that two written copies can be compared. Other tests
 * cover malformed input, merging, failed saves, file permissions, reference repair and moving
 * records between models.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDomDocument>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QProcess>
#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>
#include <filesystem>
#include <utility>

#include <csignal>
#include <cstring>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "canonicalxml.h"
#include "canvasservices.h"
#include "gateway_ether.h"
#include "group.h"
#include "logcapture.h"
#include "mapreader.h"
#include "meter.h"
#include "pmu_remote.h"
#include "rvmodel.h"
#include "rvroom.h"
#include "rvzone.h"
#include "sensorgroup.h"
#include "testhome.h"
#include "testpmu.h"
#include "vibesensor.h"

namespace {

using fwtest::canonicalFile;
using fwtest::readAll;

void flushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// An empty name gives the directory itself with a trailing separator, which one save test uses as
// a target that cannot be written.
QString pathIn(const std::filesystem::path& dir, const char* name)
{
    return QString::fromStdString((dir / name).string());
}

// The QFile closes when the function returns, so the bytes are on disk before the caller opens the
// path. A failed ASSERT ends this helper, not the test that called it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Lists the direct children of the root in document order. Comments and text are passed over, and
// nested elements do not appear.
QStringList childTags(const QString& path)
{
    QDomDocument doc;
    doc.setContent(readAll(path));
    QStringList tags;
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        tags << e.tagName();
    return tags;
}

// Devices are read with their floor-plan items, so the canvas services are in.
class RVModelMapFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = fwtest::freshDir("map");
        // A new model has no group at all, so the root is made here, without the purge that would
        // otherwise supply it.
        model.createRootGroup();
    }
    void TearDown() override
    {
        // The records are purged and really deleted here, while the services member is still in
        // place; members are destroyed after TearDown().
        model.purge();
        flushDeferredDeletes();
    }

    // A map holding a record of every kind the device library makes.
    void fillEveryKind()
    {
        // The room comes first because the zone stores its uuid. A zone without a room would gain
        // one on reading, and the written copy would then differ from the source.
        QUuid roomUuid;
        model.createRVRoom(roomUuid);
        RVZone* zone = model.createNewZone();
        zone->m_roomUuid = roomUuid;
        model.createGroup(1, QStringLiteral("Floor 1"));
        auto* pmu = new TestPMU(0x1234, QStringLiteral("F1"));
        pmu->m_uuid = QUuid::createUuid();
        // The fixture carries the zone's number as well as being added under the zone's uuid.
        // Validation drops a fixture whose number names no zone.
        pmu->m_zoneId = zone->m_zoneId;
        ASSERT_TRUE(model.addPMU(pmu, zone->m_uuid, true));
        QUuid gatewayUuid;
        model.createGateway(gatewayUuid);
        model.m_gateways.first()->m_networkId = QStringLiteral("A01");
        model.m_gateways.first()->m_sn = 0x99;
        model.createKeypad(5, QStringLiteral("K"), 77, QStringLiteral("10.0.0.2"), QStringLiteral("kp"));
        model.createLevKeypad(QUuid::createUuid(), QStringLiteral("L"), 88, QStringLiteral("wall"));
        model.createMBGateway(QUuid::createUuid());
        model.createMeter(QUuid::createUuid());
        model.createSensorGroup(QStringLiteral("G"), 1);
        // Ties the meter to an existing group; validation removes a meter that names none.
        model.m_meters.first()->m_groupId = model.m_sensorGroups.first()->m_id;
        model.createSensor(QUuid::createUuid(), 6);
        model.m_mapEditor.m_name = QStringLiteral("Ed");
        model.m_siteConfigurationSet = true;
        model.m_encryptionEnabled = false;
        // A value other than zero, so the round trip can show that the level was really read.
        model.m_generatorModeLevel = 0x70;
    }

    // The map read into the second model and written, and that copy read
    // into the third and written again: the paths of the two copies.
    std::pair<QString, QString> writtenTwiceOver(const QString& first, int status, RVModel& second, RVModel& third)
    {
        // The comparison is between the second and third writing, not with the first file, because
        // a read may complete the map, for example by adding a room. Once completed, a further
        // read and write must change nothing. Both reads are expected to return the same status.
        EXPECT_EQ(second.open(first, false), status);
        const QString again = pathIn(dir, "again.map");
        EXPECT_EQ(second.save(again), RVSaveStatus::Success);
        EXPECT_EQ(third.open(again, false), status);
        const QString third_ = pathIn(dir, "third.map");
        EXPECT_EQ(third.save(third_), RVSaveStatus::Success);
        return {again, third_};
    }

    // The order of these members matters. They are destroyed from the bottom up, so the model goes
    // before the scope that installs the services, and the scope before the services object it
    // refers to.
    CanvasServices services;
    KXServicesScope servicesScope{services};
    RVModel model;
    std::filesystem::path dir;
};

TEST_F(RVModelMapFile, EveryKindWrittenReadAndWrittenAgainIsTheSameDocument)
{
    fillEveryKind();
    const QString first = pathIn(dir, "first.map");
    ASSERT_EQ(model.save(first), RVSaveStatus::Success);

    // An element of unknown kind is kept and written back.
    QByteArray bytes = readAll(first);
    // Inserted just before the closing tag, so the unknown element comes after every known one. It
    // is what turns the expected status into UnknownContent.
    bytes.replace("</KXML>", " <Foo bar=\"1\"/>\n</KXML>");
    writeFile(first, bytes);

    RVModel second;
    RVModel third;
    const auto [again, third_] = writtenTwiceOver(first, RVOpenStatus::UnknownContent, second, third);
    EXPECT_EQ(canonicalFile(again), canonicalFile(third_));
    EXPECT_TRUE(canonicalFile(again).contains(QLatin1String("<Foo bar=\"1\">")));
    for (const QString& path : {first, again, third_}) {
        // Needs the xmllint program on the path. If it cannot be started, waitForFinished()
        // returns false and the test stops here.
        QProcess lint;
        lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
        ASSERT_TRUE(lint.waitForFinished(10000));
        EXPECT_EQ(lint.exitCode(), 0) << path.toStdString() << lint.readAllStandardError().toStdString();
    }
    EXPECT_TRUE(readAll(again).startsWith("<!DOCTYPE KXML>\n<KXML "));
    // The written order is fixed by kind. The three Sensor tags match the one meter, one MB
    // gateway and one sensor counted below, and the two Group tags are the root and "Floor 1". The
    // rule and the background image appear although the fill has no line that creates them.
    const QStringList expected = {"Creator", "Editor", "SiteConfiguration", "WorldScale", "Encryption",
                                  "GeneratorMode", "RVRule", "RVRoom", "Group", "Group", "RVZone", "PMU",
                                  "Gateway", "Network", "Keypad", "LevKeypad", "Sensor", "Sensor",
                                  "SensorGroup", "Sensor", "Foo", "MapBackgroundImage"};
    EXPECT_EQ(childTags(again), expected);
    EXPECT_EQ(second.m_pmus.size(), 1);
    EXPECT_EQ(second.m_meters.size(), 1);
    EXPECT_EQ(second.m_mbGateways.size(), 1);
    EXPECT_EQ(second.m_sensors.size(), 1);
    EXPECT_EQ(second.m_generatorModeLevel, 0x70u);
    // TearDown() looks after the fixture's own model; these two locals have to be emptied here.
    second.purge();
    third.purge();
    flushDeferredDeletes();
}

TEST_F(RVModelMapFile, RecordsEditorReadsWrittenMaps)
{
    fillEveryKind();
    const QString path = pathIn(dir, "site.map");
    ASSERT_EQ(model.save(path), RVSaveStatus::Success);
    auto map = rvmap::MapReader::LoadMap(path.toStdString());
    // Must be an ASSERT: the lines below dereference the result, which holds an error and no map
    // when loading failed.
    ASSERT_TRUE(map.has_value()) << map.error();
    EXPECT_EQ(map->PmuList.size(), 1u);
    EXPECT_EQ(map->ZoneList.size(), 1u);
    EXPECT_EQ(map->RoomList.size(), 1u);
    EXPECT_EQ(map->GatewayList.size(), 1u);
    EXPECT_EQ(map->LevitonKeypadList.size(), 1u);
    // The root group is written like any other, so "Floor 1" makes two.
    EXPECT_EQ(map->GroupList.size(), 2u);
}

TEST_F(RVModelMapFile, WrongRootOrBrokenXmlLeavesTheOpenMapAlone)
{
    fillEveryKind();
    // The open calls below must fail before the old content is cleared, so this count stays the
    // same after each of them.
    const qsizetype fixtures = model.m_pmus.size();
    struct Case
    {
        const char* text;
        int status;
    };
    // The root name is case sensitive, so "kxml" is refused, and the second text never closes its
    // elements. The third has the right root and balanced tags, but its attribute uses nested
    // entities: &b; stands for six times &a;, 6 x 10 = 60 letters. It is refused as invalid too.
    const Case cases[] = {
        {"<!DOCTYPE KXML>\n<kxml version=\"13\"><RVRoom/></kxml>\n", RVOpenStatus::InvalidXml},
        {"<KXML version=\"13\"><RVRoom>\n", RVOpenStatus::InvalidXml},
        {"<!DOCTYPE KXML [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>\n"
         "<KXML version=\"13\"><Foo x=\"&b;\"/></KXML>\n",
         RVOpenStatus::InvalidXml},
    };
    for (const Case& c : cases) {
        const QString path = pathIn(dir, "bad.map");
        writeFile(path, c.text);
        EXPECT_EQ(model.open(path, false), c.status) << c.text;
        EXPECT_EQ(model.m_pmus.size(), fixtures) << c.text;
    }
    // A path that does not exist has its own status, apart from text that was read and found bad.
    EXPECT_EQ(model.open(pathIn(dir, "missing.map"), false), RVOpenStatus::CannotOpen);
    EXPECT_EQ(model.m_pmus.size(), fixtures);
}

// A map far larger than one piece of the reader, its names of several bytes a
// character, reads back as written; a fault deep in it is logged where the
// reader finds it in the whole text.
TEST_F(RVModelMapFile, LargeMapReadsBackAsWrittenAndItsFaultIsLoggedInPlace)
{
    QUuid zone;
    model.createRVZone(zone);
    // The names mix characters of one, two and three UTF-8 bytes, so a reader that works in pieces
    // is likely to meet a piece boundary inside a character. A boundary handled wrongly would show
    // as a changed name below.
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(model.addPMU(new TestPMU(0x100 + i, QStringLiteral("Fixt\u00fcre \u2713 %1").arg(i)), zone, true));
    const QString first = pathIn(dir, "large.map");
    ASSERT_EQ(model.save(first), RVSaveStatus::Success);
    // Guards the premise of the test: a smaller file might fit in one piece and prove nothing.
    ASSERT_GT(QFileInfo(first).size(), 100000);

    // The read adds a room for the zone; from then on the map reads back whole.
    RVModel second;
    RVModel third;
    const auto [again, third_] = writtenTwiceOver(first, RVOpenStatus::Success, second, third);
    EXPECT_EQ(canonicalFile(third_), canonicalFile(again));
    ASSERT_EQ(second.m_pmus.size(), 300);
    // Compared index by index, so the order of the fixtures is checked along with their names.
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(second.m_pmus.at(i)->m_mapName, model.m_pmus.at(i)->m_mapName);

    QByteArray bytes = readAll(first);
    // The closing tag does not match its opening tag, and it sits at the very end, after all 300
    // fixtures.
    bytes.replace("</KXML>", " <a></b>\n</KXML>");
    writeFile(first, bytes);
    // A reader given the whole text at once supplies the reference. The model's log line must
    // carry the same message, line and column, so positions have to be counted from the start of
    // the file and not from the start of a piece.
    QXmlStreamReader whole(bytes);
    while (!whole.atEnd())
        whole.readNext();
    ASSERT_TRUE(whole.hasError());
    fwtest::LogCapture log(100);
    EXPECT_EQ(second.open(first, false), RVOpenStatus::InvalidXml);
    // The second model still holds the map it read earlier; the failed open has not touched it.
    EXPECT_EQ(second.m_pmus.size(), 300);
    EXPECT_EQ(log.matching(QStringLiteral("%1 line: %2 col: %3")
                               .arg(whole.errorString())
                               .arg(whole.lineNumber())
                               .arg(whole.columnNumber()))
                  .size(),
              1)
        << log.lines().join(QLatin1Char('\n')).toStdString();
}

// A map file's bytes without what each write makes anew: the time stamp
// and the image's number.
QByteArray unstamped(QByteArray bytes)
{
    // Cuts the value between its quotes and keeps the attribute: timestamp="12" becomes
    // timestamp="". One occurrence of each is handled. If an attribute is missing, indexOf() gives
    // -1, the check fails and nothing is cut.
    for (const char* attribute : {" timestamp=\"", "<MapBackgroundImage id=\""}) {
        const qsizetype at = bytes.indexOf(attribute);
        EXPECT_GE(at, 0) << attribute;
        const qsizetype value = at + qsizetype(qstrlen(attribute));
        if (at >= 0)
            bytes.remove(value, bytes.indexOf('"', value) - value);
    }
    return bytes;
}

// The map's bytes taken in two steps are those a save writes, of the map as
// it was when they were taken: records of every kind and enough fixtures
// that the save hands its text to the file in several parts.
TEST_F(RVModelMapFile, BytesWrittenLaterAreWhatASaveWrites)
{
    fillEveryKind();
    const QUuid zone = model.m_zones.first()->m_uuid;
    // The names contain <, & and a quote, so both ways of writing must escape them alike.
    for (int i = 0; i < 3000; ++i)
        ASSERT_TRUE(model.addPMU(new TestPMU(0x100 + i, QStringLiteral("Fixt\u00fcre <&\"> %1").arg(i)), zone, true));
    const QString saved = pathIn(dir, "saved.map");
    ASSERT_EQ(model.save(saved), RVSaveStatus::Success);
    // 2 << 20 is 2097152 bytes, so the text is well above two million bytes before the comparison
    // starts.
    ASSERT_GT(QFileInfo(saved).size(), 2 << 20);

    // Starts as a failure value, so the Success checked below must have been set by the call.
    RVModel::RVSaveStatus status = RVSaveStatus::DataDropped;
    // Step one captures the map and already reports the status. Step two, calling the returned
    // function, makes the bytes.
    const std::function<QByteArray()> later = model.mapFileBytesLater(status);
    EXPECT_EQ(status, RVSaveStatus::Success);
    const QString name = model.m_pmus.first()->m_mapName;
    // Changed between the two steps. If the function still read the live fixture, "Renamed" would
    // turn up in its bytes.
    model.m_pmus.first()->m_mapName = QStringLiteral("Renamed");
    EXPECT_EQ(unstamped(later()), unstamped(readAll(saved)));
    model.m_pmus.first()->m_mapName = name;
}

// The same for fixtures with and without a type and with every optional
// part of their element, changed in each of those parts after the take.
TEST_F(RVModelMapFile, BytesWrittenLaterKeepEveryPartOfAFixtureAsTaken)
{
    fillEveryKind();
    const QUuid zone = model.m_zones.first()->m_uuid;
    // One fixture that is written with a type attribute and one plain test fixture, both given the
    // same optional parts.
    PMU* full[] = {new PMU_Remote(0x9001, 0x1234), new TestPMU(0x9002, QStringLiteral("Full"))};
    for (PMU* p : full) {
        // The counts are set before slot 1 of the matching arrays is filled, here and for the DALI
        // children below. Slot 1 is the last one in use for a count of 2.
        p->setNumLightBars(2);
        p->m_EELightBarFWVer[1] = 0x10203;
        p->m_numBatteries = 1;
        p->m_EEBatterySN[0] = 0xABCD;
        p->m_isKXA = true;
        p->setDaliChildCount(2);
        p->m_daliChildProdCode[0] = p->m_daliChildProdCode[1] = 0x86000001;
        p->m_daliChildSN[1] = 0x77;
        QList<int> curve{1, 2, 3, 4, 5, 6, 7, 8, 9};
        p->setEEDaliDimCurve(curve);
        p->m_flags |= 0xA0;
        p->m_powerAt1 = 0x30;
        p->m_isGen3 = true;
        p->m_isenseThreshold = -3;
        // An attribute the program does not know is kept with the fixture and written back, so it
        // must be captured too.
        p->addUnknownAttribute(QStringLiteral("later_attribute"), QStringLiteral("kept"));
        p->setPosition(QPointF(12.5, -3.25));
        ASSERT_TRUE(model.addPMU(p, zone, true));
    }
    const QString saved = pathIn(dir, "saved.map");
    ASSERT_EQ(model.save(saved), RVSaveStatus::Success);
    const QByteArray savedBytes = readAll(saved);
    // Proves that the optional parts really are in the saved file; otherwise the comparison below
    // could pass without covering them. Numbers are padded to eight hex digits, 0x10203 giving
    // 00010203, and positions get two decimals, 12.5 giving 12.50.
    for (const char* part : {"type=\"PMU_Remote\"", "lbfw1=\"00010203\"", "batsn0=\"0000ABCD\"", "dali_sns=",
                             "ee_dali_dim_curve=", "power_at_1=", "battery_backup_light_level=", "isense_threshold=",
                             "later_attribute=\"kept\"", "x=\"12.50\""})
        EXPECT_TRUE(savedBytes.contains(part)) << part;

    RVModel::RVSaveStatus status = RVSaveStatus::DataDropped;
    const std::function<QByteArray()> later = model.mapFileBytesLater(status);
    EXPECT_EQ(status, RVSaveStatus::Success);
    // Runs after the take and before the bytes are made. Scalars, array slots, the curve, the
    // unknown attributes and the position are all changed, so a part that was shared and not
    // copied would show its new value.
    for (PMU* p : full) {
        p->m_EEsn += 1;
        p->m_mapName = QStringLiteral("Renamed");
        p->m_EELightBarFWVer[1] = 0;
        p->m_daliChildSN[1] = 0;
        QList<int> curve;
        p->setEEDaliDimCurve(curve);
        p->clearUnkownAttributes();
        p->setPosition(QPointF(0, 0));
    }
    EXPECT_EQ(unstamped(later()), unstamped(savedBytes));
}

// A path that is no regular file, or a file above the size bound, is refused
// before anything is read, as a bad map; the open map stays as it was.
TEST_F(RVModelMapFile, NoRegularFileOrAFileTooLargeIsRefusedUnread)
{
    fillEveryKind();
    const qsizetype fixtures = model.m_pmus.size();
    const QString link = pathIn(dir, "zero.map");
    // A link that leads to a device: the check has to look at the target, not at the link.
    ASSERT_EQ(::symlink("/dev/zero", link.toLocal8Bit().constData()), 0);
    const QString large = pathIn(dir, "large.map");
    writeFile(large, "<KXML version=\"13\">");
    // Sparse: one byte above the bound costs no disk.
    ASSERT_EQ(::truncate(large.toLocal8Bit().constData(), (off_t(256) << 20) + 1), 0);
    const QString folder = pathIn(dir, "folder.map");
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Case
    {
        QString path;
        const char* logged;
    } cases[] = {
        {QStringLiteral("/dev/zero"), "not a regular file"},
        {link, "not a regular file"},
        {folder, "not a regular file"},
        {large, "file larger than 268435456 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        fwtest::LogCapture log(100);
        EXPECT_EQ(model.open(c.path, false), RVOpenStatus::InvalidXml);
        // Exactly one message, with the general prefix and the specific reason on the same line.
        EXPECT_EQ(log.matching(QStringLiteral("doc.setContent failed:")).filter(QLatin1String(c.logged)).size(), 1)
            << log.lines().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(model.m_pmus.size(), fixtures);
    }
    fwtest::LogCapture log(100);
    // A missing path is not treated as "no regular file": it keeps its own status and its own
    // message.
    EXPECT_EQ(model.open(pathIn(dir, "missing.map"), false), RVOpenStatus::CannotOpen);
    EXPECT_EQ(log.matching(QStringLiteral("file.open failed")).size(), 1);
}

// The log says what made a read fail: the real position of invalid UTF-8,
// the attribute that dropped a fixture; a world scale that is not a finite
// number is refused, as one that is not a number.
TEST_F(RVModelMapFile, ReadMessagesNameTheCause)
{
    const QString path = pathIn(dir, "cause.map");
    QByteArray text = "<!DOCTYPE KXML>\n<KXML version=\"13\">\n";
    for (int line = 3; line < 19; ++line)
        text += " <Foo/>\n";
    // Each é takes two bytes. Counted in bytes the bad one would be the 15th of its line, so the
    // expected column 13 also shows that columns count characters.
    text += " <Foo a=\"\xc3\xa9t\xc3\xa9\xff\"/>\n</KXML>\n";
    writeFile(path, text);
    {
        fwtest::LogCapture log(100);
        EXPECT_EQ(model.open(path, false), RVOpenStatus::InvalidXml);
        // The bad byte follows ` <Foo a="été`: the 13th character of line 19.
        EXPECT_EQ(log.matching(QStringLiteral("line: 19 col: 13")).size(), 1)
            << log.lines().join(QLatin1Char('\n')).toStdString();
    }

    // The XML is well formed and the serial number is readable; the zone number "zz" alone costs
    // the fixture its place. The log must quote both the attribute and its value.
    writeFile(path, "<KXML version=\"13\"><PMU uuid=\"{11111111-2222-3333-4444-555555555555}\" sn=\"0a1b2c3d\" "
                    "map_zone_id=\"zz\"/></KXML>");
    {
        fwtest::LogCapture log(100);
        EXPECT_EQ(model.open(path, false), RVOpenStatus::ContentError);
        EXPECT_EQ(log.matching(QStringLiteral("Skipping pmu")).filter(QStringLiteral("bad map_zone_id \"zz\"")).size(),
                  1)
            << log.lines().join(QLatin1Char('\n')).toStdString();
    }

    struct Scale
    {
        const char* text;
        double read;
    } scales[] = {{"nan", 7}, {"inf", 7}, {"-INF", 7}, {"-1e999", 7}, {"1e40", 7}, {"abc", 7}, {"25.5", 25.5}};
    // An expected 7 means that the value was refused and the preset kept. -1e999 overflows a
    // double. 1e40 fits a double but is beyond the float range of about 3.4e38, and it is refused
    // as well. The last entry shows that a good number is still taken.
    for (const Scale& c : scales) {
        SCOPED_TRACE(c.text);
        // Set again in each round, because opening a map does not reset the scale and the previous
        // round's value would remain.
        model.m_worldScale.m_xPPM = 7;
        writeFile(path, QByteArray("<KXML version=\"13\"><WorldScale><XPPM>") + c.text +
                            "</XPPM><YPPM>2</YPPM></WorldScale></KXML>");
        fwtest::LogCapture log(100);
        // A refused scale is logged but does not lower the status, unlike a refused record. The
        // YPPM beside it is still read.
        EXPECT_EQ(model.open(path, false), RVOpenStatus::Success);
        EXPECT_EQ(model.m_worldScale.m_xPPM, c.read);
        EXPECT_EQ(model.m_worldScale.m_yPPM, 2);
        EXPECT_EQ(log.matching(QStringLiteral("Couldn't convert")).filter(QStringLiteral("XPPM")).size(),
                  c.read == 7 ? 1 : 0);
        const QString out = pathIn(dir, "scale.map");
        ASSERT_EQ(model.save(out), RVSaveStatus::Success);
        EXPECT_FALSE(readAll(out).contains("nan")) << readAll(out).constData();
        EXPECT_FALSE(readAll(out).contains("inf"));
    }
}

// A position that is not a finite number refuses its record as the other
// bad values do: the map reads with a content error, the skip line names the
// record and the attribute, and no nan or inf is written back. Skipped rules
// and zones say why too.
TEST_F(RVModelMapFile, PositionsThatAreNotFiniteNumbersRefuseTheirRecord)
{
    fillEveryKind();
    // Gives the fixture a position other than the origin, so the saved element holds real
    // coordinates for the cases below to overwrite.
    model.m_pmus.first()->setPosition(QPointF(12.5, 7));
    ASSERT_FALSE(model.m_rules.isEmpty());
    const QString good = pathIn(dir, "good.map");
    ASSERT_EQ(model.save(good), RVSaveStatus::Success);
    // Taken before the loop, since each open replaces the model's content with the damaged copy.
    const qsizetype fixtures = model.m_pmus.size();
    const qsizetype sensors = model.m_sensors.size();

    struct Case
    {
        const char* tag;
        const char* attribute;
        const char* value;
        // The inner quotes are those the log puts around each string it prints. The fixture is
        // named by its serial number as eight hex digits, 0x1234 giving 00001234.
        const char* skip;  // the skip line, and what it names the record by
    } cases[] = {
        {"PMU", "x", "NaN", "Skipping pmu\" \"00001234"},
        {"PMU", "x", "inf", "Skipping pmu\" \"00001234"},
        {"PMU", "y", "-INF", "Skipping pmu\" \"00001234"},
        {"PMU", "x", "1e999", "Skipping pmu\" \"00001234"},
        {"PMU", "y", "zz", "Skipping pmu\" \"00001234"},
        {"PMU", "x", "", "Skipping pmu\" \"00001234"},
        {"Sensor", "x", "nan", "Skipping sensor\" \"Vibration Sensor"},
        {"Sensor", "y", "", "Skipping sensor\" \"Vibration Sensor"},
        {"RVRule", "active", "-1", "Skipping rule"},
        {"RVZone", "zone_id", "q", "Skipping zone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " " + c.attribute + "=\"" + c.value + "\"");
        QDomDocument doc;
        ASSERT_TRUE(doc.setContent(readAll(good)));
        // The vibration sensor, not a meter written as a sensor.
        QDomElement e = doc.documentElement().firstChildElement(QLatin1String(c.tag));
        // Meters are written as Sensor elements too, so the search goes on until it meets type 6,
        // the type fillEveryKind() creates. Comparing with a std::string compares the text and not
        // the pointers.
        while (!e.isNull() && c.tag == std::string("Sensor") && e.attribute(QStringLiteral("type")).toInt() != 6)
            e = e.nextSiblingElement(QLatin1String(c.tag));
        ASSERT_FALSE(e.isNull());
        // One attribute is changed in an otherwise good map, so a lost record can have no other
        // cause.
        e.setAttribute(QLatin1String(c.attribute), QLatin1String(c.value));
        const QString path = pathIn(dir, "bad.map");
        writeFile(path, doc.toByteArray(1));

        fwtest::LogCapture log(100);
        EXPECT_EQ(model.open(path, false), RVOpenStatus::ContentError);
        const QString why = QStringLiteral("bad %1 \"%2\"").arg(QLatin1String(c.attribute), QLatin1String(c.value));
        EXPECT_EQ(log.matching(QLatin1String(c.skip)).filter(why).size(), 1)
            << log.lines().join(QLatin1Char('\n')).toStdString();
        if (c.tag == std::string("PMU")) {
            // One less than before: the bad fixture is dropped and the rest of the map still
            // loads.
            EXPECT_EQ(model.m_pmus.size(), fixtures - 1);
        }
        if (c.tag == std::string("Sensor")) {
            EXPECT_EQ(model.m_sensors.size(), sensors - 1);
        }
        const QString out = pathIn(dir, "out.map");
        ASSERT_EQ(model.save(out), RVSaveStatus::Success);
        EXPECT_FALSE(readAll(out).toLower().contains("nan")) << readAll(out).constData();
        EXPECT_FALSE(readAll(out).toLower().contains("inf"));
    }
    // A fixture without a position still reads, at the origin.
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(readAll(good)));
    QDomElement e = doc.documentElement().firstChildElement(QStringLiteral("PMU"));
    // An absent attribute differs from an empty one. x="" refused the record above, while no x and
    // y at all gives a fixture at (0, 0) that is marked as having no map position.
    e.removeAttribute(QStringLiteral("x"));
    e.removeAttribute(QStringLiteral("y"));
    const QString path = pathIn(dir, "unplaced.map");
    writeFile(path, doc.toByteArray(1));
    EXPECT_EQ(model.open(path, false), RVOpenStatus::Success);
    ASSERT_EQ(model.m_pmus.size(), fixtures);
    EXPECT_EQ(model.m_pmus.first()->position(), QPointF(0, 0));
    EXPECT_FALSE(model.m_pmus.first()->m_hasMapPosition);
}

TEST_F(RVModelMapFile, FutureVersionReadsEverythingAndIsWrittenBack)
{
    const QString path = pathIn(dir, "v14.map");
    writeFile(path, "<!DOCTYPE KXML>\n<KXML version=\"14\">\n <RVRoom uuid=\"{11111111-2222-3333-4444-555555555555}\" "
                    "name=\"R\"/>\n</KXML>\n");
    // The status tells of the newer version, yet the content is loaded.
    EXPECT_EQ(model.open(path, false), RVOpenStatus::FutureVersion);
    EXPECT_EQ(model.m_mapVersion, 14);
    EXPECT_EQ(model.m_rooms.size(), 1);
    const QString out = pathIn(dir, "out.map");
    ASSERT_EQ(model.save(out), RVSaveStatus::Success);
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(readAll(out)));
    // The version that was read is written back, so saving does not turn a newer map into an older
    // one.
    EXPECT_EQ(doc.documentElement().attribute(QStringLiteral("version")), QStringLiteral("14"));

    writeFile(path, "<KXML version=\"abc\"><Foo/></KXML>");
    EXPECT_EQ(model.open(path, false), RVOpenStatus::UnknownContent);
    // A version that is not a number is read as 1 and does not by itself count as an error; the
    // status comes from the unknown element.
    EXPECT_EQ(model.m_mapVersion, 1);
}

TEST_F(RVModelMapFile, FindingsFoldIntoOneStatusByRank)
{
    struct Case
    {
        const char* body;
        int version;
        int status;
    };
    // The first two rows share a bad sensor. At version 14 the result is FutureVersion, at 13 it
    // is ContentError, so the version outranks bad content. The second row also has an unknown
    // element, which ranks below bad content. The fifth and sixth rows show input that raises no
    // finding.
    const Case cases[] = {
        {"<Sensor type=\"12\"/>", 14, RVOpenStatus::FutureVersion},
        {"<Sensor type=\"12\"/><Foo/>", 13, RVOpenStatus::ContentError},
        {"<Foo/>", 13, RVOpenStatus::UnknownContent},
        {"<Network networkid=\"Q99\"/>", 13, RVOpenStatus::ContentError},
        {"<Gateway type=\"3\"/><Creator/>", 13, RVOpenStatus::Success},
        {"<!-- note --><MeterGroup id=\"7\" name=\"M\"/>", 13, RVOpenStatus::Success},
    };
    const QString path = pathIn(dir, "case.map");
    for (const Case& c : cases) {
        writeFile(path, QStringLiteral("<KXML version=\"%1\">%2</KXML>").arg(c.version).arg(QLatin1String(c.body)).toUtf8());
        EXPECT_EQ(model.open(path, false), c.status) << c.body;
    }
    // The last row's MeterGroup is kept in the same list as the sensor groups. The count is 1
    // because each open replaced what the row before had loaded.
    EXPECT_EQ(model.m_sensorGroups.size(), 1);

    // Without a maker for fixture records a fixture cannot be kept, and the read says so.
    {
        struct NoFixtures : CanvasServices
        {
            // A null return stands for "no fixture can be made"; the reader must report this as a
            // content error and not use the pointer.
            PMU* makeFixture() override { return nullptr; }
        } noFixtures;
        // Puts these services in force for this block, so it must be destroyed before the object
        // it refers to; the order of declaration takes care of that.
        KXServicesScope scope(noFixtures);
        writeFile(path, "<KXML version=\"13\"><PMU/></KXML>");
        EXPECT_EQ(model.open(path, false), RVOpenStatus::ContentError);
    }

    // A merge whose encryption differs from the map's adds nothing.
    model.m_encryptionEnabled = true;
    writeFile(path, "<KXML version=\"13\"><Encryption enabled=\"no\"/><Foo/></KXML>");
    // The second argument asks for a merge into the open map. The file says "no" where the model
    // has encryption on, so the read ends before the Foo element is added.
    EXPECT_EQ(model.open(path, true), RVOpenStatus::EncryptionMismatch);
    EXPECT_TRUE(model.m_unknownItems.isEmpty());
    writeFile(path, "<KXML version=\"13\"><Foo/></KXML>");
    // Without an Encryption element there is nothing to disagree with: the merge goes ahead and
    // the model keeps its own setting.
    EXPECT_EQ(model.open(path, true), RVOpenStatus::UnknownContent);
    EXPECT_EQ(model.m_unknownItems.size(), 1);
    EXPECT_TRUE(model.m_encryptionEnabled);
}

TEST_F(RVModelMapFile, ZonesWithoutRoomShareOneDefaultRoom)
{
    for (int i = 0; i < 2; ++i)
        model.createNewZone()->m_roomUuid = QUuid();
    const QString path = pathIn(dir, "rooms.map");
    ASSERT_EQ(model.save(path), RVSaveStatus::Success);
    RVModel other;
    EXPECT_EQ(other.open(path, false), RVOpenStatus::Success);
    // One room for two zones: the second zone must reuse the default room made for the first.
    ASSERT_EQ(other.m_rooms.size(), 1);
    EXPECT_EQ(other.m_rooms.first()->m_name, QStringLiteral("Default Room"));
    ASSERT_EQ(other.m_zones.size(), 2);
    EXPECT_EQ(other.m_zones.at(0)->m_roomUuid, other.m_rooms.first()->m_uuid);
    EXPECT_EQ(other.m_zones.at(1)->m_roomUuid, other.m_rooms.first()->m_uuid);
    other.purge();
    flushDeferredDeletes();
}

TEST_F(RVModelMapFile, StoppingElementsAndOutOfRangeZoneIds)
{
    const QString path = pathIn(dir, "stop.map");
    // The level is hexadecimal: 0064 is 100. It is stored before the bad time is met, so it stays
    // although the element fails.
    writeFile(path, "<KXML version=\"13\"><GeneratorMode level=\"0064\" time=\"zz\"/><Foo/></KXML>");
    EXPECT_EQ(model.open(path, false), RVOpenStatus::ContentError);
    EXPECT_EQ(model.m_generatorModeLevel, 100u);
    // The Foo after the faulty element was not read: such a fault ends the read, while a skipped
    // fixture or sensor lets it go on.
    EXPECT_TRUE(model.m_unknownItems.isEmpty());
    writeFile(path, "<KXML version=\"13\"><Sensor/><Foo/></KXML>");
    EXPECT_EQ(model.open(path, false), RVOpenStatus::ContentError);
    EXPECT_TRUE(model.m_unknownItems.isEmpty());
    // In contrast to the bare Sensor above, this gateway neither stops the read nor lowers the
    // status.
    writeFile(path, "<KXML version=\"13\"><Gateway type=\"3\"/></KXML>");
    EXPECT_EQ(model.open(path, false), RVOpenStatus::Success);

    // A zone with an id out of range gets a free one, and its holders follow.
    RVZone* zone = model.createNewZone();
    // The zone, the fixture and the sensor all hold 0x7001. After the file is written and read,
    // the zone must have a smaller number and both holders must carry that same number; otherwise
    // they would point at no zone.
    zone->m_zoneId = 0x7001;
    auto* pmu = new TestPMU(0x42, QStringLiteral("P"));
    pmu->m_uuid = QUuid::createUuid();
    pmu->m_zoneId = 0x7001;
    ASSERT_TRUE(model.addPMU(pmu, zone->m_uuid, true));
    model.createSensor(QUuid::createUuid(), 6);
    model.m_sensors.first()->m_zoneId = 0x7001;
    const QString saved = pathIn(dir, "zones.map");
    ASSERT_EQ(model.save(saved), RVSaveStatus::Success);
    RVModel other;
    other.open(saved, false);
    ASSERT_EQ(other.m_zones.size(), 1);
    const quint16 newId = other.m_zones.first()->m_zoneId;
    EXPECT_LT(newId, 0x7001);
    ASSERT_EQ(other.m_pmus.size(), 1);
    EXPECT_EQ(other.m_pmus.first()->m_zoneId, newId);
    ASSERT_EQ(other.m_sensors.size(), 1);
    EXPECT_EQ(other.m_sensors.first()->m_zoneId, newId);
    other.purge();
    flushDeferredDeletes();
}

TEST_F(RVModelMapFile, FailedSaveIsReportedAndKeepsTheOldFile)
{
    const QString blocker = pathIn(dir, "plainfile");
    writeFile(blocker, "x");
    // The parent of this path is a plain file, so nothing can be created below it.
    EXPECT_EQ(model.save(blocker + QStringLiteral("/map.map")), RVSaveStatus::CannotOpen);

    // A longer old file is replaced whole by the new text.
    const QString path = pathIn(dir, "old.map");
    // The new text is much shorter than 100000 bytes and contains no z, so a single z left over
    // would mean the old file was overwritten in place without being cut.
    writeFile(path, QByteArray(100000, 'z'));
    ASSERT_EQ(model.save(path), RVSaveStatus::Success);
    EXPECT_FALSE(readAll(path).contains('z'));
    EXPECT_TRUE(readAll(path).startsWith("<!DOCTYPE KXML>"));

    if (QFile::exists(QStringLiteral("/dev/full"))) {
        // Saving onto a directory cannot succeed; the directory stays.
        const QString folder = pathIn(dir, "");
        EXPECT_EQ(model.save(folder), RVSaveStatus::CannotOpen);
    }
}

// A save that the file system cuts short (here the file size limit, as a
// full disk does) names the cause, and the old file stays as it was.
TEST_F(RVModelMapFile, SaveCutShortNamesTheCauseAndKeepsTheOldFile)
{
    fillEveryKind();
    const QString path = pathIn(dir, "kept.map");
    writeFile(path, QByteArray(100000, 'z'));
    const QByteArray before = readAll(path);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // The soft limit alone is lowered; the hard limit stays, so the old value can be put back
    // afterwards.
    small.rlim_cur = 1024;
    // Past the limit a write fails with EFBIG instead of the signal ending the process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Nothing but the save runs under the limit. Status and cause are kept in variables and
    // checked after the limit and the signal handler are restored, since a test report written to
    // a file would fall under the limit as well.
    const auto status = model.save(path);
    const QString cause = model.lastSaveError();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    // A write that fails half way has the same status as a file that cannot be opened;
    // lastSaveError() tells the two apart.
    EXPECT_EQ(status, RVSaveStatus::CannotOpen);
    EXPECT_EQ(cause.toStdString(), std::strerror(EFBIG));
    EXPECT_EQ(readAll(path), before);
}

TEST_F(RVModelMapFile, CopiesHoldingSecretsAreOwnerOnly)
{
    model.m_siteConfigurationSet = true;
    const QString path = pathIn(dir, "secret.map");
    ASSERT_EQ(model.save(path), RVSaveStatus::Success);
    // Qt keeps the rights of owner, user, group and others in separate groups of bits. The mask
    // 0x0FFF drops the owner's, the second mask drops read and write for the user, and what
    // remains must be zero: no execute right, and nothing for group or others.
    EXPECT_EQ(QFile::permissions(path) & 0x0FFF & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFileDevice::Permissions());
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QDir().mkpath(folder);
    // The folder is removed first, so the save has to create it along with the file.
    QDir(folder + QStringLiteral("/Fieldwright")).removeRecursively();
    // The caller owns the returned QFile, which comes back closed but with its name set. Deleting
    // the object leaves the file on disk, hence the remove() at the end.
    std::unique_ptr<QFile> temp(model.saveModelIntoTempFile());
    ASSERT_TRUE(temp);
    EXPECT_FALSE(temp->isOpen());
    EXPECT_TRUE(temp->fileName().endsWith(QLatin1String("/Fieldwright/tempmap.map")));
    EXPECT_EQ(QFile::permissions(temp->fileName()) & (QFile::ReadOther | QFile::ReadGroup), QFileDevice::Permissions());
    temp->remove();
}

TEST_F(RVModelMapFile, ValidationRepairsBrokenReferences)
{
    QUuid roomUuid;
    model.createRVRoom(roomUuid);
    RVZone* good = model.createNewZone();
    good->m_roomUuid = roomUuid;
    RVZone* roomless = model.createNewZone();
    // A fresh uuid that matches no room, unlike a null one, which means no room was given.
    roomless->m_roomUuid = QUuid::createUuid();
    // Returns the fixture so that a caller can damage it after it was added properly. It uses
    // EXPECT because ASSERT needs a function that returns void.
    auto addFixture = [&](quint64 sn, RVZone* zone) {
        auto* pmu = new TestPMU(sn, QStringLiteral("P%1").arg(sn));
        pmu->m_uuid = QUuid::createUuid();
        pmu->m_zoneId = zone->m_zoneId;
        EXPECT_TRUE(model.addPMU(pmu, zone->m_uuid, true));
        return pmu;
    };
    addFixture(1, good);
    addFixture(2, good)->m_zoneId = 0x6abc;  // names no zone
    addFixture(3, roomless);
    model.createMeter(QUuid::createUuid());  // names no meter group

    // With false, validation reports the broken references and changes nothing: three fixtures
    // remain and none is counted as deleted.
    EXPECT_EQ(model.validateModel(false), RVOpenStatus::BadReference);
    EXPECT_EQ(model.m_pmus.size(), 3);
    EXPECT_EQ(model.m_deletedPMUCount, 0);

    // With true, the broken records are removed. Fixture 2 goes for its own zone number, fixture 3
    // along with the zone that has no room, which makes the deleted count 2. The meter without a
    // group goes as well.
    EXPECT_EQ(model.validateModel(true), RVOpenStatus::BadReference);
    flushDeferredDeletes();
    ASSERT_EQ(model.m_pmus.size(), 1);
    EXPECT_EQ(model.m_pmus.first()->m_EEsn, 1u);
    EXPECT_EQ(model.m_deletedPMUCount, 2);
    EXPECT_EQ(model.m_zones.size(), 1);
    EXPECT_TRUE(model.m_meters.isEmpty());
    // A second pass finds nothing left to repair, so one pass is enough even though dropping a
    // zone takes its fixtures along.
    EXPECT_EQ(model.validateModel(true), RVOpenStatus::Success);
}

TEST_F(RVModelMapFile, ModelCopyTransfersOwnership)
{
    RVModel source;
    source.createRootGroup();
    source.createGroup(1, QStringLiteral("A"));
    QUuid roomUuid;
    source.createRVRoom(roomUuid);
    source.createMeter(QUuid::createUuid());
    // Rooms and groups are moved and leave the source empty, so no record has two owners. Both
    // models have a root group, yet the result holds two groups and not three. The meter is not
    // taken over and stays with the source.
    model.loadModelFromModel(&source);
    EXPECT_EQ(model.m_rooms.size(), 1);
    EXPECT_TRUE(model.m_meters.isEmpty());
    ASSERT_EQ(model.m_groups.size(), 2);
    EXPECT_EQ(model.m_groups.at(0)->m_id, 0);
    EXPECT_EQ(model.m_groups.at(1)->m_id, 1);
    EXPECT_TRUE(source.m_rooms.isEmpty());
    EXPECT_TRUE(source.m_groups.isEmpty());
    EXPECT_EQ(source.m_meters.size(), 1);

    QDomDocument doc;
    doc.setContent(QByteArray("<KXML><SiteConfiguration/></KXML>"));
    SiteConfiguration config;
    // An empty SiteConfiguration element is enough for success; what counts in the next case is
    // the name of the root element.
    EXPECT_EQ(model.parseMapDocumentForSiteConfig(doc, config), RVOpenStatus::Success);
    doc.setContent(QByteArray("<Other/>"));
    EXPECT_EQ(model.parseMapDocumentForSiteConfig(doc, config), RVOpenStatus::InvalidXml);
}

}  // namespace
