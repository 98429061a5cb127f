#include "sensor.h"

#include "elementform.h"
#include "rvmodel.h"
#include "rvzone.h"

Sensor::Sensor() : m_uuid(QUuid::createUuid())
{
}

Sensor::Sensor(QUuid uuid) : m_uuid(uuid)
{
}

Sensor::~Sensor() = default;

QString Sensor::getSNStr() const
{
    return QStringLiteral("%1").arg(m_EEsn, 8, 16, QLatin1Char('0')).toUpper();
}

QString Sensor::getEEfwRevDateStr() const
{
    return ElementForm::fwRevDateText(m_EEfwRevDate);
}

QString Sensor::getEEhwRevStr() const
{
    return ElementForm::hwRevText(m_EEhwRev);
}

int Sensor::getCommState(RVModel* model)
{
    RVZone* zone = model ? model->getRVZonebyID(m_zoneId) : nullptr;
    if (m_EEname != m_mapName)
        return 2;
    // Without its zone the network cannot be compared: that counts as differing.
    if (!zone || m_networkId != zone->m_networkId)
        return 2;
    if (m_EEfrequency != m_mapFrequency)
        return 2;
    if (m_EEmode != m_mapMode)
        return 2;
    return 1;
}

int Sensor::getIcon(RVModel* model)
{
    const int icon = getCommState(model) == 2 ? 3 : 1;
    return m_tbv ? icon + 1 : icon;
}

KXResult Sensor::prepareToChangeNetwork(int role, unsigned long long extPanId, unsigned long chmask,
                                        unsigned int shortAddress, QString& command, bool plainCommand)
{
    static const char* const fn =
        "KXResult Sensor::prepareToChangeNetwork(int, unsigned long long, unsigned long, unsigned int, QString&, bool)";
    KXResult r = setRegister(0x3B, ElementForm::hex(extPanId, 16));
    if (!r.isSuccess())
        return r;
    r = setRegister(0x3C, ElementForm::hex(chmask, 8));
    if (!r.isSuccess())
        return r;
    if (!isEmber()) {
        r = setRegister(0x3D, ElementForm::hex(shortAddress, 4));
        if (!r.isSuccess())
            return r;
        r = setRegister(0x3E, ElementForm::hex(quint64(role) & 0xFF, 2));
        if (!r.isSuccess())
            return r;
    }
    QString key;
    int index = 0;
    if (!ElementForm::networkKeyText(extPanId, key, index)) {
        KXDebug(1, fn) << "Frequency index out of bounds -" << index;
        return KXResult::Failure;
    }
    r = setRegister(0x73, key);
    if (!r.isSuccess())
        return r;
    command = plainCommand ? QStringLiteral("!N") : QStringLiteral("!N1");
    KXDebug(200, fn) << QStringLiteral("\"%1\"").arg(command) << "from sn"
                     << QStringLiteral("\"%1\"").arg(ElementForm::hex(m_EEsn, 8));
    return KXResult::Success;
}

void Sensor::doSignalXYPositionChanged()
{
    emit signalXYPositionChanged(m_uuid);
}

QString Sensor::getPrivateElementsAsJSON()
{
    return QString();
}

RVOpenStatus Sensor::setPrivateElementsFromJSON(const QString&)
{
    return RVOpenStatus::Success;
}

KXResult Sensor::toPhysicalSensor(RVModel*, Sensor*)
{
    return KXResult::Failure;
}

KXResult Sensor::getRegister(unsigned long, QString&)
{
    return KXResult::Failure;
}

KXResult Sensor::getRegister(unsigned long, unsigned long&)
{
    return KXResult::Failure;
}

KXResult Sensor::setRegister(unsigned long, const QString&)
{
    return KXResult::Failure;
}

KXResult Sensor::setRegister(unsigned long, unsigned long, bool)
{
    return KXResult::Failure;
}

KXResult Sensor::changeNetwork(int, unsigned long long, unsigned long, unsigned int, bool)
{
    return KXResult::Failure;
}

KXResult Sensor::setBootloaderImagePage(unsigned short, const QString&)
{
    return KXResult::Failure;
}

KXResult Sensor::getBootloaderImageChecksum(unsigned long, unsigned long&)
{
    return KXResult::Failure;
}

KXResult Sensor::bootloadPIC()
{
    return KXResult::Failure;
}

bool Sensor::toDomElementWorker(QDomElement element, int)
{
    element.setAttribute(QStringLiteral("uuid"), ElementForm::uuid(m_uuid));
    element.setAttribute(QStringLiteral("map_name"), m_mapName);
    element.setAttribute(QStringLiteral("name"), m_EEname);
    element.setAttribute(QStringLiteral("type"), QStringLiteral("%1").arg(m_sensorType, 2, 10, QLatin1Char('0')));
    element.setAttribute(QStringLiteral("sn"), ElementForm::hex(m_EEsn, 8));
    element.setAttribute(QStringLiteral("map_zone_id"), ElementForm::hex(m_zoneId, 4, true));
    element.setAttribute(QStringLiteral("description"), m_description);
    element.setAttribute(QStringLiteral("group_id"), ElementForm::hex(m_groupId, 8));
    element.setAttribute(QStringLiteral("tbv"), m_tbv ? QStringLiteral("1") : QStringLiteral("0"));
    element.setAttribute(QStringLiteral("networkid"), m_networkId);
    element.setAttribute(QStringLiteral("wsrc"), ElementForm::hex(m_wsrc, 4));
    element.setAttribute(QStringLiteral("prodcode"), ElementForm::hex(m_EEprodCode, 8));
    element.setAttribute(QStringLiteral("hwrev"), ElementForm::hex(m_EEhwRev, 8));
    element.setAttribute(QStringLiteral("fwrevdate"), ElementForm::hex(m_EEfwRevDate, 12));
    element.setAttribute(QStringLiteral("eui64"), ElementForm::hex(m_EEeui64, 16));
    element.setAttribute(QStringLiteral("map_frequency"), ElementForm::hex(m_mapFrequency, 8));
    element.setAttribute(QStringLiteral("ee_frequency"), ElementForm::hex(m_EEfrequency, 8));
    element.setAttribute(QStringLiteral("map_mode"), QString::number(m_mapMode));
    element.setAttribute(QStringLiteral("ee_mode"), QString::number(m_EEmode));
    element.setAttribute(QStringLiteral("x"), ElementForm::fixed2(x()));
    element.setAttribute(QStringLiteral("y"), ElementForm::fixed2(y()));
    element.setAttribute(QStringLiteral("config"), getPrivateElementsAsJSON());
    return true;
}

