#pragma once
// Writes the map file as it goes, one record element at a time, in the form
// QDomDocument::toString(1) gives: one space of indent per level, "\n" line
// ends, text kept inline. Attributes are written sorted by name.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

#include "kxitem.h"

class QDomElement;
class QDomNamedNodeMap;
class QDomNode;
class QIODevice;

class MapXmlWriter
{
public:
    explicit MapXmlWriter(QIODevice* out);
    ~MapXmlWriter();
    MapXmlWriter(const MapXmlWriter&) = delete;
    MapXmlWriter& operator=(const MapXmlWriter&) = delete;

    void writeDocType(const QString& name);
    // The document element's start tag; its children follow one level in.
    void startRoot(const QString& tag, QList<std::pair<QString, QString>> attributes);
    void endRoot(const QString& tag);
    // One child of the document element, with everything in it.
    void writeElement(const QDomElement& element);
    // The same for an element of these attributes (set in this order: the
    // last of one name holds) and this text, written as its DOM element would be.
    void writeElement(const QString& tag, const QList<KXItem::Attribute>& attributes, const QString& text);
    // The same for the list these values make, made when it is written.
    void writeElement(const QString& tag, std::unique_ptr<KXItem::LaterAttributes> attributes, const QString& text);

    // From now on the elements of attribute lists are kept, their texts
    // shared, instead of written; takeKept() writes out everything given so
    // far, on any thread. For a writer without a device.
    void keepAttributeElements();
    bool keepsAttributeElements() const { return m_keep; }
    QByteArray takeKept();

    // Hands what is buffered to the device; false once any write failed.
    bool flush();
    bool ok() const { return m_ok; }

private:
    void writeNode(const QDomNode& node, int depth);
    const QList<std::pair<QString, QString>>& sortedAttributes(const QString& tag, const QDomNamedNodeMap& attributes,
                                                               int count);
    void writeElementAt(const QDomElement& element, int depth);
    void putAttributeElement(const QString& tag, const QList<KXItem::Attribute>& attributes, const QString& text);
    void put(const QString& s);
    void putLatin1(const char* s);
    void indent(int depth);
    void flushIfFull();

    QIODevice* m_out = nullptr;
    QByteArray m_buffer;
    // Sorted attribute names of the last element of each tag.
    QHash<QString, QStringList> m_namesByTag;
    QList<std::pair<QString, QString>> m_attributes;
    // Of the last attribute list: its names and the order they are written in.
    QList<QString> m_listNames;
    QList<qsizetype> m_listOrder;
    bool m_ok = true;
    // Kept elements, each with the place in the buffer where it goes.
    struct Kept
    {
        qsizetype at;
        QString tag;
        QList<KXItem::Attribute> attributes;
        QString text;
        std::unique_ptr<KXItem::LaterAttributes> later;
    };
    bool m_keep = false;
    std::vector<Kept> m_kept;
};
