#pragma once
// A wireless wall keypad of the cloud platform's sites.

#include <QString>
#include <QUuid>

#include "kxdebug.h"
#include "kxitem.h"
#include "mapplacement.h"

class Gateway;

class LevKeypad : public KXItem, public MapPlacement
{
    Q_OBJECT

public:
    LevKeypad();
    explicit LevKeypad(QUuid uuid);
    ~LevKeypad() override;

    static QString getXmlTag() { return QStringLiteral("LevKeypad"); }

    bool toDomElementWorker(QDomElement element, int version) override;
    RVOpenStatus fromDomElementWorker(RVModel* model, int version, bool merge) override;

    virtual KXResult toPhysicalLevKeypad(RVModel* model, LevKeypad* mapRecord);
    virtual bool isEmber() { return true; }
    virtual KXResult getRegister(unsigned long reg, QString& value);
    virtual KXResult getRegister(unsigned long reg, unsigned long& value);
    virtual KXResult setRegister(unsigned long reg, const QString& value);
    virtual KXResult setRegister(unsigned long reg, unsigned long value, bool wide);

    // Serial number as 8 upper-case hexadecimal digits.
    QString getSNStr() const;
    QString getEEhwRevStr() const;
    QString getEEfwRevDateStr() const;
    // 1 when the keypad is on its zone's network, else 2.
    int getCommState(RVModel* model);
    // 1 or 3 by the state, one more while a verification is pending.
    int getIcon(RVModel* model);
    // Writes the new network into the device's registers and gives the command
    // that moves the keypad there; role and short address are not used.
    KXResult prepareToChangeNetwork(int role, unsigned long long extPanId, unsigned long chmask,
                                    unsigned int shortAddress, QString& command, bool plainCommand);
    void doSignalXYPositionChanged() override;

    QUuid m_uuid;
    QString m_mapName;
    quint64 m_EEsn = 0;
    quint16 m_zoneId = 0;
    QString m_description;
    Gateway* m_gateway = nullptr;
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
