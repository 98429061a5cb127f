// The map comparison of groups, sensor groups, background images and sensors:
// their populate steps and apply handlers. Groups are matched by name, sensor
// groups by id, sensors by serial number; each map may hold one background
// image. Sensor creation hands the comparison record over with handOverSensor.

#include "comparemapdialog.h"
#include "comparemaptext.h"

#include <QMessageBox>
#include <QRectF>

#include <algorithm>
#include <cmath>

#include "group.h"
#include "kxdebug.h"
#include "mapbackgroundimage.h"
#include "prompts.h"
#include "rvmodel.h"
#include "rvzone.h"
#include "sensor.h"
#include "sensorgroup.h"

using comparetext::quoted;
using comparetext::real;
using comparetext::serialFromKey;

namespace {

const QString kGroup = QStringLiteral("Group");
// Serves both as the kind of a sensor group with no more specific type and as the kind of each
// absent sensor group.
const QString kSensorGroup = QStringLiteral("Sensor Group");
const QString kImage = QStringLiteral("Background Image");
const QString kSensor = QStringLiteral("Sensor");
const QString kUnknownMime = QStringLiteral("unknown");

// Group and sensor group keys: an unsigned decimal number; anything else,
// or a number beyond 32 bits, reads as 0.
quint32 decimalKey(const QString& key)
{
    bool ok = false;
    // The base is fixed at 10, so "0x10" is refused and reads as 0, as do "-1" and "4294967296".
    // The callers then look up 0 like any other id.
    const quint32 v = key.toUInt(&ok, 10);
    return ok ? v : 0;
}

QString sensorGroupKind(qint32 type)
{
    switch (type) {
    case 1: return QStringLiteral("Power Meter Group");
    case 3: return QStringLiteral("Temp/Rh Sensor Group");
    default: return kSensorGroup;
    }
}

// The id is part of the label because it is what sensor groups are matched by: a group named "Lab"
// with id 7 reads "Lab (7)".
QString sensorGroupLabel(const SensorGroup* g)
{
    return QStringLiteral("%1 (%2)").arg(g->m_name).arg(g->m_id);
}

// The name of a group's parent in the group's own map; a parent id naming no
// group there reads as an empty name.
QString parentName(RVModel* model, const Group* g)
{
    const Group* parent = model->getGroupByID(g->m_parentId);
    return parent ? parent->m_name : QString();
}

QString rectText(const QRectF& r)
{
    // The order is position, then size, so the last two numbers are width and height and not the
    // opposite corner.
    return QStringLiteral("{%1, %2, %3, %4}").arg(real(r.x()), real(r.y()), real(r.width()), real(r.height()));
}

// Copies everything the comparison looks at, but not the id: fdCreateImage gives the id to the
// constructor, and fdPatchImage leaves the target its own. A field newly added to the comparison
// must be added here too, or its difference would survive a patch.
void copyImage(MapBackgroundImage* target, const MapBackgroundImage* source)
{
    target->m_data = source->m_data;
    target->m_name = source->m_name;
    target->m_mimeType = source->m_mimeType;
    target->m_scale = source->m_scale;
    target->m_opacity = source->m_opacity;
    target->m_size = source->m_size;
    target->m_clipRect = source->m_clipRect;
    target->m_mapBounds = source->m_mapBounds;
}

// A zone's network id; a sensor whose zone id names no zone has none.
QString zoneNetwork(const RVZone* zone)
{
    return zone ? zone->m_networkId : QString();
}

}  // namespace

// The tolerance is relative, one part in 10^12 of the smaller magnitude. For 1000 and
// 1000.0000000001 the distance is about 1e-10, scaled to about 100, which is at most 1000, so they
// are equal; 1000.00001 scales to about 1e7 and differs. A NaN on either side makes the result
// false.
bool comparemap::fuzzyEqual(double a, double b)
{
    const double d = std::fabs(a - b);
    // A relative test fails at zero: the smaller magnitude would be 0, and only an exact match
    // could pass. An absolute limit takes over, so 0 and 1e-13 are equal.
    if (a == 0.0 || b == 0.0)
        return d <= 1e-12;
    return d * 1e12 <= std::min(std::fabs(a), std::fabs(b));
}

