#pragma once
// An Ethernet controller keypad of the on-site lighting server.

#include <QString>

#include "kxitem.h"

class MapItem;

class Keypad : public KXItem
{
    Q_OBJECT

public:
    Keypad();
    Keypad(unsigned int id, const QString& name, unsigned int sn, const QString& ipAddress,
           const QString& description);
    ~Keypad() override;

    static QString getXmlTag() { return QStringLiteral("Keypad"); }

    bool toDomElementWorker(QDomElement element, int version) override;
    RVOpenStatus fromDomElementWorker(RVModel* model, int version, bool merge) override;

    double x() const;
    double y() const;
    void doSignalXYPositionChanged();

    quint32 m_id = 0;
    QString m_name;
    QString m_typeName;
    QString m_modelName;
    quint32 m_sn = 0;
    QString m_ipAddress;
    QString m_description;
    // Owned floor-plan item (none without the canvas library).
    MapItem* m_mapItem = nullptr;

signals:
    void signalXYPositionChanged(unsigned int id);
};
