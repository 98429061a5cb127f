#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDomDocument>
#include <QProcess>

#include "canvasservices.h"
#include "mapitemline.h"
#include "mapitemrect.h"
#include "mapitemtext.h"
#include "rvmodel.h"
#include "testhome.h"

namespace {

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // No own limit: a loaded machine can be slow to start a tool; CTest bounds the test.
    if (!p.waitForFinished(-1))
        return QStringLiteral("(did not run)");
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QDomElement element(const QString& xml)
{
    static QDomDocument doc;
    doc.setContent(xml);
    return doc.documentElement();
}

class AnnotationItems : public ::testing::Test
{
protected:
    CanvasServices services;
    KXServicesScope servicesScope{services};

    void TearDown() override
    {
        model.purge();
        MapItemText::m_lastFontSizeIndex = 2;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    RVModel model;
};

}  // namespace

// Saved elements checked by tools of their own: xmllint reads the attribute, printf writes the number.
TEST_F(AnnotationItems, SavedLineAndRectangleAsOtherToolsReadThem)
{
    quint32 id = 0;
    auto* line = static_cast<MapItemLine*>(model.createLine(id));
    line->setLine(100, 50, 20, 80);
    EXPECT_EQ(line->pos(), QPointF(20, 50));
    EXPECT_EQ(line->line(), QLineF(80, 0, 0, 30));
    EXPECT_EQ(line->rect(), QRectF(20, 50, 80, 30));
    auto* rect = static_cast<MapItemRect*>(model.createRect(id));
    rect->setRect(QRectF(33.333333, 0, 1234567, 0.5));

    const auto dir = fwtest::freshDir("annotations");
    const QString path = QString::fromStdString((dir / "a.map").string());
    ASSERT_EQ(model.save(path), RVSaveStatus::Success);
    const auto xpath = [&](const char* expr) {
        return run(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), QString::fromLatin1(expr), path});
    };
    EXPECT_EQ(xpath("string(//MapItemLine/@x1)"), QStringLiteral("100"));
    EXPECT_EQ(xpath("string(//MapItemLine/@y2)"), QStringLiteral("80"));
    EXPECT_EQ(xpath("string(//MapItemRect/@x)"),
              run(QStringLiteral("printf"), {QStringLiteral("%g"), QStringLiteral("33.333333")}));
    EXPECT_EQ(xpath("string(//MapItemRect/@w)"),
              run(QStringLiteral("printf"), {QStringLiteral("%g"), QStringLiteral("1234567")}));
    EXPECT_EQ(xpath("string(//MapItemRect/@h)"), QStringLiteral("0.5"));

    // setRect keeps the slant: the line still rises from lower left to upper right.
    line->setRect(QRectF(0, 0, 10, 10));
    EXPECT_EQ(line->line().translated(line->pos()), QLineF(0, 10, 10, 0));
}

TEST_F(AnnotationItems, ReadingRefusesMalformedElements)
{
    const struct
    {
        const char* xml;
        RVOpenStatus status;
    } cases[] = {
        {"<MapItemLine x1=\"1\" y1=\"2\" x2=\"3\"/>", RVOpenStatus::ContentError},
        {"<MapItemLine x1=\"abc\" y1=\"2\" x2=\"3\" y2=\"4\"/>", RVOpenStatus::ContentError},
        {"<MapItemLine x1=\"1\" y1=\"2\" x2=\"3\" y2=\"4\"/>", RVOpenStatus::Success},
        {"<MapItemRect x=\"1\" y=\"2\" w=\"3\"/>", RVOpenStatus::ContentError},
        {"<MapItemRect x=\"1\" y=\"2\" w=\"3\" h=\"4\"/>", RVOpenStatus::Success},
        {"<MapItemText x=\"1\" y=\"2\" font=\"Sans\" size=\"7.5\" text=\"t\"/>", RVOpenStatus::ContentError},
        {"<MapItemText y=\"2\" size=\"12\"/>", RVOpenStatus::ContentError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        const QDomElement e = element(QString::fromLatin1(c.xml));
        std::unique_ptr<KXItem> record;
        if (e.tagName() == QLatin1String("MapItemLine"))
            record = std::make_unique<MapItemLine>(1);
        else if (e.tagName() == QLatin1String("MapItemRect"))
            record = std::make_unique<MapItemRect>(1);
        else
            record = std::make_unique<MapItemText>(1);
        EXPECT_EQ(record->fromDomElement(e, &model, 13, false), c.status);
    }
}

TEST_F(AnnotationItems, TextSizeSteps)
{
    const struct
    {
        int size;
        int step;
    } steps[] = {{7, 0}, {8, 1}, {9, 1}, {12, 2}, {13, 3}, {20, 6}, {36, 7}, {144, 10}, {145, 0}, {200, 0}};
    for (const auto& s : steps)
        EXPECT_EQ(MapItemText::findClosestValidPointSize(s.size), s.step) << s.size;

    MapItemText text(1);
    ASSERT_EQ(text.fromDomElement(element(QStringLiteral("<MapItemText x=\"1\" y=\"2\" font=\"Sans\" size=\"20\" "
                                                         "text=\"Hall\"/>")),
                                  &model, 13, false),
              RVOpenStatus::Success);
    EXPECT_EQ(text.labelFont().pointSize(), 24);
    EXPECT_EQ(MapItemText::m_lastFontSizeIndex, 2);  // reading leaves the last choice alone
    for (int i = 0; i < 6; ++i)
        text.increaseFontSize();
    EXPECT_EQ(text.labelFont().pointSize(), 144);
    for (int i = 0; i < 5; ++i)
        text.decreaseFontSize();
    EXPECT_EQ(text.fontSizeIndex(), 5);
    EXPECT_EQ(MapItemText(2).labelFont().pointSize(), 18);
}