// Each of the four numbers is judged by its own size, so a large width does not loosen the test
// for a small x.
bool comparemap::fuzzyEqual(const QRectF& a, const QRectF& b)
{
    return fuzzyEqual(a.x(), b.x()) && fuzzyEqual(a.y(), b.y()) && fuzzyEqual(a.width(), b.width()) &&
           fuzzyEqual(a.height(), b.height());
}

// ---- groups ----

void CompareMapDialog::populateGroupItems()
{
    // Both passes match by name, so a renamed group appears as one group to create and another
    // that is absent, not as a changed one.
    RVModel* cmp = comparisonModel();
    for (Group* g : std::as_const(cmp->m_groups)) {
        // This is the id in the comparison map, and the handlers must resolve it there. The open
        // map may use the same number for another group.
        const QString id = QString::number(g->m_id);
        Group* mine = m_model->getGroupByName(g->m_name);
        if (!mine) {
            addCreateRow(kGroup, g->m_name, QStringLiteral("FdCreateGroup ") + id);
            continue;
        }
        CompareLines lines;
        // Parents are compared by name for the same reason, each looked up in its own model. Two
        // groups whose parent ids name no group both give an empty text and count as equal.
        const QString theirParent = parentName(cmp, g);
        const QString myParent = parentName(m_model, mine);
        if (theirParent != myParent)
            lines.add(QStringLiteral("Parent"), theirParent, myParent);
        addPatchRow(kGroup, g->m_name, lines, QStringLiteral("PatchGroup ") + id);
    }
    for (Group* g : std::as_const(m_model->m_groups)) {
        if (!cmp->getGroupByName(g->m_name))
            addAbsentRow(kGroup, g->m_name);
    }
}

// Adds the group first and attaches it to its parent second, both by name. Unlike fixtures and
// sensors, the comparison record is not handed over.
void CompareMapDialog::fdCreateGroup(QString& key)
{
    static const char* fn = "void CompareMapDialog::fdCreateGroup(QString&)";
    RVModel* cmp = comparisonModel();
    // An unreadable key arrives as 0 and is looked up as that id. If no group has it, the handler
    // logs the key and ends.
    Group* source = cmp->getGroupByID(quint16(decimalKey(key)));
    if (!source) {
        KXDebug(1, fn) << "Bug! Didn't find cmpGroup:" << key;
        return;
    }
    const Group* sourceParent = cmp->getGroupByID(source->m_parentId);
    // The new group takes the lowest free id of the open map, under the root.
    m_model->createGroup(0, source->m_name);
    // The open map chose the id of the new group, so the group is fetched by its name.
    Group* created = m_model->getGroupByName(source->m_name);
    if (!created) {
        KXDebug(1, fn) << "Bug! Failed to create mapGroup:" << key;
        return;
    }
    // A parent that the open map lacks (or gets from a later row) leaves it under the root.
    Group* parent = sourceParent ? m_model->getGroupByName(sourceParent->m_name) : nullptr;
    // Ending here is a normal outcome and gives no message. A later comparison shows the
    // difference as a Parent line, which fdPatchGroup can settle once the parent exists.
    if (!parent)
        return;
    // A true result means the move was accepted. Otherwise the group has still been created, and
    // only its parent remains to be reported.
    if (created->setParentID(m_model, parent->m_id))
        return;
    KXDebug(1, fn) << "Group setParentID failed" << created->m_id << parent->m_id;
    Prompts::warning(this, tr("Group setParentID failed"),
                     tr("Group setParentID failed. This should never happen. Contact support."), QMessageBox::Ok);
}

