#include "heldrecord.h"

#include "fixturecharacterization.h"
#include "gateway.h"
#include "levkeypad.h"
#include "pmu.h"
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

template class HeldRecord<PMU>;
template class HeldRecord<Sensor>;
template class HeldRecord<RVZone>;
template class HeldRecord<Gateway>;
template class HeldRecord<LevKeypad>;
template class HeldRecord<FixtureCharacterization>;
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
