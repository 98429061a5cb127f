#include "updatethread.h"

#include <QLabel>
#include <QMutexLocker>
#include <QProgressBar>
#include <QTextEdit>

#include "dialoganswer.h"
#include "embergateway.h"
#include "firmwareupdatesteps.h"
#include "fixtureorder.h"
#include "gateway_ether.h"
#include "globalgateway.h"
#include "networklocker.h"
#include "pmu.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"
#include "sensor_remote.h"
#include "tcpembergateway.h"
#include "workerrelay.h"

namespace {

const WorkerRelay s_relays[] = {
    {SIGNAL(sigPrintToLog(QTextEdit*, QString, bool)), SLOT(printToLog(QTextEdit*, QString, bool))},
    {SIGNAL(sigPrintToLogGreen(QTextEdit*, QString, bool)), SLOT(printToLogGreen(QTextEdit*, QString, bool))},
    {SIGNAL(sigPrintToLogRed(QTextEdit*, QString, bool)), SLOT(printToLogRed(QTextEdit*, QString, bool))},
    {SIGNAL(sigQLabelSetText(QLabel*, QString)), SLOT(qLabelSetText(QLabel*, QString))},
    {SIGNAL(sigQProgressBarSetMaximum(QProgressBar*, int)), SLOT(qProgressBarSetMaximum(QProgressBar*, int))},
    {SIGNAL(sigQProgressBarSetValue(QProgressBar*, int)), SLOT(qProgressBarSetValue(QProgressBar*, int))},
    {SIGNAL(sigNodeSucceeded(unsigned int)), SLOT(nodeSucceeded(unsigned int))},
    {SIGNAL(sigShowNeedCoordinationDialog(QString)), SLOT(slotShowNeedCoordinationDialog(QString))},
    {SIGNAL(sigShowBifurcatedNetworkDialog()), SLOT(slotShowBifurcatedNetworkDialog())},
    {SIGNAL(finished()), SLOT(slotUpdateThreadFinished())},
    {SIGNAL(sigNewFirmware(unsigned long, unsigned long long)),
     SLOT(slotNewFirmware(unsigned long, unsigned long long))},
};

KXResult defaultWiredJoin(Gateway* gateway, const std::atomic<bool>& stop, bool& locked, QString& message,
                          bool& coordinated)
{
    return gateway->joinNetworkWired(stop, locked, message, coordinated);
}

KXResult defaultWirelessJoin(quint64 panid, quint64 chmask, bool coordinate)
{
    // Router only with a bifurcated network handed back, or coordinator only, never asking.
    return coordinate ? GlobalGateway::Instance()->joinNetwork(panid, chmask, false, true, false, 0, true)
                      : GlobalGateway::Instance()->joinNetwork(panid, chmask, false, false, false, 0, false);
}

KXResult defaultSegmentJoin(Gateway* radio, quint64 panid, quint64 chmask, quint16 shortPanId)
{
    auto* ember = qobject_cast<EmberGateway*>(radio);
    if (!ember)
        return KXResult::Failure;
    return GlobalGateway::tryBifurcatedJoin(ember, panid, chmask, shortPanId, 0);
}

Gateway* defaultAdapter()
{
    return GlobalGateway::Instance()->getGateway(nullptr, false);
}

QString shortPanText(quint16 id)
{
    return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0'));
}

}  // namespace

