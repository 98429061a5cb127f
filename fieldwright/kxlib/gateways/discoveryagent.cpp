#include "discoveryagent.h"

#include <QCoreApplication>
#include <QNetworkInterface>
#include <QSerialPortInfo>
#include <QThread>
#include <QtEndian>

#include <cstring>
#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

#include "gateway.h"
#include "gateway_usb_ember.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "kxgn.h"
#include "kxworker.h"
#include "pmu_usb.h"
#include "serialport.h"

namespace {

constexpr int s_requestSize = 12;
constexpr int s_replySize = 20;
constexpr quint16 s_discoverReply = 0x8000;
const char s_magic[4] = {'P', 'y', 'x', 'o'};

DiscoveryAgent::InterfaceLister& interfaceLister()
{
    static DiscoveryAgent::InterfaceLister lister;
    return lister;
}

DiscoveryAgent::PortLister& portLister()
{
    static DiscoveryAgent::PortLister lister;
    return lister;
}

DiscoveryAgent::UsbGatewaySetup& usbGatewaySetup()
{
    static DiscoveryAgent::UsbGatewaySetup setup;
    return setup;
}

DiscoveryAgent::GatewayMaker& gatewayMaker()
{
    static DiscoveryAgent::GatewayMaker maker;
    return maker;
}

Gateway* moduleGateway(const QHostAddress& module, quint32, bool& sensorAgent)
{
    const int protocol = Gateway::getEtherDeviceProtocol(module);
    sensorAgent = protocol == KXGN::ProtocolSensorAgent;
    return sensorAgent ? nullptr : Gateway::createEthernetGatewayForProtocol(module, protocol);
}

// A device exchange of the agent's on a worker of its own (the window's thread waits on no
// device). An end (toItsEnd), handed off at once, runs to its end within the workers' finish
// bound; a question ends at the stop flag.
class AgentWork : public KXWorker
{
public:
    AgentWork(const QString& name, bool toItsEnd, std::function<void()> work)
        : m_toItsEnd(toItsEnd), m_work(std::move(work))
    {
        setObjectName(name);
    }

protected:
    void run() override
    {
        std::optional<KXWorker::StopDeadlineScope> toItsEnd;
        if (m_toItsEnd)
            toItsEnd.emplace();
        std::exchange(m_work, {})();
    }

private:
    bool m_toItsEnd;
    std::function<void()> m_work;
};

// Gateways let go whose end runs on a worker: a module is asked again only after them, since it
// takes one link at a time.
std::atomic<int> s_ending {0};

bool onWindowThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}  // namespace

// Off the window's thread (a worker's own agent) they end here; on it, on a worker handed off at
// once, those living on this thread moved to it first so that it deletes them at home.
void DiscoveryAgent::endGateways(QList<Gateway*> gateways)
{
    if (gateways.isEmpty())
        return;
    if (!onWindowThread()) {
        qDeleteAll(gateways);
        return;
    }
    for (Gateway* g : std::as_const(gateways))
        if (auto* usb = qobject_cast<Gateway_USB_Ember*>(g); usb && usb->m_joined && usb->isTransportConnected())
            usb->markLeaving();  // a search of its port waits for its leave
    ++s_ending;
    auto* worker = new AgentWork(QStringLiteral("gateways' end"), true, [gateways] {
        qDeleteAll(gateways);
        --s_ending;
    });
    for (Gateway* g : std::as_const(gateways))
        if (g->thread() == QThread::currentThread())
            g->moveToThread(worker);
    worker->start();
    KXWorker::stopAndDelete(worker, 0);
}

namespace {

QList<EthernetInterface> systemInterfaces()
{
    QList<EthernetInterface> out;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry& e : i.addressEntries())
            out.append({i.humanReadableName(), i.name(), i.hardwareAddress(), e.ip(), e.broadcast(), e.netmask()});
    }
    return out;
}

QList<DiscoveryAgent::UsbPort> systemPorts()
{
    QList<DiscoveryAgent::UsbPort> out;
    for (const QSerialPortInfo& p : QSerialPortInfo::availablePorts())
        out.append({p.systemLocation(), p.portName(), p.description(), p.hasVendorIdentifier(), p.vendorIdentifier(),
                    p.hasProductIdentifier(), p.productIdentifier()});
    return out;
}

