/*
 * Reads and writes a zone's map element, bringing older map versions to the current fields, and
 * sums up the state of the zone's devices. Reading also works on the model: it records skipped
 * zones, creates a missing network and renames the zone's rule. The order of steps matters, since
 * the duplicate check needs the parsed id, and the network and rule steps need the network id and
 * name settled before them. Devices are tied to a zone by the 16-bit zone id alone.
 */
#include "rvzone.h"

#include <QCoreApplication>

#include "kxdebug.h"
#include "mapnumber.h"
#include "pmu.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvrule.h"
#include "sensor.h"

namespace {

constexpr int kMaxNameLength = 32;

// "expanded", "flags" and "temp": empty means absent.
bool readInt(const QString& text, qint32* value, bool* present)
{
    *present = !text.isEmpty();
    // Absent text succeeds and leaves *value untouched. Since the reader below reuses one variable
    // for several attributes, it must test present before using the value, or an earlier
    // attribute's number would leak in.
    return !*present || MapNumber::parseInt32(text, value);
}

}  // namespace

void RVZone::setTemperature(int temperature)
{
    // The previous temperature stays in place when the argument is none of these, so an odd "temp"
    // in a map is logged but does not fail the read.
    if (temperature == 1 || temperature == 2 || temperature == 65535) {
        m_temperature = temperature;
        KXDebug(900, Q_FUNC_INFO) << "New temp for zone" << temperature << m_name;
        return;
    }
    KXDebug(1, Q_FUNC_INFO) << "Illegal temp for zone" << temperature << m_name;
}

bool RVZone::toDomElementWorker(QDomElement element, int)
{
    element.setAttribute(QStringLiteral("uuid"), m_uuid.toString());
    element.setAttribute(QStringLiteral("name"), m_name);
    element.setAttribute(QStringLiteral("zone_id"), MapNumber::hex4(m_zoneId));
    element.setAttribute(QStringLiteral("networkid"), m_networkId);
    element.setAttribute(QStringLiteral("rampUpSpeed"), QString::number(m_rampUpSpeed));
    element.setAttribute(QStringLiteral("rampDownSpeed"), QString::number(m_rampDownSpeed));
    element.setAttribute(QStringLiteral("rule_uuid"), m_ruleUuid.toString());
    element.setAttribute(QStringLiteral("description"), m_description);
    if (!m_roomUuid.isNull())
        element.setAttribute(QStringLiteral("room_uuid"), m_roomUuid.toString());
    element.setAttribute(QStringLiteral("expanded"), m_expanded ? QStringLiteral("1") : QStringLiteral("0"));
    element.setAttribute(QStringLiteral("flags"), QString::number(m_flags));
    element.setAttribute(QStringLiteral("temp"), QString::number(m_temperature));
    return true;
}

