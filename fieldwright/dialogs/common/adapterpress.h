#pragma once
// A press's exchange with the shared adapter (a lookup, a scan, a discovery request, a
// register write) on a worker: the press returns at once and its result reaches a function
// on the window's thread, unless the press's window closed first (PressWork::startThen).

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class EmberGateway;
class KXResult;
class PressWork;
class RVModel;
class QWidget;
struct networkFoundResultWithRssi;

namespace AdapterPress {

// GUI thread: exchange runs on a worker with adapter held; then gets its result on the
// window's thread. owner's window closing stops the worker (its conversation ends at the
// stop flag) and then never runs.
QPointer<PressWork> startThen(QWidget* owner, const QString& name, std::shared_ptr<EmberGateway> adapter,
                              std::function<KXResult(EmberGateway&)> exchange, std::function<void(KXResult)> then);

// What an address lookup found.
struct Lookup
{
    quint64 sn = 0;
    quint16 address = 0;
    quint64 eui64 = 0;  // the one the lookup's answer carried for sn, else 0
};
// The lookup of sn's short address after a join: 20 s for a sleepy kind, else 5 s.
QPointer<PressWork> lookupThen(QWidget* owner, std::shared_ptr<EmberGateway> adapter, quint64 sn, bool sleepy,
                               std::function<void(KXResult, const Lookup&)> then);

// The scan of every channel for networks.
QPointer<PressWork> scanThen(QWidget* owner, std::shared_ptr<EmberGateway> adapter,
                             std::function<void(KXResult, const QList<networkFoundResultWithRssi>&)> then);

// The shared adapter's join as a router with hopCount hops (GlobalGateway::joinNetwork, asking
// before it coordinates and resolving a split network); a question it asks closes unanswered
// with owner's window.
QPointer<PressWork> joinThen(QWidget* owner, const QString& name, quint64 panid, quint64 chmask,
                             unsigned int hopCount, std::function<void(KXResult)> then);
// ms on the dialogs' clock (KXClock::current()) on a worker, as a network settles after a join.
QPointer<PressWork> pauseThen(QWidget* owner, const QString& name, int ms, std::function<void()> then);

// GUI thread: the map's zone zoneId and its network, copied into a map of their own for a
// worker's programming pass (which looks the zone's network up there), so that the worker
// reads no record of the map. Deleted on the window's thread.
std::shared_ptr<RVModel> zoneCopy(RVModel* model, quint16 zoneId);

// What a failed exchange says when the adapter did not answer (its wait timed out); else empty.
QString silentText(KXResult result);

}  // namespace AdapterPress
