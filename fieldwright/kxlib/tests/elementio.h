#pragma once
// Small map-file elements for record tests: parse one from text, write a
// record into a fresh one.

#include <QDomDocument>
#include <QDomElement>
#include <QString>

namespace fwtest {

struct Element
{
    QDomDocument doc;
    QDomElement el;
};

inline Element parseElement(const QString& xml)
{
    Element e;
    e.doc.setContent(xml);
    e.el = e.doc.documentElement();
    return e;
}

template <class Record>
Element writeRecord(Record& record, int version = 13)
{
    Element e;
    e.el = e.doc.createElement(Record::getXmlTag());
    e.doc.appendChild(e.el);
    record.toDomElement(e.el, version);
    return e;
}

}  // namespace fwtest
