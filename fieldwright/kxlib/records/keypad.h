#pragma once
// An Ethernet controller keypad of the on-site lighting server.

#include <QString>

#include "kxitem.h"
#include "mapplacement.h"

class Keypad : public KXItem, public MapPlacement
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

    void copy(Keypad* other);
    void doSignalXYPositionChanged() override;

    quint32 m_id = 0;
    QString m_name;
    QString m_typeName;
    QString m_modelName;
    quint32 m_sn = 0;
    QString m_ipAddress;
    QString m_description;

signals:
    void signalXYPositionChanged(unsigned int id);
};
