/*
 * Builds a map's XML as UTF-8 text in one byte buffer and passes it to a device in large pieces.
 * The caller's order of calls makes the document: doctype, root start, child elements, root end,
 * then flush(), since the destructor does not write what is still buffered. DOM elements are
 * walked by writeElementAt() and writeNode(), which call each other; attribute lists go through
 * putAttributeElement(). With keeping switched on, attribute elements are only noted with their
 * buffer offset, and takeKept() later merges them with the text already built.
 */
#include "mapxmlwriter.h"

#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QIODevice>
#include <algorithm>
#include <utility>

namespace {

// 1,048,576 bytes. The size is checked after a whole child element of the root, so the buffer can
// pass this mark by the length of that element.
constexpr qsizetype kFlushAt = 1 << 20;

// Escapes as the DOM writer does: in attributes quotes and the three
// white-space characters as well; in text only a carriage return.
QString encoded(const QString& s, bool attribute)
{
    // from marks the start of the run not copied yet. For "a&b" the ampersand at i = 1 appends "a"
    // and its entity and sets from to 2; the tail "b" is added after the loop.
    QString out;
    qsizetype from = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        const char* with = nullptr;
        // A greater-than sign is replaced only after two closing brackets, because XML forbids
        // that sequence in text; elsewhere it stays as it is.
        if (c == u'<')
            with = "&lt;";
        else if (c == u'&')
            with = "&amp;";
        else if (c == u'>' && i >= 2 && s.at(i - 1) == u']' && s.at(i - 2) == u']')
            with = "&gt;";
        else if (attribute && c == u'"')
            with = "&quot;";
        else if (attribute && c == u'\n')
            with = "&#xa;";
        else if (attribute && c == u'\t')
            with = "&#x9;";
        else if (c == u'\r')
            with = "&#xd;";
        if (!with)
            continue;
        if (out.isEmpty())
            out.reserve(s.size() + 16);
        out += QStringView(s).mid(from, i - from);
        out += QLatin1String(with);
        from = i + 1;
    }
    // A replacement at index 0 already sets from to 1, so 0 means that nothing was replaced and
    // the string goes back without being rebuilt.
    if (from == 0)
        return s;
    out += QStringView(s).mid(from);
    return out;
}

// CDATA counts as text here. The callers also ask about neighbours that may not exist; a null node
// answers false, so a first or last child is laid out as if no text stood beside it.
bool isText(const QDomNode& n)
{
    return !n.isNull() && (n.isText() || n.isCDATASection());
}

}  // namespace

MapXmlWriter::MapXmlWriter(QIODevice* out) : m_out(out)
{
    // A quarter more than the flush mark, so an element of up to 262,144 bytes can carry the
    // buffer past the mark without a reallocation.
    m_buffer.reserve(kFlushAt + kFlushAt / 4);
}

MapXmlWriter::~MapXmlWriter() = default;

void MapXmlWriter::writeDocType(const QString& name)
{
    putLatin1("<!DOCTYPE ");
    put(name);
    putLatin1(">\n");
}