RVOpenStatus RVZone::fromDomElementWorker(RVModel* model, int version, bool merge)
{
    if (!model)
        return kxopenstatus::ContentError;

    m_uuid = QUuid(getAttribute(QStringLiteral("uuid")));

    // The id is parsed ahead of the duplicate check because a skipped zone's id has to be recorded
    // in the model.
    quint64 idRead = 0;
    const QString idText = getAttribute(QStringLiteral("zone_id"));
    if (!MapNumber::parseHex64(idText, &idRead))
        return refuse(QStringLiteral("zone_id"), idText);

    if (model->getRVZonebyUUID(m_uuid)) {
        model->m_mergeSkippedZoneIds.append(idRead);
        KXDebug(300, Q_FUNC_INFO) << "Skipping merge of existing zone: " << idRead;
        return kxopenstatus::MergeExists;
    }

    // The name is cut before disambiguation, so that the check sees the shortened text: two long
    // names that differ only after character 32 are the same here.
    m_name = getAttribute(QStringLiteral("name")).left(kMaxNameLength);
    if (!model->disambiguateName(m_name, this, RVModel::NameZone)) {
        KXDebug(100, Q_FUNC_INFO) << "Failed to disambiguateName" << m_name;
        return kxopenstatus::MergeConflict;
    }

    const quint16 low = quint16(idRead & 0xFFFF);
    // Only a merge replaces an id that is already taken. If 0x0012 is in use, m_incomingZoneId
    // keeps 0x0012 and m_zoneId gets the fresh id, or 0 if none could be had.
    if (merge && model->getRVZonebyID(low)) {
        m_incomingZoneId = low;
        bool ok = false;
        const quint16 fresh = model->getUniqueZoneId(ok);
        if (!ok) {
            KXDebug(1, Q_FUNC_INFO) << "Bug! Got a bad zone id back from getUniqueZoneId:" << fresh;
            m_zoneId = 0;
        } else {
            m_zoneId = fresh;
        }
        KXDebug(100, Q_FUNC_INFO) << "Merging changed incoming zone from id" << m_incomingZoneId << "to" << m_zoneId;
    } else {
        m_zoneId = low;
    }

    if (version >= 7) {
        QString nwid = getAttribute(QStringLiteral("networkid"));
        // nwid may be rewritten here, "5" to "A05" for instance, so the network lookup further
        // down uses the rewritten form.
        if (!RVNetwork::validNwid(nwid))
            return refuse(QStringLiteral("networkid"), nwid);
        m_networkId = nwid;
        for (auto [name, speed] : {std::pair{QStringLiteral("rampUpSpeed"), &m_rampUpSpeed},
                                   std::pair{QStringLiteral("rampDownSpeed"), &m_rampDownSpeed}}) {
            // A missing ramp attribute leaves the member as it was, 0 in a new zone, while one
            // that is present but unreadable refuses the zone.
            if (!hasAttribute(name))
                continue;
            const QString text = getAttribute(name);
            if (!MapNumber::parseUInt32(text, speed))
                return refuse(name, text);
        }
    } else {
        quint64 panid = 0;
        quint64 chmask = 0;
        const QString panText = getAttribute(QStringLiteral("pan_id"));
        if (!MapNumber::parseHex64(panText, &panid))
            return refuse(QStringLiteral("pan_id"), panText);
        const QString maskText = getAttribute(QStringLiteral("chmask"));
        if (!MapNumber::parseHex64(maskText, &chmask))
            return refuse(QStringLiteral("chmask"), maskText);
        quint32 group = 0;
        quint32 freq = 0;
        bool encrypted = false;
        // Maps before version 7 carry radio values in place of an id: PAN id 0x0050C2BDAF000103
        // with mask 0x1000000 gives group 2 and index 3, stored as B03. A mask that does not fit
        // the index is refused.
        if (!RVNetwork::groupAndFreqFromPanidAndChmask(panid, chmask, &group, &freq, &encrypted))
            return refuse(QStringLiteral("pan_id and chmask"), panText + QLatin1Char(' ') + maskText);
        m_networkId = RVNetwork::nwidFromGroupAndFreq(group, freq, encrypted);
    }

    if (!model->getRVNetworkByNwid(m_networkId))
        model->createRVNetwork(m_networkId);

    m_ruleUuid = QUuid(getAttribute(QStringLiteral("rule_uuid")));
    // The rule is renamed only if it is already in the model, and after the zone's own name has
    // been settled.
    if (RVRule* rule = model->getRVRulebyUUID(m_ruleUuid))
        rule->m_name = QCoreApplication::translate("RVZone", "Default rule for %1").arg(m_name);

    m_description = getAttribute(QStringLiteral("description"));
    m_roomUuid = QUuid(getAttribute(QStringLiteral("room_uuid")));

    qint32 value = 0;
    bool present = false;
    if (version >= 3) {
        const QString text = getAttribute(QStringLiteral("expanded"));
        // From version 3 on this attribute is required, unlike "flags" and "temp", which may be
        // absent.
        if (!readInt(text, &value, &present) || !present)
            return refuse(QStringLiteral("expanded"), text);
        m_expanded = value != 0;
    } else {
        m_expanded = false;
    }
    const QString flags = getAttribute(QStringLiteral("flags"));
    if (!readInt(flags, &value, &present))
        return refuse(QStringLiteral("flags"), flags);
    // Up to version 7 the DaylightHarvesting bit is added: a stored 5 becomes 5 | 16 = 21, while
    // version 8 keeps 5. With no attribute, m_flags keeps its current value.
    if (present)
        m_flags = quint32(value) | (version <= 7 ? quint32(DaylightHarvesting) : 0u);
    const QString temp = getAttribute(QStringLiteral("temp"));
    if (!readInt(temp, &value, &present))
        return refuse(QStringLiteral("temp"), temp);
    if (present)
        setTemperature(value);
    return kxopenstatus::Success;
}

int RVZone::getCommState(RVModel* model) const
{
    if (!model)
        return 0;
    bool differs = false;
    bool matches = false;
    // States other than 1 and 2 set neither flag, so a zone with no devices, or with only such
    // states, ends at 0.
    const auto note = [&](int state) {
        differs |= state == 2;
        matches |= state == 1;
    };
    for (PMU* p : std::as_const(model->m_pmus)) {
        if (p->m_zoneId == m_zoneId)
            note(p->getCommState(model));
    }
    for (Sensor* s : std::as_const(model->m_sensors)) {
        if (s->m_zoneId == m_zoneId)
            note(s->getCommState(model));
    }
    // One differing device outweighs any number that match: states 1, 0 and 2 give 2, while 1 and
    // 0 give 1.
    return differs ? 2 : matches ? 1 : 0;
}
