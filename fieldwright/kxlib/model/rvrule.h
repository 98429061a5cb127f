/*
 * Holds one rule and its conversion to and from a map element. A new rule gets a fresh uuid,
 * levels 100 and 0 and a delay of 30, which a successful read replaces.
 */
#pragma once
// A zone's lighting rule: active and inactive levels and the delay.

#include <QString>
#include <QUuid>

#include "kxitem.h"

class RVRule : public KXItem
{
    Q_OBJECT

public:
    RVRule() : m_uuid(QUuid::createUuid()) {}
    ~RVRule() override = default;

    static QString getXmlTag() { return QStringLiteral("RVRule"); }

    bool toDomElementWorker(QDomElement element, int version) override;
    RVOpenStatus fromDomElementWorker(RVModel* model, int version, bool merge) override;

    QUuid m_uuid;
    QString m_name;
    quint32 m_activeLevel = 100;
    quint32 m_inactiveLevel = 0;
    quint32 m_delay = 30;
};