// The list comes by value, so sorting leaves the caller's order alone. Unlike
// putAttributeElement() this does not drop a name given twice, so the names must be unique.
void MapXmlWriter::startRoot(const QString& tag, QList<std::pair<QString, QString>> attributes)
{
    std::sort(attributes.begin(), attributes.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    putLatin1("<");
    put(tag);
    for (const auto& [name, value] : attributes) {
        putLatin1(" ");
        put(name);
        putLatin1("=\"");
        put(encoded(value, true));
        putLatin1("\"");
    }
    putLatin1(">\n");
}

void MapXmlWriter::endRoot(const QString& tag)
{
    putLatin1("</");
    put(tag);
    putLatin1(">\n");
}

void MapXmlWriter::writeElement(const QDomElement& element)
{
    // writeElementAt() leaves the line end to its caller. It still looks at the element's siblings
    // in its own DOM tree, so a text node just before the element suppresses the indent here too.
    writeElementAt(element, 1);
    putLatin1("\n");
    flushIfFull();
}

void MapXmlWriter::writeElement(const QString& tag, const QList<KXItem::Attribute>& attributes, const QString& text)
{
    // The element's place is the buffer's present size. Elements kept in a row share one offset
    // and come out in the order given.
    if (m_keep) {
        m_kept.push_back(Kept{m_buffer.size(), tag, attributes, text, nullptr});
        return;
    }
    putAttributeElement(tag, attributes, text);
    flushIfFull();
}

void MapXmlWriter::writeElement(const QString& tag, std::unique_ptr<KXItem::LaterAttributes> attributes,
                                const QString& text)
{
    // The attribute values are not made yet; takeKept() asks for them, so whatever the object
    // refers to must stay valid until then.
    if (m_keep) {
        m_kept.push_back(Kept{m_buffer.size(), tag, {}, text, std::move(attributes)});
        return;
    }
    QList<KXItem::Attribute> list;
    // A null object gives an element without attributes, as it does in takeKept(), which then uses
    // the empty stored list.
    if (attributes)
        attributes->toAttributes(list);
    putAttributeElement(tag, list, text);
    flushIfFull();
}

void MapXmlWriter::keepAttributeElements()
{
    // From here on flushIfFull() does nothing: the kept offsets count from the start of this
    // buffer, and a flush would empty it under them.
    m_keep = true;
}

QByteArray MapXmlWriter::takeKept()
{
    // The finished text moves aside because putAttributeElement() appends to m_buffer, which now
    // becomes the merged result. With "AB" given and one element kept at offset 1, the result is
    // "A", the element, then "B".
    QByteArray given;
    given.swap(m_buffer);
    m_buffer.reserve(given.size() + given.size() / 4);
    qsizetype from = 0;
    QList<KXItem::Attribute> made;
    for (const Kept& k : m_kept) {
        m_buffer.append(given.constData() + from, k.at - from);
        from = k.at;
        if (k.later) {
            made.clear();
            k.later->toAttributes(made);
            putAttributeElement(k.tag, made, k.text);
        } else {
            putAttributeElement(k.tag, k.attributes, k.text);
        }
    }
    m_buffer.append(given.constData() + from, given.size() - from);
    m_kept.clear();
    // Leaves an empty buffer and no kept entries, so the writer can collect another batch; keeping
    // stays on.
    return std::exchange(m_buffer, QByteArray());
}

void MapXmlWriter::putAttributeElement(const QString& tag, const QList<KXItem::Attribute>& attributes,
                                       const QString& text)
{
    // Records of one kind give the same names in the same order: the order
    // found for the last list holds while the names are the same.
    bool same = attributes.size() == m_listNames.size();
    for (qsizetype i = 0; same && i < attributes.size(); ++i)
        same = attributes.at(i).name == m_listNames.at(i);
    // Only a change of names costs a sort. For the names b, a, b the sorted positions are 1, 0, 2;
    // position 0 is dropped because position 2 has the same name, which leaves 1, 2.
    if (!same) {
        m_listNames.clear();
        m_listNames.reserve(attributes.size());
        for (const KXItem::Attribute& a : attributes)
            m_listNames.append(a.name);
        QList<qsizetype> order(attributes.size());
        for (qsizetype i = 0; i < order.size(); ++i)
            order[i] = i;
        // Stable, so equal names stay in the order they were set and the loop below can keep the
        // last of them.
        std::stable_sort(order.begin(), order.end(),
                         [&](qsizetype a, qsizetype b) { return m_listNames.at(a) < m_listNames.at(b); });
        // Of one name set twice, the last.
        m_listOrder.clear();
        for (qsizetype i = 0; i < order.size(); ++i) {
            if (i + 1 < order.size() && m_listNames.at(order.at(i)) == m_listNames.at(order.at(i + 1)))
                continue;
            m_listOrder.append(order.at(i));
        }
    }
    indent(1);
    putLatin1("<");
    put(tag);
    for (const qsizetype i : std::as_const(m_listOrder)) {
        const KXItem::Attribute& a = attributes.at(i);
        putLatin1(" ");
        put(a.name);
        putLatin1("=\"");
        put(encoded(a.value, true));
        putLatin1("\"");
    }
    if (text.isEmpty()) {
        putLatin1("/>");
    } else {
        putLatin1(">");
        put(encoded(text, false));
        putLatin1("</");
        put(tag);
        putLatin1(">");
    }
    putLatin1("\n");
}

void MapXmlWriter::writeElementAt(const QDomElement& element, int depth)
{
    // White space beside a text node would become part of the content, so indents and line ends
    // are left out there.
    if (!isText(element.previousSibling()))
        indent(depth);
    const QString tag = element.nodeName();
    putLatin1("<");
    put(tag);
    const QDomNamedNodeMap attributes = element.attributes();
    const int count = attributes.count();
    if (count > 0) {
        // The list returned is the member m_attributes, refilled for each element that has
        // attributes. It is read to its end here before the children are written and overwrite it.
        for (const auto& [name, value] : sortedAttributes(tag, attributes, count)) {
            putLatin1(" ");
            put(name);
            putLatin1("=\"");
            put(encoded(value, true));
            putLatin1("\"");
        }
    }
    const QDomNode first = element.firstChild();
    if (first.isNull()) {
        putLatin1("/>");
        return;
    }
    // At depth 1 an element with one empty child element gives three lines, indented by 1, 2 and 1
    // spaces; with a single text child it stays on one line.
    putLatin1(isText(first) ? ">" : ">\n");
    for (QDomNode n = first; !n.isNull(); n = n.nextSibling())
        writeNode(n, depth + 1);
    if (!isText(element.lastChild()))
        indent(depth);
    putLatin1("</");
    put(tag);
    putLatin1(">");
}

// The attribute map has no cheap walk by position (item(i) steps from the
// start each time), but finds a name at once. Records of one kind carry the
// same names, so the sorted names of the last element of that tag are tried
// first: when all are there and no other, they are this element's names.
const QList<std::pair<QString, QString>>& MapXmlWriter::sortedAttributes(const QString& tag,
                                                                        const QDomNamedNodeMap& attributes,
                                                                        int count)
{
    QList<std::pair<QString, QString>>& sorted = m_attributes;
    sorted.clear();
    const auto known = m_namesByTag.constFind(tag);
    // A hit needs the same count and each remembered name present. With x, y remembered and x, z
    // in hand, y is not found, the half-made list is cleared and the full walk follows.
    if (known != m_namesByTag.cend() && known->size() == count) {
        for (const QString& name : *known) {
            const QDomNode a = attributes.namedItem(name);
            if (a.isNull())
                break;
            sorted.append({name, a.nodeValue()});
        }
        if (sorted.size() == count)
            return sorted;
        sorted.clear();
    }
    sorted.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QDomNode a = attributes.item(i);
        sorted.append({a.nodeName(), a.nodeValue()});
    }
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // A name twice (namespaced attributes) is not found by name: not kept.
    const bool unique = std::adjacent_find(sorted.cbegin(), sorted.cend(), [](const auto& a, const auto& b) {
                            return a.first == b.first;
                        }) == sorted.cend();
    if (unique) {
        QStringList names;
        names.reserve(count);
        for (const auto& a : std::as_const(sorted))
            names.append(a.first);
        m_namesByTag.insert(tag, names);
    } else {
        m_namesByTag.remove(tag);
    }
    return sorted;
}

