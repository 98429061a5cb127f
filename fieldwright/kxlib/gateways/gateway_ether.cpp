#include "gateway_ether.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>
#include <QTimer>

#include "kxclock.h"
#include "kxgn.h"
#include "kxworker.h"
#include "pmu_remote.h"
#include "qttelnet.h"
#include "rvnetwork.h"
#include "secretmask.h"
#include "serialnet.h"
#include "shortaddresscache.h"

using namespace serialnet;

namespace {

constexpr int s_connectWaitMs = 3000;
constexpr int s_pollMs = 100;
constexpr const char* s_loginKey = "atGatewayLogin";
constexpr const char* s_loginDefault = "velkratis";
constexpr const char* s_portKey = "atGatewayTelnetPort";
constexpr quint16 s_defaultPort = 23;

}  // namespace

Gateway_Ether::Gateway_Ether(const QString& address) : m_clock(KXClock::system())
{
    m_address = address;
    m_textCommandTimeout = 10000;
    m_deviceCommandTimeout = 10000;
    m_discoveryTimeout = 10000;
    m_discoveryWindow = 10000;
    m_type = TypeEther;

    m_telnet = new QtTelnet(this);
    connect(m_telnet->socket(), &TelnetSocket::connected, this, &Gateway_Ether::connected);
    // The received text is handled in whichever thread reads the link.
    connect(m_telnet, &QtTelnet::message, this, &Gateway_Ether::message, Qt::DirectConnection);
    connect(m_telnet, &QtTelnet::loginRequired, this, &Gateway_Ether::loginRequired, Qt::DirectConnection);
    connect(m_telnet, &QtTelnet::connectionError, this, &Gateway_Ether::connectionError);
    connect(m_telnet, &QtTelnet::loggedIn, this, &Gateway_Ether::loggedIn);
    connect(m_telnet, &QtTelnet::loggedOut, this, &Gateway_Ether::loggedOut);
    connect(m_telnet, &QtTelnet::loginFailed, this, &Gateway_Ether::loginFailed);

    m_discoverTimer = new QTimer(this);
    m_discoverTimer->setSingleShot(true);
    connect(m_discoverTimer, &QTimer::timeout, this, &Gateway_Ether::slotDiscoverTimeout);
}

Gateway_Ether::~Gateway_Ether()
{
    m_telnet->close();
    delete m_telnet;
    m_telnet = nullptr;
}

quint16 Gateway_Ether::telnetPort()
{
    bool ok = false;
    const uint port = QSettings().value(QLatin1String(s_portKey), s_defaultPort).toUInt(&ok);
    return ok && port > 0 && port <= 0xFFFF ? quint16(port) : s_defaultPort;
}

QTime Gateway_Ether::now() const
{
    return m_clock->timeOfDay();
}

QAbstractSocket::SocketState Gateway_Ether::socketState() const
{
    return m_telnet->socket()->state();
}

bool Gateway_Ether::connectOnce()
{
    m_rxLines = LineSplitter();
    m_telnet->connectToHost(m_address, telnetPort());
    return m_telnet->socket()->waitForConnected(s_connectWaitMs);
}

KXResult Gateway_Ether::openConnection()
{
    if (!connectOnce()) {
        KXDebug(100, Q_FUNC_INFO) << "Timeout waiting for connection to " << m_address
                                  << m_telnet->socket()->errorString();
        m_connected = false;
        return KXResult::Failure;
    }
    KXDebug(200, Q_FUNC_INFO) << "Connected to " << m_address;
    m_connected = true;
    if (isRealGateway())
        return KXResult::Success;

    KXDebug(100, Q_FUNC_INFO) << "Trying a hard reset on " << m_address;
    hardReset();
    KXWorker::devicePause(m_clock, 10000);
    if (!connectOnce()) {
        KXDebug(100, Q_FUNC_INFO) << "Timeout waiting for connection to " << m_address;
        m_connected = false;
        return KXResult::Failure;
    }
    KXDebug(200, Q_FUNC_INFO) << "Connected to " << m_address;
    m_connected = true;
    return isRealGateway() ? KXResult::Success : KXResult::Failure;
}

KXResult Gateway_Ether::closeConnection()
{
    m_telnet->close();
    return KXResult::Success;
}

KXResult Gateway_Ether::reset()
{
    return gatewayTextCommand(QStringLiteral("ATZ"), nullptr) == KXResult::Success ? KXResult::Success
                                                                                   : KXResult::Failure;
}

