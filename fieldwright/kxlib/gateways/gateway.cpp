#include "gateway.h"

#include <QHostAddress>

#include <atomic>
#include <vector>

#include "embergateway.h"
#include "kxclock.h"
#include "kxgn.h"
#include "kxworker.h"

#include "kxservices.h"
#include "pmu.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "networklocker.h"
#include "secretmask.h"
#include "tcpembergateway.h"

Gateway::Gateway() : m_uuid(QUuid::createUuid())
{
    // Discovered records reach receivers on other threads queued.
    qRegisterMetaType<PMU*>();
    makeMapItem(KXServices::Gateway, this);
}

Gateway::~Gateway() = default;

QString Gateway::getSNStr() const
{
    return QStringLiteral("%1").arg(m_sn, 8, 16, QLatin1Char('0')).toUpper();
}

void Gateway::doSignalXYPositionChanged()
{
    emit signalXYPositionChanged(m_uuid);
}

KXResult Gateway::issuePMUCommand(PMU* pmu, const QString& command, QString& reply, int prefixLength, bool isRetry)
{
    KXDebug(200, Q_FUNC_INFO) << SecretMask::maskLine(command) << " to sn "
                              << QString::number(pmu->m_EEsn, 16);
    if (pmu->m_EEsn == 0)
        return KXResult::IllegalSerialNumber;
    const KXResult result = issuePMUCommand(pmu->m_EEsn, command, reply, prefixLength, isRetry, pmu->isEmber());
    pmu->setLastCommandSucceeded(result.isSuccess());
    return result;
}

namespace {

// This thread's time-out overrides, innermost last.
struct TimeoutOverride
{
    const Gateway* gateway;
    int timeoutMs;
};
thread_local std::vector<TimeoutOverride> t_timeoutOverrides;

}  // namespace

int Gateway::deviceCommandTimeout() const
{
    for (auto it = t_timeoutOverrides.crbegin(); it != t_timeoutOverrides.crend(); ++it) {
        if (it->gateway == this)
            return it->timeoutMs;
    }
    return m_deviceCommandTimeout;
}

Gateway::DeviceTimeoutScope::DeviceTimeoutScope(Gateway* gateway, int timeoutMs, const char* function)
    : m_gateway(gateway), m_function(function)
{
    if (!m_gateway)
        return;
    m_previous = m_gateway->deviceCommandTimeout();
    if (m_function)
        KXDebug(500, m_function) << "Changing timeout from " << m_previous << "to" << timeoutMs;
    t_timeoutOverrides.push_back({m_gateway, timeoutMs});
}

Gateway::DeviceTimeoutScope::~DeviceTimeoutScope()
{
    if (!m_gateway)
        return;
    // Scopes end in reverse order on their thread; drop this one's entry.
    for (auto it = t_timeoutOverrides.end(); it != t_timeoutOverrides.begin();) {
        --it;
        if (it->gateway == m_gateway) {
            t_timeoutOverrides.erase(it);
            break;
        }
    }
    if (m_function)
        KXDebug(500, m_function) << "Changing timeout back to " << m_previous;
}

KXResult Gateway::joinNamedNetwork(const QString& nwid)
{
    const quint64 panid = RVNetwork::panidFromNwid(nwid);
    const quint64 chmask = RVNetwork::chmaskFromNwid(nwid);
    if (!isRealGateway())
        return KXResult::Failure;
    return joinNetwork(1, panid, chmask, 0xFFFF);
}

KXClock* Gateway::waitClock() const
{
    return KXClock::system();
}

KXResult Gateway::joinNetworkWired(bool& abort, bool& locked, QString& message, bool& coordinated)
{
    return joinNetworkWired([&abort] { return std::atomic_ref<bool>(abort).load(); }, locked, message, coordinated);
}

KXResult Gateway::joinNetworkWired(const std::atomic<bool>& abort, bool& locked, QString& message, bool& coordinated)
{
    return joinNetworkWired([&abort] { return abort.load(); }, locked, message, coordinated);
}

