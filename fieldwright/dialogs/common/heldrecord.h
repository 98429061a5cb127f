#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>

class FixtureCharacterization;
class Gateway;
class Group;
class Keypad;
class LevKeypad;
class MBGateway;
class Meter;
class PMU;
class RVModel;
class RVZone;
class QWidget;
class Sensor;

// A map record that a window keeps across events (its own modal loop, a worker's end, a
// timer): held by its uuid and its map, looked up at each use. Whatever road frees the
// record meanwhile (a pass's end, a delivery, an undo, File > New), the window holds nothing
// freed: get() is null once the record is off the map or its map was closed.
template <class T>
class HeldRecord
{
public:
    HeldRecord() = default;
    HeldRecord(RVModel* model, T* record);

    // The record while it is still on the map this was taken on; null otherwise.
    T* get() const;
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    // Whether a record was taken at all (a null hold stays null and is not "gone").
    bool isNull() const { return m_uuid.isNull(); }
    bool isGone() const { return !isNull() && !get(); }
    const QUuid& uuid() const { return m_uuid; }
    RVModel* model() const { return m_model.data(); }

private:
    QPointer<RVModel> m_model;
    quint64 m_map = 0;
    QUuid m_uuid;
};

// Several records held together, in the order they were taken.
template <class T>
class HeldRecords
{
public:
    HeldRecords() = default;
    HeldRecords(RVModel* model, const QList<T*>& records);

    // Those still on the map, in order.
    QList<T*> present() const;
    // The first still on the map, or null.
    T* first() const;
    qsizetype size() const { return m_held.size(); }
    bool isEmpty() const { return m_held.isEmpty(); }
    // How many of those taken are gone.
    qsizetype goneCount() const;
    QList<QUuid> uuids() const;
    const QList<HeldRecord<T>>& held() const { return m_held; }

private:
    QList<HeldRecord<T>> m_held;
};

// A record the map keys by number rather than uuid (Ethernet keypads, groups): held by that
// number and its map, looked up at each use as HeldRecord.
template <class T>
class HeldRecordById
{
public:
    HeldRecordById() = default;
    HeldRecordById(RVModel* model, T* record);

    T* get() const;
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool isNull() const { return !m_taken; }
    bool isGone() const { return m_taken && !get(); }
    quint32 id() const { return m_id; }

private:
    QPointer<RVModel> m_model;
    quint64 m_map = 0;
    quint32 m_id = 0;
    bool m_taken = false;
};

// Several, in the order they were taken.
template <class T>
class HeldRecordsById
{
public:
    HeldRecordsById() = default;
    HeldRecordsById(RVModel* model, const QList<T*>& records);

    QList<T*> present() const;
    qsizetype size() const { return m_held.size(); }
    qsizetype goneCount() const;
    const QList<HeldRecordById<T>>& held() const { return m_held; }

private:
    QList<HeldRecordById<T>> m_held;
};

// Told by the map's road before a held record is freed: recordGone comes from the model's
// removal signals (a removal, a delete, a purge, a closed map seen at the next use), on the
// window's thread, while the record still exists. A window that runs work on the record ends
// it there.
class HeldRecordWatch : public QObject
{
    Q_OBJECT
public:
    HeldRecordWatch(RVModel* model, QObject* parent = nullptr);

    void watch(const QUuid& uuid);
    template <class T>
    void watch(const HeldRecord<T>& held) { watch(held.uuid()); }
    template <class T>
    void watch(const HeldRecords<T>& held)
    {
        for (const QUuid& uuid : held.uuids())
            watch(uuid);
    }
    void unwatch(const QUuid& uuid);

signals:
    void recordGone(QUuid uuid);

private:
    void seen(const QUuid& uuid);
    QSet<QUuid> m_uuids;
};

// The one text a window shows when a record it holds left the map.
QString heldRecordGoneText(const QString& what);
// The same for records held together, gone of them left the map (what: one, whats: several).
QString heldRecordsGoneText(const QString& what, const QString& whats, qsizetype gone);
// Tells the user in a box over parent; the box runs events, so look the records up after it.
void tellHeldRecordGone(QWidget* parent, const QString& text);

extern template class HeldRecord<PMU>;
extern template class HeldRecord<Sensor>;
extern template class HeldRecord<RVZone>;
extern template class HeldRecord<Gateway>;
extern template class HeldRecord<LevKeypad>;
extern template class HeldRecord<FixtureCharacterization>;
extern template class HeldRecord<MBGateway>;
extern template class HeldRecord<Meter>;
extern template class HeldRecordById<Keypad>;
extern template class HeldRecordById<Group>;
extern template class HeldRecordsById<Group>;
extern template class HeldRecords<PMU>;
extern template class HeldRecords<Sensor>;
extern template class HeldRecords<RVZone>;
