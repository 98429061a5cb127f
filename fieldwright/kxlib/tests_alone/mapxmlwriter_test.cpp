#include <gtest/gtest.h>

#include <QBuffer>
#include <QDomDocument>

#include "mapxmlwriter.h"
#include "pmu_remote.h"
#include "pmu_usb.h"

namespace {

using Attributes = QList<std::pair<QString, QString>>;

QDomElement element(QDomDocument& doc, const QString& tag, const Attributes& attributes)
{
    QDomElement e = doc.createElement(tag);
    for (const auto& [name, value] : attributes)
        e.setAttribute(name, value);
    return e;
}

}  // namespace

// Elements of one tag whose names change from one to the next (the same
// names, one other name, fewer, more, none) each get their own attributes,
// sorted by name; the same names under another tag do not mix in.
TEST(MapXmlWriter, EachElementWritesItsOwnAttributesSorted)
{
    QDomDocument doc;
    const QList<std::pair<QString, Attributes>> elements = {
        {"PMU", {{"sn", "1"}, {"a", "x"}, {"map_name", "One"}}},
        {"PMU", {{"map_name", "Two"}, {"sn", "2"}, {"a", "y"}}},
        {"RVZone", {{"sn", "z"}, {"a", "q"}}},
        {"PMU", {{"sn", "3"}, {"b", "w"}, {"map_name", "Three"}}},
        {"PMU", {{"sn", "4"}, {"map_name", "Four"}}},
        {"PMU", {{"sn", "5"}, {"map_name", "Five"}, {"b", "v"}, {"a", "u&\"<"}}},
        {"PMU", {}},
        {"PMU", {{"sn", "6"}, {"map_name", "Six"}, {"b", "t"}, {"a", "s"}}},
    };
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    MapXmlWriter out(&buffer);
    for (const auto& [tag, attributes] : elements)
        out.writeElement(element(doc, tag, attributes));
    // A child of the same tag beside its parent's attributes.
    QDomElement parent = element(doc, "PMU", {{"sn", "7"}, {"map_name", "Seven"}, {"b", "r"}, {"a", "p"}});
    parent.appendChild(element(doc, "PMU", {{"c", "1"}, {"sn", "8"}}));
    out.writeElement(parent);
    ASSERT_TRUE(out.flush());

    EXPECT_EQ(QString::fromUtf8(buffer.data()),
              QStringLiteral(" <PMU a=\"x\" map_name=\"One\" sn=\"1\"/>\n"
                             " <PMU a=\"y\" map_name=\"Two\" sn=\"2\"/>\n"
                             " <RVZone a=\"q\" sn=\"z\"/>\n"
                             " <PMU b=\"w\" map_name=\"Three\" sn=\"3\"/>\n"
                             " <PMU map_name=\"Four\" sn=\"4\"/>\n"
                             " <PMU a=\"u&amp;&quot;&lt;\" b=\"v\" map_name=\"Five\" sn=\"5\"/>\n"
                             " <PMU/>\n"
                             " <PMU a=\"s\" b=\"t\" map_name=\"Six\" sn=\"6\"/>\n"
                             " <PMU a=\"p\" b=\"r\" map_name=\"Seven\" sn=\"7\">\n"
                             "  <PMU c=\"1\" sn=\"8\"/>\n"
                             " </PMU>\n"));
}

// A fixture written from its attribute list gives the bytes its DOM element
// gives: light bars, batteries, DALI children, unknown attributes (one the
// writer sets itself, which the writer's value wins), escapes, other text
// than ASCII, its own text; and after it a fixture with other names.
TEST(MapXmlWriter, FixtureFromItsAttributeListWritesWhatItsElementWrites)
{
    PMU_Remote rich;
    rich.m_EEsn = 0x0A00BEEF;
    rich.m_mapName = QStringLiteral("Hall \"B\" <east> & west\n\u00e6\u00f8\u00e5 \U0001F600");
    rich.m_description = QStringLiteral("tab\there ]]> end\r");
    rich.setNumLightBars(3);
    rich.m_EELightBarFWVer[2] = 0x1234;
    rich.m_numBatteries = 2;
    rich.m_EEBatterySN[1] = 0xABCD;
    rich.m_isKXA = true;
    rich.setDaliChildCount(2);
    rich.m_daliChildSN[1] = 0x77;
    rich.m_flags = 0x20 | 0x80;
    rich.setX(12.5);
    rich.setY(-3.25);
    rich.addUnknownAttribute(QStringLiteral("future_attr"), QStringLiteral("a\"b\nc"));
    rich.addUnknownAttribute(QStringLiteral("sn"), QStringLiteral("stale"));
    rich.addUnknownAttribute(QStringLiteral("aaa_first"), QString());
    rich.KXItem::setText(QStringLiteral("own <text> & more"));
    PMU_USB plain(QStringLiteral("/dev/null"));
    plain.m_mapName = QStringLiteral("Plain");

    QDomDocument doc;
    QBuffer fromDom;
    QBuffer fromList;
    fromDom.open(QIODevice::WriteOnly);
    fromList.open(QIODevice::WriteOnly);
    MapXmlWriter domOut(&fromDom);
    MapXmlWriter listOut(&fromList);
    for (KXItem* record : std::initializer_list<KXItem*>{&rich, &rich, &plain, &rich}) {
        ASSERT_TRUE(record->writesAttributeList());
        QDomElement e = doc.createElement(QStringLiteral("PMU"));
        ASSERT_TRUE(record->toDomElement(e, 13));
        domOut.writeElement(e);
        QList<KXItem::Attribute> attributes;
        ASSERT_TRUE(record->toAttributes(attributes, 13));
        listOut.writeElement(QStringLiteral("PMU"), attributes, record->text());
    }
    ASSERT_TRUE(domOut.flush());
    ASSERT_TRUE(listOut.flush());
    const QString written = QString::fromUtf8(fromList.data());
    EXPECT_EQ(written, QString::fromUtf8(fromDom.data()));
    EXPECT_TRUE(written.contains(QLatin1String(" sn=\"0A00BEEF\" ")));
    EXPECT_FALSE(written.contains(QLatin1String("stale")));
    EXPECT_TRUE(written.contains(QLatin1String("<PMU aaa_first=\"\" ")));
    EXPECT_TRUE(written.contains(QLatin1String(">own &lt;text> &amp; more</PMU>\n")));
    EXPECT_TRUE(written.contains(QLatin1String("type=\"PMU_USB\"")));
    EXPECT_EQ(written.count(QLatin1String("<PMU ")), 4);
}
