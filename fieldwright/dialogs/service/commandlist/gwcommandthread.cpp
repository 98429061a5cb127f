#include "gwcommandthread.h"

#include <QMessageBox>
#include <QMutexLocker>

#include "embergateway.h"
#include "globalgateway.h"
#include "kxdebug.h"
#include "networklocker.h"
#include "pmu_remote.h"
#include "remoteform.h"
#include "rvnetwork.h"
#include "sensor_remote.h"

GWCommandThread::GWCommandThread(Gateway* gateway, QObject* parent)
    : KXWorker(parent), m_gateway(gateway), m_mark(std::make_shared<AdapterMark>())
{
    if (!parent)
        return;
    // By name, so that every dialog offering these slots can own a worker.
    const auto join = [this, parent](const char* signal, const char* slot) {
        connect(this, signal, parent, slot);
    };
    join(SIGNAL(sigError(QString)), SLOT(slotError(QString)));
    join(SIGNAL(sigMessage(QString)), SLOT(slotMessage(QString)));
    join(SIGNAL(sigCommandSucceeded(GWCommandListEntry*)), SLOT(slotCommandSucceeded(GWCommandListEntry*)));
    join(SIGNAL(sigCommandFailed(GWCommandListEntry*)), SLOT(slotCommandFailed(GWCommandListEntry*)));
    join(SIGNAL(finished()), SLOT(slotGWCommandThreadFinished()));
    join(SIGNAL(sigShowNeedCoordinationDialog(QString)), SLOT(slotShowNeedCoordinationDialog(QString)));
    join(SIGNAL(sigShowBifurcatedNetworkDialog()), SLOT(slotShowBifurcatedNetworkDialog()));
}

GWCommandThread::~GWCommandThread()
{
    if (isRunning() && !stop(s_stopMs))
        wait();  // the run must not outlive the members it uses
}

void GWCommandThread::clear()
{
    QMutexLocker locker(&m_commandsLock);
    m_commands.clear();
}

void GWCommandThread::append(GWCommandListEntry* entry)
{
    Queued q;
    q.entry = entry;
    if (entry && entry->pmu)
        q.pmu = remoteFormOf(*entry->pmu);
    else if (entry && entry->sensor)
        q.sensor = remoteFormOf(*entry->sensor);
    QMutexLocker locker(&m_commandsLock);
    m_commands.push_back(std::move(q));
}

QList<GWCommandListEntry*> GWCommandThread::commands() const
{
    QMutexLocker locker(&m_commandsLock);
    QList<GWCommandListEntry*> out;
    for (const Queued& q : m_commands)
        out << q.entry;
    return out;
}

bool GWCommandThread::hasCommands() const
{
    QMutexLocker locker(&m_commandsLock);
    return !m_commands.empty();
}

void GWCommandThread::run()
{
    const NetworkLocker::WaitReport waits([this](const QString& text) { emit sigMessage(text); });
    m_endedAtFailedJoin = false;
    for (;;) {
        Queued queued;
        {
            QMutexLocker locker(&m_commandsLock);
            if (m_commands.empty())
                break;
            queued = std::move(m_commands.front());
            m_commands.pop_front();
        }
        if (runEntry(queued) == Step::EndRun)
            break;
        if (isCancelled()) {
            emit sigMessage(tr("User canceled"));
            break;
        }
        QThread::yieldCurrentThread();
    }
    leaveHeldNetwork();
    m_held.reset();
}

GWCommandThread::Step GWCommandThread::runEntry(const Queued& queued)
{
    GWCommandListEntry* entry = queued.entry;
    if (!entry || entry->command < GWCommandListEntry::Join || entry->command > GWCommandListEntry::Write) {
        KXDebug(100, Q_FUNC_INFO) << "Illegal GWCommandListEntry";
        return Step::EndRun;
    }
    if (entry->command == GWCommandListEntry::Join) {
        if (!RVNetwork::validNwid(entry->value)) {
            KXDebug(100, Q_FUNC_INFO) << "Illegal nwid:" << entry->value;
            emit sigError(tr("Illegal network id"));
            return Step::EndRun;
        }
        leaveHeldNetwork();
        KXDebug(700, Q_FUNC_INFO) << "Join" << entry->value;
        m_held = GlobalGateway::Instance()->holdGateway();
        m_lockedNwid = entry->value;
        if (!joinNetworkWireless()) {
            m_endedAtFailedJoin = true;
            emit sigCommandFailed(entry);
            return Step::EndRun;
        }
        emit sigCommandSucceeded(entry);
        return Step::Next;
    }

    PMU* pmu = queued.pmu.get();
    Sensor* sensor = pmu ? nullptr : queued.sensor.get();
    if (!pmu && !sensor) {
        KXDebug(100, Q_FUNC_INFO) << "No pmu or sensor for command";
        emit sigError(tr("No PMU or Sensor"));
        return Step::EndRun;
    }
    // Commands go through the adapter taken at the last join (or, before any, the open
    // one); without one they fail.
    if (!m_held)
        m_held = GlobalGateway::Instance()->holdGateway();
    Gateway* adapter = m_held.get();
    KXResult result = KXResult::Failure;
    if (adapter) {
        if (pmu)
            pmu->setGateway(adapter);
        else
            sensor->setGateway(adapter);
        if (entry->command == GWCommandListEntry::Read) {
            QString value;
            result = pmu ? pmu->getRegister(entry->reg, value) : sensor->getRegister(entry->reg, value);
            if (result == KXResult::Success)
                entry->result = value;
        } else {
            KXDebug(700, Q_FUNC_INFO) << (pmu ? pmu->getEESNStr() : sensor->getSNStr()) << "setRegister"
                                      << QStringLiteral("%1").arg(entry->reg, 4, 16, QLatin1Char('0')) << entry->value;
            result = pmu ? pmu->setRegister(entry->reg, entry->value) : sensor->setRegister(entry->reg, entry->value);
        }
        // What the command says of the fixture reaches its record on the record's thread.
        if (PMU* record = pmu ? entry->pmu : nullptr) {
            const qint32 state = pmu->m_lastCommandState;
            QMetaObject::invokeMethod(record, [record, state] { record->m_lastCommandState = state; }, Qt::QueuedConnection);
        }
    }
    if (result == KXResult::Success) {
        emit sigCommandSucceeded(entry);
        return Step::Next;
    }
    emit sigCommandFailed(entry);
    // An unplugged adapter fails every command behind this one as well.
    if (!adapter || result == KXResult::UsbDisconnected || !m_held->isTransportConnected()) {
        emit sigError(tr("USB Wireless Adapter disconnected"));
        return Step::EndRun;
    }
    return Step::Next;
}

