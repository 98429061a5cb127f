#include "kxitem.h"

#include <QBuffer>
#include <QDomAttr>
#include <QDomDocument>
#include <QDomText>
#include <QStringList>

#include "kxdebug.h"

#include <algorithm>
#include <utility>

namespace {

// Only the element's own text nodes: text inside child elements is theirs,
// and writing it back here would repeat it on every save.
QString ownText(const QDomElement& element)
{
    QString text;
    for (QDomNode n = element.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isText() || n.isCDATASection())
            text += n.toCharacterData().data();
    }
    return text;
}

thread_local KXItem::DetachedAttributes* t_detached = nullptr;

}  // namespace

namespace {

// The same hash for a name as UTF-16 and as Latin-1 text.
template <class Char>
size_t nameHash(const Char* p, qsizetype n)
{
    size_t h = 1469598103934665603ull;
    for (qsizetype i = 0; i < n; ++i)
        h = (h ^ size_t(p[i])) * 1099511628211ull;
    return h;
}

size_t nameHash(const QString& s)
{
    return nameHash(s.utf16(), s.size());
}

size_t nameHash(QLatin1StringView s)
{
    return nameHash(reinterpret_cast<const uchar*>(s.data()), s.size());
}

bool sameName(const QString& a, const QString& b)
{
    return a == b;
}

bool sameName(const QString& a, QLatin1StringView b)
{
    if (a.size() != b.size())
        return false;
    const QChar* p = a.constData();
    const auto* q = reinterpret_cast<const uchar*>(b.data());
    for (qsizetype i = 0; i < b.size(); ++i) {
        if (p[i].unicode() != q[i])
            return false;
    }
    return true;
}

// A text of its own: one handed over as raw data over the reader's text is
// copied, one with a block of its own is shared.
QString own(const QString& text)
{
    return text.data_ptr().isMutable() ? text : QString(text.constData(), text.size());
}

// The attribute names of the last detached element read on this thread
// from the reader set: a name found at the same address is the same name
// while that reader is set. Elements with the very same names share its
// slot table, and the places the last of them found, in the order asked,
// are tried first for the next.
struct NameLayout
{
    QList<QString> names;
    QList<qint32> places;
    QList<qint32> order;
    qsizetype cursor = 0;
};

thread_local NameLayout t_layout;

bool sameLayout(const QList<QString>& names, const QList<KXItem::Attribute>& attributes)
{
    if (names.size() != attributes.size())
        return false;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& a = names.at(i);
        const QString& b = attributes.at(i).name;
        if (a.constData() != b.constData() || a.size() != b.size())
            return false;
    }
    return true;
}

}  // namespace

void KXItem::setDetachedAttributes(DetachedAttributes* current)
{
    if (current != t_detached)
        t_layout = NameLayout();
    t_detached = current;
}

template <class Name>
qsizetype KXItem::detached(const Name& name) const
{
    if (m_slots.isEmpty())
        return -1;
    NameLayout& layout = t_layout;
    const bool shared = layout.places.constData() == m_slots.constData();
    if (shared && layout.cursor < layout.order.size()) {
        const qint32 i = layout.order.at(layout.cursor);
        if (i >= 0 && sameName(m_detached.at(i).name, name)) {
            ++layout.cursor;
            return i;
        }
    }
    // A name taken is cleared and matches no name asked for.
    qint32 found = -1;
    const size_t mask = size_t(m_slots.size()) - 1;
    for (size_t at = nameHash(name) & mask;; at = (at + 1) & mask) {
        const qint32 i = m_slots.at(qsizetype(at));
        if (i < 0)
            break;
        if (sameName(m_detached.at(i).name, name)) {
            found = i;
            break;
        }
    }
    if (shared) {
        if (layout.cursor < layout.order.size())
            layout.order[layout.cursor] = found;
        else
            layout.order.append(found);
        ++layout.cursor;
    }
    return found;
}

QString KXItem::takeDetached(qsizetype at, bool owned)
{
    Attribute& a = m_detached[at];
    a.name = QString();
    QString value = std::exchange(a.value, QString());
    return owned ? own(value) : value;
}

