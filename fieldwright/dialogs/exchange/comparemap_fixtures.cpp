// The map comparison of fixtures: matched by serial number; the only step that
// reads the filter's ignore flags. A created fixture is the comparison record
// itself, handed over with handOverPMU.

#include "comparemapdialog.h"

#include "comparemaptext.h"
#include "group.h"
#include "kxdebug.h"
#include "pmu.h"
#include "rvmodel.h"
#include "rvzone.h"

using comparetext::hex;
using comparetext::quoted;
using comparetext::real;
using comparetext::serialFromKey;
using comparetext::uuidText;

namespace {

// The label is the first argument of the create, patch and absent rows alike, so the three kinds
// of fixture row read the same.
const QString kFixture = QStringLiteral("Fixture");
constexpr quint32 kBatteryBackup = 0x80;  // flags bit: battery backup present
// batteriesKept clips to this count, and it bounds the index into m_EEBatteryFWVer in
// fdPatchFixture.
constexpr int kMaxBatteries = 2;          // battery values a record keeps

QString number(quint64 v)
{
    return QString::number(v);
}

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Only the text is coarse: the caller compares the raw levels first. Levels 1 and 2 therefore
// still give a line, with "Unk." on both sides.
QString batteryLevel(quint32 level)
{
    switch (level) {
    case 0x6CCC: return QStringLiteral("CE");
    case 0x5A00: return QStringLiteral("UL");
    default: return QStringLiteral("Unk.");
    }
}

bool hasBatteryBackup(const PMU& p)
{
    return p.m_flags & kBatteryBackup;
}

// The minimum is taken as unsigned, before the conversion to int, so a huge count cannot turn
// negative. A count of 5 gives 2, and 1 stays 1.
int batteriesKept(const PMU& p)
{
    return int(qMin<quint32>(p.m_numBatteries, kMaxBatteries));
}

// A fixture's zone and group in its own model; empty texts for one that is missing.
struct Placement
{
    QString zoneName;
    QString zoneNetwork;
    QString groupName;
};

// Zone and group ids have a meaning only inside one model, so the model passed in must be the one
// that holds the fixture. Callers compare the resulting names, because the same zone may carry id
// 3 in one map and id 8 in the other.
Placement placementOf(RVModel* model, const PMU& p)
{
    Placement where;
    if (const RVZone* zone = model->getRVZonebyID(p.m_zoneId)) {
        where.zoneName = zone->m_name;
        where.zoneNetwork = zone->m_networkId;
    }
    if (const Group* group = model->getGroupByID(p.m_groupId))
        where.groupName = group->m_name;
    return where;
}

}  // namespace