bool Gateway_Ether::resetGateway()
{
    return gatewayTextCommand(QStringLiteral("ATZ"), nullptr) == KXResult::Success;
}

bool Gateway_Ether::hardReset()
{
    KXGN module {QHostAddress(m_address)};
    return module.hardReset();
}

int Gateway_Ether::ping()
{
    if (!m_connected)
        return -2;
    const KXResult r = gatewayTextCommand(QStringLiteral("AT+WNWK"), nullptr);
    if (r == KXResult::Success)
        return 0;
    if (r == KXResult::Failure)
        return 1;
    return -1;
}

bool Gateway_Ether::isRealGateway()
{
    const QString ati = QStringLiteral("ATI");
    bool answered = false;
    for (int attempt = 0; attempt < 3 && !answered; ++attempt)
        answered = gatewayTextCommand(ati, nullptr) == KXResult::Success;
    if (!answered) {
        KXDebug(100, Q_FUNC_INFO) << "Failed after 3 attempts to identify";
        return false;
    }
    m_clock->pause(250);
    static const QRegularExpression sixHex(QStringLiteral("[0-9A-Fa-f]{6}$"));
    bool identified = false;
    {
        QMutexLocker locker(&m_replyListLock);
        for (int i = 0; i < m_replyList.size() && !identified; ++i) {
            const QString& line = m_replyList.at(i);
            KXDebug(200, Q_FUNC_INFO) << "m_replyList[" << i << "]: " << line;
            identified = line.contains(QLatin1String("SerialNet")) || sixHex.match(line).hasMatch();
        }
    }
    if (!identified) {
        KXDebug(100, Q_FUNC_INFO) << "Not a Gateway at" << m_address;
        return false;
    }
    if (gatewayTextCommand(QStringLiteral("ATE1"), nullptr) != KXResult::Success) {
        KXDebug(100, Q_FUNC_INFO) << "Gateway echo enable failed";
        return false;
    }
    if (gatewayTextCommand(QStringLiteral("ATX1"), nullptr) != KXResult::Success) {
        KXDebug(100, Q_FUNC_INFO) << "Gateway data results only failed";
        return false;
    }
    KXDebug(200, Q_FUNC_INFO) << "Confirmed Gateway at " << m_address;
    return true;
}

void Gateway_Ether::pollLink()
{
    TelnetSocket* socket = m_telnet->socket();
    if (socket->waitForReadyRead(s_pollMs))
        m_telnet->processReceived();
    else if (socket->state() != QAbstractSocket::ConnectedState)
        m_clock->pause(s_pollMs);  // nothing to wait on: the time-out still runs its course
}

Scan Gateway_Ether::scanReplies(const QStringList& echoes, QString* reply)
{
    QMutexLocker locker(&m_replyListLock);
    return serialnet::scanReplies(m_replyList, echoes, reply);
}

KXResult Gateway_Ether::gatewayTextCommand(const QString& command, QString* reply)
{
    if (!m_connected) {
        KXDebug(100, Q_FUNC_INFO) << "Not connected!";
        return KXResult::Failure;
    }
    const QString line = command + QLatin1Char('\r');
    KXDebug(200, Q_FUNC_INFO) << "sending" << loggable(line);
    {
        QMutexLocker locker(&m_replyListLock);
        m_replyList.clear();
    }
    m_telnet->socket()->write(line.toLocal8Bit());
    const QTime start = now();
    KXDebug(200, Q_FUNC_INFO) << "start" << timeText(start);
    const QStringList echoes {command.simplified()};
    for (;;) {
        pollLink();
        if (KXWorker::currentCancelled()) {
            KXDebug(100, Q_FUNC_INFO) << "cancelled";
            return KXResult::Failure;
        }
        if (elapsedMsecs(start, now()) > m_textCommandTimeout) {
            KXDebug(100, Q_FUNC_INFO) << "timeout" << timeText(now());
            return KXResult::Timeout;
        }
        QString answer;
        const Scan scan = scanReplies(echoes, reply ? &answer : nullptr);
        if (scan == Scan::Ok) {
            KXDebug d(200, Q_FUNC_INFO);
            d << QStringLiteral("success OK %1").arg(timeText(now()));
            if (reply) {
                *reply = answer;
                d << "reply =" << SecretMask::maskLine(answer);
            }
            return KXResult::Success;
        }
        if (scan == Scan::Error) {
            KXDebug(100, Q_FUNC_INFO) << "ERROR received";
            return KXResult::Failure;
        }
    }
}

