#include "levkeypad.h"

#include "elementform.h"
#include "kxservices.h"
#include "rvmodel.h"
#include "rvzone.h"

LevKeypad::LevKeypad() : m_uuid(QUuid::createUuid())
{
    init();
}

LevKeypad::LevKeypad(QUuid uuid) : m_uuid(uuid)
{
    init();
}

void LevKeypad::init()
{
    makeMapItem(KXServices::LevKeypad, this);
}

LevKeypad::~LevKeypad() = default;

QString LevKeypad::getSNStr() const
{
    return QStringLiteral("%1").arg(m_EEsn, 8, 16, QLatin1Char('0')).toUpper();
}

QString LevKeypad::getEEhwRevStr() const
{
    return ElementForm::hwRevText(m_EEhwRev);
}

QString LevKeypad::getEEfwRevDateStr() const
{
    return ElementForm::fwRevDateText(m_EEfwRevDate);
}

int LevKeypad::getCommState(RVModel* model)
{
    // A keypad whose zone is gone cannot be on that zone's network.
    RVZone* zone = model ? model->getRVZonebyID(m_zoneId) : nullptr;
    return (zone && m_networkId == zone->m_networkId) ? 1 : 2;
}

int LevKeypad::getIcon(RVModel* model)
{
    const int icon = getCommState(model) == 2 ? 3 : 1;
    return m_tbv ? icon + 1 : icon;
}

KXResult LevKeypad::prepareToChangeNetwork(int, unsigned long long extPanId, unsigned long chmask, unsigned int,
                                           QString& command, bool plainCommand)
{
    static const char* const fn =
        "KXResult LevKeypad::prepareToChangeNetwork(int, unsigned long long, unsigned long, unsigned int, QString&, bool)";
    KXResult r = setRegister(0x3B, ElementForm::hex(extPanId, 16));
    if (!r.isSuccess())
        return r;
    r = setRegister(0x3C, ElementForm::hex(chmask, 8));
    if (!r.isSuccess())
        return r;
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
    KXDebug(200, fn) << command << "from sn" << ElementForm::hex(m_EEsn, 8, true);
    return KXResult::Success;
}

KXResult LevKeypad::toPhysicalLevKeypad(RVModel*, LevKeypad*)
{
    return KXResult::Failure;
}

KXResult LevKeypad::getRegister(unsigned long, QString&)
{
    return KXResult::Failure;
}

KXResult LevKeypad::getRegister(unsigned long, unsigned long&)
{
    return KXResult::Failure;
}

KXResult LevKeypad::setRegister(unsigned long, const QString&)
{
    return KXResult::Failure;
}

KXResult LevKeypad::setRegister(unsigned long, unsigned long, bool)
{
    return KXResult::Failure;
}

void LevKeypad::doSignalXYPositionChanged()
{
    emit signalXYPositionChanged(m_uuid);
}

bool LevKeypad::toDomElementWorker(QDomElement element, int)
{
    element.setAttribute(QStringLiteral("uuid"), ElementForm::uuid(m_uuid));
    element.setAttribute(QStringLiteral("map_name"), m_mapName);
    element.setAttribute(QStringLiteral("sn"), ElementForm::hex(m_EEsn, 8));
    element.setAttribute(QStringLiteral("map_zone_id"), ElementForm::hex(m_zoneId, 4, true));
    element.setAttribute(QStringLiteral("description"), m_description);
    element.setAttribute(QStringLiteral("tbv"), m_tbv ? QStringLiteral("1") : QStringLiteral("0"));
    element.setAttribute(QStringLiteral("networkid"), m_networkId);
    element.setAttribute(QStringLiteral("wsrc"), ElementForm::hex(m_wsrc, 4));
    element.setAttribute(QStringLiteral("prodcode"), ElementForm::hex(m_EEprodCode, 8));
    element.setAttribute(QStringLiteral("hwrev"), ElementForm::hex(m_EEhwRev, 8));
    element.setAttribute(QStringLiteral("fwrevdate"), ElementForm::hex(m_EEfwRevDate, 12));
    element.setAttribute(QStringLiteral("eui64"), ElementForm::hex(m_EEeui64, 16));
    element.setAttribute(QStringLiteral("x"), ElementForm::fixed2(x()));
    element.setAttribute(QStringLiteral("y"), ElementForm::fixed2(y()));
    return true;
}

RVOpenStatus LevKeypad::fromDomElementWorker(RVModel* model, int, bool)
{
    static const char* const fn = "virtual RVOpenStatus LevKeypad::fromDomElementWorker(RVModel*, int, bool)";
    m_uuid = QUuid(getAttribute(QStringLiteral("uuid")));
    if (model && model->getLevKeypadByUUID(m_uuid)) {
        KXDebug(100, fn) << "Item already exists" << ElementForm::uuid(m_uuid);
        return RVOpenStatus::MergeConflict;
    }
    m_mapName = getAttribute(QStringLiteral("map_name")).left(32);
    if (model && !model->disambiguateName(m_mapName, this, RVModel::NameFixture)) {
        KXDebug(100, fn) << "Failed to disambiguateName" << m_mapName;
        return RVOpenStatus::MergeConflict;
    }
    quint64 value = 0;
    const QString sn = getAttribute(QStringLiteral("sn"));
    if (!ElementForm::toUnsigned(sn, 16, ~quint64(0), value)) {
        KXDebug(100, fn) << "Couldn't convert sn from" << sn;
        return RVOpenStatus::ContentError;
    }
    m_EEsn = value;
    const QString zone = getAttribute(QStringLiteral("map_zone_id"));
    if (!ElementForm::toUnsigned(zone, 16, 0xFFFF, value)) {
        KXDebug(100, fn) << "Couldn't convert zone_id from" << zone;
        return RVOpenStatus::ContentError;
    }
    m_zoneId = quint16(value);
    m_description = getAttribute(QStringLiteral("description"));
    // A pending verification survives the file.
    m_tbv = getAttribute(QStringLiteral("tbv")) == QStringLiteral("1");
    const QString wsrc = getAttribute(QStringLiteral("wsrc"));
    if (!wsrc.isEmpty()) {
        if (!ElementForm::toUnsigned(wsrc, 16, 0xFFFF, value)) {
            KXDebug(100, fn) << "Couldn't convert wsrc from" << wsrc;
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
            KXDebug(100, fn) << QStringLiteral("Couldn't convert %1 from").arg(QLatin1String(d.name)) << text;
            return RVOpenStatus::ContentError;
        }
        *d.field = value;
    }
    if (!readPosition(*this))
        return RVOpenStatus::ContentError;
    return RVOpenStatus::Success;
}