void CompareMapDialog::fdPatchGroup(QString& key)
{
    static const char* fn = "void CompareMapDialog::fdPatchGroup(QString&)";
    RVModel* cmp = comparisonModel();
    Group* source = cmp->getGroupByID(quint16(decimalKey(key)));
    if (!source) {
        KXDebug(1, fn) << "Bug! Didn't find cmpGroup:" << key;
        return;
    }
    // The key and the parent id belong to the comparison map. From there only names cross over to
    // the open map, where target and parent are found again.
    const Group* sourceParent = cmp->getGroupByID(source->m_parentId);
    Group* target = m_model->getGroupByName(source->m_name);
    Group* parent = sourceParent ? m_model->getGroupByName(sourceParent->m_name) : nullptr;
    // Without a group of the parent's name in the open map there is nowhere to move the target, so
    // it keeps its place and no warning is shown.
    if (!target || !parent)
        return;
    // Only the parent changes; setParentID refuses a move that breaks the tree.
    if (target->setParentID(m_model, parent->m_id))
        return;
    KXDebug(1, fn) << "Group setParentID failed" << target->m_id << parent->m_id;
    // Both names go in through a single arg call, which fills each repeated marker and does not
    // search the inserted text again, so a group name that contains "%2" is shown as it is.
    Prompts::warning(this, tr("Group Parent Error"),
                     tr("Skipping setting the parent of group \"%1\" to \"%2\" because \"%2\" is already a child of "
                        "\"%1\".")
                         .arg(target->m_name, parent->m_name),
                     QMessageBox::Ok);
}

// ---- sensor groups ----

void CompareMapDialog::populateSensorGroupItems()
{
    // Matching is by id, so the name is just another compared value: a renamed sensor group gives
    // a Name line, not a create row and an absent row.
    RVModel* cmp = comparisonModel();
    for (SensorGroup* g : std::as_const(cmp->m_sensorGroups)) {
        const QString id = QString::number(g->m_id);
        // The kind comes from the comparison map's type. If the types differ, a row headed "Power
        // Meter Group" may describe an open group of type 3, and the Type line then shows 1
        // against 3.
        const QString kind = sensorGroupKind(g->m_type);
        SensorGroup* mine = m_model->getSensorGroupByID(g->m_id);
        if (!mine) {
            addCreateRow(kind, sensorGroupLabel(g), QStringLiteral("FdCreateSensorGroup ") + id);
            continue;
        }
        CompareLines lines;
        if (g->m_name != mine->m_name)
            lines.add(QStringLiteral("Name"), g->m_name, mine->m_name);
        if (g->m_type != mine->m_type)
            lines.add(QStringLiteral("Type"), QString::number(g->m_type), QString::number(mine->m_type));
        if (g->m_flags != mine->m_flags)
            lines.add(QStringLiteral("Flags"), QString::number(g->m_flags), QString::number(mine->m_flags));
        if (g->m_description != mine->m_description)
            lines.add(QStringLiteral("Description"), g->m_description, mine->m_description);
        addPatchRow(kind, g->m_name, lines, QStringLiteral("PatchSensorGroup ") + id);
    }
    // Absent groups get the general kind whatever their type.
    for (SensorGroup* g : std::as_const(m_model->m_sensorGroups)) {
        if (!cmp->getSensorGroupByID(g->m_id))
            addAbsentRow(kSensorGroup, sensorGroupLabel(g));
    }
}

void CompareMapDialog::fdCreateSensorGroup(QString& key)
{
    static const char* fn = "void CompareMapDialog::fdCreateSensorGroup(QString&)";
    // Sensor group ids are used at the full 32 bits, without the narrowing that group ids get.
    SensorGroup* source = comparisonModel()->getSensorGroupByID(decimalKey(key));
    if (!source) {
        KXDebug(1, fn) << "Bug! Didn't find cmpSensorGroup:" << key;
        return;
    }
    // Creation copies name, type and id only.
    m_model->createSensorGroup(source->m_name, source->m_type);
    // Takes the last entry as the new one, which relies on createSensorGroup appending to the
    // list. On an empty list the index is -1, for which value returns null instead of failing.
    SensorGroup* created = m_model->m_sensorGroups.value(m_model->m_sensorGroups.size() - 1);
    if (!created) {
        KXDebug(1, fn) << "Bug! Failed to create mapSensorGroup:" << key;
        return;
    }
    // The source id replaces the one given at creation. Without it the next comparison would not
    // match the two groups, and fdPatchSensor would not find the group by the sensor's group id.
    // Flags and description are not set here, so they can appear later as patch lines.
    created->m_id = source->m_id;
}

