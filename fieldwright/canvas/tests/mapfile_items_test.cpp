/*
 * Reads small hand-written map files, saves the model again as XML and compares paths, annotation
 * lines and map bounds with what went in. Files are written to a fresh directory, opened by the
 * model and turned back into a document that is searched for single elements. Damaged path data is
 * included, to fix how far a read gets and what a save leaves out.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>

#include "canvasservices.h"
#include "mapitempoint.h"
#include "rvmodel.h"
#include "testhome.h"

namespace {

// Replaces a file of the same name, so a loop can reuse one. The QFile closes when it goes out of
// scope, so all the text is on disk before the caller opens it.
QString writeMap(const std::filesystem::path& dir, const char* name, const QByteArray& text)
{
    const QString path = QString::fromStdString((dir / name).string());
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
    return path;
}

// Finds the first direct child of the root. If there is none the element is null, which the tests
// check with isNull.
QDomElement child(const QDomDocument& doc, const QString& tag)
{
    return doc.documentElement().firstChildElement(tag);
}

// The model is declared after the services scope, so it is built with the services in place and
// destroyed before they go.
class MapFileItems : public ::testing::Test
{
protected:
    CanvasServices services;
    KXServicesScope servicesScope{services};

    void SetUp() override
    {
        dir = fwtest::freshDir("items");
    }
    void TearDown() override
    {
        model.purge();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    RVModel model;
    std::filesystem::path dir;
};

TEST_F(MapFileItems, PathAndAnnotationsRoundTripWithTheirBounds)
{
    // The points value is a flat list of x and y pairs, so these six numbers make three points.
    const QString path = writeMap(dir, "items.map",
                                  "<KXML version=\"13\">\n"
                                  " <MapItemLine x1=\"-10\" y1=\"-10\" x2=\"20\" y2=\"5\"/>\n"
                                  " <Path points=\"0,0,10.5,2,1234567,-3\"/>\n"
                                  "</KXML>\n");
    ASSERT_EQ(model.open(path, false), RVOpenStatus::Success);
    ASSERT_EQ(model.m_lines.size(), 1);
    ASSERT_EQ(model.m_pathPoints.size(), 3);
    // The points' own numbers start at 1, while the list starts at 0.
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(services.itemPointIndex(model.m_pathPoints.at(n)), n + 1);

    QString text;
    ASSERT_EQ(model.getModelAsXMLDocument(text, 13), RVSaveStatus::Success);
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(text));
    // Coordinates are saved with six significant digits, so 1234567 comes back as 1.23457e+06,
    // while 10.5 stays as it was.
    EXPECT_EQ(child(doc, QStringLiteral("Path")).attribute(QStringLiteral("points")),
              QStringLiteral("0,0,10.5,2,1.23457e+06,-3"));
    EXPECT_FALSE(child(doc, QStringLiteral("MapItemLine")).isNull());
    // The line's rectangle starts the bounds, the path points widen them.
    EXPECT_DOUBLE_EQ(model.m_mapBounds.left(), -10);
    EXPECT_DOUBLE_EQ(model.m_mapBounds.top(), -10);
    // From the line's left end at -10 to the farthest point at 1234567, plus a margin of 24. Left
    // and top stay at -10 because no point lies beyond them.
    EXPECT_DOUBLE_EQ(model.m_mapBounds.width(), 1234567 + 10 + 24);

    // Points out of order: no path, data dropped, the rest still written.
    static_cast<MapItemPoint*>(model.m_pathPoints.at(1))->index = 3;
    // The points now carry the numbers 1, 3, 3. The save reports the loss but still delivers a
    // document.
    ASSERT_EQ(model.getModelAsXMLDocument(text, 13), RVSaveStatus::DataDropped);
    ASSERT_TRUE(doc.setContent(text));
    EXPECT_TRUE(child(doc, QStringLiteral("Path")).isNull());
    EXPECT_FALSE(child(doc, QStringLiteral("MapBackgroundImage")).isNull());
}

TEST_F(MapFileItems, LineAloneGivesThePlaceholderItsBounds)
{
    const QString path = writeMap(dir, "line.map",
                                  "<KXML version=\"13\"><MapItemLine x1=\"-10\" y1=\"-10\" x2=\"20\" y2=\"5\"/></KXML>");
    ASSERT_EQ(model.open(path, false), RVOpenStatus::Success);
    QString text;
    ASSERT_EQ(model.getModelAsXMLDocument(text, 13), RVSaveStatus::Success);
    // The line spans 30 by 15, and with the margin of 24 added to width and height this gives 54
    // by 39. The top left corner gets no margin.
    EXPECT_EQ(model.m_mapBounds, QRectF(-10, -10, 54, 39));

    // An empty path value stops the read.
    const QString bad = writeMap(dir, "bad.map", "<KXML version=\"13\"><Path points=\"\"/><Foo/></KXML>");
    EXPECT_EQ(model.open(bad, false), RVOpenStatus::ContentError);
    EXPECT_TRUE(model.m_unknownItems.isEmpty());
}

// The points of every "Path" element join one path, written as one element;
// a part that is not a number stops the read and keeps the points before it.
TEST_F(MapFileItems, PathElementsJoinAndABadPartStopsTheRead)
{
    // In the second case the first pair is complete and the second fails on "abc", so one point
    // remains. The next Path element is not read at all.
    struct Case
    {
        const char* paths;
        RVOpenStatus status;
        qsizetype points;
        const char* written;
    } cases[] = {
        {" <Path points=\"16,32,48,32\"/>\n <Path points=\"64,80\"/>\n", RVOpenStatus::Success, 3,
         "16,32,48,32,64,80"},
        {" <Path points=\"16,32,abc,48\"/>\n <Path points=\"64,80\"/>\n", RVOpenStatus::ContentError, 1, "16,32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paths);
        const QString path =
            writeMap(dir, "paths.map", QByteArray("<KXML version=\"13\">\n") + c.paths + "</KXML>\n");
        // The same model is opened again for the second case. Finding one point, not four, shows
        // that opening replaces the earlier path.
        EXPECT_EQ(model.open(path, false), c.status);
        ASSERT_EQ(model.m_pathPoints.size(), c.points);
        // Numbering runs on across elements: the point from the second Path gets 3, not 1.
        for (qsizetype n = 0; n < c.points; ++n)
            EXPECT_EQ(services.itemPointIndex(model.m_pathPoints.at(n)), n + 1);
        QString text;
        // A save after a failed read succeeds with the points that were kept.
        ASSERT_EQ(model.getModelAsXMLDocument(text, 13), RVSaveStatus::Success);
        QDomDocument doc;
        ASSERT_TRUE(doc.setContent(text));
        // Searches the whole document, so a second Path element at any depth would be counted.
        const QDomNodeList written = doc.documentElement().elementsByTagName(QStringLiteral("Path"));
        ASSERT_EQ(written.size(), 1);
        EXPECT_EQ(written.at(0).toElement().attribute(QStringLiteral("points")), QLatin1String(c.written));
        EXPECT_TRUE(model.m_unknownItems.isEmpty());
    }
}

}  // namespace