KXResult Gateway::joinNetworkWired(const std::function<bool()>& abortFlag, bool& locked, QString& message,
                                   bool& coordinated)
{
    const auto aborted = [&abortFlag] { return abortFlag() || KXWorker::currentCancelled(); };
    coordinated = false;
    const QString nwid = getNetworkID();
    if (!locked) {
        if (!NetworkLocker::Instance()->waitToJoin(nwid)) {
            if (aborted())
                return KXResult::Failure;  // stopped while another thread held the lock
            message = QStringLiteral("ERROR: Bogus network ID %1").arg(nwid);
            return KXResult::Failure;
        }
        locked = true;
    }
    const QString sn = QStringLiteral("%1").arg(m_sn, 8, 16, QLatin1Char('0'));
    EmberGateway* ember = getProtocolName() == QLatin1String("EmberZNet") ? qobject_cast<EmberGateway*>(this) : nullptr;
    const auto badAddress = [](quint16 a) { return (a & 0xF000) == 0xB000; };

    for (int attempt = 0; attempt < 6; ++attempt) {
        if (aborted())
            return KXResult::Failure;
        const KXResult r = joinNamedNetwork(nwid);
        if (r == KXResult::BifurcatedNetwork)
            return r;
        if (r != KXResult::Success)
            continue;
        if (aborted())
            return KXResult::Failure;  // a stopped join reads nothing more
        if (ember) {
            quint16 address = 0;
            if (ember->ezspGetNodeId(address) != KXResult::Success) {
                KXDebug(100, Q_FUNC_INFO) << "ERROR: Joined with unknown short address";
                continue;
            }
            if (badAddress(address)) {
                KXDebug(100, Q_FUNC_INFO)
                    << QStringLiteral("ERROR: Joined with bogus Bnnn short address %1").arg(address, 4, 16, QLatin1Char('0'));
                continue;
            }
            KXDebug(900, Q_FUNC_INFO) << QStringLiteral("Joined with good short address %1").arg(address, 4, 16, QLatin1Char('0'));
        }
        message = QStringLiteral("Gateway %1 joined network %2").arg(sn, nwid);
        return KXResult::Success;
    }
    if (aborted())
        return KXResult::Failure;

    const QString unable = QStringLiteral("ERROR: Unable to join Gateway %1 to network %2").arg(sn, nwid);
    const KXResult formed = joinNetwork(0, RVNetwork::panidFromNwid(nwid), RVNetwork::chmaskFromNwid(nwid), 0xFFFF);
    // A coordinator that could not form the network has not coordinated it.
    if (formed != KXResult::Success) {
        KXDebug(100, Q_FUNC_INFO) << "ERROR: Coordinating failed:" << formed.toString();
        message = unable;
        return KXResult::Failure;
    }
    if (aborted())
        return KXResult::Failure;
    if (ember) {
        quint16 address = 0;
        if (ember->ezspGetNodeId(address) != KXResult::Success) {
            KXDebug(100, Q_FUNC_INFO) << "ERROR: Coordinated with unknown short address";
            message = unable;
            return KXResult::Failure;
        }
        if (badAddress(address)) {
            KXDebug(100, Q_FUNC_INFO)
                << QStringLiteral("ERROR: Coordinated with bogus Bnnn short address %1").arg(address, 4, 16, QLatin1Char('0'));
            message = unable;
            return KXResult::Failure;
        }
        KXDebug(900, Q_FUNC_INFO) << QStringLiteral("Coordinated with good short address %1").arg(address, 4, 16, QLatin1Char('0'));
    }
    message = QStringLiteral("Gateway %1 coordinated network %2").arg(sn, nwid);
    coordinated = true;
    for (int second = 0; second < 7; ++second) {
        if (aborted() || !KXWorker::devicePause(waitClock(), 1000))
            return KXResult::Failure;
    }
    return KXResult::Success;
}

int Gateway::getEtherDeviceProtocol(const QHostAddress& address)
{
    KXGN module(address);
    KXGN::Protocol protocol = KXGN::ProtocolTelnet;
    module.getProtocol(protocol);
    return int(protocol);
}

Gateway* Gateway::createEthernetGatewayForProtocol(const QHostAddress& address, int protocol)
{
    static const char* const fn = "static Gateway* Gateway::createEthernetGatewayForProtocol(const QHostAddress&, int)";
    KXGN module(address);
    switch (protocol) {
    case KXGN::ProtocolTelnet:
        KXDebug(200, fn) << "Portal5 discovered but no longer supported";
        return nullptr;
    case KXGN::ProtocolEzsp: {
        int port = 0;
        if (!module.getPort(port))
            return nullptr;
        KXDebug(200, fn) << "TCPEmberGateway at" << address.toString() << ":" << port;
        return new TCPEmberGateway(address, port);
    }
    case KXGN::ProtocolSensorAgent:
        KXDebug(200, fn) << "SensorAgent at" << address.toString() << "- not a Gateway...";
        return nullptr;
    default:
        return nullptr;
    }
}