void MapXmlWriter::writeNode(const QDomNode& n, int depth)
{
    // Tested before the text branch because QDomCDATASection derives from QDomText in QtXml; its
    // content must go out raw, without the escapes that text gets.
    if (n.isCDATASection()) {
        putLatin1("<![CDATA[");
        put(n.nodeValue());
        putLatin1("]]>");
    } else if (n.isText()) {
        put(encoded(n.nodeValue(), false));
    } else if (n.isElement()) {
        writeElementAt(n.toElement(), depth);
        if (!isText(n.nextSibling()))
            putLatin1("\n");
    } else if (n.isComment()) {
        if (!isText(n.previousSibling()))
            indent(depth);
        const QString value = n.nodeValue();
        putLatin1("<!--");
        put(value);
        // XML does not allow a comment to end in three hyphens before the closing sign, so a value
        // ending in a hyphen gets a space after it.
        if (value.endsWith(u'-'))
            putLatin1(" ");
        putLatin1("-->");
        if (!isText(n.nextSibling()))
            putLatin1("\n");
    } else if (n.isProcessingInstruction()) {
        putLatin1("<?");
        put(n.nodeName());
        putLatin1(" ");
        put(n.nodeValue());
        putLatin1("?>\n");
    } else if (n.isEntityReference()) {
        putLatin1("&");
        put(n.nodeName());
        putLatin1(";");
    }
}

void MapXmlWriter::put(const QString& s)
{
    // Names and values are nearly always ASCII: copied as they are, without
    // a converted copy of each.
    const qsizetype at = m_buffer.size();
    const qsizetype n = s.size();
    // Doubling the room keeps many short appends from each causing a reallocation.
    if (at + n > m_buffer.capacity())
        m_buffer.reserve(qMax(2 * m_buffer.capacity(), at + n));
    m_buffer.resize(at + n);
    char* out = m_buffer.data() + at;
    const QChar* in = s.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i].unicode();
        // At the first unit beyond ASCII the characters copied so far are dropped and the whole
        // string is converted, so surrogate pairs reach toUtf8() complete.
        if (c >= 0x80) {
            m_buffer.truncate(at);
            m_buffer += s.toUtf8();
            return;
        }
        out[i] = char(c);
    }
}

void MapXmlWriter::putLatin1(const char* s)
{
    m_buffer += s;
}

void MapXmlWriter::indent(int depth)
{
    m_buffer.append(depth, ' ');
}

void MapXmlWriter::flushIfFull()
{
    if (!m_keep && m_buffer.size() >= kFlushAt)
        flush();
}

// With 10 bytes buffered and 6 accepted, the loop offers the remaining 4 again. A missing device
// counts as a failed write. After a failure m_ok stays false, and later flushes drop their bytes
// without writing, so the buffer does not grow without end.
bool MapXmlWriter::flush()
{
    // A write cut short (a full disk) flags no error on the device; writing
    // the rest again fails with the cause, for the device's errorString().
    for (qsizetype done = 0; m_ok && done < m_buffer.size();) {
        const qint64 n = m_out ? m_out->write(m_buffer.constData() + done, m_buffer.size() - done) : -1;
        if (n <= 0)
            m_ok = false;
        else
            done += n;
    }
    // Keeps the buffer's room for the next part.
    m_buffer.truncate(0);
    return m_ok;
}
