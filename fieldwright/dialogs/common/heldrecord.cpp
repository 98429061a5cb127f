#include "heldrecord.h"

#include "fixturecharacterization.h"
#include "gateway.h"
#include "group.h"
#include "keypad.h"
#include "levkeypad.h"
#include "mbgateway.h"
#include "meter.h"
#include "pmu.h"
#include "prompts.h"
#include "rvmodel.h"
#include "rvzone.h"
#include "sensor.h"

namespace {

PMU* lookUp(RVModel& model, const QUuid& uuid, PMU*) { return model.getPMUbyUUID(uuid); }
Sensor* lookUp(RVModel& model, const QUuid& uuid, Sensor*) { return model.getSensorByUUID(uuid); }
RVZone* lookUp(RVModel& model, const QUuid& uuid, RVZone*) { return model.getRVZonebyUUID(uuid); }
Gateway* lookUp(RVModel& model, const QUuid& uuid, Gateway*) { return model.getGatewaybyUUID(uuid); }
LevKeypad* lookUp(RVModel& model, const QUuid& uuid, LevKeypad*) { return model.getLevKeypadByUUID(uuid); }
FixtureCharacterization* lookUp(RVModel& model, const QUuid& uuid, FixtureCharacterization*)
{
    return model.getFixtureCharacterizationByUUID(uuid);
}
MBGateway* lookUp(RVModel& model, const QUuid& uuid, MBGateway*) { return model.getMBGatewayByUUID(uuid); }
Meter* lookUp(RVModel& model, const QUuid& uuid, Meter*) { return model.getMeterByUUID(uuid); }
Keypad* lookUpById(RVModel& model, quint32 id, Keypad*) { return model.getKeypadByID(id); }
Group* lookUpById(RVModel& model, quint32 id, Group*) { return model.getGroupByID(quint16(id)); }

}  // namespace

template <class T>
HeldRecord<T>::HeldRecord(RVModel* model, T* record)
{
    if (!model || !record)
        return;
    m_model = model;
    m_map = model->mapId();
    m_uuid = record->m_uuid;
}

template <class T>
T* HeldRecord<T>::get() const
{
    if (m_uuid.isNull() || !m_model || m_model->mapId() != m_map)
        return nullptr;
    return lookUp(*m_model, m_uuid, static_cast<T*>(nullptr));
}

template <class T>
HeldRecords<T>::HeldRecords(RVModel* model, const QList<T*>& records)
{
    m_held.reserve(records.size());
    for (T* record : records)
        m_held.append(HeldRecord<T>(model, record));
}

template <class T>
QList<T*> HeldRecords<T>::present() const
{
    QList<T*> out;
    for (const HeldRecord<T>& held : m_held) {
        if (T* record = held.get())
            out.append(record);
    }
    return out;
}

template <class T>
T* HeldRecords<T>::first() const
{
    for (const HeldRecord<T>& held : m_held) {
        if (T* record = held.get())
            return record;
    }
    return nullptr;
}

template <class T>
qsizetype HeldRecords<T>::goneCount() const
{
    qsizetype gone = 0;
    for (const HeldRecord<T>& held : m_held)
        gone += held.isGone() ? 1 : 0;
    return gone;
}

template <class T>
QList<QUuid> HeldRecords<T>::uuids() const
{
    QList<QUuid> out;
    out.reserve(m_held.size());
    for (const HeldRecord<T>& held : m_held)
        out.append(held.uuid());
    return out;
}

template <class T>
HeldRecordById<T>::HeldRecordById(RVModel* model, T* record)
{
    if (!model || !record)
        return;
    m_model = model;
    m_map = model->mapId();
    m_id = record->m_id;
    m_taken = true;
}

template <class T>
T* HeldRecordById<T>::get() const
{
    if (!m_taken || !m_model || m_model->mapId() != m_map)
        return nullptr;
    return lookUpById(*m_model, m_id, static_cast<T*>(nullptr));
}

template <class T>
HeldRecordsById<T>::HeldRecordsById(RVModel* model, const QList<T*>& records)
{
    m_held.reserve(records.size());
    for (T* record : records)
        m_held.append(HeldRecordById<T>(model, record));
}

template <class T>
QList<T*> HeldRecordsById<T>::present() const
{
    QList<T*> out;
    for (const HeldRecordById<T>& held : m_held) {
        if (T* record = held.get())
            out.append(record);
    }
    return out;
}

template <class T>
qsizetype HeldRecordsById<T>::goneCount() const
{
    qsizetype gone = 0;
    for (const HeldRecordById<T>& held : m_held)
        gone += held.isGone() ? 1 : 0;
    return gone;
}

template class HeldRecord<PMU>;
template class HeldRecord<Sensor>;
template class HeldRecord<RVZone>;
template class HeldRecord<Gateway>;
template class HeldRecord<LevKeypad>;
template class HeldRecord<FixtureCharacterization>;
template class HeldRecord<MBGateway>;
template class HeldRecord<Meter>;
template class HeldRecordById<Keypad>;
template class HeldRecordById<Group>;
template class HeldRecordsById<Group>;
template class HeldRecords<PMU>;
template class HeldRecords<Sensor>;
template class HeldRecords<RVZone>;

HeldRecordWatch::HeldRecordWatch(RVModel* model, QObject* parent) : QObject(parent)
{
    if (!model)
        return;
    // Direct connections: the model emits these before it frees the record.
    connect(model, &RVModel::signalPMURemoved, this, [this](PMU* pmu) {
        if (pmu)
            seen(pmu->m_uuid);
    });
    connect(model, &RVModel::signalRVZoneDeleted, this, [this](RVZone* zone) {
        if (zone)
            seen(zone->m_uuid);
    });
    connect(model, &RVModel::signalSensorDeleted, this, &HeldRecordWatch::seen);
    connect(model, &RVModel::signalLevKeypadDeleted, this, &HeldRecordWatch::seen);
    connect(model, &RVModel::signalMBGatewayDeleted, this, &HeldRecordWatch::seen);
    connect(model, &RVModel::signalMeterDeleted, this, &HeldRecordWatch::seen);
}

void HeldRecordWatch::watch(const QUuid& uuid)
{
    if (!uuid.isNull())
        m_uuids.insert(uuid);
}

void HeldRecordWatch::unwatch(const QUuid& uuid)
{
    m_uuids.remove(uuid);
}

void HeldRecordWatch::seen(const QUuid& uuid)
{
    if (m_uuids.remove(uuid))
        emit recordGone(uuid);
}

QString heldRecordGoneText(const QString& what)
{
    return QObject::tr("The %1 was deleted from the map while this window was open; nothing more is done with it.")
        .arg(what);
}

QString heldRecordsGoneText(const QString& what, const QString& whats, qsizetype gone)
{
    if (gone == 1)
        return heldRecordGoneText(what);
    return QObject::tr("%1 %2 were deleted from the map while this window was open; nothing more is done with them.")
        .arg(gone)
        .arg(whats);
}

void tellHeldRecordGone(QWidget* parent, const QString& text)
{
    Prompts::warning(parent, QObject::tr("Deleted from the Map"), text);
}
