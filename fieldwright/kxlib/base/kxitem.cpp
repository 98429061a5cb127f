#include "kxitem.h"

#include <QBuffer>
#include <QDomAttr>
#include <QDomDocument>
#include <QDomText>

#include "kxdebug.h"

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

}  // namespace

RVOpenStatus KXItem::fromDomElement(const QDomElement& element, RVModel* model, int version, bool merge)
{
    m_text = ownText(element);
    loadAttributes(element);
    const RVOpenStatus status = fromDomElementWorker(model, version, merge);
    buildUnknownAttributeList();
    return status;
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

QString KXItem::getAttribute(const QString& name, const QString& defaultValue)
{
    if (!m_attributes.contains(name))
        return defaultValue;
    const QString value = m_attributes.namedItem(name).nodeValue();
    m_attributes.removeNamedItem(name);
    return value.isEmpty() ? defaultValue : value;
}

bool KXItem::hasAttribute(const QString& name) const
{
    return m_attributes.contains(name);
}

QString KXItem::getText() const
{
    return m_sourceElement.isNull() ? QString() : m_sourceElement.text();
}

void KXItem::loadAttributes(const QDomElement& element)
{
    m_sourceElement = element;
    m_attributes = m_sourceElement.attributes();
}

void KXItem::releaseSource()
{
    m_sourceElement = QDomElement();
    m_attributes = QDomNamedNodeMap();
}

void KXItem::buildUnknownAttributeList()
{
    m_unknownAttributes.clear();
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
