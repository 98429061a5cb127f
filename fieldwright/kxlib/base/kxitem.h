#pragma once
// Base of every record stored as one element of the map file. A record reads
// the attributes it knows; the rest stay with it and are written back.

#include <QDataStream>
#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QLatin1StringView>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>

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

    // A record whose element holds attributes and its own text only may give
    // them as a list, in the order set, for the map writer to write without
    // a DOM element; toAttributes adds the unknown attributes as toDomElement does.
    virtual bool writesAttributeList() const { return false; }
    virtual bool toAttributesWorker(QList<Attribute>& out, int version);
    bool toAttributes(QList<Attribute>& out, int version);

    // The list of toAttributes as plain values taken now, made into the list
    // later on any thread: the record itself is not read then.
    class LaterAttributes
    {
    public:
        virtual ~LaterAttributes() = default;
        // The list toAttributes gave when the values were taken.
        void toAttributes(QList<Attribute>& out) const;

    protected:
        virtual void toAttributesWorker(QList<Attribute>& out) const = 0;

    private:
        friend class KXItem;
        QList<Attribute> m_unknown;
    };
    // Null for a record without such values, or whose list would not be
    // complete: toAttributes gives its list at once.
    std::unique_ptr<LaterAttributes> attributesLater(int version);

    // Takes the attribute out of the source element; the default when absent or empty.
    QString getAttribute(const QString& name, const QString& defaultValue = QString());
    bool hasAttribute(const QString& name) const;
    // The same for a name given as Latin-1 text, without a copy of the name
    // when the attributes came from the reader (below).
    QString getAttribute(QLatin1StringView name, QLatin1StringView defaultValue = {});
    bool hasAttribute(QLatin1StringView name) const;
    // The same for a value used on the spot (a number parsed, a word
    // compared) and never kept: it may refer to the reader's text, valid
    // only while the record reads, and costs no copy.
    QString getTransientAttribute(QLatin1StringView name, QLatin1StringView defaultValue = {});
    QString getTransientAttribute(const QString& name, const QString& defaultValue = QString());
    // Takes every attribute of these names still there, unread.
    void dropAttributes(const QStringList& names);

    // A reader that builds elements straight from the file may keep an
    // element's attributes beside it rather than in it: the record read from
    // that element (on the same thread) takes them from there. The reader
    // names the element it hands out next, or none. Names and values may be
    // raw data over the reader's own text, alive while the record reads; the
    // record copies what it keeps. Elements handed out with names at the
    // very same addresses share one table of their names: the reader keeps
    // every name it handed out where it is while it is set.
    struct DetachedAttributes
    {
        QDomElement element;
        QList<Attribute> attributes;  // names unique
        // The room of the last list read, handed back for the next element.
        QList<Attribute> spare = {};
    };
    static void setDetachedAttributes(DetachedAttributes* current);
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

    // Why the last element read was refused (the attribute and its text), for
    // the map reader's skip line; empty after a read that kept the record.
    QString m_readProblem;
    // Notes the attribute whose text refuses the element; ContentError.
    RVOpenStatus refuse(const QString& name, const QString& text);

protected:
    virtual std::unique_ptr<LaterAttributes> attributesLaterWorker(int version);

private:
    // The index of the attribute not taken yet with this name in the
    // detached attributes, or -1.
    template <class Name>
    qsizetype detached(const Name& name) const;
    // Marks the attribute taken; the value as handed over, or a copy of its own.
    QString takeDetached(qsizetype at, bool owned);
    // Takes the attribute of this name: its value, or the default when it is
    // missing or empty. owned: a copy of its own rather than the reader's text.
    template <class Name, class Default>
    QString takeAttribute(const Name& name, const Default& defaultValue, bool owned);

    QDomElement m_sourceElement;
    QDomNamedNodeMap m_attributes;
    // Attributes handed over by the reader in place of m_attributes (a
    // name taken is cleared) and their places by name (open addressing,
    // -1 free).
    QList<Attribute> m_detached;
    QList<qint32> m_slots;
    bool m_useDetached = false;
    QList<Attribute> m_unknownAttributes;
    QString m_text;
};

QDataStream& operator<<(QDataStream& out, const KXItem::Attribute& a);
QDataStream& operator>>(QDataStream& in, KXItem::Attribute& a);