KXResult Gateway_Ether::pmuCommand(quint64 sn, const QString& command)
{
    QString prefix;
    quint16 address = 0;
    if (!devicePrefix(sn, prefix, address)) {
        KXDebug(100, Q_FUNC_INFO) << QStringLiteral("NO ADDR FOUND");
        return KXResult::NoAddressForSerial;
    }
    m_targetAddress = address;
    const QString line = prefix + QLatin1Char('\r') + command + QLatin1Char('\r');
    KXDebug(100, Q_FUNC_INFO) << "sending" << loggable(line);
    {
        QMutexLocker locker(&m_replyListLock);
        m_replyList.clear();
    }
    m_telnet->socket()->write(line.toLocal8Bit());
    const QTime start = now();
    KXDebug(100, Q_FUNC_INFO) << "start" << timeText(start);
    const int limit = deviceCommandTimeout();
    const QStringList echoes {prefix, command.simplified()};
    for (;;) {
        pollLink();
        if (KXWorker::currentCancelled()) {
            KXDebug(100, Q_FUNC_INFO) << "cancelled";
            return KXResult::Failure;
        }
        if (elapsedMsecs(start, now()) > limit) {
            KXDebug(100, Q_FUNC_INFO) << "timeout" << timeText(now());
            KXDebug(100, Q_FUNC_INFO) << "failure";
            return socketState() == QAbstractSocket::UnconnectedState ? KXResult::NetworkDisconnected
                                                                      : KXResult::Timeout;
        }
        const Scan scan = scanReplies(echoes, nullptr);
        if (scan == Scan::Ok) {
            KXDebug(100, Q_FUNC_INFO) << "success OK" << timeText(now());
            return KXResult::Success;
        }
        if (scan == Scan::Error) {
            KXDebug(100, Q_FUNC_INFO) << "ERROR";
            return KXResult::Failure;
        }
    }
}

KXResult Gateway_Ether::issuePMUCommand(quint64 sn, const QString& command, QString& reply, int prefixLength,
                                        bool, bool)
{
    {
        QMutexLocker locker(&m_replyListLock);
        m_PMUCmd = command.left(prefixLength);
    }
    m_deviceError = false;
    m_awaitingReply = true;
    const KXResult sent = pmuCommand(sn, command);
    if (sent != KXResult::Success) {
        KXDebug(100, Q_FUNC_INFO) << "error (pmuCommand" << QString(sent) << ")";
        m_awaitingReply = false;
        m_clock->pause(50);
        return sent;
    }
    const QTime start = now();
    KXDebug(100, Q_FUNC_INFO) << "start" << timeText(start);
    const int limit = deviceCommandTimeout();
    while (m_awaitingReply) {
        pollLink();
        if (elapsedMsecs(start, now()) > limit)
            break;
        if (KXWorker::currentCancelled() && m_awaitingReply.exchange(false)) {
            KXDebug(100, Q_FUNC_INFO) << "cancelled";
            return KXResult::Failure;
        }
    }
    if (m_awaitingReply.exchange(false)) {
        KXDebug(100, Q_FUNC_INFO) << "timeout" << timeText(now());
        KXDebug(100, Q_FUNC_INFO) << "failure";
        return KXResult::Timeout;
    }
    if (m_deviceError) {
        KXDebug(100, Q_FUNC_INFO) << "error (from PMU)" << timeText(now());
        return KXResult::PmuError;
    }
    QString expected;
    {
        QMutexLocker locker(&m_replyListLock);
        reply = m_replyText;
        expected = m_PMUCmd;
    }
    KXDebug(100, Q_FUNC_INFO) << "success" << SecretMask::maskValue(expected, reply) << timeText(now());
    return KXResult::Success;
}

void Gateway_Ether::message(const QString& text)
{
    KXDebug(300, Q_FUNC_INFO) << loggable(text);
    // Bounded: a line without end is dropped up to its end.
    const QStringList lines = m_rxLines.feed(text);
    for (const QString& line : lines) {
        const QString simple = line.simplified();
        if (!simple.isEmpty())
            processRcvdLine(simple);
    }
}

