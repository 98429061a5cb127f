/*
 * Round-trips map files through RVModel and checks what comes back. A Python tool writes a sample
 * map, the helpers here add unknown content or change its version, and the tests then open, write
 * and save it. The same file is read twice, once by open from disk and once by parseMapDocument
 * from a QDomDocument, and both models must write the same text. Other tests cover failed writes,
 * leftover copies, malformed input and the checked-in expected files. Because the timestamp
 * changes from write to write, texts are compared only after withoutTimestamp.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "canonicalxml.h"
#include "pmu.h"
#include "rvmodel.h"
#include "testhome.h"

namespace {

using fwtest::readAll;

QString pathIn(const std::filesystem::path& dir, const char* name)
{
    return QString::fromStdString((dir / name).string());
}

// Returns nothing because ASSERT_TRUE can only stand in a void function. A failed open ends this
// helper, not the test that called it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Takes its text by value because replace changes the string in place. Whatever stood between the
// quotes becomes T, so two writes made at different moments compare equal.
QString withoutTimestamp(QString text)
{
    static const QRegularExpression stamp(QStringLiteral("timestamp=\"[^\"]*\""));
    return text.replace(stamp, QStringLiteral("timestamp=\"T\""));
}

// Content a record keeps without knowing it: unknown elements of every node
// kind, unread attributes with characters that need escaping.
QByteArray withKeptContent(QByteArray map)
{
    // Every fixture start tag gets the attribute; the space in the pattern keeps longer element
    // names out. The line feed, tab and carriage return are given as character references, since
    // an XML parser turns the bare characters in an attribute into spaces and the test could not
    // tell whether they were kept.
    map.replace("<PMU ", "<PMU future_attr=\"a&quot;b&#xa;c&#x9;d&#xd;e]]&gt;f&lt;&amp;'\" ");
    map.replace("<RVZone ", "<RVZone future_zone=\"1\" ");
    // Puts four elements just before the end of the root: Foo, Bar, Baz and Comment. The streamed
    // read test counts on exactly four unknown items, so one added or removed here changes that
    // number too.
    map.replace("</KXML>",
                " <Foo z=\"1\" bar=\"x&lt;y\" a=\"2\">head<!--note-->"
                "<Inner x=\"1\">inner<![CDATA[ <raw> & ]]></Inner>\n"
                "  <?pi some data?>\n  <Empty/>tail &amp; more\r\n<ns:El xmlns:ns=\"urn:x\" ns:at=\"v\"/>   </Foo>\n"
                " <Bar>only text ]]&gt; &#x1F600;</Bar>\n"
                " <Baz><A><B><C deep=\"1\"/><!--last-minus-->\n</B></A></Baz>\n"
                " <Comment><!--a--><!--b--></Comment>\n"
                "</KXML>");
    return map;
}

// The name holds quotes, an ampersand, angle brackets and a line break, so the writer has to
// escape each of them. The cost 0.125 is exact in binary, which keeps rounding out of the
// comparison.
void addSiteConfiguration(RVModel& model)
{
    model.m_siteConfigurationSet = true;
    model.m_siteConfiguration.facilityName = QStringLiteral("Plant \"North\" & <South>\n2");
    model.m_siteConfiguration.timeZone = QStringLiteral("Europe/Oslo");
    model.m_siteConfiguration.energyCost = 0.125;
}

// Each test runs on a fixture object of its own, so SetUp runs before every one of them and the
// fixed file names used below do not meet between tests.
class MapFileBytes : public ::testing::Test
{
protected:
    void SetUp() override { dir = fwtest::freshDir("mapbytes"); }

    // The map of every record kind, written by a tool of its own from the format.
    QString everyKindMap(const char* name, bool kept, int version)
    {
        const QString path = pathIn(dir, name);
        QProcess tool;
        tool.start(QStringLiteral("python3"),
                   {QStringLiteral(FW_TEST_DIR "/every_kind_map.py"), path});
        // A tool that does not start, runs longer than 30 seconds or ends with an error gives an
        // empty path. Callers must assert that the path is not empty before they use it.
        if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
            return QString();
        QByteArray bytes = readAll(path);
        if (kept)
            bytes = withKeptContent(bytes);
        // The match is on the exact text version="13", which is what the tool is expected to
        // write. For version 14 it becomes version="14"; for 13 the bytes stay as they are.
        if (version != 13)
            bytes.replace("version=\"13\"", "version=\"" + QByteArray::number(version) + "\"");
        writeFile(path, bytes);
        return path;
    }

    std::filesystem::path dir;
};

// One variant of the sample map: whether unknown content is added, which version the root states,
// and whether a site configuration is set on the model after the read.
struct Case
{
    const char* name;
    bool kept;
    int version;
    bool siteConfiguration;
};

// The names double as the names of the expected files under data/, so renaming a case means
// renaming its file. Versions 14 and 9 lie on either side of the 13 that the tool writes.
const Case kCases[] = {
    {"plain.map", false, 13, false},
    {"kept.map", true, 13, false},
    {"site.map", true, 13, true},
    {"future.map", true, 14, true},
    {"old.map", false, 9, false},
};

}  // namespace

// The records read one at a time from the stream are written as the records
// read from a whole DOM of the file.
TEST_F(MapFileBytes, StreamedReadWritesWhatTheDomReadWrites)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString path = everyKindMap(c.name, c.kept, c.version);
        ASSERT_FALSE(path.isEmpty());

        RVModel streamed;
        streamed.open(path, false);
        RVModel dom;
        QDomDocument doc;
        ASSERT_TRUE(doc.setContent(readAll(path)));
        dom.parseMapDocument(doc, false);
        if (c.siteConfiguration) {
            addSiteConfiguration(streamed);
            addSiteConfiguration(dom);
        }
        ASSERT_EQ(streamed.m_pmus.size(), 2);
        ASSERT_FALSE(streamed.m_backgroundImages.isEmpty());
        // The four elements withKeptContent adds, or none when the map was left plain.
        EXPECT_EQ(streamed.m_unknownItems.size(), c.kept ? 4 : 0);
        // Without a canvas the floor-plan items are held as read and written back.
        EXPECT_EQ(streamed.m_heldElements.size(), 4);

        QString fromStream;
        QString fromDom;
        const RVSaveStatus s1 = streamed.getModelAsXMLDocument(fromStream, 13);
        // The DOM model is written with the same version argument, so any difference between the
        // texts comes from the reading.
        const RVSaveStatus s2 = dom.getModelAsXMLDocument(fromDom, 13);
        EXPECT_EQ(s1, s2);
        fromStream = withoutTimestamp(fromStream);
        EXPECT_EQ(fromStream, withoutTimestamp(fromDom));
        if (c.kept) {
            // Equal texts alone would also pass if both reads lost the same content. These two
            // checks pin down that the CDATA section is still one, not escaped text, and that the
            // awkward attribute is written as it was put in.
            EXPECT_TRUE(fromStream.contains(QLatin1String("<Inner x=\"1\">inner<![CDATA[ <raw> & ]]></Inner>")));
            EXPECT_TRUE(fromStream.contains(QLatin1String("future_attr=\"a&quot;b&#xa;c&#x9;d&#xd;e]]&gt;f&lt;&amp;'\"")));
        }

        // A save to disk writes the same bytes.
        const QString saved = pathIn(dir, "saved.map");
        // The save must report the status that the write to a string gave, whatever that was for
        // this case.
        ASSERT_EQ(streamed.save(saved), s1 == RVSaveStatus::Success ? RVSaveStatus::Success : s1);
        EXPECT_EQ(withoutTimestamp(QString::fromUtf8(readAll(saved))), fromStream);
        streamed.purge();
        dom.purge();
        // Objects handed to deleteLater wait for an event loop, which these tests do not run.
        // Asking for this event type by name deletes them now, before the next case begins.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Fixtures of many attribute layouts (repeated, reversed, some attributes
// missing, unknown or empty) between records of another kind: the streamed
// read builds the records the DOM read builds, and they hold their own
// texts once the read is done.
TEST_F(MapFileBytes, FixturesOfManyLayoutsReadAsFromTheDom)
{
    const QString path = everyKindMap("layouts.map", false, 13);
    ASSERT_FALSE(path.isEmpty());
    QByteArray bytes = readAll(path);
    using Attributes = QList<QPair<QString, QString>>;
    // The attributes of the first fixture in the sample, in file order, serve as the pattern for
    // the added ones. They are copied as strings because the reader's views do not outlast its
    // next step.
    Attributes base;
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd() && base.isEmpty()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("PMU")) {
            for (const QXmlStreamAttribute& a : reader.attributes())
                base.append({a.qualifiedName().toString(), a.value().toString()});
        }
    }
    ASSERT_FALSE(base.isEmpty());
    constexpr int kMore = 24;
    QByteArray more;
    for (int i = 0; i < kMore; ++i) {
        Attributes attributes = base;
        // An attribute that is present keeps its place and only its value changes; a missing one
        // goes to the end. Setting values therefore leaves the layout alone unless the name is
        // new.
        const auto set = [&](const QString& name, const QString& value) {
            for (auto& a : attributes) {
                if (a.first == name) {
                    a.second = value;
                    return;
                }
            }
            attributes.append({name, value});
        };
        const auto drop = [&](const QString& name) {
            attributes.removeIf([&](const auto& a) { return a.first == name; });
        };
        set("uuid", QStringLiteral("{5a0e3c1e-0000-4000-8000-%1}").arg(0x1000 + i, 12, 16, QLatin1Char('0')));
        set("sn", QStringLiteral("0B%1").arg(i, 6, 16, QLatin1Char('0')).toUpper());
        set("map_name", QStringLiteral("Layout %1").arg(i));
        set("name", QStringLiteral("Unit %1").arg(i));
        set("x", QStringLiteral("%1.50").arg(i * 10));
        // Remainders 0, 1 and 5 keep the pattern's order, so records 5, 6 and 7 share one layout
        // in a row, while 2, 3 and 4 each change it. With 24 records every remainder comes up four
        // times.
        switch (i % 6) {
        case 2: std::reverse(attributes.begin(), attributes.end()); break;
        case 3:
            // The position was set for every record above, so it can only be taken out here, after
            // that.
            drop("group_id");
            drop("mindim");
            drop("x");
            set(QStringLiteral("future_%1").arg(i), QStringLiteral("v&<\"%1").arg(i));
            break;
        case 4:
            set("lbfw0", "00000102");
            set("lbfwcode0", "7D000001");
            set("description", "");
            set("hwrev", QStringLiteral("0000000%1").arg(i % 10));
            break;
        default: break;  // the layout of the one before
        }
        more += " <PMU";
        // The reader returned the values unescaped, so they must be escaped again. For record 3
        // the value v&<"3 goes into the file as v&amp;&lt;&quot;3, the form looked for at the end
        // of the test.
        for (const auto& [name, value] : attributes)
            more += " " + name.toUtf8() + "=\"" + value.toHtmlEscaped().toUtf8() + "\"";
        more += "/>\n";
        // A group follows records 4, 9, 14 and 19, so fixtures do not form one unbroken run. The
        // id is four hex digits: record 4 gives 0x10 + 4, written as 0014.
        if (i % 5 == 4)
            more += QStringLiteral(" <Group id=\"%1\" parent_id=\"0001\" name=\"G%2\"/>\n")
                        .arg(0x10 + i, 4, 16, QLatin1Char('0'))
                        .arg(i)
                        .toUtf8();
    }
    bytes.replace("</KXML>", more + "</KXML>");
    writeFile(path, bytes);

    RVModel streamed;
    const RVOpenStatus s1 = streamed.open(path, false);
    RVModel dom;
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(readAll(path)));
    EXPECT_EQ(dom.parseMapDocument(doc, false), s1);
    // The document is emptied before the records are compared, so from here on they have only the
    // texts they hold themselves.
    doc.clear();
    // Two fixtures from the sample and the 24 added here. Both sizes are asserted because the loop
    // below indexes the two lists together.
    ASSERT_EQ(streamed.m_pmus.size(), 2 + kMore);
    ASSERT_EQ(dom.m_pmus.size(), streamed.m_pmus.size());
    // Unknown attributes are compared as a set: both lists are put in name order first, so the
    // order in which each read collected them does not count.
    const auto sorted = [](QList<KXItem::Attribute> list) {
        std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
        return list;
    };
    for (qsizetype i = 0; i < streamed.m_pmus.size(); ++i) {
        SCOPED_TRACE(i);
        const PMU* a = streamed.m_pmus.at(i);
        const PMU* b = dom.m_pmus.at(i);
        EXPECT_EQ(a->m_uuid, b->m_uuid);
        EXPECT_EQ(a->m_EEsn, b->m_EEsn);
        EXPECT_EQ(a->m_mapName, b->m_mapName);
        EXPECT_EQ(a->m_EEname, b->m_EEname);
        EXPECT_EQ(a->m_description, b->m_description);
        EXPECT_EQ(a->m_networkId, b->m_networkId);
        EXPECT_EQ(a->m_EEhwRev, b->m_EEhwRev);
        EXPECT_EQ(a->m_groupId, b->m_groupId);
        EXPECT_EQ(a->m_hasMapPosition, b->m_hasMapPosition);
        EXPECT_EQ(sorted(a->unknownAttributes()), sorted(b->unknownAttributes()));
    }
    // The last record is Layout 23, so the order of the file has held through the groups in
    // between.
    EXPECT_EQ(streamed.m_pmus.last()->m_mapName, QStringLiteral("Layout %1").arg(kMore - 1));
    EXPECT_EQ(streamed.m_groups.size(), dom.m_groups.size());

    QString fromStream;
    QString fromDom;
    EXPECT_EQ(streamed.getModelAsXMLDocument(fromStream, 13), dom.getModelAsXMLDocument(fromDom, 13));
    EXPECT_EQ(withoutTimestamp(fromStream), withoutTimestamp(fromDom));
    EXPECT_TRUE(fromStream.contains(QLatin1String("future_3=\"v&amp;&lt;&quot;3\"")));
    streamed.purge();
    dom.purge();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A write that fails part way (the file size limit of a full disk) is
// reported and the old file stays as it was.
TEST_F(MapFileBytes, FailedWriteKeepsTheOldFile)
{
    const QString path = everyKindMap("limit.map", true, 13);
    ASSERT_FALSE(path.isEmpty());
    RVModel model;
    model.open(path, false);
    const QByteArray old = readAll(path);

    QString text;
    model.getModelAsXMLDocument(text, 13);
    // Half the size of the text the model would write, so that the limit is met in the middle of
    // the file and not at its start.
    const rlim_t limit = rlim_t(text.toUtf8().size() / 2);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Passing the file size limit raises SIGXFSZ, which by default ends the process. With the
    // signal ignored the write call fails instead, and save gets to report it.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved;
    // Only the soft limit goes down. The hard limit stays, since a process without privileges
    // could not raise it again afterwards.
    lowered.rlim_cur = limit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
    // The limit holds for the whole process, so nothing but the save runs under it. It is lifted
    // before the signal's old handling returns and before any check, so no other write can run
    // into it.
    const RVSaveStatus status = model.save(path);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(status, RVSaveStatus::CannotOpen);
    EXPECT_EQ(readAll(path), old);
    // A folder nothing may write to, not even the owner of every file.
    EXPECT_EQ(model.save(QStringLiteral("/proc/fieldwright.map")), RVSaveStatus::CannotOpen);
    model.purge();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The copy a killed save left beside the map goes with the next save; a copy
// another save is writing now, and files of other names, stay.
TEST_F(MapFileBytes, SaveRemovesTheStaleCopyOfItsOwnMap)
{
    const QString path = pathIn(dir, "site.map");
    // The first two names are the map's own path with a dot and six characters added. The third
    // has the same ending but belongs to another map.
    const QString stale = path + QStringLiteral(".aB3xZ9");
    const QString fresh = path + QStringLiteral(".Qw12er");
    const QString other = pathIn(dir, "other.map.aB3xZ9");
    for (const QString& p : {stale, fresh, other})
        writeFile(p, "<!DOCTYPE KXML>\n<KXML/>\n");
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-3600);
    // Only these two are made an hour old. The fresh copy differs from the stale one in age, the
    // other map's copy in name, so each surviving file tests one condition. The file is opened
    // because setFileTime works only on an open one.
    for (const QString& p : {stale, other}) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(before, QFileDevice::FileModificationTime));
    }
    RVModel model;
    ASSERT_EQ(model.save(path), RVSaveStatus::Success);
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(fresh));
    EXPECT_TRUE(QFile::exists(other));
    EXPECT_TRUE(readAll(path).startsWith("<!DOCTYPE KXML>\n<KXML "));
}

// Without a canvas the path points have no items, yet the path is read as
// with them: the points of every "Path" element join one held element, in
// the writer's number form, up to a part that is not a number.
TEST_F(MapFileBytes, PathsWithoutACanvasJoinIntoOneElement)
{
    // The first case joins two elements. In the second, abc ends the path after 16,32, and the
    // later element adds nothing either. In the third, 1234567 is written with six significant
    // digits as 1.23457e+06, 10.50 loses its zero, and the 7 is dropped because it has no second
    // coordinate.
    struct Case
    {
        const char* paths;
        RVOpenStatus status;
        const char* written;
    } cases[] = {
        {"<Path points=\"16,32,48,32\"/><Path points=\"64,80\"/>", RVOpenStatus::Success, "16,32,48,32,64,80"},
        {"<Path points=\"16,32,abc,48\"/><Path points=\"64,80\"/>", RVOpenStatus::ContentError, "16,32"},
        {"<Path points=\"1234567,10.50,7\"/>", RVOpenStatus::Success, "1.23457e+06,10.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paths);
        const QString path = pathIn(dir, "paths.map");
        writeFile(path, QByteArray("<KXML version=\"13\">") + c.paths + "</KXML>");
        RVModel model;
        EXPECT_EQ(model.open(path, false), c.status);
        EXPECT_TRUE(model.m_pathPoints.isEmpty());
        QString text;
        ASSERT_EQ(model.getModelAsXMLDocument(text, 13), RVSaveStatus::Success);
        // The written text is parsed again, so the check rests on the points alone and not on how
        // the writer lays out the element.
        QDomDocument doc;
        ASSERT_TRUE(doc.setContent(text));
        const QDomNodeList written = doc.documentElement().elementsByTagName(QStringLiteral("Path"));
        // Exactly one element, even where the input had two; the assertion also guards the access
        // to the first.
        ASSERT_EQ(written.size(), 1);
        EXPECT_EQ(written.at(0).toElement().attribute(QStringLiteral("points")), QLatin1String(c.written));
        model.purge();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Hostile files give a status, never a crash or an endless parse.
TEST_F(MapFileBytes, HostileFilesAreRefusedOrRead)
{
    auto repeat = [](const QByteArray& piece, int times) { return piece.repeated(times); };
    QByteArray manyAttributes = "<KXML version=\"13\"><Foo";
    // Names run from a0 to a79999 and never repeat, so a refusal is due to their number and not to
    // a duplicate attribute.
    for (int i = 0; i < 80000; ++i)
        manyAttributes += " a" + QByteArray::number(i) + "=\"1\"";
    manyAttributes += "/></KXML>";
    // Well formed, but Foo is unknown, so even this file opens as UnknownContent rather than
    // Success. Its first half serves as the truncated file.
    const QByteArray valid = "<!DOCTYPE KXML>\n<KXML version=\"13\">\n <Foo a=\"1\">text</Foo>\n</KXML>\n";
    struct Hostile
    {
        const char* name;
        QByteArray bytes;
        RVOpenStatus status;
    };
    // Limits are tried from both sides: 200 nested elements are read and 100000 refused; an
    // attribute of 16777216 characters is read and one more refused. The entities would expand to
    // only 3 times 8 times 10, or 240 characters, and are refused all the same.
    const Hostile files[] = {
        {"deep", "<KXML version=\"13\"><Foo>" + repeat("<a>", 100000) + repeat("</a>", 100000) + "</Foo></KXML>",
         RVOpenStatus::InvalidXml},
        {"deep within bounds",
         "<KXML version=\"13\"><Foo>" + repeat("<a>", 200) + "x" + repeat("</a>", 200) + "</Foo></KXML>",
         RVOpenStatus::UnknownContent},
        {"many attributes", manyAttributes, RVOpenStatus::InvalidXml},
        {"huge text", "<KXML version=\"13\"><Foo>" + QByteArray(65 << 20, 'x') + "</Foo></KXML>",
         RVOpenStatus::InvalidXml},
        {"huge attribute", "<KXML version=\"13\"><Foo a=\"" + QByteArray(17 << 20, 'x') + "\"/></KXML>",
         RVOpenStatus::InvalidXml},
        {"attribute at the bound", "<KXML version=\"13\"><Foo a='" + QByteArray(16 << 20, 'x') + "'/></KXML>",
         RVOpenStatus::UnknownContent},
        {"attribute past the bound", "<KXML version=\"13\"><Foo a='" + QByteArray((16 << 20) + 1, 'x') + "'/></KXML>",
         RVOpenStatus::InvalidXml},
        {"entities",
         "<!DOCTYPE KXML [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
         "<KXML version=\"13\"><Foo>&b;&b;&b;</Foo></KXML>",
         RVOpenStatus::InvalidXml},
        {"truncated", valid.left(valid.size() / 2), RVOpenStatus::InvalidXml},
        {"invalid UTF-8", "<KXML version=\"13\"><Foo a=\"\xff\xfe\x80\"/></KXML>", RVOpenStatus::InvalidXml},
        {"crossed tags", "<KXML version=\"13\"><Foo><a></Foo></a></KXML>", RVOpenStatus::InvalidXml},
        {"unclosed markup", "<KXML version=\"13\"><Foo a=\"1", RVOpenStatus::InvalidXml},
        {"valid", valid, RVOpenStatus::UnknownContent},
    };
    for (const Hostile& h : files) {
        SCOPED_TRACE(h.name);
        const QString path = pathIn(dir, "hostile.map");
        writeFile(path, h.bytes);
        RVModel model;
        EXPECT_EQ(model.open(path, false), h.status);
        // Content that is accepted as unknown must also survive a write, or opening and saving
        // such a map would lose it.
        if (h.status == RVOpenStatus::UnknownContent) {
            QString text;
            EXPECT_EQ(model.getModelAsXMLDocument(text, 13), RVSaveStatus::Success);
            EXPECT_TRUE(text.contains(QLatin1String("<Foo")));
        }
        model.purge();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Every map of the cases above is written as the checked-in file, byte for
// byte (the root's timestamp and the build's own Creator aside).
// FW_WRITE_EXPECTED=1 writes the files anew.
TEST_F(MapFileBytes, WrittenAsTheExpectedFiles)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString path = everyKindMap(c.name, c.kept, c.version);
        ASSERT_FALSE(path.isEmpty());
        RVModel model;
        model.open(path, false);
        if (c.siteConfiguration)
            addSiteConfiguration(model);
        // These two values would differ between builds and users, so fixed ones are set before the
        // save.
        model.m_mapCreator.m_libraryVersion = QStringLiteral("2026-01-02 03:04:05 0000000");
        model.m_mapCreator.m_user = QStringLiteral("user");
        const QString saved = pathIn(dir, "saved.map");
        model.save(saved);
        const QString written = pathIn(dir, "written.map");
        // The file on disk is compared, not the string in memory, so the copy without its
        // timestamp has to be written out too.
        writeFile(written, withoutTimestamp(QString::fromUtf8(readAll(saved))).toUtf8());
        const QString expected = QStringLiteral(FW_TEST_DIR "/data/") + QLatin1String(c.name);
        // In this mode the expected file is replaced by what was just written, so the comparison
        // below can no longer find a difference. The new files have to be checked by reading them.
        if (qEnvironmentVariableIntValue("FW_WRITE_EXPECTED") == 1)
            writeFile(expected, readAll(written));
        // cmp ends with 0 only for identical files; it gives 1 for a difference and a higher code
        // when a file cannot be read, such as an expected file not yet made. Its output, shown on
        // failure, names the first byte that differs.
        QProcess cmp;
        cmp.start(QStringLiteral("cmp"), {expected, written});
        ASSERT_TRUE(cmp.waitForFinished(10000));
        EXPECT_EQ(cmp.exitCode(), 0) << cmp.readAllStandardOutput().toStdString();
        model.purge();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
