#include <gtest/gtest.h>

#include <QDomDocument>
#include <QFile>

#include "fixturecharacterization.h"
#include "logcapture.h"
#include "testhome.h"

namespace {

QString writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = QString::fromStdString((fwtest::freshDir("fc") / name.toStdString()).string());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

} // namespace

TEST(FixtureCharacterization, TextFormAndChecksum)
{
    fwtest::LogCapture log(1000);
    FixtureCharacterization fc;
    EXPECT_TRUE(FixtureCharacterization::createFromStrings(fc, "", "A", "1,2,3,4,5,6,7,8,9,45", "1a"));
    EXPECT_EQ(fc.m_curve, (QList<qint32>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(fc.m_mindim, 26);
    EXPECT_FALSE(fc.m_uuid.isNull());
    EXPECT_EQ(fc.getCurveAsString(), "1, 2, 3, 4, 5, 6, 7, 8, 9");
    const struct
    {
        const char* curve;
        const char* message;
    } bad[] = {{"1, 2, 3, 4, 5, 6, 7, 8, 9, 44", "Checksum failed"},
               {"1,2,3,4,5,6,7,8,9", "curve did not contain 10 elements"},
               {"1,2,3,4,5,6,7,8,9,45,", "curve did not contain 10 elements"},
               {"1,x,3,4,5,6,7,8,9,45", "1 \"failed conversion\""}};
    for (const auto& b : bad) {
        log.clear();
        FixtureCharacterization f;
        EXPECT_FALSE(FixtureCharacterization::createFromStrings(f, "", "A", b.curve, "1a")) << b.curve;
        EXPECT_EQ(log.matching(b.message).size(), 1) << b.curve;
    }
}

TEST(FixtureCharacterization, FileWrittenAndReadBackIsEqual)
{
    QDomDocument doc;
    QDomElement root = doc.createElement("KXFC");
    root.setAttribute("version", 1);
    doc.appendChild(root);
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
    FixtureCharacterization::toFileDomElement(doc, root, a, "Warm", {1, 2, 3, 4, 5, 6, 7, 8, 9}, 26);
    FixtureCharacterization::toFileDomElement(doc, root, b, "Cold", {0, 100, 200, 300, 400, 10, 20, 30, 40}, 0x7a);
    const QString path = writeFile("user", doc.toByteArray(1));
    EXPECT_TRUE(doc.toString().contains("<mindim>1a</mindim>"));

    QList<FixtureCharacterization*> list;
    auto* earlier = new FixtureCharacterization();
    list << earlier;
    ASSERT_TRUE(FixtureCharacterization::fromFile(path, list));
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0], earlier);
    EXPECT_TRUE(*list[1] == FixtureCharacterization(a, "Warm", {1, 2, 3, 4, 5, 6, 7, 8, 9}, 26));
    EXPECT_TRUE(*list[2] == FixtureCharacterization(b, "Cold", {0, 100, 200, 300, 400, 10, 20, 30, 40}, 0x7a));
    EXPECT_FALSE(*list[1] == FixtureCharacterization(b, "Warm", {1, 2, 3, 4, 5, 6, 7, 8, 9}, 26));
    qDeleteAll(list);
}

TEST(FixtureCharacterization, FileFaults)
{
    fwtest::LogCapture log(1000);
    QList<FixtureCharacterization*> list;
    EXPECT_FALSE(FixtureCharacterization::fromFile(writeFile("x", "<KXML/>"), list));
    EXPECT_EQ(log.matching("invalid content: no KXFC").size(), 1);
    EXPECT_FALSE(FixtureCharacterization::fromFile(writeFile("calibration_0_10v.txt", "1 2 3\n"), list));
    EXPECT_EQ(log.matching("doc.setContent failed for").size(), 1);
    const QByteArray three =
        "<KXFC><FixtureCharacterization><name>A</name><curve>1,2,3,4,5,6,7,8,9,45</curve><mindim>1</mindim>"
        "</FixtureCharacterization><FixtureCharacterization><name>B</name><curve>1,2,3,4,5,6,7,8,9,45</curve>"
        "</FixtureCharacterization><FixtureCharacterization><name>C</name><curve>1,2,3,4,5,6,7,8,9,46</curve>"
        "<mindim>1</mindim></FixtureCharacterization><FixtureCharacterization><name>D</name>"
        "<curve>1,2,3,4,5,6,7,8,9,45</curve><mindim>2</mindim></FixtureCharacterization></KXFC>";
    EXPECT_TRUE(FixtureCharacterization::fromFile(writeFile("three", three), list));
    EXPECT_EQ(log.matching("Missing or bogus version").size(), 1);
    EXPECT_EQ(log.matching("Checksum failed").size(), 1);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0]->m_name, "A");
    EXPECT_EQ(list[1]->m_name, "D");
    qDeleteAll(list);
}

TEST(FixtureCharacterization, MapElementBothWays)
{
    fwtest::LogCapture log(1000);
    FixtureCharacterization fc(QUuid::createUuid(), "Warm", {1, 2, 3, 4, 5, 6, 7, 8, 9}, 26);
    QDomDocument doc;
    QDomElement e = doc.createElement(FixtureCharacterization::getXmlTag());
    ASSERT_TRUE(fc.toDomElement(e, 13));
    EXPECT_EQ(e.attribute("curve"), "1, 2, 3, 4, 5, 6, 7, 8, 9, 45");
    EXPECT_EQ(e.attribute("mindim"), "1A");
    FixtureCharacterization back;
    ASSERT_EQ(back.fromDomElement(e, nullptr, 13, false), RVOpenStatus::Success);
    EXPECT_TRUE(back == fc);

    e = doc.createElement(FixtureCharacterization::getXmlTag());
    fc.toDomElement(e, 13);
    e.setAttribute("curve", "1, 2, 3, 4, 5, 6, 7, 8, 9, 44");
    FixtureCharacterization wrong;
    EXPECT_EQ(wrong.fromDomElement(e, nullptr, 13, false), RVOpenStatus::ContentError);
    EXPECT_EQ(log.matching("Checksum failed").size(), 1);
    e = doc.createElement(FixtureCharacterization::getXmlTag());
    fc.toDomElement(e, 13);
    e.removeAttribute("uuid");
    EXPECT_EQ(wrong.fromDomElement(e, nullptr, 13, false), RVOpenStatus::ContentError);
    EXPECT_EQ(log.matching("No Uuid. Can't use this item").size(), 1);
}
