#pragma once
// A room of the site; zones may name the room they lie in.

#include <QString>
#include <QUuid>

#include "kxitem.h"

class RVRoom : public KXItem
{
    Q_OBJECT

public:
    RVRoom() : m_uuid(QUuid::createUuid()) {}
    ~RVRoom() override = default;

    static QString getXmlTag() { return QStringLiteral("RVRoom"); }

    bool toDomElementWorker(QDomElement element, int version) override;
    RVOpenStatus fromDomElementWorker(RVModel* model, int version, bool merge) override;

    QUuid m_uuid;
    QString m_name;
    QString m_description;
};