void CompareMapDialog::fdPatchSensorGroup(QString& key)
{
    // One id serves both models, because sensor groups are matched by id. It is therefore also the
    // one field that needs no copying below.
    const quint32 id = decimalKey(key);
    SensorGroup* source = comparisonModel()->getSensorGroupByID(id);
    SensorGroup* target = m_model->getSensorGroupByID(id);
    if (!source || !target) {
        KXDebug(1, "void CompareMapDialog::fdPatchSensorGroup(QString&)") << "Bug! Didn't find sensor group:" << key;
        return;
    }
    target->m_name = source->m_name;
    target->m_type = source->m_type;
    target->m_flags = source->m_flags;
    target->m_description = source->m_description;
}

// ---- background images ----

void CompareMapDialog::populateBackgroundImageItems()
{
    RVModel* cmp = comparisonModel();
    const qsizetype mineCount = m_model->m_backgroundImages.size();
    const qsizetype theirCount = cmp->m_backgroundImages.size();
    // The steps after this look at the first image of each map only, so with two or more on either
    // side the user is told and no image row is made. If both maps have too many, the message
    // speaks of the current map.
    if (mineCount >= 2 || theirCount >= 2) {
        const QString text =
            mineCount >= 2
                ? tr("The current map has %1 background images, which is kind of not allowed. So we're going to "
                     "skip comparing background images.")
                      .arg(mineCount)
                : tr("The map you selected to load has %1 background images, which is kind of not allowed. So we're "
                     "going to skip comparing background images.")
                      .arg(theirCount);
        Prompts::warning(this, tr("Error"), text, QMessageBox::Ok);
        return;
    }
    // value(0) gives null for a map without images, which the tests below rely on.
    const MapBackgroundImage* theirs = cmp->m_backgroundImages.value(0);
    const MapBackgroundImage* mine = m_model->m_backgroundImages.value(0);
    // False both for a missing image and for one of unknown type, which is how the two come to be
    // treated alike.
    const bool theirKnown = theirs && theirs->m_mimeType != kUnknownMime;
    const bool myKnown = mine && mine->m_mimeType != kUnknownMime;
    // An image of unknown type counts as none, unless both are of unknown type.
    const bool compare = theirs && mine && (theirKnown == myKnown);
    // With a PNG there and an unknown type here, the known flags differ and a create row follows.
    // With no image there and a PNG here, the row is an absent one. If one side is missing and the
    // other unknown, both flags are false and no row is made.
    if (!compare) {
        if (theirKnown && !myKnown)
            addCreateRow(kImage, QStringLiteral("1"), QStringLiteral("FdCreateImage 1"));
        else if (myKnown && !theirKnown)
            addAbsentRow(kImage, QStringLiteral("1"));
        return;
    }
    // Two images without data give no row, even if their scale, bounds or other values differ.
    if (theirs->m_data.isEmpty() && mine->m_data.isEmpty())
        return;
    CompareLines lines;
    // The image bytes would mean nothing in a row, so a fixed sentence stands on both sides
    // instead of the values.
    if (theirs->m_data != mine->m_data) {
        const QString different = tr("Image Data is different");
        lines.addText(different, different);
    }
    if (theirs->m_mimeType != mine->m_mimeType)
        lines.add(QStringLiteral("MimeType"), quoted(theirs->m_mimeType), quoted(mine->m_mimeType));
    // Scale and opacity must match exactly. Only the two rectangles further down are compared with
    // a tolerance, so that rounding in their numbers does not give a line.
    if (theirs->m_scale != mine->m_scale)
        lines.add(QStringLiteral("Scale"), real(theirs->m_scale), real(mine->m_scale));
    if (theirs->m_opacity != mine->m_opacity)
        lines.add(QStringLiteral("Opacity"), real(theirs->m_opacity), real(mine->m_opacity));
    if (theirs->m_size != mine->m_size)
        lines.add(QStringLiteral("Size"),
                  QStringLiteral("{%1, %2}").arg(theirs->m_size.width()).arg(theirs->m_size.height()),
                  QStringLiteral("{%1, %2}").arg(mine->m_size.width()).arg(mine->m_size.height()));
    if (!comparemap::fuzzyEqual(theirs->m_clipRect, mine->m_clipRect))
        lines.add(QStringLiteral("ClipRect"), rectText(theirs->m_clipRect), rectText(mine->m_clipRect));
    if (!comparemap::fuzzyEqual(theirs->m_mapBounds, mine->m_mapBounds))
        lines.add(QStringLiteral("BoundsRect"), rectText(theirs->m_mapBounds), rectText(mine->m_mapBounds));
    // The command ends with the comparison image's id, but fdPatchImage takes no key and works on
    // the first image of each map.
    addPatchRow(kImage, QStringLiteral("1"), lines, QStringLiteral("PatchImage ") + QString::number(theirs->m_id));
}

