#pragma once
// A named group of sensors (or of meters) of one kind.

#include <QString>

#include "kxitem.h"

class SensorGroup : public KXItem
{
    Q_OBJECT

public:
    SensorGroup() = default;
    ~SensorGroup() override = default;

    static QString getXmlTag() { return QStringLiteral("SensorGroup"); }

    bool toDomElementWorker(QDomElement element, int version) override;
    RVOpenStatus fromDomElementWorker(RVModel* model, int version, bool merge) override;

    quint32 m_id = 0;
    QString m_name;
    qint32 m_type = -1;
    quint32 m_flags = 0;
    QString m_description;
};
