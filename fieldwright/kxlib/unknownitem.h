#pragma once
// A map element of a kind this program does not know, kept to be written back.

#include <QString>

#include "kxitem.h"

class UnknownItem : public KXItem
{
    Q_OBJECT

public:
    explicit UnknownItem(const QString& tag) : m_tag(tag) {}
    ~UnknownItem() override = default;

    bool toDomElementWorker(QDomElement, int) override { return true; }
    RVOpenStatus fromDomElementWorker(RVModel*, int, bool) override { return RVOpenStatus::Success; }

    QString m_tag;
};
