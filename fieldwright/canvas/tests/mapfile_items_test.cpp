#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>

#include "canvasservices.h"
#include "mapitempoint.h"
#include "rvmodel.h"
#include "testhome.h"

namespace {

QString writeMap(const std::filesystem::path& dir, const char* name, const QByteArray& text)
{
    const QString path = QString::fromStdString((dir / name).string());
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
    return path;
}

QDomElement child(const QDomDocument& doc, const QString& tag)
{
    return doc.documentElement().firstChildElement(tag);
}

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
    const QString path = writeMap(dir, "items.map",
                                  "<KXML version=\"13\">\n"
                                  " <MapItemLine x1=\"-10\" y1=\"-10\" x2=\"20\" y2=\"5\"/>\n"
                                  " <Path points=\"0,0,10.5,2,1234567,-3\"/>\n"
                                  "</KXML>\n");
    ASSERT_EQ(model.open(path, false), RVOpenStatus::Success);
    ASSERT_EQ(model.m_lines.size(), 1);
    ASSERT_EQ(model.m_pathPoints.size(), 3);
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(services.itemPointIndex(model.m_pathPoints.at(n)), n + 1);

    QString text;
    ASSERT_EQ(model.getModelAsXMLDocument(text, 13), RVSaveStatus::Success);
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(text));
    EXPECT_EQ(child(doc, QStringLiteral("Path")).attribute(QStringLiteral("points")),
              QStringLiteral("0,0,10.5,2,1.23457e+06,-3"));
    EXPECT_FALSE(child(doc, QStringLiteral("MapItemLine")).isNull());
    // The line's rectangle starts the bounds, the path points widen them.
    EXPECT_DOUBLE_EQ(model.m_mapBounds.left(), -10);
    EXPECT_DOUBLE_EQ(model.m_mapBounds.top(), -10);
    EXPECT_DOUBLE_EQ(model.m_mapBounds.width(), 1234567 + 10 + 24);

    // Points out of order: no path, data dropped, the rest still written.
    static_cast<MapItemPoint*>(model.m_pathPoints.at(1))->index = 3;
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
    EXPECT_EQ(model.m_mapBounds, QRectF(-10, -10, 54, 39));

    // An empty path value stops the read.
    const QString bad = writeMap(dir, "bad.map", "<KXML version=\"13\"><Path points=\"\"/><Foo/></KXML>");
    EXPECT_EQ(model.open(bad, false), RVOpenStatus::ContentError);
    EXPECT_TRUE(model.m_unknownItems.isEmpty());
}

}  // namespace
