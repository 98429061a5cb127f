/*
 * Checks how a record reads attributes from an XML element, keeps the ones its reader did not
 * take, and writes them back beside its own. Reading loads the attributes, lets the record's
 * worker take those it knows, and leaves the rest as an ordered list of unknown pairs together
 * with the element's own text; writing runs the worker first and then adds what was kept.
 * Attributes can also come from a detached list registered for one element, which must give the
 * same results. The remaining tests cover the base64 form of the unknown pairs and their debug
 * print.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDataStream>
#include <QDomDocument>
#include <QIODevice>
#include <QStringList>

#include "kxdebug.h"
#include "kxitem.h"

namespace {

// A record that knows the attributes "a" and "x": it reads "a" and writes "x".
class TestItem : public KXItem
{
public:
    // Writes "x" unconditionally but "a" only when it holds something, and adds a child element so
    // that tests can see where kept text is placed relative to it.
    bool toDomElementWorker(QDomElement element, int) override
    {
        element.setAttribute("x", m_x);
        if (!m_a.isEmpty())
            element.setAttribute("a", m_a);
        element.appendChild(element.ownerDocument().createElement("Child"));
        return true;
    }
    RVOpenStatus fromDomElementWorker(RVModel*, int, bool) override
    {
        // getAttribute takes the attribute out of the unknown ones, while hasAttribute only looks.
        // That difference is why "probe" is still written back later.
        m_a = getAttribute("a", "dflt");
        m_hadProbe = hasAttribute("probe");
        return kxopenstatus::Success;
    }

    QString m_a;
    QString m_x = "new";
    bool m_hadProbe = false;
};

QDomElement parse(QDomDocument& doc, const char* xml)
{
    // EXPECT is used because the fatal ASSERT form can't be used in a function that returns a
    // value.
    EXPECT_TRUE(doc.setContent(QByteArray(xml)));
    return doc.documentElement();
}

QDomElement write(KXItem& item, QDomDocument& out)
{
    QDomElement e = out.createElement("Item");
    out.appendChild(e);
    EXPECT_TRUE(item.toDomElement(e, 13));
    return e;
}

}  // namespace

TEST(KXItemTest, UnknownAttributesAndTextAreWrittenBack)
{
    QDomDocument in;
    const QDomElement src = parse(in, "<Item a=\"1\" b=\"two\" c=\"&lt;3&gt;\" probe=\"p\">some text</Item>");
    TestItem item;
    EXPECT_EQ(item.fromDomElement(src, nullptr, 13, false), kxopenstatus::Success);
    EXPECT_EQ(item.m_a, "1");
    EXPECT_TRUE(item.m_hadProbe);
    // Left over are b, c and probe; a was taken by the reader.
    EXPECT_EQ(item.numUnknownAttributes(), 3);
    EXPECT_FALSE(src.hasAttribute("a"));  // taken out of the element

    QDomDocument out;
    const QDomElement e = write(item, out);
    // The worker gives a and x, and the kept pairs add b, c and probe.
    EXPECT_EQ(e.attributes().count(), 5);
    EXPECT_EQ(e.attribute("a"), "1");
    EXPECT_EQ(e.attribute("x"), "new");
    EXPECT_EQ(e.attribute("b"), "two");
    EXPECT_EQ(e.attribute("c"), "<3>");
    EXPECT_EQ(e.attribute("probe"), "p");  // only tested, so still unknown
    // The text comes after the writer's child elements.
    ASSERT_EQ(e.childNodes().count(), 2);
    EXPECT_TRUE(e.firstChild().isElement());
    EXPECT_EQ(e.lastChild().toText().data(), "some text");

    // Read again from what was written: nothing changes.
    TestItem again;
    // This time x is in the element too and becomes an unknown pair, but the worker writes its own
    // x, so the count stays at five instead of growing.
    again.fromDomElement(e, nullptr, 13, false);
    QDomDocument out2;
    EXPECT_EQ(write(again, out2).attributes().count(), 5);
    EXPECT_EQ(again.text(), "some text");
}

TEST(KXItemTest, WritersValueWinsOverStaleAttribute)
{
    QDomDocument in;
    TestItem item;
    item.fromDomElement(parse(in, "<Item x=\"old\" y=\"keep\"/>"), nullptr, 13, false);
    // The reader never asks for x, so its old value is kept beside y and competes with the
    // worker's value on writing.
    EXPECT_EQ(item.numUnknownAttributes(), 2);
    item.m_x = "edited";
    QDomDocument out;
    const QDomElement e = write(item, out);
    EXPECT_EQ(e.attribute("x"), "edited");
    EXPECT_EQ(e.attribute("y"), "keep");
    // The list operation still sets every pair as it stands.
    QDomElement plain = out.createElement("Plain");
    plain.setAttribute("x", "other");
    item.writeUnknownAttributes(plain);
    EXPECT_EQ(plain.attribute("x"), "old");
}

TEST(KXItemTest, AttributeIsTakenOnceAndEmptyCountsAsTaken)
{
    QDomDocument in;
    TestItem item;
    item.fromDomElement(parse(in, "<Item a=\"\" b=\"v\"/>"), nullptr, 13, false);
    // An empty value yields the default, yet the attribute is used up: only b remains below.
    EXPECT_EQ(item.m_a, "dflt");
    ASSERT_EQ(item.numUnknownAttributes(), 1);
    EXPECT_EQ(item.unknownAttributes()[0], (KXItem::Attribute{"b", "v"}));

    QDomDocument in2;
    // Loading alone runs no worker, so the lookups can be tried directly. It also replaces what
    // the item held from the previous element.
    item.loadAttributes(parse(in2, "<Item b=\"v\"/>"));
    EXPECT_TRUE(item.hasAttribute("b"));
    EXPECT_EQ(item.getAttribute("b", "d"), "v");
    EXPECT_FALSE(item.hasAttribute("b"));
    EXPECT_EQ(item.getAttribute("b", "d"), "d");
    EXPECT_EQ(item.getAttribute("missing"), QString());
}

// Attributes the reader keeps beside the element behave as the element's
// own: taken once, an empty one counts as taken, the rest written back;
// an element of the same thread that was not named reads its own.
TEST(KXItemTest, DetachedAttributesReadAsTheElementsOwn)
{
    QDomDocument in;
    QDomElement bare = in.createElement("Item");
    bare.appendChild(in.createTextNode("t"));
    KXItem::DetachedAttributes detached{bare,
                                        {{"a", "1"}, {"b", "two"}, {"e", ""}, {"probe", "p"}, {"z", "last"}}};
    KXItem::setDetachedAttributes(&detached);
    TestItem item;
    EXPECT_EQ(item.fromDomElement(bare, nullptr, 13, false), kxopenstatus::Success);
    EXPECT_EQ(item.m_a, "1");
    EXPECT_TRUE(item.m_hadProbe);
    EXPECT_EQ(item.text(), "t");
    // Only a was taken. The empty e was never asked for, so it is kept like the others, in the
    // order handed over.
    EXPECT_EQ(item.unknownAttributes(),
              (QList<KXItem::Attribute>{{"b", "two"}, {"e", ""}, {"probe", "p"}, {"z", "last"}}));

    // Reading by Latin-1 names: once, then the default; empty gives the default.
    KXItem::DetachedAttributes again{bare, {{"b", "v"}, {"e", ""}, {"k", "w"}}};
    KXItem::setDetachedAttributes(&again);
    item.loadAttributes(bare);
    EXPECT_TRUE(item.hasAttribute(QLatin1StringView("b")));
    EXPECT_EQ(item.getAttribute(QLatin1StringView("b"), QLatin1StringView("d")), "v");
    EXPECT_FALSE(item.hasAttribute(QLatin1StringView("b")));
    EXPECT_EQ(item.getAttribute(QLatin1StringView("b"), QLatin1StringView("d")), "d");
    EXPECT_EQ(item.getAttribute(QLatin1StringView("e"), QLatin1StringView("d")), "d");
    EXPECT_FALSE(item.hasAttribute(QStringLiteral("e")));
    EXPECT_EQ(item.getAttribute(QStringLiteral("k")), "w");
    EXPECT_EQ(item.getAttribute(QLatin1StringView("missing")), QString());
    // Nothing is left because b, e and k were each asked for, and e counts although its value was
    // empty.
    item.buildUnknownAttributeList();
    EXPECT_EQ(item.numUnknownAttributes(), 0);

    // Another element is read from its own attributes.
    QDomDocument in2;
    TestItem other;
    // The detached list is still registered at this point, but it belongs to another element, so
    // this one must answer from its own attributes.
    other.fromDomElement(parse(in2, "<Item a=\"own\" q=\"r\"/>"), nullptr, 13, false);
    EXPECT_EQ(other.m_a, "own");
    EXPECT_EQ(other.unknownAttributes(), (QList<KXItem::Attribute>{{"q", "r"}}));
    // The registration is a pointer to a local, so it is withdrawn before that local goes out of
    // scope.
    KXItem::setDetachedAttributes(nullptr);
}

// Elements handed out with the very same name strings share one table of
// names and first try the places the last of them found: a record that asks
// in another order, asks twice, or asks for a name taken or missing reads
// what its own element holds, also after another record read.
TEST(KXItemTest, DetachedElementsSharingNamesReadTheirOwn)
{
    QDomDocument in;
    const QDomElement bare = in.createElement("Item");
    const QList<QString> names = {"a", "b", "c", "probe"};
    KXItem::DetachedAttributes detached;
    // Refills the one registered structure, pairing names and values by position. Copying a
    // QString shares its character data, so elements handed out from the same list carry the very
    // same name strings, not merely equal ones.
    auto handOut = [&](const QList<QString>& with, const QStringList& values) {
        detached.element = bare;
        detached.attributes.clear();
        for (qsizetype i = 0; i < with.size(); ++i)
            detached.attributes.append({with.at(i), values.at(i)});
        KXItem::setDetachedAttributes(&detached);
    };

    TestItem first;
    handOut(names, {"1", "2", "3", "p"});
    first.loadAttributes(bare);
    // Asked as b, a, missing, c, out of the list's order and with a miss between, so remembered
    // places can't simply be followed from front to back.
    EXPECT_EQ(first.getAttribute(QLatin1StringView("b")), "2");
    EXPECT_EQ(first.getTransientAttribute(QLatin1StringView("a")), "1");
    EXPECT_FALSE(first.hasAttribute(QLatin1StringView("missing")));
    EXPECT_EQ(first.getAttribute(QLatin1StringView("c")), "3");

    TestItem second;
    handOut(names, {"x", "y", "", "q"});
    second.loadAttributes(bare);
    // The empty third value gives the default although the first record found "3" at the same
    // place.
    EXPECT_EQ(second.getAttribute(QLatin1StringView("c"), QLatin1StringView("d")), "d");
    EXPECT_EQ(second.getAttribute(QLatin1StringView("b")), "y");
    // The attribute was taken by the line before, so the transient form falls back to its default
    // as well.
    EXPECT_EQ(second.getTransientAttribute(QLatin1StringView("b"), QLatin1StringView("gone")), "gone");
    EXPECT_TRUE(second.hasAttribute(QLatin1StringView("a")));
    // A name the element lacks is ignored. With a dropped and b and c already read, only probe is
    // left.
    second.dropAttributes({"a", "missing"});
    EXPECT_FALSE(second.hasAttribute(QLatin1StringView("a")));
    second.buildUnknownAttributeList();
    EXPECT_EQ(second.unknownAttributes(), (QList<KXItem::Attribute>{{"probe", "q"}}));

    // The shared structure was refilled for the second record, yet the first still answers "p" and
    // not "q", and still knows that its b was taken.
    EXPECT_EQ(first.getAttribute(QStringLiteral("probe")), "p");
    EXPECT_EQ(first.getAttribute(QStringLiteral("b"), QStringLiteral("gone")), "gone");

    // Other names of the same spelling are a table of their own.
    TestItem third;
    // These literals make new strings, so the names match the earlier ones in spelling but not in
    // storage. The leftovers below follow this list's order, probe before c.
    handOut({"probe", "c", "b", "a"}, {"p3", "c3", "b3", "a3"});
    third.loadAttributes(bare);
    EXPECT_EQ(third.getAttribute(QLatin1StringView("b")), "b3");
    EXPECT_EQ(third.getTransientAttribute(QLatin1StringView("a")), "a3");
    third.buildUnknownAttributeList();
    EXPECT_EQ(third.unknownAttributes(), (QList<KXItem::Attribute>{{"probe", "p3"}, {"c", "c3"}}));
    KXItem::setDetachedAttributes(nullptr);
}

// Names and values handed over as raw data over the reader's text are
// copied where the record keeps them; many left or few, the names dropped
// are gone and the rest stay in order; the element's own attributes read
// the same way.
TEST(KXItemTest, KeptValuesAreCopiesAndDroppedNamesAreGone)
{
    QDomDocument in;
    const QDomElement bare = in.createElement("Item");
    // Holds both names and both values in one buffer: a at 0, b at 1, "one" from 2 to 4 and "two"
    // from 5 to 7.
    const QString text = QStringLiteral("abonetwo");
    // fromRawData does not copy, so these strings point straight into the buffer. Comparing
    // addresses with the buffer later tells a real copy from a view that would dangle once the
    // reader's text is gone.
    const auto raw = [&](qsizetype from, qsizetype size) { return QString::fromRawData(text.constData() + from, size); };
    KXItem::DetachedAttributes detached{bare, {}};
    detached.attributes.append({raw(0, 1), raw(2, 3)});
    detached.attributes.append({raw(1, 1), raw(5, 3)});
    KXItem::setDetachedAttributes(&detached);
    TestItem item;
    item.loadAttributes(bare);
    const QString kept = item.getAttribute(QLatin1StringView("a"));
    EXPECT_EQ(kept, "one");
    EXPECT_NE(kept.constData(), text.constData() + 2);
    item.buildUnknownAttributeList();
    ASSERT_EQ(item.numUnknownAttributes(), 1);
    EXPECT_EQ(item.unknownAttributes()[0], (KXItem::Attribute{"b", "two"}));
    EXPECT_NE(item.unknownAttributes()[0].name.constData(), text.constData() + 1);
    EXPECT_NE(item.unknownAttributes()[0].value.constData(), text.constData() + 5);

    // Removes n1 and the last name, so 4 attributes leave n0 and n2, while 12 leave ten. The
    // unmatched "none" must change nothing.
    for (const int count : {4, 12}) {
        SCOPED_TRACE(count);
        KXItem::DetachedAttributes many{bare, {}};
        QList<KXItem::Attribute> left;
        for (int i = 0; i < count; ++i) {
            const KXItem::Attribute a{QStringLiteral("n%1").arg(i), QString::number(i)};
            many.attributes.append(a);
            if (i != 1 && i != count - 1)
                left.append(a);
        }
        KXItem::setDetachedAttributes(&many);
        TestItem record;
        record.loadAttributes(bare);
        record.dropAttributes({QStringLiteral("n1"), QStringLiteral("n%1").arg(count - 1), "none"});
        record.buildUnknownAttributeList();
        EXPECT_EQ(record.unknownAttributes(), left);
    }
    KXItem::setDetachedAttributes(nullptr);

    // The same calls on an element with no detached list: a is dropped, b is taken by the
    // transient read, and the empty c gives the default but is still used up, so no pair remains.
    QDomDocument own;
    TestItem fromElement;
    fromElement.loadAttributes(parse(own, "<Item a=\"1\" b=\"2\" c=\"\"/>"));
    fromElement.dropAttributes({"a", "none"});
    EXPECT_FALSE(fromElement.hasAttribute("a"));
    EXPECT_EQ(fromElement.getTransientAttribute(QLatin1StringView("b")), "2");
    EXPECT_EQ(fromElement.getTransientAttribute(QStringLiteral("c"), QStringLiteral("d")), "d");
    fromElement.buildUnknownAttributeList();
    EXPECT_EQ(fromElement.numUnknownAttributes(), 0);
}

TEST(KXItemTest, OnlyOwnTextIsWrittenBack)
{
    QDomDocument in;
    TestItem item;
    item.fromDomElement(parse(in, "<Item>head<Inner>inner text</Inner>tail</Item>"), nullptr, 13, false);
    // Only text directly inside the element is kept as the record's own. If the inner element's
    // text were kept too, it would be written back at this level as well as by whatever writes the
    // inner element.
    EXPECT_EQ(item.text(), "headtail");
    EXPECT_EQ(item.getText(), "headinner texttail");  // the reader still sees all of it

    QDomDocument out;
    const QDomElement e = write(item, out);
    EXPECT_EQ(e.text(), "headtail");
    // Saving again does not grow the text.
    TestItem again;
    again.fromDomElement(e, nullptr, 13, false);
    QDomDocument out2;
    EXPECT_EQ(write(again, out2).text(), "headtail");

    QDomDocument in3;
    TestItem bare;
    bare.fromDomElement(parse(in3, "<Item q=\"1\"/>"), nullptr, 13, false);
    QDomDocument out3;
    const QDomElement e3 = write(bare, out3);
    ASSERT_EQ(e3.childNodes().count(), 1);  // only the writer's child, no text node
    EXPECT_TRUE(e3.firstChild().isElement());
}

// With no source element behind it, a record answers lookups with the caller's default or a null
// string, and has nothing to write back.
TEST(KXItemTest, RecordMadeInTheProgram)
{
    TestItem item;
    EXPECT_TRUE(item.sourceElement().isNull());
    EXPECT_EQ(item.getText(), QString());
    EXPECT_FALSE(item.hasAttribute("a"));
    EXPECT_EQ(item.getAttribute("a", "d"), "d");
    EXPECT_EQ(item.numUnknownAttributes(), 0);
}

TEST(KXItemTest, EncodeAndDecode)
{
    TestItem item;
    item.setText("body");
    // The text travels only along with at least one pair; a record with text alone encodes to
    // nothing.
    EXPECT_EQ(item.encodeUnknownAttributes(), QString());  // no pairs: empty, whatever the text

    item.addUnknownAttribute("n", QString::fromUtf8("v\u00e4"));
    // A null value is used on purpose: it must stay distinct from an empty one through encoding
    // and decoding.
    item.addUnknownAttribute("m", QString());
    const QString encoded = item.encodeUnknownAttributes();

    // Big-endian count, then UTF-16 data-stream strings; a null text has length all ones.
    QByteArray expected;
    QDataStream ds(&expected, QIODevice::WriteOnly);
    ds.setByteOrder(QDataStream::BigEndian);
    // The layout is written out by hand so that it is pinned independently of the encoder. First
    // comes the number of pairs, then name and value for each, then the text. Lengths count bytes,
    // not characters: "n" is 2, the two-character value is 4 and "body" is 8.
    ds << quint32(2);
    ds << quint32(2) << quint16('n');
    ds << quint32(4) << quint16('v') << quint16(0xe4);
    ds << quint32(2) << quint16('m');
    ds << quint32(0xFFFFFFFF);
    ds << quint32(8) << quint16('b') << quint16('o') << quint16('d') << quint16('y');
    EXPECT_EQ(encoded, QString::fromLatin1(expected.toBase64()));

    // Starts with other text and a stale pair to show that decoding replaces both and does not add
    // to them.
    TestItem other;
    other.setText("old");
    other.addUnknownAttribute("stale", "1");
    other.decodeUnknownAttributes(encoded);
    EXPECT_EQ(other.unknownAttributes(), item.unknownAttributes());
    EXPECT_TRUE(other.unknownAttributes()[1].value.isNull());
    EXPECT_EQ(other.text(), "body");

    // Decoding an empty string clears the pairs but leaves the text alone, which matches the
    // encoder giving an empty string whenever there are no pairs.
    other.decodeUnknownAttributes(QString());
    EXPECT_EQ(other.numUnknownAttributes(), 0);
    EXPECT_EQ(other.text(), "body");

    other.addUnknownAttribute("z", "1");
    other.clearUnkownAttributes();
    EXPECT_EQ(other.numUnknownAttributes(), 0);
}

namespace {
QStringList g_lines;
// The unnamed namespace keeps this handler and its list private to this source, so the same names
// can be used in another test source without a clash at link time.
void capture(QtMsgType, const QMessageLogContext&, const QString& msg)
{
    g_lines << msg;
}
}  // namespace

// Without a fixture here, the handler, level and time stamp switch are saved and put back by hand,
// before the check, so that later tests find them as they were.
TEST(KXItemTest, DebugPrint)
{
    g_lines.clear();
    const QtMessageHandler prev = qInstallMessageHandler(capture);
    const int level = g_kxlibDebugLevel;
    const bool stamp = g_kxlibDebugUseTimeStamp;
    g_kxlibDebugLevel = 100;
    g_kxlibDebugUseTimeStamp = false;
    TestItem item;
    item.addUnknownAttribute("k", "v");
    item.debugPrintUnknownAttributes();
    // The print is made at level 100, so lowering the threshold by one silences the second call
    // and the three expected lines all come from the first.
    g_kxlibDebugLevel = 99;
    item.debugPrintUnknownAttributes();
    g_kxlibDebugLevel = level;
    g_kxlibDebugUseTimeStamp = stamp;
    qInstallMessageHandler(prev);
    const QString fn = "void KXItem::debugPrintUnknownAttributes(): ";
    // One line gives the count, one follows for each pair, and a bare marker line closes the
    // print.
    EXPECT_EQ(g_lines, (QStringList{fn + "\"#### Unknown attribute count:\" 1 ", fn + "\"####\" \"k\" \"=>\" \"v\" ",
                                    fn + "\"####\" "}));
}