void Gateway_Ether::processRcvdLine(const QString& line)
{
    const Patterns& p = patterns();
    KXDebug(300, Q_FUNC_INFO) << loggable(line);
    const QRegularExpressionMatch data = p.data.match(line);
    if (!data.hasMatch()) {
        QMutexLocker locker(&m_replyListLock);
        m_replyList.append(line);
        return;
    }
    KXDebug(300, Q_FUNC_INFO) << "shortAddr: " << data.captured(1) << "broadcastString: " << data.captured(2)
                              << "lenString: " << data.captured(3);
    bool ok = false;
    const uint address = data.captured(1).toUInt(&ok, 16);
    if (!ok || address >= 0x10000) {
        KXDebug(100, Q_FUNC_INFO) << "Bad Address: " << data.captured(1);
        return;
    }
    const QString payload = line.mid(line.indexOf(QLatin1Char(':')) + 1);
    KXDebug(300, Q_FUNC_INFO) << "payload: " << SecretMask::maskLine(payload);

    PMU_Remote* discovered = nullptr;
    {
        QMutexLocker locker(&m_replyListLock);
        const bool same = address == m_targetAddress;
        const auto accept = [this](const QString& reply) {
            m_replyText = reply;
            m_awaitingReply = false;
        };

        if (const auto m = p.batteryBootload.match(payload); m.hasMatch()) {
            KXDebug(300, Q_FUNC_INFO) << "mode: " << QString() << "key: " << QString() << "value: " << QString();
            if (m_awaitingReply && payload.contains(m_PMUCmd) && same)
                accept(QString());
        }
        if (const auto m = p.reg.match(payload); m.hasMatch()) {
            KXDebug(300, Q_FUNC_INFO) << "mode: " << m.captured(1) << "key: " << m.captured(2)
                                      << "value: " << SecretMask::maskValue(m_PMUCmd, m.captured(3));
            if (m_awaitingReply && payload.contains(m_PMUCmd) && same)
                accept(m.captured(3));
        }
        if (const auto m = p.bang.match(payload); m.hasMatch() && same) {
            KXDebug(300, Q_FUNC_INFO) << "Matched bang reply";
            if (m_awaitingReply && bangAnswers(payload, m_PMUCmd)) {
                KXDebug(300, Q_FUNC_INFO) << "Matched m_PMUCmd";
                accept(payload.mid(m.capturedLength()));
            }
        }
        if (const auto m = p.discovery.match(payload); m.hasMatch()) {
            KXDebug(300, Q_FUNC_INFO) << "Matched discover reply";
            if (m_discovering) {
                KXDebug(300, Q_FUNC_INFO) << "Got discover reply from sn " << m.captured(1) << " addr "
                                          << data.captured(1);
                discovered = new PMU_Remote((unsigned long)m.captured(1).toULongLong(nullptr, 16), address);
            }
        }
        if (const auto m = p.text.match(payload); m.hasMatch()) {
            KXDebug(300, Q_FUNC_INFO) << "value: " << m.captured(1);
            if (m_awaitingReply && m_PMUCmd.startsWith(QLatin1Char('T')) && same)
                accept(m.captured(1));
        }
        if (const auto m = p.deviceError.match(payload); m.hasMatch()) {
            KXDebug(300, Q_FUNC_INFO) << "ERROR: " << m.captured(1);
            if (m_awaitingReply) {
                m_deviceError = true;
                m_awaitingReply = false;
            }
        }
        if (const auto m = p.b.match(payload); m.hasMatch()) {
            KXDebug(300, Q_FUNC_INFO) << "value: " << m.captured(2);
            if (m_awaitingReply && m_PMUCmd.startsWith(QLatin1Char('B')) && same)
                accept(m.captured(2));
        }
        if (const auto m = p.c.match(payload); m.hasMatch()) {
            KXDebug(300, Q_FUNC_INFO) << "value: " << m.captured(2);
            if (m_awaitingReply && m_PMUCmd.startsWith(QLatin1Char('C')) && same)
                accept(m.captured(2));
        }
        if (const auto m = p.gPrime.match(payload); m.hasMatch()) {
            KXDebug(300, Q_FUNC_INFO) << "mode: " << m.captured(1) << "key: " << m.captured(2)
                                      << "value: " << m.captured(3);
            if (m_awaitingReply && payload.contains(m_PMUCmd) && same)
                accept(m.captured(3));
        }
        m_replyList.append(line);
    }
    if (discovered) {
        // The receiver takes the record; the line is in the list before anyone sends again.
        discovered->setGateway(this);
        restartDiscoveryTimer(m_discoveryWindow);
        emit signalPMUDiscovered(discovered);
    }
}

void Gateway_Ether::restartDiscoveryTimer(int ms)
{
    if (QThread::currentThread() == m_discoverTimer->thread()) {
        m_discoverTimer->stop();
        m_discoverTimer->start(ms);
        return;
    }
    QTimer* timer = m_discoverTimer;
    QMetaObject::invokeMethod(
        timer,
        [timer, ms] {
            timer->stop();
            timer->start(ms);
        },
        Qt::QueuedConnection);
}

