#pragma once
// A named dimming curve and minimum level that fixtures can refer to.

#include <QList>
#include <QString>
#include <QUuid>

#include "kxitem.h"

class FixtureCharacterization : public KXItem
{
    Q_OBJECT

public:
    FixtureCharacterization() = default;
    ~FixtureCharacterization() override = default;

    static QString getXmlTag() { return QStringLiteral("FixtureCharacterization"); }

    bool toDomElementWorker(QDomElement element, int version) override;
    RVOpenStatus fromDomElementWorker(RVModel* model, int version, bool merge) override;

    // Equal when uuid, name, curve and minimum level are.
    bool operator==(FixtureCharacterization& other);

    QUuid m_uuid;
    QString m_name;
    QList<qint32> m_curve;
    qint32 m_mindim = 0;
};
