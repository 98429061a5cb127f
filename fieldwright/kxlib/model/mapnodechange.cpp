/*
 * Carries record changes to the GUI thread and tells the map about them. post() and postModel()
 * queue a call on the model that runs apply() or applyModel(). Both compare map numbers, make the
 * change under the record lock and finish in applied(), which announces at once or sets a flag.
 * announce() is queued on the same object, so it runs after the changes its thread posted earlier
 * and sees their flag.
 */
#include "mapnodechange.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutexLocker>

#include "kxdebug.h"
#include "levkeypad.h"
#include "pmu.h"
#include "rvmodel.h"
#include "sensor.h"

namespace {
// Pads to eight digits, so 0x1a2b gives "00001A2B"; longer serial numbers keep all their digits.
QString nodeName(quint64 serial)
{
    return QStringLiteral("%1").arg(serial, 8, 16, QLatin1Char('0')).toUpper();
}
}  // namespace

// Shared by the copies of a handle, including the one inside each queued call, so it lasts until
// the last of them has run.
struct MapNodeChange::State
{
    RVModel* model = nullptr;  // lives for the whole run; the map is m_map
    quint64 map = 0;
    Announce announce = Announce::Each;
    bool unannounced = false;  // GUI thread only
};

MapNodeChange::MapNodeChange(RVModel* model, Announce announce) : m_state(std::make_shared<State>())
{
    m_state->model = model;
    // Taken once, here: a change is later recognised as outdated because this number no longer
    // equals the model's.
    m_state->map = model ? model->mapId() : 0;
    m_state->announce = announce;
}

void MapNodeChange::closeMap(RVModel& model)
{
    // The map's number moves on, as a purge's does; a change of the old one is dropped.
    KXDebug(100, Q_FUNC_INFO) << "Map" << model.mapId() << "closed: what is still delivered to it is dropped";
    // If map 7 is open, the model moves to 8, and changes made for 7 fail the comparison in
    // apply() and applyModel().
    ++model.m_mapId;
}

bool MapNodeChange::isNull() const
{
    return !m_state->model;
}

quint64 MapNodeChange::map() const
{
    return m_state->map;
}

// The queued call owns a copy of the handle and the moved functions, so the caller's handle may be
// gone by then; whatever the functions refer to must still exist.
void MapNodeChange::post(quint64 serial, FixtureChange fixture, SensorChange sensor, KeypadChange keypad) const
{
    if (isNull())
        return;
    // To the model, not to a dialog: the change is delivered however the run's dialog ended.
    QMetaObject::invokeMethod(
        m_state->model,
        [self = *this, serial, fixture = std::move(fixture), sensor = std::move(sensor), keypad = std::move(keypad)] {
            self.apply(serial, fixture, sensor, keypad);
        },
        Qt::QueuedConnection);
}

void MapNodeChange::postModel(ModelChange change) const
{
    if (isNull())
        return;
    QMetaObject::invokeMethod(
        m_state->model, [self = *this, change = std::move(change)] { self.applyModel(change); },
        Qt::QueuedConnection);
}

bool MapNodeChange::apply(quint64 serial, const FixtureChange& fixture, const SensorChange& sensor,
                          const KeypadChange& keypad) const
{
    RVModel* const model = m_state->model;
    if (!model)
        return false;
    if (model->mapId() != m_state->map) {
        KXDebug(100, Q_FUNC_INFO) << QStringLiteral("A change of node %1 came after its map was closed; dropped")
                                         .arg(nodeName(serial));
        return false;
    }
    {
        // The inner scope releases the lock before applied(), so announceChange() isn't called
        // while this function holds it.
        QMutexLocker locked(&model->recordLock());
        // A kind is searched only if a function was given for it, and the first record found ends
        // the search.
        PMU* f = fixture ? model->getPMUbySN(serial) : nullptr;
        Sensor* s = !f && sensor ? model->getSensorBySN(serial) : nullptr;
        // Keypads are looked up by 32-bit number; without the range test the cast would turn
        // 0x100000005 into 5 and could change another keypad.
        LevKeypad* k = !f && !s && keypad && serial <= 0xFFFFFFFFu ? model->getLevKeypadBySN(quint32(serial)) : nullptr;
        if (f)
            fixture(*f);
        else if (s)
            sensor(*s);
        else if (k)
            keypad(*k);
        else {
            KXDebug(100, Q_FUNC_INFO) << QStringLiteral("The map has no record of node %1 any more; change dropped")
                                             .arg(nodeName(serial));
            return false;
        }
    }
    return applied();
}

bool MapNodeChange::applyModel(const ModelChange& change) const
{
    RVModel* const model = m_state->model;
    if (!model || !change)
        return false;
    if (model->mapId() != m_state->map) {
        KXDebug(100, Q_FUNC_INFO) << "A change of the map's records came after its map was closed; dropped";
        return false;
    }
    {
        QMutexLocker locked(&model->recordLock());
        // A change that reports false is not announced.
        if (!change(*model))
            return false;
    }
    return applied();
}

bool MapNodeChange::applied() const
{
    // With Later, three applied changes followed by one announce() make a single announceChange()
    // call.
    if (m_state->announce == Announce::Each)
        m_state->model->announceChange(m_state->map);
    else
        m_state->unannounced = true;
    return true;
}

void MapNodeChange::announce() const
{
    if (isNull())
        return;
    QMetaObject::invokeMethod(
        m_state->model,
        [state = m_state] {
            // The flag is cleared before the map is told, so a change applied during the
            // announcement sets it again for the next one.
            if (std::exchange(state->unannounced, false))
                state->model->announceChange(state->map);
        },
        Qt::QueuedConnection);
}

void MapNodeChange::deliver() const
{
    // Runs the calls queued for the model now instead of waiting for the event loop, including
    // calls queued to it from elsewhere.
    if (!isNull())
        QCoreApplication::sendPostedEvents(m_state->model, QEvent::MetaCall);
}