KXResult Gateway_Ether::discoverPMUs(quint8 a, quint8 b, quint8 radius)
{
    KXDebug(200, Q_FUNC_INFO) << "Discovering PMUs for " << m_address;
    if (radius != 0)
        KXDebug(100, Q_FUNC_INFO) << "radius > 0 ignored";
    const QString command = discoveryCommand(a, b);
    m_discovering = true;
    m_discoveryTimeout = clampMs(2.0 * pow2Ms(a) + pow2Ms(b) + 1000);
    m_discoveryWindow = pow2Ms(a);
    restartDiscoveryTimer(m_discoveryTimeout);
    const KXResult r = pmuCommand(0, command);
    KXDebug(200, Q_FUNC_INFO) << "pmuCommand " << command << " returned " << QString(r);
    return r;
}

void Gateway_Ether::slotDiscoverTimeout()
{
    KXDebug(100, Q_FUNC_INFO) << "Entered!";
    m_discovering = false;
    emit signalDiscoverTimeout();
}

KXResult Gateway_Ether::joinNetwork(int role, quint64 panid, quint64 chmask, quint16 shortAddress)
{
    return joinNetwork(role, panid, chmask, shortAddress, shortAddress);
}

KXResult Gateway_Ether::joinNetwork(int role, quint64 panid, quint64 chmask, quint32, quint16 shortAddress)
{
    if (role == 3) {
        KXDebug(200, Q_FUNC_INFO) << "SerialNet gateways do not support Role_SilentRouter";
        return KXResult::Failure;
    }
    const quint16 source = sourceAddress(m_sn, shortAddress);
    m_role = role;
    quint32 group = 0;
    quint32 freq = 0;
    bool encrypted = false;
    if (RVNetwork::groupAndFreqFromPanidAndChmask(panid, chmask, &group, &freq, &encrypted))
        m_networkId = RVNetwork::nwidFromGroupAndFreq(group, freq, encrypted);
    KXResult r = leaveNetwork();
    if (r != KXResult::Success)
        return r;
    for (const QString& step : joinSteps(panid, chmask, role, source)) {
        r = gatewayTextCommand(step, nullptr);
        if (r != KXResult::Success)
            return r;
    }
    return gatewayTextCommand(QStringLiteral("AT+WJOIN"), nullptr) == KXResult::Success ? KXResult::Success
                                                                                       : KXResult::Failure;
}

KXResult Gateway_Ether::leaveNetwork()
{
    const KXResult r = gatewayTextCommand(QStringLiteral("AT+WAUTONET=0"), nullptr);
    if (r != KXResult::Success)
        return r;
    gatewayTextCommand(QStringLiteral("AT+WLEAVE"), nullptr);
    return KXResult::Success;
}

KXResult Gateway_Ether::setAutoNet(int mode)
{
    if (mode != 0 && mode != 1)
        return KXResult::Unexpected;
    return gatewayTextCommand(QStringLiteral("AT+WAUTONET=") + QString::number(mode), nullptr);
}

KXResult Gateway_Ether::broadcastCommand(const QString&, quint8)
{
    return KXResult::Failure;
}

int Gateway_Ether::getLastRSSI(quint16 shortAddress)
{
    const QString command = rssiCommand(shortAddress);
    QString reply;
    if (gatewayTextCommand(command, &reply) != KXResult::Success) {
        KXDebug(100, Q_FUNC_INFO) << "Error reading RSSI for command" << command;
        return 0;
    }
    int rssi = 0;
    if (!parseRssi(reply, rssi))
        KXDebug(100, Q_FUNC_INFO) << "Error parsing RSSI reply" << reply;
    return rssi;
}

KXResult Gateway_Ether::readProtocolVersion(const QString& command, QString& version)
{
    version.clear();
    const KXResult r = gatewayTextCommand(command, nullptr);
    if (r != KXResult::Success)
        return r;
    QMutexLocker locker(&m_replyListLock);
    return findVersion(m_replyList, version, Q_FUNC_INFO);
}

KXResult Gateway_Ether::getProtocolVersion(QString& version)
{
    return readProtocolVersion(QStringLiteral("ATI"), version);
}