void GWCommandThread::leaveHeldNetwork()
{
    if (!m_holdsNetworkLock)
        return;
    // Not when another run moved the adapter since this one's join: the network is that run's.
    m_mark->leave(m_held);
    NetworkLocker::Instance()->releaseNetworkLock(m_lockedNwid);
    m_holdsNetworkLock = false;
}

bool GWCommandThread::joinNetworkWireless()
{
    const QString nwid = m_lockedNwid;
    const QString unable = tr("ERROR: Unable to join USB Wireless Adapter to network %1").arg(nwid);
    if (!m_holdsNetworkLock) {
        if (!NetworkLocker::Instance()->waitToJoin(nwid)) {
            if (!isCancelled())
                emit sigError(tr("ERROR: Bogus network ID %1").arg(nwid));
            return false;
        }
        m_holdsNetworkLock = true;
    }
    if (!m_held) {
        emit sigError(unable);
        return false;
    }
    const quint64 panid = RVNetwork::panidFromNwid(nwid);
    const quint64 chmask = RVNetwork::chmaskFromNwid(nwid);
    KXDebug(100, Q_FUNC_INFO) << "Trying joining" << nwid;
    GlobalGateway* gg = GlobalGateway::Instance();

    // The mark is this worker's own join: a join another thread made after it is not taken.
    quint64 before = AdapterMark::movesHere();
    KXResult result = gg->joinNetwork(panid, chmask, false, false, false, 0, false);
    m_mark->setOwn(m_held, before);
    if (result == KXResult::Success)
        return true;
    if (result == KXResult::Timeout)
        emit sigError(GlobalGateway::silentAdapterText());
    if (result == KXResult::Failure) {
        const auto asked = m_askedNetworks.constFind(nwid);
        int answer = 0;
        if (asked != m_askedNetworks.constEnd()) {
            answer = asked.value();
            if (answer != QMessageBox::Yes) {
                emit sigError(unable);
                return false;
            }
        } else {
            answer = ask([&] { emit sigShowNeedCoordinationDialog(nwid); }, {QMessageBox::Yes, QMessageBox::No});
            if (answer == 0)
                return false;  // cancelled while waiting
            if (answer == QMessageBox::No) {
                emit sigError(tr("ERROR: User opted NOT to coordinate network %1 with USB Wireless Adapter").arg(nwid));
                m_askedNetworks.insert(nwid, QMessageBox::No);
                return false;
            }
        }
        before = AdapterMark::movesHere();
        result = gg->joinNetwork(panid, chmask, false, true, false, 0, true);
        m_mark->setOwn(m_held, before);
        if (result == KXResult::Success) {
            emit sigMessage(tr("USB Wireless Adapter coordinated network %1").arg(nwid));
            m_askedNetworks.insert(nwid, QMessageBox::Yes);
            return true;
        }
    }
    if (result == KXResult::BifurcatedNetwork) {
        // Its own join's copy: the adapter's list is any later scan's.
        m_split = EmberGateway::lastSplitOfThisThread();
        const int answer = ask([&] { emit sigShowBifurcatedNetworkDialog(); }, {QMessageBox::Ok, QMessageBox::Cancel});
        if (answer == 0)
            return false;
        if (answer == QMessageBox::Cancel) {
            emit sigError(tr("ERROR: User opted NOT to join USB Wireless Adapter to a bifurcated network. Skipping "
                             "fixture."));
            return false;
        }
        const quint16 panId = m_panId.load();
        before = AdapterMark::movesHere();
        const KXResult joined = GlobalGateway::tryBifurcatedJoin(m_held.get(), panid, chmask, panId, 0);
        m_mark->setOwn(m_held, before);
        if (joined == KXResult::Success) {
            emit sigMessage(tr("USB Wireless Adapter joined bifurcated network %1 (%2)")
                                .arg(nwid)
                                .arg(panId, 4, 16, QLatin1Char('0')));
            return true;
        }
    }
    emit sigError(unable);
    return false;
}