// Works in two passes. The first walks the comparison map and gives a create row for a serial
// number the open map lacks, and otherwise collects differing values for a patch row. The second
// walks the open map for fixtures the comparison map lacks. Nothing is changed here: each command
// carries the serial number text, and the fdCreateFixture and fdPatchFixture handlers look the
// records up again from it.
void CompareMapDialog::populatePMUItems()
{
    RVModel* cmp = comparisonModel();
    for (PMU* p : std::as_const(cmp->m_pmus)) {
        const QString sn = p->getEESNStr();
        PMU* mine = m_model->getPMUbySN(p->m_EEsn);
        if (!mine) {
            addCreateRow(kFixture, sn, QStringLiteral("FdCreateFixture ") + sn);
            continue;
        }
        // From here on a is the comparison fixture and b the open one. Each line is added in that
        // order, so swapping the two would reverse the meaning of a row.
        const PMU& a = *p;
        const PMU& b = *mine;
        const Placement here = placementOf(cmp, a);
        const Placement there = placementOf(m_model, b);
        CompareLines lines;
        // Taking both values as quint64 lets one helper serve integer fields of different widths.
        // Equal values add nothing.
        const auto numbers = [&lines](const QString& label, quint64 x, quint64 y) {
            if (x != y)
                lines.add(label, number(x), number(y));
        };
        const auto flags = [&lines](const QString& label, bool x, bool y) {
            if (x != y)
                lines.add(label, flag(x), flag(y));
        };
        const auto texts = [&lines](const QString& label, const QString& x, const QString& y) {
            if (x != y)
                lines.add(label, x, y);
        };

        if (a.m_mapName != b.m_mapName)
            lines.add(tr("Name"), quoted(a.m_mapName), quoted(b.m_mapName));
        // The ignore flag only keeps the line out of the row. fdPatchFixture does not read it, so
        // a row applied because of some other difference still copies the synced name.
        if (!ignoreName && a.m_EEname != b.m_EEname)
            lines.add(tr("Synced Name"), quoted(a.m_EEname), quoted(b.m_EEname));
        // Coordinates are compared exactly, with no tolerance, so even a tiny move counts as a
        // difference.
        if (a.x() != b.x())
            lines.add(tr("X"), real(a.x()), real(b.x()));
        if (a.y() != b.y())
            lines.add(tr("Y"), real(a.y()), real(b.y()));
        texts(tr("Network"), a.m_networkId, b.m_networkId);
        // The zone is compared through two texts. Zones of the same name on different networks
        // give only the second line, and a fixture without a zone compares as two empty texts.
        texts(tr("Zone Name"), here.zoneName, there.zoneName);
        texts(tr("Zone Network"), here.zoneNetwork, there.zoneNetwork);
        // Group names are compared, not ids, since fdCreateGroup lets the open map choose its own
        // id for a group.
        if (!ignoreGroup && here.groupName != there.groupName)
            lines.add(tr("Group"), quoted(here.groupName), quoted(there.groupName));
        if (!ignoreProdCode && a.m_EEprodCode != b.m_EEprodCode)
            lines.add(tr("Prod Code"), hex(a.m_EEprodCode, 8), hex(b.m_EEprodCode, 8));
        if (!ignoreFirmwareVers && a.m_EEfwRevDate != b.m_EEfwRevDate)
            lines.add(tr("FW"), a.getEEfwRevDateStr(), b.getEEfwRevDateStr());
        // Many settings exist twice, as a map value and as the value synced with the device. Each
        // copy is compared with its own counterpart, so a setting may give one line, two or none.
        numbers(tr("DH Enabled"), a.m_mapDaylight, b.m_mapDaylight);
        flags(tr("Synced DH Enabled"), a.getEEDaylightHarvestingEnabled(), b.getEEDaylightHarvestingEnabled());
        numbers(tr("Ambient Active"), a.m_mapAmbActLev, b.m_mapAmbActLev);
        numbers(tr("EE Ambient Active"), a.m_EEAmbActLev, b.m_EEAmbActLev);
        numbers(tr("Ambient Inactive"), a.m_mapAmbInactLev, b.m_mapAmbInactLev);
        numbers(tr("EE Ambient Inactive"), a.m_EEAmbInactLev, b.m_EEAmbInactLev);
        numbers(tr("Ambient Env. Gain"), a.m_mapAmbEnvGain, b.m_mapAmbEnvGain);
        numbers(tr("EE Ambient Env. Gain"), a.m_EEAmbientEnvironmentGain, b.m_EEAmbientEnvironmentGain);
        numbers(tr("Ambient Off Hyst."), a.m_mapAmbOffHyst, b.m_mapAmbOffHyst);
        numbers(tr("EE Ambient Off Hyst."), a.m_EEAmbOffHyst, b.m_EEAmbOffHyst);
        numbers(tr("Ambient On Hyst."), a.m_mapAmbOnHyst, b.m_mapAmbOnHyst);
        numbers(tr("EE Ambient On Hyst."), a.m_EEAmbOnHyst, b.m_EEAmbOnHyst);
        numbers(tr("Ambient at 0"), a.m_dhAmb0, b.m_dhAmb0);
        numbers(tr("Ambient at 1"), a.m_dhAmb1, b.m_dhAmb1);
        numbers(tr("Ambient at 100"), a.m_dhAmb100, b.m_dhAmb100);
        numbers(tr("Meter at 1"), a.m_dhMeter1, b.m_dhMeter1);
        numbers(tr("Meter at 100"), a.m_dhMeter100, b.m_dhMeter100);
        numbers(tr("Active Target Level"), a.m_mapDhActiveTargetLevel, b.m_mapDhActiveTargetLevel);
        numbers(tr("Active Target"), a.m_EEDhActiveTargetLevel, b.m_EEDhActiveTargetLevel);
        // The map and the device inactive targets share one label.
        numbers(tr("Inactive Target"), a.m_mapDhInactiveTargetLevel, b.m_mapDhInactiveTargetLevel);
        numbers(tr("Inactive Target"), a.m_EEDhInactiveTargetLevel, b.m_EEDhInactiveTargetLevel);
        flags(tr("Sensor Calibrated"), a.ambientSensorCalibrated(), b.ambientSensorCalibrated());
        flags(tr("Use Ambient Sensor"), a.useAmbientSensor(), b.useAmbientSensor());
        flags(tr("Uses Generator Levels"), a.usesGeneratorLevels(), b.usesGeneratorLevels());
        flags(tr("CM"), a.isCoordinationMaster(), b.isCoordinationMaster());
        if (a.m_fixtureCharacterizationUuid != b.m_fixtureCharacterizationUuid)
            lines.add(tr("Fixture Char"), uuidText(a.m_fixtureCharacterizationUuid),
                      uuidText(b.m_fixtureCharacterizationUuid));
        // The count has its own line because the child loops below stop at the comparison
        // fixture's count. With 1 child there and 3 here, only child 0 is compared, and this line,
        // 1 against 3, is what tells of the other two.
        numbers(tr("Children"), a.m_daliChildCount, b.m_daliChildCount);
        numbers(tr("Expected Children"), a.m_expectedDaliChildCount, b.m_expectedDaliChildCount);
        // Children by the comparison fixture's count; one the open fixture lacks reads as 0.
        // These lines are upper case as a whole, label included.
        const int children = a.m_daliChildCount;
        // Product codes and serial numbers have separate loops so that the code lines of all
        // children come before the serial lines.
        for (int i = 0; i < children; ++i) {
            const quint64 x = a.getDaliChildProdCode(quint8(i));
            const quint64 y = b.getDaliChildProdCode(quint8(i));
            if (x != y)
                lines.add(tr("Child %1 ProdCode").arg(i).toUpper(), hex(x, 12).toUpper(), hex(y, 12).toUpper());
        }
        for (int i = 0; i < children; ++i) {
            const quint64 x = a.getDaliChildSerialNumber(quint8(i));
            const quint64 y = b.getDaliChildSerialNumber(quint8(i));
            if (x != y)
                lines.add(tr("Child %1 SN").arg(i).toUpper(), hex(x, 12).toUpper(), hex(y, 12).toUpper());
        }
        texts(tr("Description"), a.m_description, b.m_description);
        // With battery backup on one side only, the battery values say nothing.
        if (hasBatteryBackup(a) != hasBatteryBackup(b)) {
            flags(tr("Batteries"), hasBatteryBackup(a), hasBatteryBackup(b));
        } else {
            // Reached when both fixtures have battery backup and also when neither has, so stored
            // battery values are compared even with the bit clear on both sides.
            numbers(tr("Battery Ct"), a.m_numBatteries, b.m_numBatteries);
            if (a.m_batteryBackupLightLevel != b.m_batteryBackupLightLevel)
                lines.add(tr("Battery Level"), batteryLevel(a.m_batteryBackupLightLevel),
                          batteryLevel(b.m_batteryBackupLightLevel));
            texts(tr("Battery FW"), a.getEEBatteryFWVersionStr(), b.getEEBatteryFWVersionStr());
        }
        // Every matched fixture gets here, even with no differing value, so addPatchRow also
        // receives empty line sets.
        addPatchRow(kFixture, sn, lines, QStringLiteral("PatchFixture ") + sn);
    }
    // The reverse pass only looks for missing serial numbers, because fixtures present in both
    // maps were handled above.
    for (PMU* p : std::as_const(m_model->m_pmus)) {
        if (!cmp->getPMUbySN(p->m_EEsn))
            addAbsentRow(kFixture, p->getEESNStr());
    }
}