KXResult Gateway_Ether::getProtocolVersionFromPMU(PMU* pmu, QString& version)
{
    quint16 address = 0;
    if (pmu->m_EEsn != 0) {
        ShortAddressCache* cache = ShortAddressCache::Instance();
        if (!cache->contains((unsigned long)pmu->m_EEsn)) {
            KXDebug(100, Q_FUNC_INFO) << "NO ADDR FOUND";
            return KXResult::NoAddressForSerial;
        }
        address = cache->getAddressForSN((unsigned long)pmu->m_EEsn);
    }
    return readProtocolVersion(versionCommand(address), version);
}

quint64 Gateway_Ether::getGSN(bool* ok)
{
    bool parsed = false;
    quint64 result = ~0ull;
    if (gatewayTextCommand(QStringLiteral("AT+GSN?"), nullptr) != KXResult::Success) {
        KXDebug(100, Q_FUNC_INFO) << "Failed to issue AT+GSN? command";
        if (ok)
            *ok = false;
        return result;
    }
    m_clock->pause(100);
    static const QRegularExpression gsn(QStringLiteral("\\+GSN:([0-9A-Fa-f]*)"));
    {
        QMutexLocker locker(&m_replyListLock);
        for (int i = 0; i < m_replyList.size(); ++i) {
            const QString& line = m_replyList.at(i);
            KXDebug(200, Q_FUNC_INFO) << "m_replyList[" << i << "]: " << line;
            if (line.contains(QLatin1String("ERROR")))
                break;
            const QRegularExpressionMatch m = gsn.match(line);
            if (!m.hasMatch())
                continue;
            bool good = false;
            const quint64 value = m.captured(1).toULongLong(&good, 16);
            result = value;
            if (good) {
                parsed = true;
                break;
            }
        }
    }
    if (!parsed)
        KXDebug(100, Q_FUNC_INFO) << "Did not parse GSN reply";
    if (ok)
        *ok = parsed;
    return result;
}

bool Gateway_Ether::setGSN(quint64 value)
{
    const QString command = QStringLiteral("AT+GSN=") + hex(value, 16, false);
    if (gatewayTextCommand(command, nullptr) != KXResult::Success) {
        KXDebug(100, Q_FUNC_INFO) << "Command" << command << "failed";
        return false;
    }
    if (gatewayTextCommand(QStringLiteral("ATZ"), nullptr) != KXResult::Success) {
        KXDebug(100, Q_FUNC_INFO) << "Command ATZ failed";
        return false;
    }
    return true;
}

quint64 Gateway_Ether::readFWVersion()
{
    KXGN module {QHostAddress(m_address)};
    unsigned long value = 0;
    return module.getValue(0, &value) ? value : 0;
}

quint64 Gateway_Ether::readProductCode()
{
    KXGN module {QHostAddress(m_address)};
    unsigned long value = 0;
    return module.getValue(7, &value) ? value : 0;
}

QString Gateway_Ether::readUserName()
{
    KXGN module {QHostAddress(m_address)};
    QString name;
    return module.getName(name) ? name : QString();
}

bool Gateway_Ether::writeUserName(const QString& name)
{
    KXGN module {QHostAddress(m_address)};
    return module.setName(name);
}

bool Gateway_Ether::toPhysicalDevice()
{
    if (m_fwVersion == 0)
        return true;
    return writeUserName(m_name);
}

bool Gateway_Ether::fromPhysicalDevice()
{
    m_fwVersion = readFWVersion();
    // Module product codes the product table does not name are kept as read.
    m_prodCode = readProductCode();
    m_name = m_fwVersion != 0 ? readUserName() : QStringLiteral("<Unsupported in version 0.0.0>");
    return true;
}

void Gateway_Ether::connected()
{
    KXDebug(300, Q_FUNC_INFO);
}

void Gateway_Ether::connectionError(QAbstractSocket::SocketError error)
{
    KXDebug(100, Q_FUNC_INFO) << int(error) << m_telnet->socket()->errorString();
}

void Gateway_Ether::loggedIn()
{
    KXDebug(300, Q_FUNC_INFO);
}

void Gateway_Ether::loggedOut()
{
    KXDebug(300, Q_FUNC_INFO);
}

void Gateway_Ether::loginFailed()
{
    KXDebug(100, Q_FUNC_INFO);
}

void Gateway_Ether::loginRequired()
{
    // One word for user name and password; it never goes to the log.
    KXDebug(100, Q_FUNC_INFO);
    const QString word = QSettings().value(QLatin1String(s_loginKey), QLatin1String(s_loginDefault)).toString();
    m_telnet->login(word, word);
}