RVOpenStatus KXItem::fromDomElement(const QDomElement& element, RVModel* model, int version, bool merge)
{
    m_text = ownText(element);
    loadAttributes(element);
    m_readProblem.clear();
    const RVOpenStatus status = fromDomElementWorker(model, version, merge);
    buildUnknownAttributeList();
    return status;
}

RVOpenStatus KXItem::refuse(const QString& name, const QString& text)
{
    m_readProblem = QStringLiteral("bad %1 \"%2\"").arg(name, text);
    return RVOpenStatus::ContentError;
}

bool KXItem::toDomElement(QDomElement element, int version)
{
    const bool ok = toDomElementWorker(element, version);
    // What the writer sets wins over a stale value carried from the file.
    for (const Attribute& a : m_unknownAttributes) {
        if (!element.hasAttribute(a.name))
            element.setAttribute(a.name, a.value);
    }
    if (!m_text.isEmpty())
        element.appendChild(element.ownerDocument().createTextNode(m_text));
    return ok;
}

bool KXItem::toAttributesWorker(QList<Attribute>&, int)
{
    return false;
}

namespace {

// The unknown attributes the list does not set already.
void addUnknown(QList<KXItem::Attribute>& out, const QList<KXItem::Attribute>& unknown)
{
    for (const KXItem::Attribute& a : unknown) {
        const bool set =
            std::any_of(out.cbegin(), out.cend(), [&](const KXItem::Attribute& b) { return b.name == a.name; });
        if (!set)
            out.append(a);
    }
}

}  // namespace

bool KXItem::toAttributes(QList<Attribute>& out, int version)
{
    const bool ok = toAttributesWorker(out, version);
    addUnknown(out, m_unknownAttributes);
    return ok;
}

void KXItem::LaterAttributes::toAttributes(QList<Attribute>& out) const
{
    toAttributesWorker(out);
    addUnknown(out, m_unknown);
}

std::unique_ptr<KXItem::LaterAttributes> KXItem::attributesLaterWorker(int)
{
    return nullptr;
}

std::unique_ptr<KXItem::LaterAttributes> KXItem::attributesLater(int version)
{
    std::unique_ptr<LaterAttributes> later = attributesLaterWorker(version);
    if (later)
        later->m_unknown = m_unknownAttributes;
    return later;
}

template <class Name, class Default>
QString KXItem::takeAttribute(const Name& name, const Default& defaultValue, bool owned)
{
    QString value;
    if (m_useDetached) {
        const qsizetype at = detached(name);
        if (at >= 0)
            value = takeDetached(at, owned);
    } else {
        const QString key(name);
        if (m_attributes.contains(key)) {
            value = m_attributes.namedItem(key).nodeValue();
            m_attributes.removeNamedItem(key);
        }
    }
    return value.isEmpty() ? QString(defaultValue) : value;
}

QString KXItem::getAttribute(const QString& name, const QString& defaultValue)
{
    return takeAttribute(name, defaultValue, true);
}

bool KXItem::hasAttribute(const QString& name) const
{
    if (m_useDetached)
        return detached(name) >= 0;
    return m_attributes.contains(name);
}

QString KXItem::getAttribute(QLatin1StringView name, QLatin1StringView defaultValue)
{
    return takeAttribute(name, defaultValue, true);
}

QString KXItem::getTransientAttribute(QLatin1StringView name, QLatin1StringView defaultValue)
{
    return takeAttribute(name, defaultValue, false);
}

QString KXItem::getTransientAttribute(const QString& name, const QString& defaultValue)
{
    return takeAttribute(name, defaultValue, false);
}

bool KXItem::hasAttribute(QLatin1StringView name) const
{
    if (!m_useDetached)
        return hasAttribute(QString(name));
    return detached(name) >= 0;
}

void KXItem::dropAttributes(const QStringList& names)
{
    if (m_useDetached) {
        // Few are left once read: each is looked up among the names, unless
        // so many are left that looking each name up costs less.
        qsizetype left = 0;
        for (const Attribute& a : std::as_const(m_detached))
            left += a.name.isNull() ? 0 : 1;
        if (left <= 8) {
            for (Attribute& a : m_detached) {
                if (!a.name.isNull() && names.contains(a.name)) {
                    a.name = QString();
                    a.value = QString();
                }
            }
            return;
        }
    }
    for (const QString& name : names)
        getTransientAttribute(name);
}