UpdateThread::UpdateThread(const QString& name, Gateway* gateway, unsigned target, unsigned newVersion,
                           const QString& versionText, firmware_package* package, firmware_image* image,
                           QLabel* label, QProgressBar* progressBar, QTextEdit* logView, RVModel* model,
                           const QList<quint32>& serials, QObject* parent)
    : KXWorker(parent),
      m_cancelRequested(stopFlag()),
      m_gateway(gateway),
      m_label(label),
      m_progressBar(progressBar),
      m_logView(logView),
      m_name(name),
      m_model(model),
      m_steps(new FirmwareUpdateSteps(FirmwareUpdateSteps::Road::Gateway)),
      m_serials(serials),
      m_mapChange(model),
      m_copies(model),
      m_mark(std::make_shared<AdapterMark>())
{
    setWiredJoiner(nullptr);
    setWirelessJoiner(nullptr);
    setSegmentJoiner(nullptr);
    setAdapterFinder(nullptr);
    if (isAdapterWorker())
        if (std::shared_ptr<EmberGateway> held = GlobalGateway::Instance()->holdGateway();
            held && static_cast<Gateway*>(held.get()) == gateway)
            m_heldAdapter = std::move(held);

    FirmwareUpdateSteps& s = *m_steps;
    s.m_target = target;
    s.m_newVersion = newVersion;
    s.m_versionText = versionText;
    s.m_package = package;
    s.m_image = image;
    s.m_model = model;
    s.m_remainingSerials = serials;
    s.setStopFlag(&stopFlag());
    s.setChannelName(name);
    if (model) {
        QMutexLocker locked(&model->recordLock());
        for (const quint32 sn : serials) {
            Node node;
            RVZone* zone = nullptr;
            if (PMU* f = model->getPMUbySN(sn)) {
                node.given = f;
                node.zoneId = f->m_zoneId;
                m_copies.add(f);
            } else if (Sensor* r = model->getSensorBySN(sn)) {
                node.sensor = true;
                node.zoneId = r->m_zoneId;
                node.wsrc = r->m_wsrc;
            }
            if (node.given || node.sensor)
                zone = model->getRVZonebyID(node.zoneId);
            node.hasZone = zone != nullptr;
            if (zone)
                node.networkId = zone->m_networkId;
            m_nodes.insert(sn, node);
        }
        // Where the nodes stand is read here, on the model's thread.
        if (!isAdapterWorker())
            sortByDistance(model, gateway, s.m_remainingSerials, name);
    }
    s.setRecordChanger([this](const std::function<void()>& change) {
        change();
        m_copies.publish(m_steps->m_fixture);
    });
    s.setMapMarker([this](quint64 sn) {
        m_mapChange.post(sn, [](PMU& f) { f.m_tbv = true; }, [](Sensor& r) { r.m_tbv = true; });
    });

    // The steps speak on this thread; their lines go on with the wizard's widgets.
    const auto direct = Qt::DirectConnection;
    connect(&s, &FirmwareUpdateSteps::sigPrintToLog, this,
            [this](const QString& t, bool f) { emit sigPrintToLog(m_logView, t, f); }, direct);
    connect(&s, &FirmwareUpdateSteps::sigPrintToLogGreen, this,
            [this](const QString& t, bool f) { emit sigPrintToLogGreen(m_logView, t, f); }, direct);
    connect(&s, &FirmwareUpdateSteps::sigPrintToLogRed, this,
            [this](const QString& t, bool f) { emit sigPrintToLogRed(m_logView, t, f); }, direct);
    connect(&s, &FirmwareUpdateSteps::sigQProgressBarSetMaximum, this,
            [this](int m) { emit sigQProgressBarSetMaximum(m_progressBar, m); }, direct);
    connect(&s, &FirmwareUpdateSteps::sigQProgressBarSetValue, this,
            [this](int v) { emit sigQProgressBarSetValue(m_progressBar, v); }, direct);
    connect(&s, &FirmwareUpdateSteps::sigNewFirmware, this, [this](unsigned long sn, unsigned long long version) {
        // The firmware the node runs now, on its map record whether or not the wizard is open.
        m_mapChange.post(sn, [version](PMU& f) { f.m_EEfwRevDate = version; },
                         [version](Sensor& r) { r.m_EEfwRevDate = version; });
        emit sigNewFirmware(sn, version);
    }, direct);
    connect(&s, &FirmwareUpdateSteps::sigNodeSucceeded, this, [this](unsigned int sn) {
        // The map file's mark: the updated node is to be verified, unless the map dropped it.
        m_mapChange.post(sn, [](PMU& f) { f.m_tbv = true; }, [](Sensor& r) { r.m_tbv = true; });
        emit sigNodeSucceeded(sn);
    }, direct);

    if (parent) {
        connectWorkerRelays(this, parent, s_relays);
        if (hasWorkerSlot(parent, SLOT(cancelIfRemainingThreadsDoneWithFirstPass())))
            connect(this, SIGNAL(sigFirstPassDone()), parent, SLOT(cancelIfRemainingThreadsDoneWithFirstPass()),
                    Qt::QueuedConnection);
    }
}

UpdateThread::~UpdateThread()
{
    // The wizard deletes a worker only once its thread has ended (KXWorker::stopAndDelete).
    stop();
    // What the run learned reaches the map before the wizard goes.
    m_mapChange.deliver();
    delete m_sensorTransport;
    delete m_steps;
    if (m_ownsGateway)
        delete m_gateway;
}

