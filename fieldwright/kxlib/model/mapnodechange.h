#pragma once
// The one road by which work done off the GUI thread changes the map's records.
//
// Made on the GUI thread for the map the model holds then; posted from any thread;
// applied on the GUI thread, where the records live: the record is found by serial
// number under the record lock in the map the change was made for (a map closed
// since takes nothing, a record gone or renumbered since takes nothing: both a
// logged drop), changed, and the map is told, at once or once for several changes.
// A handle for workers: it gives no way to read the model or a record.

#include <QtGlobal>

#include <functional>
#include <memory>

class LevKeypad;
class PMU;
class RVModel;
class Sensor;

class MapNodeChange
{
public:
    using FixtureChange = std::function<void(PMU&)>;
    using SensorChange = std::function<void(Sensor&)>;
    using KeypadChange = std::function<void(LevKeypad&)>;
    // A change of the model's other records; true when it changed something.
    using ModelChange = std::function<bool(RVModel&)>;

    // When the map is told of an applied change: with it, or at the next announce().
    enum class Announce { Each, Later };

    // GUI thread: changes for the map model holds now (none when model is null).
    explicit MapNodeChange(RVModel* model, Announce announce = Announce::Each);

    // Any thread: queued to the GUI thread, where apply() runs. The node of that serial
    // number takes the change of its kind: a fixture, else a sensor, else a keypad.
    void post(quint64 serial, FixtureChange fixture, SensorChange sensor = {}, KeypadChange keypad = {}) const;
    void postModel(ModelChange change) const;
    // GUI thread: the change applied now, under the record lock. False when nothing was
    // changed (the map closed since, no record of that serial number and kind).
    bool apply(quint64 serial, const FixtureChange& fixture, const SensorChange& sensor = {},
               const KeypadChange& keypad = {}) const;
    bool applyModel(const ModelChange& change) const;
    // Any thread: queued behind what was posted; the map is told once if a change held
    // for later was applied since the last announce.
    void announce() const;
    // GUI thread: applies what was posted and not yet applied.
    void deliver() const;

    // GUI thread: the map model holds is given up (its user discarded it): what was made
    // for it takes nothing from now on, as after a purge; its records stay until then.
    static void closeMap(RVModel& model);

    bool isNull() const;
    quint64 map() const;

private:
    struct State;
    bool applied() const;
    std::shared_ptr<State> m_state;
};