QString KXItem::getText() const
{
    return m_sourceElement.isNull() ? QString() : m_sourceElement.text();
}

void KXItem::loadAttributes(const QDomElement& element)
{
    m_sourceElement = element;
    m_detached = QList<Attribute>();
    m_slots = QList<qint32>();
    m_useDetached = t_detached && !element.isNull() && t_detached->element == element;
    if (m_useDetached) {
        m_detached = std::move(t_detached->attributes);
        t_detached->attributes.clear();
        NameLayout& layout = t_layout;
        if (!sameLayout(layout.names, m_detached)) {
            layout.names.clear();
            layout.names.reserve(m_detached.size());
            for (const Attribute& a : std::as_const(m_detached))
                layout.names.append(a.name);
            qsizetype size = 16;
            while (size < 2 * m_detached.size())
                size *= 2;
            QList<qint32> places(size, -1);
            const size_t mask = size_t(size) - 1;
            for (qsizetype i = 0; i < m_detached.size(); ++i) {
                size_t at = nameHash(m_detached.at(i).name) & mask;
                while (places.at(qsizetype(at)) >= 0)
                    at = (at + 1) & mask;
                places[qsizetype(at)] = qint32(i);
            }
            layout.places = places;
            layout.order.clear();
        }
        layout.cursor = 0;
        m_slots = layout.places;
        m_attributes = QDomNamedNodeMap();
    } else {
        m_attributes = m_sourceElement.attributes();
    }
}

void KXItem::releaseSource()
{
    m_sourceElement = QDomElement();
    m_attributes = QDomNamedNodeMap();
    // Their storage goes too: a record kept keeps none of it. The room of
    // the list goes back to the reader that handed it over.
    if (m_useDetached && t_detached)
        t_detached->spare = std::move(m_detached);
    m_detached = QList<Attribute>();
    m_slots = QList<qint32>();
    m_useDetached = false;
}

void KXItem::buildUnknownAttributeList()
{
    m_unknownAttributes.clear();
    if (m_useDetached) {
        for (const Attribute& a : std::as_const(m_detached)) {
            if (!a.name.isNull())
                m_unknownAttributes.append({own(a.name), own(a.value)});
        }
        return;
    }
    for (int i = 0; i < m_attributes.count(); ++i) {
        const QDomNode n = m_attributes.item(i);
        m_unknownAttributes.append({n.nodeName(), n.nodeValue()});
    }
}

void KXItem::writeUnknownAttributes(QDomElement element) const
{
    for (const Attribute& a : m_unknownAttributes)
        element.setAttribute(a.name, a.value);
}

void KXItem::addUnknownAttribute(const QString& name, const QString& value)
{
    m_unknownAttributes.append({name, value});
}

QString KXItem::encodeUnknownAttributes() const
{
    if (m_unknownAttributes.isEmpty())
        return QString();
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << quint32(m_unknownAttributes.size());
    for (const Attribute& a : m_unknownAttributes)
        out << a;
    out << m_text;
    return QString::fromLatin1(bytes.toBase64());
}

void KXItem::decodeUnknownAttributes(const QString& encoded)
{
    m_unknownAttributes.clear();
    if (encoded.isEmpty())
        return;
    const QByteArray bytes = QByteArray::fromBase64(encoded.toLatin1());
    QDataStream in(bytes);
    quint32 count = 0;
    in >> count;
    QList<Attribute> list;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        Attribute a;
        in >> a;
        if (in.status() == QDataStream::Ok)
            list.append(a);
    }
    QString text;
    in >> text;
    m_unknownAttributes = list;
    if (in.status() == QDataStream::Ok)
        m_text = text;
}

void KXItem::debugPrintUnknownAttributes() const
{
    static const char* const fn = "void KXItem::debugPrintUnknownAttributes()";
    KXDebug(100, fn) << "#### Unknown attribute count:" << numUnknownAttributes();
    for (const Attribute& a : m_unknownAttributes)
        KXDebug(100, fn) << "####" << a.name << "=>" << a.value;
    KXDebug(100, fn) << "####";
}

QDataStream& operator<<(QDataStream& out, const KXItem::Attribute& a)
{
    return out << a.name << a.value;
}

QDataStream& operator>>(QDataStream& in, KXItem::Attribute& a)
{
    return in >> a.name >> a.value;
}
