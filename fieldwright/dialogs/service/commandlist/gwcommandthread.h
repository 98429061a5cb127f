#pragma once
// Runs a list of commands through the shared USB wireless adapter on its own
// thread: join a network (under that network's lock, asking the dialog whether
// to coordinate it or which segment of a bifurcated network to take), read
// and write registers of fixtures and sensors. Reports by queued signals.
// Devices are reached through the worker's own remote forms of the entries'
// records: the records keep the gateways they had.

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <atomic>
#include <deque>
#include <memory>

#include "gwcommandlistentry.h"
#include "kxworker.h"

class AdapterMark;
class EmberGateway;
class Gateway;
class PMU_Remote;
class Sensor_Remote;

class GWCommandThread : public KXWorker
{
    Q_OBJECT

public:
    // Connects the signals to the parent's slots of the same names (queued, as
    // they come from this thread): slotError, slotMessage, slotCommandSucceeded,
    // slotCommandFailed, slotGWCommandThreadFinished, slotShowNeedCoordinationDialog,
    // slotShowBifurcatedNetworkDialog.
    GWCommandThread(Gateway* gateway, QObject* parent);
    ~GWCommandThread() override;

    // Any thread. The entries themselves are not freed.
    void clear();
    // The remote form of the entry's device is taken on the calling thread, the records' own.
    void append(GWCommandListEntry* entry);
    QList<GWCommandListEntry*> commands() const;
    bool hasCommands() const;
    // Whether the last run ended at a failed join, which leaves the entries behind it.
    bool endedAtFailedJoin() const { return m_endedAtFailedJoin.load(); }

    // The dialog's choice of segment, written before the answer Ok.
    void setPanId(quint16 panId) { m_panId = panId; }
    // GUI thread, answering sigShowBifurcatedNetworkDialog: the segments the worker's own join
    // found. Written on the worker's thread before the question's signal, which orders this read
    // after it.
    QStringList splitSegments() const { return m_split; }

signals:
    void sigError(const QString& text);
    void sigMessage(const QString& text);
    void sigCommandSucceeded(GWCommandListEntry* entry);
    void sigCommandFailed(GWCommandListEntry* entry);
    void sigShowNeedCoordinationDialog(const QString& nwid);
    void sigShowBifurcatedNetworkDialog();

protected:
    void run() override;

private:
    enum class Step { Next, EndRun };
    // An entry with the worker's remote form of its fixture or sensor.
    struct Queued
    {
        GWCommandListEntry* entry = nullptr;
        std::unique_ptr<PMU_Remote> pmu;
        std::unique_ptr<Sensor_Remote> sensor;
    };
    Step runEntry(const Queued& queued);
    bool joinNetworkWireless();
    // Leaves the network and gives its lock back when one is held.
    void leaveHeldNetwork();

    Gateway* m_gateway;  // the adapter at construction; each join takes the open one
    std::shared_ptr<EmberGateway> m_held;  // the adapter kept for the network joined
    // The adapter after this worker's own last join or leave: its leave takes no network that
    // another run joined since.
    std::shared_ptr<AdapterMark> m_mark;
    mutable QMutex m_commandsLock;
    std::deque<Queued> m_commands;
    std::atomic<quint16> m_panId {0};
    QStringList m_split;
    bool m_holdsNetworkLock = false;
    QString m_lockedNwid;
    // Networks whose coordination question was answered in this worker's life,
    // with the answer: Yes coordinates again without asking, No fails at once.
    QHash<QString, int> m_askedNetworks;
    std::atomic<bool> m_endedAtFailedJoin {false};
};
