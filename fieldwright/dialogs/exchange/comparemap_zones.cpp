// The map comparison of zones: matched by name ignoring letter case; a zone's
// lighting rule and room are compared and patched with it.

#include "comparemapdialog.h"

#include "comparemaptext.h"
#include "kxdebug.h"
#include "rvmodel.h"
#include "rvroom.h"
#include "rvrule.h"
#include "rvzone.h"

using comparetext::uuidText;

namespace {

const QString kZone = QStringLiteral("Zone");

QString roomName(RVModel* model, const RVZone* zone)
{
    const RVRoom* room = model->getRVRoombyUUID(zone->m_roomUuid);
    return room ? room->m_name : QString();
}

void copyRuleLevels(RVRule* target, const RVRule* source)
{
    if (!target || !source)
        return;
    target->m_activeLevel = source->m_activeLevel;
    target->m_inactiveLevel = source->m_inactiveLevel;
    target->m_delay = source->m_delay;
}

// The open map's room named like the source room, ignoring case; made with
// the source's name and description when there is none.
RVRoom* matchingRoom(RVModel* model, const RVRoom* source, const char* fn)
{
    if (!source)
        return nullptr;
    if (RVRoom* room = model->getRVRoombyName(source->m_name))
        return room;
    QUuid uuid;
    model->createRVRoom(uuid);
    RVRoom* room = model->getRVRoombyUUID(uuid);
    if (!room) {
        KXDebug(1, fn) << "Bug! Didn't find/create mapRoom:" << uuidText(uuid);
        return nullptr;
    }
    room->m_name = source->m_name;
    room->m_description = source->m_description;
    return room;
}

}  // namespace

void CompareMapDialog::populateZoneItems()
{
    RVModel* cmp = comparisonModel();
    for (RVZone* z : std::as_const(cmp->m_zones)) {
        const QString key = uuidText(z->m_uuid);
        RVZone* mine = m_model->getRVZonebyName(z->m_name);
        if (!mine) {
            addCreateRow(kZone, z->m_name, QStringLiteral("FdCreateZone ") + key);
            continue;
        }
        const auto number = [](qint64 v) { return QString::number(v); };
        CompareLines lines;
        if (z->m_networkId != mine->m_networkId)
            lines.add(tr("Network"), z->m_networkId, mine->m_networkId);
        // A zone without its rule (the map's validation removes such zones) shows no rule lines.
        const RVRule* rule = cmp->getRVRulebyUUID(z->m_ruleUuid);
        const RVRule* myRule = m_model->getRVRulebyUUID(mine->m_ruleUuid);
        if (rule && myRule) {
            if (rule->m_activeLevel != myRule->m_activeLevel)
                lines.add(tr("Active Level"), number(rule->m_activeLevel), number(myRule->m_activeLevel));
            if (rule->m_inactiveLevel != myRule->m_inactiveLevel)
                lines.add(tr("Inactive Level"), number(rule->m_inactiveLevel), number(myRule->m_inactiveLevel));
            if (rule->m_delay != myRule->m_delay)
                lines.add(tr("Sensor Delay"), number(rule->m_delay), number(myRule->m_delay));
        }
        if (z->m_rampUpSpeed != mine->m_rampUpSpeed)
            lines.add(tr("Ramp Up"), number(z->m_rampUpSpeed), number(mine->m_rampUpSpeed));
        if (z->m_rampDownSpeed != mine->m_rampDownSpeed)
            lines.add(tr("Ramp Down"), number(z->m_rampDownSpeed), number(mine->m_rampDownSpeed));
        if (z->m_temperature != mine->m_temperature)
            lines.add(tr("Temp"), number(z->m_temperature), number(mine->m_temperature));
        if (z->m_description != mine->m_description)
            lines.add(tr("Description"), z->m_description, mine->m_description);
        // Each flag shows its own bit value: 0, or 1, 2, 4 or 16.
        const struct
        {
            quint32 bit;
            QString label;
        } flags[] = {
            {RVZone::IgnoreOccupancy, tr("Ignore Occ. Sensors")},
            {RVZone::SafetyLighting, tr("Safety Lighting")},
            {RVZone::CoordinationEnabled, tr("Coordination Enabled")},
            {RVZone::DaylightHarvesting, tr("DH Enabled")},
        };
        for (const auto& f : flags) {
            if ((z->m_flags & f.bit) != (mine->m_flags & f.bit))
                lines.add(f.label, number(z->m_flags & f.bit), number(mine->m_flags & f.bit));
        }
        const QString room = roomName(cmp, z);
        const QString myRoom = roomName(m_model, mine);
        if (room != myRoom)
            lines.add(tr("Room"), room, myRoom);
        addPatchRow(kZone, z->m_name, lines, QStringLiteral("PatchZone ") + key);
    }
    for (RVZone* z : std::as_const(m_model->m_zones)) {
        if (!cmp->getRVZonebyName(z->m_name))
            addAbsentRow(kZone, z->m_name);
    }
}

void CompareMapDialog::fdCreateZone(QString& key)
{
    static const char* fn = "void CompareMapDialog::fdCreateZone(QString&)";
    RVModel* cmp = comparisonModel();
    RVZone* source = cmp->getRVZonebyUUID(QUuid(key));
    if (!source) {
        KXDebug(1, fn) << "Bug! Didn't find cmpZone" << key;
        return;
    }
    RVZone* zone = m_model->createNewZone();
    // A zone renamed in one of the maps still holds the uuid here; the new
    // zone keeps its own then, so that no two zones of the map share one.
    if (!m_model->getRVZonebyUUID(source->m_uuid))
        zone->m_uuid = source->m_uuid;
    zone->m_name = source->m_name;
    zone->m_networkId = source->m_networkId;
    zone->m_flags = source->m_flags;
    zone->m_rampUpSpeed = source->m_rampUpSpeed;
    zone->m_rampDownSpeed = source->m_rampDownSpeed;
    zone->setTemperature(source->temperature());
    zone->m_description = source->m_description;
    copyRuleLevels(m_model->getRVRulebyUUID(zone->m_ruleUuid), cmp->getRVRulebyUUID(source->m_ruleUuid));

    // A source zone without a room (validation removes those) leaves the zone without one.
    if (RVRoom* room = matchingRoom(m_model, cmp->getRVRoombyUUID(source->m_roomUuid), fn))
        zone->m_roomUuid = room->m_uuid;
}

void CompareMapDialog::fdPatchZone(QString& key)
{
    static const char* fn = "void CompareMapDialog::fdPatchZone(QString&)";
    RVModel* cmp = comparisonModel();
    RVZone* source = cmp->getRVZonebyUUID(QUuid(key));
    RVZone* target = source ? m_model->getRVZonebyName(source->m_name) : nullptr;
    if (!target) {
        KXDebug(1, fn) << "Bug! Didn't find zone:" << key;
        return;
    }
    target->m_name = source->m_name;
    target->m_networkId = source->m_networkId;
    target->m_description = source->m_description;
    target->setTemperature(source->temperature());
    target->m_flags = source->m_flags;
    target->m_rampUpSpeed = source->m_rampUpSpeed;
    target->m_rampDownSpeed = source->m_rampDownSpeed;
    copyRuleLevels(m_model->getRVRulebyUUID(target->m_ruleUuid), cmp->getRVRulebyUUID(source->m_ruleUuid));

    if (RVRoom* room = matchingRoom(m_model, cmp->getRVRoombyUUID(source->m_roomUuid), fn))
        target->m_roomUuid = room->m_uuid;
}