QString hex(quint64 v, int width)
{
    return QStringLiteral("%1").arg(v, width, 16, QLatin1Char('0'));
}

}  // namespace

void detectSerialType(unsigned vendorId, unsigned productId, SerialPortInterface* port)
{
    port->rate = 115200;
    port->hardwareFlow = vendorId == 0x10C4 && productId == 0x8293;
    port->ezspAdapter = (vendorId == 0x1A86 && (productId == 0x7523 || productId == 0x55D4)) || port->hardwareFlow;
}

void DiscoveryAgent::setInterfaceLister(InterfaceLister lister)
{
    interfaceLister() = std::move(lister);
}

QList<EthernetInterface> DiscoveryAgent::interfaceEntries()
{
    return interfaceLister() ? interfaceLister()() : systemInterfaces();
}

void DiscoveryAgent::setPortLister(PortLister lister)
{
    portLister() = std::move(lister);
}

void DiscoveryAgent::setUsbGatewaySetup(UsbGatewaySetup setup)
{
    usbGatewaySetup() = std::move(setup);
}

void DiscoveryAgent::setGatewayMaker(GatewayMaker maker)
{
    gatewayMaker() = std::move(maker);
}

Gateway* DiscoveryAgent::makeEthernetGateway(const QHostAddress& module, quint32 sn, int protocol)
{
    if (!gatewayMaker())
        return Gateway::createEthernetGatewayForProtocol(module, protocol);
    bool sensorAgent = false;
    Gateway* gw = gatewayMaker()(module, sn, sensorAgent);
    if (sensorAgent) {
        delete gw;
        return nullptr;
    }
    return gw;
}

// One module's answer taken: its gateway is made on a worker. The worker and the agent hand the
// result over under the lock; once dropped, the worker ends what it made itself.
struct DiscoveryAgent::Asking
{
    QHostAddress module;
    quint32 sn = 0;
    bool check = true;
    KXWorker* worker = nullptr;  // the agent's thread; null until it starts, and once ended
    std::mutex lock;
    bool dropped = false;
    bool sensorAgent = false;
    Gateway* made = nullptr;  // living on the agent's thread
};

DiscoveryAgent::DiscoveryAgent()
{
    buildEthernetInterfaceList();
    if (!m_socket.bind(QHostAddress::AnyIPv4, 0, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint))
        KXDebug(400, Q_FUNC_INFO) << "Cannot bind socket:" << m_socket.errorString();
    connect(&m_socket, &QUdpSocket::readyRead, this, &DiscoveryAgent::readBroadcastDatagram);
}

DiscoveryAgent::~DiscoveryAgent()
{
    clearLists();
    qDeleteAll(m_interfaces);
    m_interfaces.clear();
}

void DiscoveryAgent::clearLists()
{
    // Questions still out are dropped: what they made ends on their worker, or here with the rest.
    QList<Gateway*> ending = std::exchange(m_gateways, {});
    for (const std::shared_ptr<Asking>& a : std::exchange(m_asking, {})) {
        {
            const std::lock_guard<std::mutex> locked(a->lock);
            a->dropped = true;
            if (a->made)
                ending.append(std::exchange(a->made, nullptr));
        }
        if (KXWorker* w = std::exchange(a->worker, nullptr)) {
            disconnect(w, nullptr, this, nullptr);
            KXWorker::stopAndDelete(w, 0);
        }
    }
    for (Gateway* g : std::as_const(ending))
        disconnect(g, nullptr, this, nullptr);
    endGateways(std::move(ending));
    qDeleteAll(m_pmus);
    m_pmus.clear();
}

void DiscoveryAgent::buildEthernetInterfaceList()
{
    const QList<EthernetInterface> entries = interfaceEntries();
    for (const EthernetInterface& e : entries) {
        if (e.broadcast.isNull() || e.ip == QHostAddress(QHostAddress::LocalHost)) {
            KXDebug(100, Q_FUNC_INFO) << "rejected" << e.ip.toString() << e.broadcast.toString();
            continue;
        }
        m_interfaces.append(new EthernetInterface(e));
        KXDebug(100, Q_FUNC_INFO) << "accepted" << e.humanReadableName << e.ip.toString() << e.broadcast.toString();
    }
}

