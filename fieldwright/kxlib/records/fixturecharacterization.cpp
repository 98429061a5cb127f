#include "fixturecharacterization.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>

#include "kxdebug.h"
#include "platformmap.h"

FixtureCharacterization::FixtureCharacterization() : m_uuid(QUuid::createUuid()) {}

FixtureCharacterization::FixtureCharacterization(const QUuid& uuid, const QString& name, const QList<int>& curve,
                                                 int mindim)
    : m_uuid(uuid), m_name(name), m_curve(curve), m_mindim(mindim)
{
}

FixtureCharacterization::~FixtureCharacterization() = default;

void FixtureCharacterization::copy(const FixtureCharacterization& other)
{
    m_uuid = other.m_uuid;
    m_name = other.m_name;
    m_curve = other.m_curve;
    m_mindim = other.m_mindim;
}

bool FixtureCharacterization::operator==(const FixtureCharacterization& other) const
{
    return m_uuid == other.m_uuid && m_name == other.m_name && m_curve == other.m_curve &&
           m_mindim == other.m_mindim;
}

QString FixtureCharacterization::getCurveAsString() const
{
    QStringList parts;
    for (qint32 v : m_curve)
        parts << QString::number(v);
    return parts.join(QStringLiteral(", "));
}

QString FixtureCharacterization::curveText(const QList<int>& curve)
{
    QString text;
    qint64 sum = 0;
    for (int v : curve) {
        text += QString::number(v) + QStringLiteral(", ");
        sum += v;
    }
    return text + QString::number(quint64(sum));
}

bool FixtureCharacterization::createFromStrings(FixtureCharacterization& fc, const QString& uuid,
                                                const QString& name, const QString& curve, const QString& mindim)
{
    static const char* const fn =
        "static bool FixtureCharacterization::createFromStrings(FixtureCharacterization&, const QString&, const "
        "QString&, const QString&, const QString&)";
    fc.m_uuid = uuid.isEmpty() ? QUuid::createUuid() : QUuid(uuid.trimmed());
    fc.m_name = name;
    const QStringList parts = curve.split(QLatin1Char(','));
    if (parts.size() != 10) {
        KXDebug(1, fn) << "curve did not contain 10 elements";
        return false;
    }
    fc.m_curve.clear();
    quint32 sum = 0;
    bool ok = false;
    for (int i = 0; i < 9; ++i) {
        const quint32 v = parts[i].trimmed().toUInt(&ok, 10);
        if (!ok) {
            KXDebug(1, fn) << i << "failed conversion";
            return false;
        }
        fc.m_curve << qint32(v);
        sum += v;
    }
    const quint32 check = parts[9].trimmed().toUInt(&ok, 10);
    if (!ok) {
        KXDebug(1, fn) << "Checksum failed conversion";
        return false;
    }
    if (check != sum) {
        KXDebug(1, fn) << "Checksum failed";
        return false;
    }
    const quint32 md = mindim.trimmed().toUInt(&ok, 16);
    if (!ok) {
        fc.m_mindim = 0;
        KXDebug(1, fn) << "mindim failed conversion";
        return false;
    }
    fc.m_mindim = qint32(md);
    return true;
}

bool FixtureCharacterization::fromFileDomElement(const QDomElement& element, FixtureCharacterization& fc)
{
    static const char* const fn =
        "static bool FixtureCharacterization::fromFileDomElement(const QDomElement&, FixtureCharacterization&)";
    if (element.isNull()) {
        KXDebug(300, fn) << "element is null";
        return false;
    }
    if (element.tagName() != getXmlTag()) {
        KXDebug(300, fn) << "Unknown tag entry:" << element.tagName();
        return false;
    }
    QString uuid, name, curve, mindim;
    for (QDomNode n = element.firstChild(); !n.isNull(); n = n.nextSibling()) {
        const QDomElement child = n.toElement();
        if (child.isNull()) {
            KXDebug(1, fn) << "Found null child";
            return false;
        }
        const QString tag = child.tagName();
        if (tag == QLatin1String("uuid"))
            uuid = child.text();
        else if (tag == QLatin1String("name"))
            name = child.text();
        else if (tag == QLatin1String("curve"))
            curve = child.text();
        else if (tag == QLatin1String("mindim"))
            mindim = child.text();
    }
    if (name.isEmpty() || curve.isEmpty() || mindim.isEmpty()) {
        KXDebug(1, fn) << "kx_fixture_characterization was incomplete:" << name << curve << mindim;
        return false;
    }
    return createFromStrings(fc, uuid, name, curve, mindim);
}

