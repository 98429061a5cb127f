#pragma once
// One wireless lighting network of the site, and the rules that derive every
// radio parameter (channel, mask, PAN ids, key) from its network id text.

#include <QString>
#include <QStringList>
#include <QUuid>
#include <QtGlobal>

#include "kxitem.h"

// One radio channel of the 2.4 GHz band, indexed by frequency index 0..16.
struct RVFreqInfo
{
    quint64 chmask;
    quint32 mHz;
    quint32 channel;
};

// Entry 0 is all zero; entry f is channel 27 - f.
extern const RVFreqInfo freqInfo[17];

class RVNetwork : public KXItem
{
    Q_OBJECT

public:
    RVNetwork();
    ~RVNetwork() override;

    static QString getXmlTag() { return QStringLiteral("Network"); }

    // Record side: computed from the id fields below.
    quint64 panid() const;
    quint64 chmask() const;
    quint32 mHz() const;

    // The "Network" element.
    bool toDomElementWorker(QDomElement element, int version) override;
    RVOpenStatus fromDomElementWorker(RVModel* model, int version, bool merge) override;

    // Network id text, parsing and printing.
    static bool groupAndFreqFromNwid(QString nwid, quint32* group, quint32* freq, bool* encrypted = nullptr);
    static bool validNwid(QString& nwid);
    static QString nwidFromGroupAndFreq(quint32 group, quint32 freq, bool encrypted);
    static bool isEncrypted(QString nwid);

    // Radio parameters of a network id; 0 when the id is not valid.
    static quint64 panidFromNwid(QString nwid);
    static quint64 chmaskFromNwid(QString nwid);
    static quint32 mHzFromGroupAndFreq(quint32 group, quint32 freq);
    static bool shortPanIDFromGroupAndFreq(quint32 group, quint32 freq, bool encrypted, quint16* shortPanId);

    // Names a network found on the air.
    static bool groupAndFreqFromPanidAndChmask(quint64 panid, quint64 chmask, quint32* group, quint32* freq,
                                               bool* encrypted = nullptr);
    // Empty when the short PAN id is the one the extended PAN id implies, else its 4 hex digits.
    static QString getPanVariantString(quint64 panid, quint16 shortPanId);

    // Network keys: read once at start from a file only its owner can read.
    static QString defaultEncryptionKeysPath();
    static bool loadEncryptionKeys(const QString& path);
    static bool hasEncryptionKey(quint32 freq);

    static const QString s_FactoryDefaultNwidStr;
    static QStringList s_EncryptionKeys;

    QUuid m_gatewayUuid;
    QString m_description;
    quint32 m_groupNumber = 0;
    quint32 m_freqIndex = 0;
    bool m_encrypted = false;

    QString nwid() const { return nwidFromGroupAndFreq(m_groupNumber, m_freqIndex, m_encrypted); }
};