void UpdateThread::setWiredJoiner(WiredJoiner joiner)
{
    m_wiredJoiner = joiner ? std::move(joiner) : WiredJoiner(defaultWiredJoin);
}

void UpdateThread::setWirelessJoiner(WirelessJoiner joiner)
{
    m_wirelessJoiner = joiner ? std::move(joiner) : WirelessJoiner(defaultWirelessJoin);
}

void UpdateThread::setSegmentJoiner(SegmentJoiner joiner)
{
    m_segmentJoiner = joiner ? std::move(joiner) : SegmentJoiner(defaultSegmentJoin);
}

void UpdateThread::setAdapterFinder(AdapterFinder finder)
{
    m_adapterFinder = finder ? std::move(finder) : AdapterFinder(defaultAdapter);
}

QList<quint32> UpdateThread::remainingSerials() const
{
    return m_steps->m_remainingSerials;
}

int UpdateThread::secondsRemaining() const
{
    return m_steps->m_secondsRemaining.load();
}

void UpdateThread::emitLabel()
{
    emit sigQLabelSetText(m_label,
                          QStringLiteral("%1 [%2 remaining]").arg(m_name).arg(m_steps->m_remainingSerials.size()));
}

void UpdateThread::run()
{
    const NetworkLocker::WaitReport waits([this](const QString& text) { m_steps->printToLog(text); });
    m_steps->setClock(clock());
    emitLabel();
    bool joined = true;
    if (!isAdapterWorker()) {
        if (!m_steps->m_remainingSerials.isEmpty())
            setCurrentNode(m_steps->m_remainingSerials.first());
        joined = joinGatewaysNetwork();
    }
    if (joined)
        runPasses();

    // Every way out.
    m_steps->m_secondsRemaining = 0;
    leaveHeldNetwork();
    releaseGatewayBindings();
    m_steps->setNode(nullptr, nullptr);
    m_steps->restoreLogLevel();
}

bool UpdateThread::joinGatewaysNetwork()
{
    FirmwareUpdateSteps& s = *m_steps;
    // The gateway's own network: the lock the join takes is released by that name.
    const QString nwid = m_gateway->getNetworkID();
    m_lockedNetwork = nwid;
    QString message;
    bool coordinated = false;
    const KXResult r = m_wiredJoiner(m_gateway, stopFlag(), m_holdsNetworkLock, message, coordinated);
    if (r == KXResult::Success) {
        if (!message.isEmpty())
            s.printToLog(message);
        return true;
    }
    if (r != KXResult::BifurcatedNetwork) {
        if (!message.isEmpty())
            s.printToLogRed(message);
        return false;
    }
    if (!m_gateway->isEmberGateway()) {
        s.printToLogRed(QStringLiteral("Couldn't join: wrong type of gateway"));
        return false;
    }
    // Its own join's copy: the adapter's list is any later scan's.
    m_split = EmberGateway::lastSplitOfThisThread();
    const int answer = ask([this] { emit sigShowBifurcatedNetworkDialog(); }, {DialogAnswer::Ok, DialogAnswer::Cancel});
    if (answer == DialogAnswer::None)
        return false;
    if (answer == DialogAnswer::Cancel) {
        s.printToLogRed(QStringLiteral("ERROR: User opted NOT to join a bifurcated network."));
        return false;
    }
    const quint16 shortPanId = m_chosenShortPanId.load();
    const KXResult segment = m_segmentJoiner(m_gateway, RVNetwork::panidFromNwid(nwid),
                                             RVNetwork::chmaskFromNwid(nwid), shortPanId);
    if (segment == KXResult::Success)
        s.printToLog(QStringLiteral("Joined bifurcated network %1 (%2)").arg(nwid, shortPanText(shortPanId)));
    if (!message.isEmpty())
        s.printToLog(message);
    if (segment == KXResult::Success)
        return true;
    // The gateway is on no segment of the network: its nodes stay for a Retry.
    s.printToLogRed(QStringLiteral("ERROR: Unable to join bifurcated network %1 (%2)").arg(nwid, shortPanText(shortPanId)));
    return false;
}

