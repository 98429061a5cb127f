#pragma once
// A named dimming curve and minimum level that fixtures can refer to.

#include <QDomDocument>
#include <QList>
#include <QString>
#include <QUuid>

#include "kxitem.h"

class FixtureCharacterization : public KXItem
{
    Q_OBJECT

public:
    FixtureCharacterization();
    FixtureCharacterization(const QUuid& uuid, const QString& name, const QList<int>& curve, int mindim);
    ~FixtureCharacterization() override;

    static QString getXmlTag() { return QStringLiteral("FixtureCharacterization"); }

    bool toDomElementWorker(QDomElement element, int version) override;
    RVOpenStatus fromDomElementWorker(RVModel* model, int version, bool merge) override;

    void copy(const FixtureCharacterization& other);
    // Equal when uuid, name, curve and minimum level are.
    bool operator==(const FixtureCharacterization& other) const;
    // The curve values separated by ", ", without the checksum.
    QString getCurveAsString() const;

    static bool createFromStrings(FixtureCharacterization& fc, const QString& uuid, const QString& name,
                                  const QString& curve, const QString& mindim);
    static bool fromFileDomElement(const QDomElement& element, FixtureCharacterization& fc);
    // Appends the file's characterizations to list (the caller owns them).
    static bool fromFile(const QString& path, QList<FixtureCharacterization*>& list);
    static void toFileDomElement(QDomDocument& doc, QDomElement& parent, const QUuid& uuid, const QString& name,
                                 const QList<int>& curve, int mindim);

    static QString getPathToKxFixtureCharacterizationsFile();
    static QString getPathToUserFixtureConfigurations();
    static bool createFolderForFixtureCharacterizations();

    // Nine values, then their 64-bit sum, each followed by ", " but the last.
    static QString curveText(const QList<int>& curve);

    QUuid m_uuid;
    QString m_name;
    QList<qint32> m_curve;
    qint32 m_mindim = 0;
};