void DiscoveryAgent::rebuildEthernetInterfaceList()
{
    qDeleteAll(m_interfaces);
    m_interfaces.clear();
    buildEthernetInterfaceList();
}

QList<SerialPortInterface> DiscoveryAgent::getSerialPorts()
{
    QList<SerialPortInterface> out;
    const QList<UsbPort> ports = portLister() ? portLister()() : systemPorts();
    for (const UsbPort& p : ports) {
        if (p.systemLocation.startsWith(QLatin1String("/dev/cu.")) || !p.hasVendorId || !p.hasProductId)
            continue;
        SerialPortInterface record;
        record.port = p.systemLocation;
        detectSerialType(p.vendorId, p.productId, &record);
        KXDebug(200, Q_FUNC_INFO) << "found port: " << p.systemLocation << p.portName << p.description;
        out.append(record);
    }
    return out;
}

void DiscoveryAgent::discoverUSBDevices(unsigned kinds, bool all)
{
    for (const SerialPortInterface& port : getSerialPorts()) {
        // A stopped search probes no further port: a probe is never a clean-up.
        if (KXWorker::currentCancelled())
            return;
        KXDebug(800, Q_FUNC_INFO) << "Testing " << port.port;
        bool known = false;
        for (Gateway* g : std::as_const(m_gateways)) {
            if (qobject_cast<Gateway_USB_Ember*>(g) && g->getAddress() == port.port) {
                KXDebug(400, Q_FUNC_INFO) << "Already have" << port.port << " as Gateway_USB_Ember. Skipping!";
                known = true;
            }
        }
        for (PMU* p : std::as_const(m_pmus)) {
            auto* usb = qobject_cast<PMU_USB*>(p);
            if (!known && usb && usb->portName() == port.port) {
                KXDebug(400, Q_FUNC_INFO) << "Already have " << port.port << " in PMU list.  Skipping!";
                known = true;
            }
        }
        // A port no asked kind applies to is not even opened: opening moves its
        // modem lines, which some devices take as a reset.
        const bool wanted = ((kinds & 1) && !port.ezspAdapter) || ((kinds & 2) && port.ezspAdapter);
        if (known || !wanted)
            continue;
        // An adapter let go stays on its port until its leave ends: opened beside it, the two
        // would share the port. A stop ends the search there.
        if (port.ezspAdapter && !Gateway_USB_Ember::waitForLeaves())
            return;
        {
            SerialPort probe(port.port);
            if (probe.openPort(115200, false) != 1)
                continue;
            probe.closePort();
        }
        KXDebug(400, Q_FUNC_INFO) << "Successfully opened" << port.port << "- Closing and testing for KX devices.";
        bool found = false;
        if ((kinds & 1) && !port.ezspAdapter) {
            auto* pmu = new PMU_USB(port.port);
            bool real = false;
            for (int i = 0; i < 3 && !real && !KXWorker::currentCancelled(); ++i)
                real = pmu->isRealPMUAtPort();
            if (real) {
                KXDebug(100, Q_FUNC_INFO) << "Adding PMU_USB" << port.port;
                m_pmus.append(pmu);
                emit signalPMUDiscovered(pmu);
                found = true;
            } else {
                delete pmu;
            }
        }
        if ((kinds & 2) && port.ezspAdapter) {
            auto* gw = new Gateway_USB_Ember(port.port, port.rate, port.hardwareFlow);
            if (usbGatewaySetup())
                usbGatewaySetup()(gw);
            if (gw->isRealGateway()) {
                KXDebug(100, Q_FUNC_INFO) << "Adding Gateway_USB_Ember" << port.port;
                addGateway(gw);
                found = true;
            } else {
                delete gw;
            }
        }
        if (found && !all)
            return;
    }
}

