#pragma once
// Base of every record stored as one element of the map file. A record reads
// the attributes it knows; the rest stay with it and are written back.

#include <QDataStream>
#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QList>
#include <QObject>
#include <QString>

#include "rvstatus.h"

class RVModel;

class KXItem : public QObject
{
    Q_OBJECT

public:
    struct Attribute
    {
        QString name;
        QString value;
        bool operator==(const Attribute&) const = default;
    };

    KXItem() = default;
    ~KXItem() override = default;

    virtual bool toDomElement(QDomElement element, int version);
    virtual RVOpenStatus fromDomElement(const QDomElement& element, RVModel* model, int version, bool merge);
    virtual bool toDomElementWorker(QDomElement element, int version) = 0;
    virtual RVOpenStatus fromDomElementWorker(RVModel* model, int version, bool merge) = 0;

    // Takes the attribute out of the source element; the default when absent or empty.
    QString getAttribute(const QString& name, const QString& defaultValue = QString());
    bool hasAttribute(const QString& name) const;
    // All text inside the source element, children included, in document order.
    QString getText() const;

    void loadAttributes(const QDomElement& element);
    void buildUnknownAttributeList();
    void writeUnknownAttributes(QDomElement element) const;
    int numUnknownAttributes() const { return int(m_unknownAttributes.size()); }
    void clearUnkownAttributes() { m_unknownAttributes.clear(); }
    void addUnknownAttribute(const QString& name, const QString& value);
    const QList<Attribute>& unknownAttributes() const { return m_unknownAttributes; }

    QString encodeUnknownAttributes() const;
    void decodeUnknownAttributes(const QString& encoded);
    void debugPrintUnknownAttributes() const;

    // The text written back into the element (the element's own text as read).
    const QString& text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }

    const QDomElement& sourceElement() const { return m_sourceElement; }
    // Lets go of the element read: a record kept does not keep the document.
    void releaseSource();

private:
    QDomElement m_sourceElement;
    QDomNamedNodeMap m_attributes;
    QList<Attribute> m_unknownAttributes;
    QString m_text;
};

QDataStream& operator<<(QDataStream& out, const KXItem::Attribute& a);
QDataStream& operator>>(QDataStream& in, KXItem::Attribute& a);