RVOpenStatus Sensor::fromDomElementWorker(RVModel* model, int, bool)
{
    static const char* const fn = "virtual RVOpenStatus Sensor::fromDomElementWorker(RVModel*, int, bool)";
    auto quoted = [](const QString& t) { return QStringLiteral("\"%1\"").arg(t); };
    m_uuid = QUuid(getAttribute(QStringLiteral("uuid")));
    if (model && model->getSensorByUUID(m_uuid)) {
        KXDebug(100, fn) << "Item already exists" << ElementForm::uuid(m_uuid);
        return RVOpenStatus::MergeConflict;
    }
    m_mapName = getAttribute(QStringLiteral("map_name")).left(32);
    m_EEname = getAttribute(QStringLiteral("name")).left(32);
    if (model && !model->disambiguateName(m_mapName, this, RVModel::NameFixture)) {
        KXDebug(100, fn) << "Failed to disambiguateName" << quoted(m_mapName);
        return RVOpenStatus::MergeConflict;
    }
    quint64 value = 0;
    const QString sn = getAttribute(QStringLiteral("sn"));
    if (!ElementForm::toUnsigned(sn, 16, ~quint64(0), value)) {
        KXDebug(100, fn) << "Couldn't convert sn from" << quoted(sn);
        return RVOpenStatus::ContentError;
    }
    m_EEsn = value;
    bool ok = false;
    m_sensorType = getAttribute(QStringLiteral("type")).toInt(&ok, 10);
    if (!ok)
        m_sensorType = 65535;
    const QString zone = getAttribute(QStringLiteral("map_zone_id"));
    if (!ElementForm::toUnsigned(zone, 16, 0xFFFF, value)) {
        KXDebug(100, fn) << "Couldn't convert zone_id from" << quoted(zone);
        return RVOpenStatus::ContentError;
    }
    m_zoneId = quint16(value);
    m_description = getAttribute(QStringLiteral("description"));
    m_groupId = ElementForm::toUnsigned(getAttribute(QStringLiteral("group_id")), 16, ~quint64(0), value)
                    ? (value & 0xFFFFFFFF)
                    : 0xFFFF;
    // A pending verification survives the file.
    m_tbv = getAttribute(QStringLiteral("tbv")) == QStringLiteral("1");
    const QString wsrc = getAttribute(QStringLiteral("wsrc"));
    if (!wsrc.isEmpty()) {
        if (!ElementForm::toUnsigned(wsrc, 16, 0xFFFF, value)) {
            KXDebug(100, fn) << "Couldn't convert wsrc from" << quoted(wsrc);
            return RVOpenStatus::ContentError;
        }
        m_wsrc = quint16(value);
    }
    m_networkId = getAttribute(QStringLiteral("networkid"));
    const struct { const char* name; quint64* field; } device[] = {
        {"prodcode", &m_EEprodCode}, {"hwrev", &m_EEhwRev}, {"fwrevdate", &m_EEfwRevDate}, {"eui64", &m_EEeui64}};
    for (const auto& d : device) {
        const QString text = getAttribute(QString::fromLatin1(d.name));
        if (text.isEmpty())
            continue;
        if (!ElementForm::toUnsigned(text, 16, ~quint64(0), value)) {
            KXDebug(100, fn) << QStringLiteral("Couldn't convert %1 from").arg(QLatin1String(d.name)) << quoted(text);
            return RVOpenStatus::ContentError;
        }
        *d.field = value;
    }
    const struct { const char* name; quint32* field; } frequencies[] = {
        {"map_frequency", &m_mapFrequency}, {"ee_frequency", &m_EEfrequency}};
    for (const auto& f : frequencies) {
        const QString text = getAttribute(QString::fromLatin1(f.name));
        if (text.isEmpty())
            continue;
        if (!ElementForm::toUnsigned(text, 16, 0xFFFFFFFF, value)) {
            KXDebug(100, fn) << QStringLiteral("Couldn't convert %1 from").arg(QLatin1String(f.name)) << quoted(text);
            return RVOpenStatus::ContentError;
        }
        *f.field = quint32(value);
    }
    const struct { const char* name; quint32* field; } modes[] = {{"map_mode", &m_mapMode}, {"ee_mode", &m_EEmode}};
    for (const auto& m : modes) {
        const QString text = getAttribute(QString::fromLatin1(m.name));
        if (text.isEmpty())
            continue;
        if (!ElementForm::toUnsigned(text, 10, 0xFFFFFFFF, value))
            return RVOpenStatus::ContentError;
        *m.field = quint32(value);
    }
    if (!readPosition(*this))
        return RVOpenStatus::ContentError;
    const QString config = getAttribute(QStringLiteral("config"));
    if (!config.isEmpty())
        return setPrivateElementsFromJSON(config);
    return RVOpenStatus::Success;
}
