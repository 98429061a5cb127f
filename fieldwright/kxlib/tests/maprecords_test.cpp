/*
 * Checks the header records of a map: the creator and editor defaults, and the text forms of the
 * editor and the world scale. The editor is parsed from XML into a model and then fetched back
 * from it, so both directions of the model's accessors take part. The world scale is written to a
 * DOM element and read again by a second object, which shows what the short number format loses on
 * the way.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRegularExpression>

#include "elementio.h"
#include "logcapture.h"
#include "mapcreator.h"
#include "mapeditor.h"
#include "rvmodel.h"
#include "worldscale.h"

namespace {

TEST(MapHeaderRecords, CreatorAndEditorDefaults)
{
    MapCreator c;
    EXPECT_EQ(c.m_application, "Unknown");
    EXPECT_EQ(c.m_applicationVersion, "Unknown");
    EXPECT_EQ(c.m_library, "KXLib");
    EXPECT_EQ(c.m_user, qEnvironmentVariable("USER"));
    // The pattern is anchored at both ends: a date, a time and exactly seven lower-case hex
    // digits, with single spaces between them.
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} [0-9a-f]{7}$")
                    .match(c.m_libraryVersion)
                    .hasMatch())
        << c.m_libraryVersion.toStdString();
    EXPECT_EQ(MapCreator::s_tagname, "Creator");

    MapEditor e;
    EXPECT_EQ(e.m_name, "Unknown");
    EXPECT_EQ(e.m_email, "Unknown");
    EXPECT_EQ(e.m_phone, "Unknown");
    EXPECT_EQ(MapEditor::s_tagname, "Editor");
}

TEST(MapHeaderRecords, EditorElementReadIntoTheModel)
{
    // An absent child gives "Unknown", an empty one gives an empty string, tag names are
    // case-sensitive, and of two Phone elements the last one wins.
    struct Case
    {
        const char* xml;
        const char* name;
        const char* email;
        const char* phone;
    } cases[] = {
        {"<Editor><Name>Ana</Name></Editor>", "Ana", "Unknown", "Unknown"},
        {"<Editor><Name>Ana</Name><Email>a@x</Email><Phone/></Editor>", "Ana", "a@x", ""},
        {"<Editor><name>lower</name><Phone>1</Phone><Phone>2</Phone></Editor>", "Unknown", "Unknown", "2"},
    };
    // One model serves the three rows, so "Unknown" in a later row also proves that nothing is
    // left over from the row before.
    RVModel m;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        fwtest::LogCapture log(300);
        fwtest::Element e = fwtest::parseElement(QString::fromLatin1(c.xml));
        MapEditor::fromDomElement(e.el, &m);
        MapEditor got;
        m.getMapEditor(got);
        EXPECT_EQ(got.m_name, c.name);
        EXPECT_EQ(got.m_email, c.email);
        EXPECT_EQ(got.m_phone, c.phone);
        EXPECT_EQ(log.matching(QStringLiteral("Setting MapEditor %1 %2 %3").arg(c.name, c.email, c.phone)).size(), 1);
    }
}

TEST(MapHeaderRecords, WorldScaleWrittenAndReadBack)
{
    WorldScale s;
    // Numbers are written with six significant digits, so 1234567 becomes 1.23457e+06.
    s.m_xPPM = 39.37;
    s.m_yPPM = 1234567.0;
    s.m_xOff = 0;
    s.m_yOff = -0.00001;
    QDomDocument doc;
    QDomElement el = doc.createElement(WorldScale::s_tagname);
    doc.appendChild(el);
    s.toDomElement(doc, el);
    QStringList written;
    for (QDomElement c = el.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        written << c.tagName() + "=" + c.text();
    EXPECT_EQ(written, QStringList({"XPPM=39.37", "YPPM=1.23457e+06", "XOff=0", "YOff=-1e-05"}));

    WorldScale back;
    back.fromDomElement(el);
    // Reading goes through float, so the expected value is the float widened to double; plain
    // 39.37 would not compare equal.
    EXPECT_EQ(back.m_xPPM, double(39.37f));
    EXPECT_EQ(back.m_yPPM, double(1.23457e+06f));
    EXPECT_EQ(back.m_yOff, double(-1e-05f));

    WorldScale partial;
    // Preset values show that text which is no number, and a tag in the wrong case, leave their
    // fields as they were.
    partial.m_yPPM = 7;
    partial.m_xOff = 3;
    fwtest::Element e = fwtest::parseElement("<WorldScale><XPPM>25.4</XPPM><YPPM>abc</YPPM><xoff>1</xoff></WorldScale>");
    partial.fromDomElement(e.el);
    EXPECT_EQ(partial.m_xPPM, double(25.4f));
    EXPECT_EQ(partial.m_yPPM, 7);
    EXPECT_EQ(partial.m_xOff, 3);
    partial.clear();
    EXPECT_TRUE(partial.equals(WorldScale(), false));
}

TEST(MapHeaderRecords, WorldScaleComparison)
{
    auto make = [](double a, double b, double c, double d) {
        WorldScale s;
        s.m_xPPM = a;
        s.m_yPPM = b;
        s.m_xOff = c;
        s.m_yOff = d;
        return s;
    };
    const WorldScale base = make(10, 0, 0, 0);
    // With true, differing values of m_yPPM (0 and 12) and m_xOff (0 and 5) are ignored, while
    // m_xPPM still counts.
    EXPECT_TRUE(base.equals(make(10, 12, 5, 0), true));
    EXPECT_FALSE(base.equals(make(10, 12, 5, 0), false));
    EXPECT_FALSE(base.equals(make(11, 0, 0, 0), true));
    EXPECT_TRUE(base.equals(make(10, 0, 0, 0), false));
}

}  // namespace