bool Gateway::toDomElementWorker(QDomElement element, int version)
{
    element.setAttribute(QStringLiteral("uuid"), m_uuid.toString());
    element.setAttribute(QStringLiteral("sn"), getSNStr());
    element.setAttribute(QStringLiteral("name"), m_name);
    if (m_prodCode != 0)
        element.setAttribute(QStringLiteral("prod_code"), QStringLiteral("%1").arg(m_prodCode, 6, 10, QLatin1Char('0')));
    element.setAttribute(QStringLiteral("address"), (version >= 7 && m_dhcp) ? QString() : m_address);
    if (version >= 7 && isEthernet() && !m_dhcp) {
        element.setAttribute(QStringLiteral("netmask"), m_netmask);
        element.setAttribute(QStringLiteral("router"), m_router);
    }
    if (version == 6) {
        // Format 6 knew only the factory default network (0) and group A, by frequency index.
        quint32 group = 0;
        quint32 freq = 0;
        if (!RVNetwork::groupAndFreqFromNwid(m_networkId, &group, &freq))
            return false;
        if (group == 1)
            element.setAttribute(QStringLiteral("networkid"), QString::number(freq));
        else if (group == 0)
            element.setAttribute(QStringLiteral("networkid"), QStringLiteral("0"));
        else
            return false;
        element.setAttribute(QStringLiteral("panid"),
                             QStringLiteral("%1").arg(RVNetwork::panidFromNwid(m_networkId), 16, 16, QLatin1Char('0')).toUpper());
        element.setAttribute(QStringLiteral("chmask"),
                             QStringLiteral("%1").arg(RVNetwork::chmaskFromNwid(m_networkId), 8, 16, QLatin1Char('0')).toUpper());
    } else {
        element.setAttribute(QStringLiteral("networkid"), m_networkId);
    }
    element.setAttribute(QStringLiteral("type"), QString::number(m_type));
    element.setAttribute(QStringLiteral("fwver"), QStringLiteral("%1").arg(m_fwVersion, 8, 16, QLatin1Char('0')).toUpper());
    element.setAttribute(QStringLiteral("x"), QString::number(x(), 'f', 2));
    element.setAttribute(QStringLiteral("y"), QString::number(y(), 'f', 2));
    return true;
}

RVOpenStatus Gateway::fromDomElementWorker(RVModel* model, int version, bool)
{
    static const char* const fn = "virtual RVOpenStatus Gateway::fromDomElementWorker(RVModel*, int, bool)";
    getAttribute(QStringLiteral("type"));
    m_uuid = QUuid(getAttribute(QStringLiteral("uuid")));
    if (model && model->getGatewaybyUUID(m_uuid)) {
        KXDebug(100, fn) << "Item already exists" << m_uuid;
        return RVOpenStatus::MergeConflict;
    }
    bool ok = false;
    m_sn = getAttribute(QStringLiteral("sn")).toULongLong(&ok, 16);
    if (!ok)
        return RVOpenStatus::ContentError;
    if (hasAttribute(QStringLiteral("prod_code"))) {
        m_prodCode = getAttribute(QStringLiteral("prod_code")).toULongLong(&ok, 10);
        if (!ok)
            return RVOpenStatus::ContentError;
    }
    m_name = getAttribute(QStringLiteral("name"));
    if (model && !model->disambiguateName(m_name, this, 3)) {
        KXDebug(100, fn) << "Failed to disambiguateName" << m_name;
        return RVOpenStatus::MergeConflict;
    }
    m_address = getAttribute(QStringLiteral("address"));
    m_dhcp = m_address.isEmpty();
    m_netmask = getAttribute(QStringLiteral("netmask"));
    m_router = getAttribute(QStringLiteral("router"));
    QString nwid = getAttribute(QStringLiteral("networkid"));
    if (!nwid.isEmpty()) {
        if (!RVNetwork::validNwid(nwid))
            return RVOpenStatus::ContentError;
    } else {
        const quint64 panid = getAttribute(QStringLiteral("panid")).toULongLong(&ok, 16);
        if (!ok)
            return RVOpenStatus::ContentError;
        const quint64 chmask = getAttribute(QStringLiteral("chmask")).toULongLong(&ok, 16);
        if (!ok)
            return RVOpenStatus::ContentError;
        quint32 group = 0;
        quint32 freq = 0;
        bool encrypted = false;
        if (!RVNetwork::groupAndFreqFromPanidAndChmask(panid, chmask, &group, &freq, &encrypted))
            return RVOpenStatus::ContentError;
        nwid = RVNetwork::nwidFromGroupAndFreq(group, freq, encrypted);
    }
    m_networkId = nwid;
    if (model) {
        RVNetwork* network = model->getRVNetworkByNwid(nwid);
        if (!network) {
            model->createRVNetwork(nwid);
            network = model->getRVNetworkByNwid(nwid);
        } else if (!network->m_gatewayUuid.isNull()) {
            return RVOpenStatus::ContentError;
        }
        if (network)
            network->m_gatewayUuid = m_uuid;
    }
    m_fwVersion = 0;
    if (version >= 6) {
        const qint32 fw = getAttribute(QStringLiteral("fwver")).toInt(&ok, 16);
        if (ok)
            m_fwVersion = quint64(quint32(fw));
    }
    readPosition(*this);
    if (m_prodCode == 0) {
        if (m_type == TypeEther)
            m_prodCode = 48610;
        else if (m_type == TypeTCPEmber)
            m_prodCode = 48612;
    }
    return RVOpenStatus::Success;
}