// Prepares the comparison record in place, then hands it over as the last step. Everything the
// record refers to must be settled before that: the zone has to exist in the open map, the group
// id has to be translated, and the map name has to be free. A return before the handover leaves
// the fixture in the comparison model.
void CompareMapDialog::fdCreateFixture(QString& key)
{
    static const char* fn = "void CompareMapDialog::fdCreateFixture(QString&)";
    quint64 sn = 0;
    // serialFromKey gets fn along with the key, and on failure the handler ends before either
    // model is touched.
    if (!serialFromKey(key, sn, fn))
        return;
    RVModel* cmp = comparisonModel();
    PMU* source = cmp->getPMUbySN(sn);
    if (!source) {
        KXDebug(1, fn) << "Bug! Didn't find cmpPMU:" << key;
        return;
    }
    RVZone* sourceZone = cmp->getRVZonebyID(source->m_zoneId);
    // A fixture whose zone id names no zone in its own map is not created, since there is no uuid
    // from which to find or make the target zone.
    if (!sourceZone) {
        KXDebug(1, fn) << "BUG! Failed to get/create mapZone";
        return;
    }
    // By uuid, unlike the zone rows, which match by name.
    if (!m_model->getRVZonebyUUID(sourceZone->m_uuid)) {
        QString zoneKey = uuidText(sourceZone->m_uuid);
        fdCreateZone(zoneKey);
    }
    // The zone is looked up again rather than assumed, because fdCreateZone may have just made it
    // and its outcome is not otherwise known here.
    RVZone* target = m_model->getRVZonebyUUID(sourceZone->m_uuid);
    if (!target) {
        KXDebug(1, fn) << "BUG! Failed to get/create mapZone";
        return;
    }
    // This runs for an already existing zone too, so the network of the source zone is present
    // before the fixture arrives.
    if (!m_model->getRVNetworkByNwid(sourceZone->m_networkId))
        m_model->createRVNetwork(sourceZone->m_networkId);
    // Ids are translated by way of the name: if "Hall" is group 4 in the comparison map and 9 in
    // the open one, the record changes from 4 to 9. It must happen while the record still holds
    // the comparison map's id.
    if (const Group* group = cmp->getGroupByID(source->m_groupId)) {
        if (const Group* mine = m_model->getGroupByName(group->m_name))
            source->m_groupId = mine->m_id;
    }
    // Map names are unique in a map: the first free " n" is appended.
    if (m_model->getPMUbyName(source->m_mapName)) {
        for (int n = 1; n <= 999; ++n) {
            const QString candidate = source->m_mapName + QLatin1Char(' ') + QString::number(n);
            if (m_model->getPMUbyName(candidate))
                continue;
            source->m_mapName = candidate;
            // Counts renamed fixtures, not tries: the loop ends right after this.
            ++fixtureRenameCount;
            break;
        }
    }
    // The record itself moves to the open map; the comparison model lets go of it.
    if (!handOverPMU(source, target->m_uuid))
        KXDebug(1, fn) << "BUG! Failed to create cmpPMU";
}

