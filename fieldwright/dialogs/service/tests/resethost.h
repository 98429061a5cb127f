#pragma once
// Stands in for the reset wizard under a reset worker: offers the slots the
// worker connects to and keeps the log lines with their colours; and a probe
// that tells whether a network's lock is free.

#include <QColor>
#include <QMessageBox>
#include <QObject>
#include <QStringList>

#include <atomic>

#include "factoryresetthread.h"
#include "kxworker.h"
#include "networklocker.h"
#include "workerkit.h"

namespace fwtest {

class ResetHost : public QObject
{
    Q_OBJECT

public:
    FactoryResetThread* worker = nullptr;
    // Lines as "<text>", "<text> (green)" or "<text> (red)"; "ok:<sn>" for a success; "finished".
    QStringList events;
    bool finished() const { return events.contains(QStringLiteral("finished")); }

public slots:
    void printToLog(const QString& text) { events << text; }
    void printToLogGreen(const QString& text) { events << text + QStringLiteral(" (green)"); }
    void printToLogRed(const QString& text) { events << text + QStringLiteral(" (red)"); }
    void fixtureSucceeded(quint64 sn) { events << succeeded(sn); }
    void sensorSucceeded(quint64 sn) { events << succeeded(sn); }
    void keypadSucceeded(quint64 sn) { events << succeeded(sn); }
    void slotFactoryResetThreadFinished() { events << QStringLiteral("finished"); }
    void slotShowNeedCoordinationDialog(const QString&) { worker->answer(QMessageBox::No); }
    void slotShowBifurcatedNetworkDialog() { worker->answer(QMessageBox::Cancel); }

private:
    static QString succeeded(quint64 sn)
    {
        return QStringLiteral("ok:") + QStringLiteral("%1").arg(sn, 8, 16, QLatin1Char('0')).toUpper();
    }
};

// Takes a network's lock on a thread of its own and keeps it until let go.
class LockHolder : public KXWorker
{
public:
    explicit LockHolder(QString nwid) : m_nwid(std::move(nwid)) {}
    ~LockHolder() override
    {
        m_letGo = true;
        cancel();
        wait();
    }
    std::atomic<int> got {-1};  // -1 still waiting, 1 locked, 0 refused
    void letGo() { m_letGo = true; }

protected:
    void run() override
    {
        got = NetworkLocker::Instance()->waitToJoin(m_nwid) ? 1 : 0;
        if (got != 1)
            return;
        while (!m_letGo)
            QThread::yieldCurrentThread();
        NetworkLocker::Instance()->releaseNetworkLock(m_nwid);
    }

private:
    QString m_nwid;
    std::atomic<bool> m_letGo {false};
};

// Whether another thread gets the network's lock within ms (and gives it back).
inline bool networkLockIsFree(const QString& nwid, int ms = 2000)
{
    LockHolder probe(nwid);
    probe.start();
    const bool got = pumpUntil([&] { return probe.got != -1; }, ms) && probe.got == 1;
    probe.letGo();
    return got;
}

}  // namespace fwtest
