#include <gtest/gtest.h>

#include <QBuffer>
#include <QDomDocument>

#include "mapxmlwriter.h"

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
