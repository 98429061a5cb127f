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
    static void getSupportedTypeName(QString& name);
    static void getSupportedModelName(QString& name);

    bool toDomElementWorker(QDomElement element, int version) override;
    RVOpenStatus fromDomElementWorker(RVModel* model, int version, bool merge) override;

    double x() const;
    void setX(double x);
    double y() const;
    void setY(double y);
    void copy(Keypad* other);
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
