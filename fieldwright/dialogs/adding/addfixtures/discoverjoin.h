#pragma once
// The discovery page's join of the shared adapter, on a thread of its own so that the window
// waits for no exchange: the network's lock (said to be in use while another run holds it, as is
// the adapter while another run converses with it), the
// join as a router with the page's hop count, the user's answers to forming the network or to
// choosing a segment of a bifurcated one (asked of the page), and the mark of the join's own move.
// A lock it took goes to the page with a success, which gives it back when its rounds end.

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>

#include "kxdebug.h"
#include "kxworker.h"

class AdapterMark;
class EmberGateway;

class DiscoverJoin : public KXWorker
{
    Q_OBJECT

public:
    // lock: the network's lock is taken first (not when the page holds it already). reuse: the
    // page joined the network before; with the lock taken, the join is made again only when the
    // mark shows that another run moved the adapter since.
    DiscoverJoin(quint64 panid, quint64 chmask, const QString& nwid, bool lock, unsigned int hops,
                 std::shared_ptr<AdapterMark> mark, bool reuse = false);
    ~DiscoverJoin() override;

    // Once finished: the join's result.
    KXResult result() const { return m_result; }
    // GUI thread: the page takes the lock of a joined run (true when there was one to take), or
    // lets the run go (abandon): a lock not handed over yet is then released by the run itself.
    bool takeLock();
    void abandon();
    // The adapter the run holds.
    std::shared_ptr<EmberGateway> adapter() const { return m_adapter; }
    // GUI thread, answering sigAskBifurcation: the segments the run's own join found. Written on
    // the run's thread before the question's signal, which orders this read after it.
    QStringList splitSegments() const { return m_split; }
    // The page's answer to the bifurcation question, given before answer(QMessageBox::Ok).
    void setShortPanId(quint16 id) { m_shortPanId = id; }

signals:
    void sigStatus(const QString& text);
    void sigAskCoordination(const QString& nwid);
    void sigAskBifurcation();

protected:
    void run() override;

private:
    KXResult join();
    void endLock(bool joined);

    const quint64 m_panid;
    const quint64 m_chmask;
    const QString m_nwid;
    const bool m_lock;
    const unsigned int m_hops;
    const bool m_reuse;
    std::shared_ptr<AdapterMark> m_mark;
    std::shared_ptr<EmberGateway> m_adapter;
    std::atomic<quint16> m_shortPanId {0};
    QStringList m_split;
    KXResult m_result = KXResult::Failure;
    std::mutex m_lockState;
    bool m_locked = false;     // the run holds the network's lock
    bool m_handedOver = false; // the lock went to the GUI thread, the page's to take
    bool m_abandoned = false;
};