void DiscoveryAgent::discoverEtherDevices(bool check)
{
    m_check = check;
    broadcastEtherDiscover();
}

void DiscoveryAgent::broadcastEtherDiscover()
{
    QByteArray request(s_requestSize, '\0');
    request.replace(0, 4, QByteArray(s_magic, 4));
    const qint64 sent = m_socket.writeDatagram(request, m_target, KXGN::port());
    if (sent < s_requestSize)
        KXDebug(100, Q_FUNC_INFO) << "Broadcast socket " << m_target.toString() << " only sent " << int(sent) << " of "
                                  << s_requestSize << " bytes!";
}

void DiscoveryAgent::discoverGateways()
{
    discoverUSBDevices(2, false);
    m_check = true;
    broadcastEtherDiscover();
}

void DiscoveryAgent::discoverPMU_remotes(Gateway* gateway)
{
    if (gateway) {
        gateway->discoverPMUs(10, 10, 0);
        return;
    }
    for (Gateway* g : std::as_const(m_gateways))
        g->discoverPMUs(10, 10, 0);
}

void DiscoveryAgent::addGateway(Gateway* gateway)
{
    m_gateways.append(gateway);
    connect(gateway, &Gateway::signalPMUDiscovered, this, &DiscoveryAgent::slotPMUDiscovered);
    connect(gateway, &Gateway::signalDiscoverTimeout, this, &DiscoveryAgent::slotDiscoverTimeout);
    emit signalGatewayDiscovered(gateway);
}

void DiscoveryAgent::slotPMUDiscovered(PMU* pmu)
{
    KXDebug(200, Q_FUNC_INFO) << "Entered";
    m_pmus.append(pmu);
    emit signalPMUDiscovered(pmu);
}

void DiscoveryAgent::slotDiscoverTimeout()
{
    KXDebug(200, Q_FUNC_INFO) << "Sender:" << (sender() ? sender()->metaObject()->className() : "");
    emit signalDiscoverTimeout();
}

void DiscoveryAgent::readBroadcastDatagram()
{
    while (m_socket.hasPendingDatagrams()) {
        QByteArray datagram(int(qMax<qint64>(m_socket.pendingDatagramSize(), 0)), '\0');
        QHostAddress sender;
        const qint64 got = m_socket.readDatagram(datagram.data(), datagram.size(), &sender);
        if (got < 0)
            continue;
        processBroadcast(datagram.constData(), unsigned(got), QHostAddress(sender.toIPv4Address()));
    }
}

bool DiscoveryAgent::processBroadcast(const char* data, unsigned size, const QHostAddress& sender)
{
    KXDebug(100, Q_FUNC_INFO) << "1" << sender.toString();
    for (int i = 0; i < m_interfaces.size(); ++i) {
        KXDebug(900, Q_FUNC_INFO) << i << sender.toString() << m_interfaces.at(i)->ip.toString();
        if (sender == m_interfaces.at(i)->ip)
            return false;
    }
    const QString from = sender.toString();
    if (size < unsigned(s_requestSize)) {
        KXDebug(100, Q_FUNC_INFO) << QStringLiteral("Header too short (%1) from %2").arg(size).arg(from);
        return false;
    }
    if (std::memcmp(data, s_magic, 4) != 0) {
        KXDebug(100, Q_FUNC_INFO) << QStringLiteral("Bad magic (%1) from %2").arg(hex(qFromLittleEndian<quint32>(data), 8), from);
        return false;
    }
    const quint16 command = qFromLittleEndian<quint16>(data + 4);
    if (command != s_discoverReply) {
        KXDebug(100, Q_FUNC_INFO) << QStringLiteral("Unexpected command (%1) from %2").arg(hex(command, 4), from);
        return false;
    }
    if (size < unsigned(s_replySize)) {
        KXDebug(100, Q_FUNC_INFO) << QStringLiteral("Packet too short (%1) from %2").arg(size).arg(from);
        return false;
    }
    const quint32 sn = qFromLittleEndian<quint32>(data + 12);
    KXDebug(200, Q_FUNC_INFO) << "Discovered potential Ethernet Gateway" << QStringLiteral("%1 (s/n %2)").arg(from, hex(sn, 8));
    // A module already in the list, or being asked, is not asked again: discovery rounds repeat
    // the broadcast.
    for (Gateway* had : std::as_const(m_gateways))
        if (had->getSN() == sn)
            return false;
    for (const std::shared_ptr<Asking>& a : std::as_const(m_asking))
        if (a->sn == sn)
            return false;
    auto asking = std::make_shared<Asking>();
    asking->module = sender;
    asking->sn = sn;
    asking->check = m_check;
    m_asking.append(asking);
    if (m_asking.size() == 1)
        askNext();
    return true;
}

