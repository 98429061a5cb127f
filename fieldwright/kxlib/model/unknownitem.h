#pragma once
// A map element of a kind this program does not know, kept to be written back
// whole: its attributes, its text and its child elements.

#include <QDomDocument>
#include <QString>

#include "kxitem.h"

class UnknownItem : public KXItem
{
    Q_OBJECT

public:
    explicit UnknownItem(const QString& tag) : m_tag(tag) {}
    ~UnknownItem() override = default;

    bool toDomElementWorker(QDomElement element, int version) override;
    RVOpenStatus fromDomElementWorker(RVModel* model, int version, bool merge) override;

    QString m_tag;

private:
    // The element's child nodes (text and elements, in order), held apart
    // from the document they were read from.
    QDomDocument m_children;
};
