#pragma once
// A wireless wall keypad of the cloud platform's sites.

#include <QString>
#include <QUuid>

#include "kxdebug.h"
#include "kxitem.h"

class Gateway;
class MapItem;

class LevKeypad : public KXItem
{
    Q_OBJECT

public:
    LevKeypad();
    explicit LevKeypad(QUuid uuid);
    ~LevKeypad() override;

    static QString getXmlTag() { return QStringLiteral("LevKeypad"); }

    bool toDomElementWorker(QDomElement element, int version) override;
    RVOpenStatus fromDomElementWorker(RVModel* model, int version, bool merge) override;

    virtual double x();
    virtual double y();

    // Serial number as 8 upper-case hexadecimal digits.
    QString getSNStr() const;
    void doSignalXYPositionChanged();

    QUuid m_uuid;
    QString m_mapName;
    quint64 m_EEsn = 0;
    quint16 m_zoneId = 0;
    QString m_description;
    Gateway* m_gateway = nullptr;
    // Owned floor-plan item (none without the canvas library).
    MapItem* m_mapItem = nullptr;
    bool m_tbv = false;
    QString m_networkId;
    quint16 m_wsrc = 0;
    quint64 m_EEprodCode = 0;
    quint64 m_EEhwRev = 0;
    quint64 m_EEfwRevDate = 0;
    quint64 m_EEeui64 = 0;

signals:
    void signalXYPositionChanged(QUuid uuid);

private:
    void init();
};