void CompareMapDialog::fdCreateImage()
{
    const MapBackgroundImage* source = comparisonModel()->m_backgroundImages.value(0);
    if (!source) {
        KXDebug(1, "void CompareMapDialog::fdCreateImage()") << "Bug! Didn't find image to create";
        return;
    }
    // An image of unknown type already in the open map stays there.
    auto* image = new MapBackgroundImage(source->m_id);
    // The image is filled before it is appended and announced, so receivers of the signal find it
    // complete and already in the open map's list.
    copyImage(image, source);
    m_model->m_backgroundImages.append(image);
    emit signalBackgroundImageLoaded(image);
}

void CompareMapDialog::fdPatchImage()
{
    const MapBackgroundImage* source = comparisonModel()->m_backgroundImages.value(0);
    MapBackgroundImage* target = m_model->m_backgroundImages.value(0);
    if (!source || !target) {
        KXDebug(1, "void CompareMapDialog::fdPatchImage()") << "Bug! Didn't find image to patch";
        return;
    }
    // The existing object is overwritten rather than replaced, so pointers to it stay valid and it
    // keeps its id. The signal must follow the copy, so that receivers see the new picture.
    copyImage(target, source);
    emit signalBackgroundImageLoaded(target);
}

// ---- sensors ----

void CompareMapDialog::populateSensorItems()
{
    // Follows the same two passes as the fixtures, with the serial number as the key, but without
    // any ignore flag.
    RVModel* cmp = comparisonModel();
    for (Sensor* s : std::as_const(cmp->m_sensors)) {
        const QString sn = s->getSNStr();
        Sensor* mine = m_model->getSensorBySN(s->m_EEsn);
        if (!mine) {
            addCreateRow(kSensor, sn, QStringLiteral("FdCreateSensor ") + sn);
            continue;
        }
        // Each zone id is resolved in its own model. Only the zone's network is compared, so
        // sensors in differently named zones on one network give no line for it.
        const QString theirZoneNet = zoneNetwork(cmp->getRVZonebyID(s->m_zoneId));
        const QString myZoneNet = zoneNetwork(m_model->getRVZonebyID(mine->m_zoneId));
        CompareLines lines;
        if (s->m_mapName != mine->m_mapName)
            lines.add(tr("Name"), quoted(s->m_mapName), quoted(mine->m_mapName));
        if (s->x() != mine->x())
            lines.add(tr("X"), real(s->x()), real(mine->x()));
        if (s->y() != mine->y())
            lines.add(tr("Y"), real(s->y()), real(mine->y()));
        if (s->m_networkId != mine->m_networkId)
            lines.add(tr("Network"), s->m_networkId, mine->m_networkId);
        if (theirZoneNet != myZoneNet)
            lines.add(tr("Zone Network"), theirZoneNet, myZoneNet);
        if (s->m_mapFrequency != mine->m_mapFrequency)
            lines.add(tr("Frequency"), QString::number(s->m_mapFrequency), QString::number(mine->m_mapFrequency));
        if (s->m_EEfrequency != mine->m_EEfrequency)
            lines.add(tr("EE Frequency"), QString::number(s->m_EEfrequency), QString::number(mine->m_EEfrequency));
        // This line informs only: fdPatchSensor leaves the value alone, so the difference shows
        // again in a later comparison.
        if (s->m_EEeui64 != mine->m_EEeui64)
            lines.add(tr("Eui64"), QString::number(s->m_EEeui64), QString::number(mine->m_EEeui64));
        if (s->m_description != mine->m_description)
            lines.add(tr("Description"), s->m_description, mine->m_description);
        // Both ids are compared and shown as unsigned 32-bit numbers, the form in which
        // fdPatchSensor looks the group up. A stored -1 would read 4294967295.
        const quint32 theirGroup = quint32(s->m_groupId);
        const quint32 myGroup = quint32(mine->m_groupId);
        if (theirGroup != myGroup)
            lines.add(tr("GroupID"), QString::number(theirGroup), QString::number(myGroup));
        addPatchRow(kSensor, sn, lines, QStringLiteral("PatchSensor ") + sn);
    }
    for (Sensor* s : std::as_const(m_model->m_sensors)) {
        if (!cmp->getSensorBySN(s->m_EEsn))
            addAbsentRow(kSensor, s->getSNStr());
    }
}