// Copies values into the existing open fixture, and the comparison record stays where it is. The
// order matters in three places: the child count is set before the children, the battery count
// before the battery loops, and the device values are compared before they are overwritten.
void CompareMapDialog::fdPatchFixture(QString& key)
{
    static const char* fn = "void CompareMapDialog::fdPatchFixture(QString&)";
    quint64 sn = 0;
    if (!serialFromKey(key, sn, fn))
        return;
    RVModel* cmp = comparisonModel();
    PMU* source = cmp->getPMUbySN(sn);
    PMU* target = m_model->getPMUbySN(sn);
    // Both records are needed. A missing one is logged, and the target is not touched.
    if (!source || !target) {
        KXDebug(1, fn) << "Bug! Didn't find PMU:" << key;
        return;
    }
    PMU& s = *source;
    PMU& t = *target;
    if (const RVZone* zone = cmp->getRVZonebyID(s.m_zoneId)) {
        // Only the zone id: colour and ramp speeds stay as they are.
        if (const RVZone* mine = m_model->getRVZonebyName(zone->m_name))
            t.m_zoneId = mine->m_zoneId;
    }

    // The map values.
    t.m_mapName = s.m_mapName;
    t.setX(s.x());
    t.setY(s.y());
    t.m_mapDaylight = s.m_mapDaylight;
    t.m_mapAmbActLev = s.m_mapAmbActLev;
    t.m_mapAmbInactLev = s.m_mapAmbInactLev;
    t.m_mapAmbEnvGain = s.m_mapAmbEnvGain;
    t.m_mapAmbOffHyst = s.m_mapAmbOffHyst;
    t.m_mapAmbOnHyst = s.m_mapAmbOnHyst;
    t.m_dhAmb0 = s.m_dhAmb0;
    t.m_dhAmb1 = s.m_dhAmb1;
    t.m_dhAmb100 = s.m_dhAmb100;
    t.m_dhMeter1 = s.m_dhMeter1;
    t.m_dhMeter100 = s.m_dhMeter100;
    t.m_mapDhActiveTargetLevel = s.m_mapDhActiveTargetLevel;
    t.m_EEDhActiveTargetLevel = s.m_EEDhActiveTargetLevel;
    t.m_mapDhInactiveTargetLevel = s.m_mapDhInactiveTargetLevel;
    t.m_EEDhInactiveTargetLevel = s.m_EEDhInactiveTargetLevel;
    t.setAmbientSensorCalibrated(s.ambientSensorCalibrated());
    t.setUseAmbientSensor(s.useAmbientSensor());
    t.setUseGeneratorLevels(s.usesGeneratorLevels());
    t.setIsCoordinationMaster(s.isCoordinationMaster());
    t.m_fixtureCharacterizationUuid = s.m_fixtureCharacterizationUuid;
    t.m_description = s.m_description;
    // Set before the loop below, which runs to the target's count and writes each child by index.
    t.setDaliChildCount(s.m_daliChildCount);
    t.m_expectedDaliChildCount = s.m_expectedDaliChildCount;
    for (int i = 0; i < t.m_daliChildCount; ++i) {
        t.setDaliChildProdCode(quint8(i), s.getDaliChildProdCode(quint8(i)));
        t.setDaliChildSerialNumber(quint8(i), s.getDaliChildSerialNumber(quint8(i)));
    }
    // Replaces the one battery bit and keeps the other flags of the target. With t at 0x05 and s
    // at 0x82, the first part gives 0x05, the second 0x80, and the result is 0x85. Copying m_flags
    // whole would bring over the unrelated 0x02.
    t.m_flags = (t.m_flags & ~kBatteryBackup) | (s.m_flags & kBatteryBackup);
    // Counts 0, 1 and 2 are taken over, but 3 or more become 0 rather than 2. In that case the
    // battery loops below do nothing, and the target's stored firmware versions stay.
    t.m_numBatteries = s.m_numBatteries < 3 ? s.m_numBatteries : 0;

    if (const Group* group = cmp->getGroupByID(s.m_groupId)) {
        // As with the zone, a group name unknown to the open map leaves the fixture in its present
        // group.
        if (const Group* mine = m_model->getGroupByName(group->m_name))
            t.m_groupId = mine->m_id;
    }

    // Changed device values mark the fixture to be verified; the patch never clears the mark.
    const int batteries = batteriesKept(t);
    // This has to run before the device values are copied, or both sides would be equal and the
    // mark would never be set. m_EEpicFwCode takes part although populatePMUItems gives it no
    // line, so a fixture may be marked for a value its row did not show.
    bool deviceChanged = t.m_EEname != s.m_EEname || t.m_EEfwRevDate != s.m_EEfwRevDate ||
                         t.m_EEprodCode != s.m_EEprodCode || t.m_EEpicFwCode != s.m_EEpicFwCode ||
                         t.m_networkId != s.m_networkId ||
                         t.getEEDaylightHarvestingEnabled() != s.getEEDaylightHarvestingEnabled() ||
                         t.m_EEAmbActLev != s.m_EEAmbActLev || t.m_EEAmbInactLev != s.m_EEAmbInactLev ||
                         t.m_EEAmbientEnvironmentGain != s.m_EEAmbientEnvironmentGain ||
                         t.m_EEAmbOffHyst != s.m_EEAmbOffHyst || t.m_EEAmbOnHyst != s.m_EEAmbOnHyst ||
                         t.m_batteryBackupLightLevel != s.m_batteryBackupLightLevel;
    for (int i = 0; i < batteries; ++i)
        deviceChanged = deviceChanged || t.m_EEBatteryFWVer[i] != s.m_EEBatteryFWVer[i];
    if (deviceChanged)
        t.m_tbv = true;

    // The device values.
    t.m_EEname = s.m_EEname;
    t.m_EEprodCode = s.m_EEprodCode;
    t.m_EEfwRevDate = s.m_EEfwRevDate;
    t.m_EEpicFwCode = s.m_EEpicFwCode;
    t.m_networkId = s.m_networkId;
    t.setEEDaylightHarvestingEnabled(s.getEEDaylightHarvestingEnabled());
    t.m_EEAmbActLev = s.m_EEAmbActLev;
    t.m_EEAmbInactLev = s.m_EEAmbInactLev;
    t.m_EEAmbientEnvironmentGain = s.m_EEAmbientEnvironmentGain;
    t.m_EEAmbOffHyst = s.m_EEAmbOffHyst;
    t.m_EEAmbOnHyst = s.m_EEAmbOnHyst;
    t.m_batteryBackupLightLevel = s.m_batteryBackupLightLevel;
    // The same bound as in the test above, so the versions copied are exactly those that were
    // compared. Slots past the count keep their old content.
    for (int i = 0; i < batteries; ++i)
        t.m_EEBatteryFWVer[i] = s.m_EEBatteryFWVer[i];
}