void UpdateThread::runPasses()
{
    FirmwareUpdateSteps& s = *m_steps;
    const bool adapter = isAdapterWorker();
    bool ended = false;
    for (;;) {
        const QList<quint32> pass = s.m_remainingSerials;
        if (pass.isEmpty())
            break;
        for (const quint32 sn : pass) {
            setCurrentNode(sn);
            bool joined = true;
            if (adapter && !moveAdapterToNodesNetwork(joined, ended))
                return;
            emitLabel();
            if (joined) {
                s.updateNode();
                int ping = 0;
                if (auto* tcp = qobject_cast<TCPEmberGateway*>(m_gateway))
                    ping = tcp->ping();
                else if (auto* ether = qobject_cast<Gateway_Ether*>(m_gateway))
                    ping = ether->ping();
                if (ping < 0)
                    m_gatewayUnresponsive = true;
            }
            if (isCancelled())
                return;
        }
        if (s.m_remainingSerials.isEmpty())
            break;
        m_firstPassDone = true;
        // The wizard cancels every worker once the last first pass is done.
        emit sigFirstPassDone();
        if (isCancelled())
            return;
    }
    s.setNode(nullptr, nullptr);
    s.printToLogGreen(QStringLiteral("All updates complete"));
}

void UpdateThread::setCurrentNode(quint32 sn)
{
    const Node node = m_nodes.value(sn);
    // The copy keeps the gateway the wizard bound the map's fixture to, in gateway mode.
    PMU* fixture = node.given ? m_copies.copyOf(node.given) : nullptr;
    delete m_sensorTransport;
    m_sensorTransport = nullptr;
    if (node.sensor) {
        auto* transport = new Sensor_Remote(static_cast<unsigned long>(sn), node.wsrc);
        transport->m_zoneId = node.zoneId;
        transport->setGateway(m_gateway);
        m_sensorTransport = transport;
    }
    m_steps->setNode(fixture, m_sensorTransport);
}

bool UpdateThread::moveAdapterToNodesNetwork(bool& joined, bool& ended)
{
    FirmwareUpdateSteps& s = *m_steps;
    PMU* fixture = s.m_fixture;
    const quint32 sn = fixture ? quint32(fixture->m_EEsn) : s.m_sensor ? quint32(s.m_sensor->m_EEsn) : 0;
    const auto node = m_nodes.constFind(sn);
    if (node == m_nodes.cend() || !node->hasZone) {
        s.printToLogRed(QStringLiteral("ERROR: Can't find zone for %1").arg(sn, 8, 16, QLatin1Char('0')));
        ended = true;
        return false;
    }
    const QString nwid = node->networkId;
    if (!(m_adapterJoined && nwid == m_lastJoinedNetwork)) {
        leaveHeldNetwork();
        // A radio of the run's own carries its network; the shared adapter's is written by its
        // joins alone.
        if (!m_heldAdapter)
            m_gateway->m_networkId = nwid;
        m_adapterJoined = m_skipWirelessJoin.load() || joinNetworkWireless(nwid);
        m_lastJoinedNetwork = nwid;
    }
    joined = m_adapterJoined;
    if (fixture) {
        fixture->setGateway(m_gateway);
        if (!m_boundFixtures.contains(fixture))
            m_boundFixtures << fixture;
    } else if (s.m_sensor) {
        s.m_sensor->setGateway(m_gateway);
    }
    return true;
}

void UpdateThread::leaveHeldNetwork()
{
    if (!m_holdsNetworkLock)
        return;
    leaveOwnJoin();
    NetworkLocker::Instance()->releaseNetworkLock(m_lockedNetwork);
    m_holdsNetworkLock = false;
    m_adapterJoined = false;
}

void UpdateThread::leaveOwnJoin()
{
    if (!isAdapterWorker() || !m_heldAdapter) {
        m_gateway->leaveNetwork();
        return;
    }
    if (!m_mark->leave(m_heldAdapter))
        m_steps->printToLog(AdapterMark::leftNothingText());
}

void UpdateThread::releaseGatewayBindings()
{
    if (!m_model)
        return;
    // In gateway mode the wizard bound the nodes to this gateway; in adapter mode the worker
    // bound its copies. A binding is no map change: it is not told.
    Gateway* gateway = m_gateway;
    RVModel* model = m_model;
    const quint64 map = m_mapChange.map();
    const QList<quint32> serials = m_serials;
    QMetaObject::invokeMethod(
        model, [model, map, serials, gateway] {
            if (model->mapId() != map)
                return;
            QMutexLocker locked(&model->recordLock());
            for (const quint32 sn : serials)
                if (PMU* f = model->getPMUbySN(sn); f && f->m_gateway == gateway)
                    f->setGateway(nullptr);
        },
        Qt::QueuedConnection);
    for (PMU* f : std::as_const(m_boundFixtures))
        if (f->m_gateway == m_gateway)
            f->setGateway(nullptr);
    m_boundFixtures.clear();
    delete m_sensorTransport;
    m_sensorTransport = nullptr;
}

