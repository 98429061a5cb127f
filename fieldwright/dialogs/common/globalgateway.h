#pragma once
// The one shared USB wireless adapter of the process: found on demand (with
// the insert-adapter prompt for dialogs), released when unplugged, and joined
// to a wireless network by the application's rules.

#include <QMessageBox>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

#include "kxdebug.h"

class EmberDialog;
class EmberGateway;
class Gateway;
class Gateway_USB_Ember;
class KXClock;
class QWidget;

// Where a run left the shared adapter: the adapter and its move count (EmberGateway::networkMoves)
// after the run's own last join or leave. A clean-up of that run done later leaves the network
// only when the adapter open then is that one and nothing moved it since, so that it never takes
// the network from a run that joined meanwhile. Any thread.
class AdapterMark
{
public:
    // The adapter held now, at its count now (none: the mark matches no adapter).
    void set(const std::shared_ptr<EmberGateway>& adapter);
    // What a run reads before its own join or leave (EmberGateway::lastMoveOfThisThread), to
    // mark with setOwn after it.
    static quint64 movesHere();
    // The adapter at the move the calling thread made since before, so that a join another
    // thread made after it is never taken as this run's; no move made since: the mark stays.
    void setOwn(const std::shared_ptr<EmberGateway>& adapter, quint64 before);
    // Runs move (a join of the calling thread's) and marks the move it made (setOwn).
    KXResult markOwn(const std::shared_ptr<EmberGateway>& adapter, const std::function<KXResult()>& move);
    // The run log's line for an own leave that left nothing (leave false): another run moved
    // the adapter since.
    static QString leftNothingText();
    // Whether adapter is the one marked and was not moved since.
    bool isUnmoved(const std::shared_ptr<EmberGateway>& adapter) const;
    // The run's own leave: adapter leaves its network when it is unmoved since the mark, and the
    // leave is marked; true when it was asked to leave.
    bool leave(const std::shared_ptr<EmberGateway>& adapter);
    // The same for the adapter open now (a clean-up deferred past the run's end).
    bool leaveIfUnmoved();
    // leaveIfUnmoved on a worker of its own, handed off at once (KXWorker::stopAndDelete), so
    // that the calling thread (the window's) waits for no exchange. GUI thread. closedAtMs: the
    // close whose clean-up it is, when the leave follows others of it (CloseWork::closedAt);
    // -1: now.
    static void leaveOffThread(const std::shared_ptr<AdapterMark>& mark, qint64 closedAtMs = -1);

private:
    mutable QMutex m_lock;
    std::weak_ptr<EmberGateway> m_adapter;
    quint64 m_moves = 0;
};

class GlobalGateway : public QObject
{
    Q_OBJECT

public:
    static GlobalGateway* Instance();
    ~GlobalGateway() override;

    // The open adapter; when there is none, polls for one (wait: with the prompt
    // until found or cancelled; otherwise one scan). parent, when given, becomes
    // the prompts' parent. On the GUI thread each scan runs on a worker while the
    // window's events run, and the search ends when the parent's window closes; on a
    // worker it ends at the worker's stop flag. One scan runs at a time.
    EmberGateway* getGateway(QWidget* parent, bool wait);
    // The open adapter kept alive for as long as the holder keeps the pointer,
    // even when it is released meanwhile; null when none is open. No poll.
    std::shared_ptr<EmberGateway> holdGateway();
    void pollForEmberGateway(bool wait);
    // Forgets the adapter; it is deleted on its own thread once no holder keeps it. On the
    // window's thread, with no run holding it, a joined adapter leaves on a worker handed off
    // (within the workers' bound), counted as on its port until it is closed; then runs on this
    // thread once that has ended (queued; not when context is gone first), at once when there is
    // nothing to leave. This returns at once either way.
    void deleteGateway(QObject* context = nullptr, std::function<void()> then = {});

    // Timeout when the router tries failed because the adapter did not answer: then no
    // coordination is asked or tried.
    KXResult joinNetwork(quint64 extendedPanId, quint64 channelMask, bool askBeforeCoordinating, bool mayCoordinate,
                         bool resolveBifurcation, unsigned int hopCount, bool coordinatorOnly);
    // What a join's status or log says when it failed so (joinNetwork's Timeout).
    static QString silentAdapterText();

    static QMessageBox::StandardButton allowWirelessCoordinationDialog(const QString& nwid);
    // The user's choice among segments ("<extended PAN id>,<short PAN id>") of a bifurcated
    // network, those its join found (EmberGateway::lastSplitOfThisThread, read by the joining
    // thread); false when cancelled or when there are fewer than two.
    static bool askForBifurcatedJoin(const QStringList& segments, QWidget* parent, QString& choice);
    static KXResult tryBifurcatedJoin(EmberGateway* gateway, quint64 extendedPanId, quint64 channelMask,
                                      quint16 shortPanId, unsigned int hopCount);

    void showEmberDialog();
    void dismissEmberDialog();
    void msSleepWithEvents(int ms);
    EmberDialog* prompt() const { return m_prompt; }

    // Seam: the clock of the waits (production: the system clock). The ports
    // probed and the adapters made come through DiscoveryAgent and its seams.
    void setClock(KXClock* clock);

public slots:
    void slot_cancelDialog();
    void slot_gatewayDeleted();

private:
    GlobalGateway();
    // Sleeps the calling thread on the clock; false when its stop flag ended the sleep.
    bool sleepMs(int ms);
    // Takes the adapter out under the lock; true when this call released it.
    bool releaseGateway(EmberGateway* only = nullptr);
    // One USB discovery of radio gateways; the first one found, or null.
    Gateway* scanForGateway();
    // One scan, after any other one running has ended, and the adapter found kept; true when
    // one is held then. Any thread; false at once when the calling thread's stop flag is set.
    bool scanOnce();
    // scanOnce on a worker while the GUI thread's events run (the one running, when one does);
    // returns at its end or once ended() answers true. GUI thread.
    void scanOffThread(const std::function<bool()>& ended);
    KXResult joinAs(EmberGateway* gateway, int role, quint64 extendedPanId, quint64 channelMask,
                    unsigned int hopCount);

    // The shared adapter's end, on the thread of its last holder: a joined one leaves its
    // network on a worker (that thread when it is one, else one handed off), counted as on its
    // port until it is closed (Gateway_USB_Ember::markLeaving); then it is deleted at home.
    static void endAdapter(EmberGateway* g);
    mutable QMutex m_lock;  // the adapter, taken by the GUI thread and workers
    std::shared_ptr<EmberGateway> m_gateway;
    QPointer<EmberGateway> m_watch;
    QPointer<QWidget> m_promptParent;
    EmberDialog* m_prompt = nullptr;
    std::atomic<bool> m_cancelled {false};
    QMutex m_scanLock;            // held by the one scan running
    QPointer<QObject> m_scan;     // the GUI thread's scan worker while it runs
    int m_scanWaiters = 0;        // GUI-thread calls waiting for it
    KXClock* m_clock = nullptr;
};