void DiscoveryAgent::askNext()
{
    // One module at a time, in the order they answered: the gateways are listed in that order.
    if (m_asking.isEmpty() || m_asking.first()->worker)
        return;
    const std::shared_ptr<Asking> a = m_asking.first();
    QThread* home = thread();
    auto* worker = new AgentWork(QStringLiteral("gateway discovery"), false, [a, home, maker = gatewayMaker()] {
        KXClock* clock = KXClock::current();
        while (s_ending.load() > 0 && !KXWorker::currentCancelled())
            clock->pause(10);
        if (KXWorker::currentCancelled())
            return;
        bool sensorAgent = false;
        Gateway* gw = maker ? maker(a->module, a->sn, sensorAgent) : moduleGateway(a->module, a->sn, sensorAgent);
        if (sensorAgent) {
            delete gw;
            gw = nullptr;
        }
        if (gw) {
            gw->setSN(a->sn);
            if (a->check && gw->openConnection() != KXResult::Success) {
                delete gw;
                gw = nullptr;
            }
        }
        std::unique_lock<std::mutex> locked(a->lock);
        if (a->dropped) {
            locked.unlock();
            delete gw;  // its end (a leave) here, on the worker
            return;
        }
        if (gw && gw->thread() == QThread::currentThread())
            gw->moveToThread(home);
        a->made = gw;
        a->sensorAgent = sensorAgent;
    });
    a->worker = worker;
    connect(worker, &QThread::finished, this, [this, a] { moduleAnswered(a); });
    worker->start();
}

void DiscoveryAgent::moduleAnswered(const std::shared_ptr<Asking>& a)
{
    if (!m_asking.removeOne(a))
        return;  // dropped meanwhile
    if (KXWorker* w = std::exchange(a->worker, nullptr))
        KXWorker::stopAndDelete(w, 0);
    Gateway* gw = nullptr;
    bool sensorAgent = false;
    {
        const std::lock_guard<std::mutex> locked(a->lock);
        gw = std::exchange(a->made, nullptr);
        sensorAgent = a->sensorAgent;
    }
    askNext();
    if (sensorAgent) {
        emit signalSensorAgentDiscovered(a->module);
        return;
    }
    if (!gw)
        return;
    KXDebug(100, Q_FUNC_INFO) << "Adding" << gw->toString() << (a->check ? "" : "(no check)") << a->module.toString();
    addGateway(gw);
}

PMU* DiscoveryAgent::reconnectPMU_usb(PMU* pmu)
{
    auto* usb = qobject_cast<PMU_USB*>(pmu);
    if (!usb || !m_pmus.contains(pmu))
        return nullptr;
    const QString port = usb->portName();
    KXDebug(200, Q_FUNC_INFO) << "deleting PMU_USB prior to reconnect";
    m_pmus.removeAll(pmu);
    delete pmu;
    KXDebug(200, Q_FUNC_INFO) << "sleep 5000 to allow plenty of time for USB to recover";
    KXWorker::devicePause(KXClock::current(), 5000);
    KXDebug(200, Q_FUNC_INFO) << "creating new PMU_USB to reconnect";
    auto* fresh = new PMU_USB(port);
    if (!fresh->isRealPMUAtPort()) {
        KXDebug(200, Q_FUNC_INFO) << "failed to reconnect to PMU_USB" << port;
        delete fresh;
        return nullptr;
    }
    KXDebug(200, Q_FUNC_INFO) << "reconnected to PMU_USB" << port;
    m_pmus.append(fresh);
    return fresh;
}