bool FixtureCharacterization::fromFile(const QString& path, QList<FixtureCharacterization*>& list)
{
    static const char* const fn =
        "static bool FixtureCharacterization::fromFile(const QString&, QList<FixtureCharacterization*>&)";
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        KXDebug(1, fn) << "file.open failed:" << path;
        return false;
    }
    QDomDocument doc;
    QString error;
    if (!doc.setContent(&file, &error)) {
        KXDebug(1, fn) << "doc.setContent failed for" << path << error;
        return false;
    }
    const QDomElement root = doc.documentElement();
    if (root.isNull() || root.tagName() != QLatin1String("KXFC")) {
        KXDebug(1, fn) << "invalid content: no KXFC" << path;
        return false;
    }
    bool ok = false;
    const QString versionText = root.attribute(QStringLiteral("version"));
    const int version = versionText.toInt(&ok, 10);
    if (ok)
        KXDebug(800, fn) << "Version" << version;
    else
        KXDebug(1, fn) << "Missing or bogus version" << versionText << "- assuming 1";
    for (QDomNode n = root.firstChild(); !n.isNull(); n = n.nextSibling()) {
        auto* fc = new FixtureCharacterization();
        if (fromFileDomElement(n.toElement(), *fc)) {
            KXDebug(500, fn) << "loaded" << fc->m_name << fc->m_curve << fc->m_mindim << fc->m_uuid;
            list.append(fc);
        } else {
            delete fc;
        }
    }
    return true;
}

void FixtureCharacterization::toFileDomElement(QDomDocument& doc, QDomElement& parent, const QUuid& uuid,
                                               const QString& name, const QList<int>& curve, int mindim)
{
    QDomElement fc = doc.createElement(getXmlTag());
    const auto add = [&](const char* tag, const QString& text) {
        QDomElement e = doc.createElement(QString::fromLatin1(tag));
        e.appendChild(doc.createTextNode(text));
        fc.appendChild(e);
    };
    add("uuid", uuid.toString(QUuid::WithBraces));
    add("name", name);
    add("curve", curveText(curve));
    add("mindim", QStringLiteral("%1").arg(mindim, 2, 16, QLatin1Char('0')));
    parent.appendChild(fc);
}

bool FixtureCharacterization::toDomElementWorker(QDomElement element, int)
{
    element.setAttribute(QStringLiteral("uuid"), m_uuid.toString(QUuid::WithBraces));
    element.setAttribute(QStringLiteral("name"), m_name);
    element.setAttribute(QStringLiteral("curve"), curveText(m_curve));
    element.setAttribute(QStringLiteral("mindim"), QStringLiteral("%1").arg(m_mindim, 2, 16, QLatin1Char('0')).toUpper());
    return true;
}

RVOpenStatus FixtureCharacterization::fromDomElementWorker(RVModel*, int, bool)
{
    static const char* const fn = "virtual RVOpenStatus FixtureCharacterization::fromDomElementWorker(RVModel*, int, bool)";
    if (!hasAttribute(QStringLiteral("uuid"))) {
        KXDebug(1, fn) << "No Uuid. Can't use this item";
        return RVOpenStatus::ContentError;
    }
    m_uuid = QUuid(getAttribute(QStringLiteral("uuid")).trimmed());
    m_name = getAttribute(QStringLiteral("name"));
    const QStringList parts = getAttribute(QStringLiteral("curve")).split(QLatin1Char(','));
    if (parts.size() != 10) {
        KXDebug(1, fn) << "Curve was wrong size:" << int(parts.size());
        return RVOpenStatus::ContentError;
    }
    m_curve.clear();
    qint64 sum = 0;
    bool ok = false;
    for (int i = 0; i < 9; ++i) {
        const qint32 v = parts[i].trimmed().toInt(&ok, 10);
        if (!ok)
            return RVOpenStatus::ContentError;
        m_curve << v;
        sum += v;
    }
    const quint64 check = parts[9].trimmed().toULongLong(&ok, 10);
    if (!ok)
        return RVOpenStatus::ContentError;
    if (check != quint64(sum)) {
        KXDebug(100, fn) << "Checksum failed";
        return RVOpenStatus::ContentError;
    }
    const qint32 md = getAttribute(QStringLiteral("mindim")).trimmed().toInt(&ok, 16);
    if (!ok)
        return RVOpenStatus::ContentError;
    m_mindim = md;
    return RVOpenStatus::Success;
}

QString FixtureCharacterization::getPathToKxFixtureCharacterizationsFile()
{
    return platformmap_get_path_to_data_file(QStringLiteral("kx_fixture_characterizations.kxfc"));
}

QString FixtureCharacterization::getPathToUserFixtureConfigurations()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Fieldwright Fixtures");
}

bool FixtureCharacterization::createFolderForFixtureCharacterizations()
{
    static const char* const fn = "static bool FixtureCharacterization::createFolderForFixtureCharacterizations()";
    const QString path = getPathToUserFixtureConfigurations();
    if (QDir().mkdir(path)) {
        KXDebug(100, fn) << "Created directory" << path;
        return true;
    }
    KXDebug(1, fn) << "BUG! Couldn't create directory:" << path;
    return false;
}