bool UpdateThread::joinNetworkWireless(const QString& nwid)
{
    FirmwareUpdateSteps& s = *m_steps;
    if (!m_holdsNetworkLock) {
        if (!NetworkLocker::Instance()->waitToJoin(nwid)) {
            if (!isCancelled())
                s.printToLogRed(QStringLiteral("ERROR: Bogus network ID %1").arg(nwid));
            return false;
        }
        m_holdsNetworkLock = true;
        m_lockedNetwork = nwid;
    }
    const quint64 panid = RVNetwork::panidFromNwid(nwid);
    const quint64 chmask = RVNetwork::chmaskFromNwid(nwid);
    KXDebug(100, Q_FUNC_INFO) << "Trying joining" << nwid;
    const QString unable = QStringLiteral("ERROR: Unable to join USB Wireless Adapter to network %1").arg(nwid);

    const KXResult r = m_mark->markOwn(m_heldAdapter, [&] { return m_wirelessJoiner(panid, chmask, false); });
    if (r == KXResult::Success) {
        s.printToLog(QStringLiteral("USB Wireless Adapter joined network %1").arg(nwid));
        return true;
    }
    if (r == KXResult::Timeout)
        s.printToLogRed(GlobalGateway::silentAdapterText());
    if (r == KXResult::Failure) {
        if (m_askedCoordinationNetworks.contains(nwid)) {
            s.printToLogRed(unable);
            return false;
        }
        const int answer =
            ask([this, nwid] { emit sigShowNeedCoordinationDialog(nwid); }, {DialogAnswer::Yes, DialogAnswer::No});
        if (answer == DialogAnswer::None)
            return false;
        if (answer == DialogAnswer::No) {
            m_askedCoordinationNetworks.insert(nwid);
            s.printToLogRed(
                QStringLiteral("ERROR: User opted NOT to coordinate network %1 with USB Wireless Adapter").arg(nwid));
            return false;
        }
        const auto coordinate = [&] { return m_wirelessJoiner(panid, chmask, true); };
        if (m_mark->markOwn(m_heldAdapter, coordinate) == KXResult::Success) {
            m_askedCoordinationNetworks.insert(nwid);
            s.printToLog(QStringLiteral("USB Wireless Adapter coordinated network %1").arg(nwid));
            return true;
        }
        s.printToLogRed(unable);
        return false;
    }
    if (r == KXResult::BifurcatedNetwork) {
        Gateway* radio = m_adapterFinder();
        if (!radio) {
            s.printToLogRed(QStringLiteral("Couldn't join: wrong type of gateway"));
            return false;
        }
        // Its own join's copy: the adapter's list is any later scan's.
        m_split = EmberGateway::lastSplitOfThisThread();
        const int answer =
            ask([this] { emit sigShowBifurcatedNetworkDialog(); }, {DialogAnswer::Ok, DialogAnswer::Cancel});
        if (answer == DialogAnswer::None)
            return false;
        const quint32 sn = s.m_fixture ? quint32(s.m_fixture->m_EEsn) : s.m_sensor ? quint32(s.m_sensor->m_EEsn) : 0;
        if (answer == DialogAnswer::Cancel) {
            const QString serial = QStringLiteral("%1").arg(sn, 8, 16, QLatin1Char('0')).toUpper();
            s.printToLogRed(QStringLiteral("ERROR: User opted NOT to join USB Wireless Adapter to a bifurcated "
                                           "network. Skipping node: %1")
                                .arg(serial));
            return false;
        }
        const quint16 shortPanId = m_chosenShortPanId.load();
        const auto segment = [&] { return m_segmentJoiner(radio, panid, chmask, shortPanId); };
        if (m_mark->markOwn(m_heldAdapter, segment) == KXResult::Success) {
            s.printToLog(
                QStringLiteral("USB Wireless Adapter joined bifurcated network %1 (%2)").arg(nwid, shortPanText(shortPanId)));
            return true;
        }
        // On no segment of the network the adapter reaches none of its nodes: this one is skipped.
        s.printToLogRed(unable);
        return false;
    }
    s.printToLogRed(unable);
    return false;
}