// Finds or makes a zone in the open map, points the comparison record at it, and then hands the
// record over. The zone is chosen by network, not by uuid as for fixtures, so the sensor may land
// in a zone of another name.
void CompareMapDialog::fdCreateSensor(QString& key)
{
    static const char* fn = "void CompareMapDialog::fdCreateSensor(QString&)";
    quint64 sn = 0;
    if (!serialFromKey(key, sn, fn))
        return;
    RVModel* cmp = comparisonModel();
    Sensor* source = cmp->getSensorBySN(sn);
    if (!source) {
        KXDebug(1, fn) << "Bug! Didn't find cmpSensor:" << key;
        return;
    }
    // A sensor without a zone in its own map looks for a zone on its own network.
    const RVZone* sourceZone = cmp->getRVZonebyID(source->m_zoneId);
    const QString nwid = sourceZone ? sourceZone->m_networkId : source->m_networkId;
    RVZone* zone = nullptr;
    // The first zone in list order wins: if the second and fourth zones are both on the wanted
    // network, the sensor goes to the second.
    for (RVZone* z : std::as_const(m_model->m_zones)) {
        if (z->m_networkId == nwid) {
            zone = z;
            break;
        }
    }
    if (!zone) {
        // The new zone gets only its network id here; its name and other values are whatever
        // createNewZone gives it.
        zone = m_model->createNewZone();
        zone->m_networkId = nwid;
    }
    // Until now the record held a zone id of the comparison map. This must come after that zone
    // was looked up and before the handover, or the id would name a different zone or none.
    source->m_zoneId = zone->m_zoneId;
    // The record moves to the open map; the comparison model lets go of it.
    if (!handOverSensor(source))
        KXDebug(1, fn) << "BUG! Failed to create cmpSensor";
}

void CompareMapDialog::fdPatchSensor(QString& key)
{
    static const char* fn = "void CompareMapDialog::fdPatchSensor(QString&)";
    quint64 sn = 0;
    if (!serialFromKey(key, sn, fn))
        return;
    RVModel* cmp = comparisonModel();
    Sensor* source = cmp->getSensorBySN(sn);
    Sensor* target = m_model->getSensorBySN(sn);
    // Checked before anything is written, so a missing record on either side leaves the open
    // sensor as it was.
    if (!source || !target) {
        KXDebug(1, fn) << "Bug! Didn't find sensor:" << key;
        return;
    }
    // The zone follows by name; without a zone of that name the target keeps its own.
    if (const RVZone* sourceZone = cmp->getRVZonebyID(source->m_zoneId)) {
        if (const RVZone* zone = m_model->getRVZonebyName(sourceZone->m_name))
            target->m_zoneId = zone->m_zoneId;
    }
    // The name is copied together with m_EEname, although populateSensorItems gives the latter no
    // line.
    target->m_mapName = source->m_mapName;
    target->m_EEname = source->m_EEname;
    target->setX(source->x());
    target->setY(source->y());
    target->m_networkId = source->m_networkId;
    target->m_description = source->m_description;
    target->m_mapFrequency = source->m_mapFrequency;
    target->m_EEfrequency = source->m_EEfrequency;
    // Sensor group ids hold across both maps, since fdCreateSensorGroup keeps them, so the id can
    // be copied without translation. It is taken only if the open map has that group. Otherwise
    // the sensor stays in its present group, and the GroupID line returns in the next comparison.
    if (m_model->getSensorGroupByID(quint32(source->m_groupId)))
        target->m_groupId = quint32(source->m_groupId);
    // The EUI-64 is the device's own and is never copied.
}
