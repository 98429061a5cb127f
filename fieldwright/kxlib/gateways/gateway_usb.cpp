#include "gateway_usb.h"

#include <QThread>
#include <QTimer>

#include "kxclock.h"
#include "kxworker.h"
#include "pmu_remote.h"
#include "rvnetwork.h"
#include "secretmask.h"
#include "serialnet.h"
#include "serialthread.h"

using namespace serialnet;

namespace {

// Longest wait of one pass for a received line; a line ends it at once.
constexpr int s_passMs = 10;

}  // namespace

Gateway_USB::Gateway_USB(const QString& portName, KXClock* clock)
    : m_portName(portName), m_clock(clock ? clock : KXClock::system())
{
    m_type = TypeUSB;
    m_address = portName;
    m_textCommandTimeout = 4000;
    m_deviceCommandTimeout = 10000;
    m_discoveryTimeout = 10000;
    m_discoveryWindow = 5000;

    m_thread = new SerialThread(portName, this, 115200, false);
    connect(m_thread, &SerialThread::signalRcvdLine, this, &Gateway_USB::slotRcvdLine, Qt::DirectConnection);
    m_thread->start(QThread::InheritPriority);
    m_thread->sendPacket(QStringLiteral("\r\r\n"));
    m_clock->pause(500);
    QMutexLocker locker(&m_replyListLock);
    m_replyList.clear();
}

Gateway_USB::~Gateway_USB()
{
    if (m_joined)
        leaveNetwork();
    m_thread->requestStop();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    if (m_discoverTimer) {
        m_discoverTimer->stop();
        delete m_discoverTimer;
        m_discoverTimer = nullptr;
    }
    logStatistics();
}

QTime Gateway_USB::now() const
{
    return m_clock->timeOfDay();
}

Gateway_USB::Counters Gateway_USB::deviceCounters() const
{
    QMutexLocker locker(&m_statsLock);
    return m_device;
}

Gateway_USB::Counters Gateway_USB::remoteCounters() const
{
    QMutexLocker locker(&m_statsLock);
    return m_remote;
}

Gateway_USB::Counters Gateway_USB::localCounters() const
{
    QMutexLocker locker(&m_statsLock);
    return m_local;
}

void Gateway_USB::completed(Counters& group, int elapsedMs)
{
    ++group.successes;
    group.completionSum += elapsedMs;
    if (group.minimum == -1 || elapsedMs < group.minimum)
        group.minimum = elapsedMs;
    if (elapsedMs > group.maximum)
        group.maximum = elapsedMs;
}

void Gateway_USB::waitPass()
{
    QThread::yieldCurrentThread();
    QMutexLocker locker(&m_replyListLock);
    m_lineArrived.wait(&m_replyListLock, s_passMs);
}

Scan Gateway_USB::scanReplies(const QStringList& echoes, QString* reply)
{
    QMutexLocker locker(&m_replyListLock);
    return serialnet::scanReplies(m_replyList, echoes, reply);
}

KXResult Gateway_USB::gatewayTextCommand(const QString& command, QString* reply)
{
    // A stopped run sends nothing more down the cable, but for its clean-up
    // (KXWorker::StopDeadlineScope), whose waits end at the scope's deadline.
    if (KXWorker::stoppedOutsideCleanUp()) {
        KXDebug(100, Q_FUNC_INFO) << "stopped: no command goes out" << m_portName;
        return KXResult::Failure;
    }
    const QString line = command + QLatin1Char('\r');
    KXDebug(200, Q_FUNC_INFO) << "sending" << loggable(line);
    {
        QMutexLocker locker(&m_replyListLock);
        m_replyList.clear();
    }
    m_thread->sendPacket(line);
    {
        QMutexLocker locker(&m_statsLock);
        ++m_local.total;
    }
    const QTime start = now();
    KXDebug(200, Q_FUNC_INFO) << "start" << timeText(start);
    const QStringList echoes {command.simplified()};
    for (;;) {
        if (m_usbLost)
            return KXResult::UsbDisconnected;
        if (KXWorker::currentCancelled()) {
            KXDebug(100, Q_FUNC_INFO) << "cancelled";
            return KXResult::Failure;
        }
        const int elapsed = elapsedMsecs(start, now());
        if (elapsed > m_textCommandTimeout) {
            KXDebug(200, Q_FUNC_INFO) << "timeout" << timeText(now());
            QMutexLocker locker(&m_statsLock);
            ++m_local.timeouts;
            return KXResult::Timeout;
        }
        QString answer;
        const Scan scan = scanReplies(echoes, reply ? &answer : nullptr);
        if (scan == Scan::Ok) {
            {
                QMutexLocker locker(&m_statsLock);
                completed(m_local, elapsed);
            }
            KXDebug d(200, Q_FUNC_INFO);
            d << QStringLiteral("success OK %1").arg(timeText(now()));
            if (reply) {
                *reply = answer;
                d << "reply =" << SecretMask::maskLine(answer);
            }
            return KXResult::Success;
        }
        if (scan == Scan::Error) {
            KXDebug(200, Q_FUNC_INFO) << "ERROR";
            QMutexLocker locker(&m_statsLock);
            ++m_local.errors;
            return KXResult::Failure;
        }
        waitPass();
    }
}

KXResult Gateway_USB::pmuCommand(quint64 sn, const QString& command)
{
    if (KXWorker::stoppedOutsideCleanUp()) {
        KXDebug(100, Q_FUNC_INFO) << "stopped: no command goes out" << m_portName;
        return KXResult::Failure;
    }
    QString prefix;
    quint16 address = 0;
    if (!devicePrefix(sn, prefix, address)) {
        KXDebug(100, Q_FUNC_INFO) << QStringLiteral("NO ADDR FOUND");
        return KXResult::NoAddressForSerial;
    }
    m_targetAddress = address;
    const QString line = prefix + QLatin1Char('\r') + command + QLatin1Char('\r');
    {
        QMutexLocker locker(&m_replyListLock);
        m_replyList.clear();
    }
    m_thread->sendPacket(line);
    {
        QMutexLocker locker(&m_statsLock);
        ++m_remote.total;
    }
    const QTime start = now();
    KXDebug(100, Q_FUNC_INFO) << SecretMask::maskLine(command) << "to addr" << int(address);
    const QStringList echoes {prefix, command.simplified()};
    for (;;) {
        if (m_usbLost)
            return KXResult::UsbDisconnected;
        if (KXWorker::currentCancelled()) {
            KXDebug(100, Q_FUNC_INFO) << "cancelled";
            return KXResult::Failure;
        }
        const int elapsed = elapsedMsecs(start, now());
        if (elapsed > m_textCommandTimeout) {
            KXDebug(100, Q_FUNC_INFO) << "timeout" << timeText(now()) << "(" << elapsed << ">"
                                      << int(m_textCommandTimeout) << ")";
            KXDebug(100, Q_FUNC_INFO) << "failure";
            QMutexLocker locker(&m_statsLock);
            ++m_remote.timeouts;
            ++m_remote.failures;
            return m_usbLost ? KXResult::UsbDisconnected : KXResult::Failure;
        }
        const Scan scan = scanReplies(echoes, nullptr);
        if (scan == Scan::Ok) {
            KXDebug(100, Q_FUNC_INFO) << "success OK" << timeText(now()) << "(" << elapsed << ")";
            QMutexLocker locker(&m_statsLock);
            completed(m_remote, elapsed);
            return KXResult::Success;
        }
        if (scan == Scan::Error) {
            KXDebug(100, Q_FUNC_INFO) << "ERROR";
            QMutexLocker locker(&m_statsLock);
            ++m_remote.errors;
            return KXResult::Failure;
        }
        waitPass();
    }
}

KXResult Gateway_USB::issuePMUCommand(quint64 sn, const QString& command, QString& reply, int prefixLength, bool,
                                      bool)
{
    m_awaitingReply = true;
    {
        QMutexLocker locker(&m_replyListLock);
        m_PMUCmd = command.left(prefixLength);
    }
    for (int attempt = 1; attempt <= 3; ++attempt) {
        {
            QMutexLocker locker(&m_statsLock);
            ++(attempt == 1 ? m_device.total : m_device.retries);
        }
        const KXResult sent = pmuCommand(sn, command);
        if (m_usbLost) {
            m_awaitingReply = false;
            return KXResult::UsbDisconnected;
        }
        if (sent != KXResult::Success) {
            KXDebug(100, Q_FUNC_INFO) << "error (pmuCommand" << QString(sent) << ")";
            {
                QMutexLocker locker(&m_statsLock);
                ++m_device.errors;
            }
            if (KXWorker::currentCancelled())
                break;  // stopped: no more tries
            m_clock->pause(50);
            continue;
        }
        const QTime start = now();
        KXDebug(100, Q_FUNC_INFO) << "start" << attempt << timeText(start);
        const int limit = deviceCommandTimeout();
        for (;;) {
            if (!m_awaitingReply) {
                const int elapsed = elapsedMsecs(start, now());
                QString expected;
                {
                    QMutexLocker locker(&m_replyListLock);
                    reply = m_replyText;
                    expected = m_PMUCmd;
                }
                KXDebug(100, Q_FUNC_INFO) << "success" << SecretMask::maskValue(expected, reply) << timeText(now())
                                          << "(" << elapsed << ")";
                QMutexLocker locker(&m_statsLock);
                completed(m_device, elapsed);
                return KXResult::Success;
            }
            if (m_usbLost) {
                m_awaitingReply = false;
                return KXResult::UsbDisconnected;
            }
            if (KXWorker::currentCancelled() && m_awaitingReply.exchange(false)) {
                KXDebug(100, Q_FUNC_INFO) << "cancelled";
                return KXResult::Failure;
            }
            const int elapsed = elapsedMsecs(start, now());
            if (elapsed > limit) {
                KXDebug(100, Q_FUNC_INFO) << "timeout" << timeText(now()) << "(" << elapsed << ">" << limit << ")";
                QMutexLocker locker(&m_statsLock);
                ++m_device.timeouts;
                break;
            }
            waitPass();
        }
    }
    KXDebug(100, Q_FUNC_INFO) << "failure";
    {
        QMutexLocker locker(&m_statsLock);
        ++m_device.failures;
    }
    m_awaitingReply = false;
    return m_usbLost ? KXResult::UsbDisconnected : KXResult::Failure;
}

void Gateway_USB::slotRcvdLine(const QString& line)
{
    const Patterns& p = patterns();
    // Logged once by the line reader; here only when debugging.
    KXDebug(800, Q_FUNC_INFO) << SecretMask::maskLine(line);
    QMutexLocker locker(&m_replyListLock);
    const QRegularExpressionMatch data = p.data.match(line);
    if (!data.hasMatch()) {
        m_replyList.append(line);
        m_lineArrived.wakeAll();
        return;
    }
    bool ok = false;
    const uint address = data.captured(1).toUInt(&ok, 16);
    if (!ok || address >= 0x10000) {
        KXDebug(100, Q_FUNC_INFO) << QStringLiteral("Bad Address: ") + data.captured(1);
        return;
    }
    const QString payload = line.mid(line.indexOf(QLatin1Char(':')) + 1);
    KXDebug(300, Q_FUNC_INFO) << "shortAddr: " << data.captured(1) << "broadcastString: " << data.captured(2)
                              << "lenString: " << data.captured(3) << "payload: " << SecretMask::maskLine(payload);
    const bool same = address == m_targetAddress;
    const auto accept = [this](const QString& reply) {
        m_replyText = reply;
        m_awaitingReply = false;
    };
    // One chain: the first pattern that matches decides.
    QRegularExpressionMatch m;
    if ((m = p.reg.match(payload)).hasMatch()) {
        KXDebug(300, Q_FUNC_INFO) << "mode: " << m.captured(1) << "key: " << m.captured(2)
                                  << "value: " << SecretMask::maskValue(m_PMUCmd, m.captured(3));
        if (m_awaitingReply && payload.contains(m_PMUCmd) && same)
            accept(m.captured(3));
    } else if (same && (m = p.bangUsb.match(payload)).hasMatch()) {
        KXDebug(300, Q_FUNC_INFO) << "Matched bang reply";
        if (m_awaitingReply && bangAnswers(payload, m_PMUCmd)) {
            KXDebug(300, Q_FUNC_INFO) << "Matched m_PMUCmd";
            accept(payload.mid(m.capturedLength()));
        }
    } else if ((m = p.discovery.match(payload)).hasMatch()) {
        KXDebug(300, Q_FUNC_INFO) << "Matched discover reply";
        if (m_discovering) {
            KXDebug(300, Q_FUNC_INFO) << "Got discover reply from sn " << m.captured(1) << " addr "
                                      << data.captured(1);
            auto* pmu = new PMU_Remote((unsigned long)m.captured(1).toULongLong(nullptr, 16), address);
            pmu->setGateway(this);
            emit signalPMUDiscovered(pmu);
            resetDiscoverTimeout(m_discoveryWindow);
        }
    } else if ((m = p.text.match(payload)).hasMatch()) {
        KXDebug(300, Q_FUNC_INFO) << "value: " << m.captured(1);
        if (m_awaitingReply && m_PMUCmd.startsWith(QLatin1Char('T')) && same)
            accept(m.captured(1));
    } else if ((m = p.b.match(payload)).hasMatch()) {
        KXDebug(300, Q_FUNC_INFO) << "value: " << m.captured(2);
        if (m_awaitingReply && m_PMUCmd.startsWith(QLatin1Char('B')) && same)
            accept(m.captured(2));
    } else if ((m = p.c.match(payload)).hasMatch()) {
        KXDebug(300, Q_FUNC_INFO) << "value: " << m.captured(2);
        if (m_awaitingReply && m_PMUCmd.startsWith(QLatin1Char('C')) && same)
            accept(m.captured(2));
    } else if ((m = p.gPrime.match(payload)).hasMatch()) {
        KXDebug(300, Q_FUNC_INFO) << "mode: " << m.captured(1) << "key: " << m.captured(2)
                                  << "value: " << m.captured(3);
        if (m_awaitingReply && payload.contains(m_PMUCmd) && same)
            accept(m.captured(3));
    }
    m_replyList.append(line);
    m_lineArrived.wakeAll();
}

void Gateway_USB::slotUsbDisconnected()
{
    KXDebug(300, Q_FUNC_INFO);
    m_usbLost = true;
    {
        QMutexLocker locker(&m_replyListLock);
        m_lineArrived.wakeAll();
    }
    emit sigUsbDisconnected();
}

bool Gateway_USB::isResponsive()
{
    return gatewayTextCommand(QStringLiteral("AT"), nullptr) == KXResult::Success;
}

bool Gateway_USB::isRealGateway()
{
    const QString ati = QStringLiteral("ATI");
    KXResult r = gatewayTextCommand(ati, nullptr);
    for (int attempt = 1; r == KXResult::Timeout && attempt < 3; ++attempt) {
        KXDebug(200, Q_FUNC_INFO) << "Retrying ATI at" << m_portName;
        r = gatewayTextCommand(ati, nullptr);
    }
    if (r == KXResult::Timeout) {
        KXDebug(200, Q_FUNC_INFO) << "ATI failed three times at" << m_portName;
        return false;
    }
    if (r != KXResult::Success) {
        KXDebug(200, Q_FUNC_INFO) << "Couldn't do ATI at" << m_portName;
        return false;
    }
    bool identified = false;
    {
        QMutexLocker locker(&m_replyListLock);
        for (int i = 0; i < m_replyList.size() && !identified; ++i) {
            KXDebug(200, Q_FUNC_INFO) << "m_replyList[" << i << "]: " << m_replyList.at(i);
            identified = m_replyList.at(i).contains(QLatin1String("SerialNet"));
        }
    }
    if (!identified) {
        KXDebug(200, Q_FUNC_INFO) << "Not a USB Gateway at" << m_portName;
        return false;
    }
    if (gatewayTextCommand(QStringLiteral("ATE1"), nullptr) != KXResult::Success) {
        KXDebug(200, Q_FUNC_INFO) << "USB gateway echo enable failed";
        return false;
    }
    if (gatewayTextCommand(QStringLiteral("ATX1"), nullptr) != KXResult::Success) {
        KXDebug(200, Q_FUNC_INFO) << "USB gateway data results only failed";
        return false;
    }
    KXDebug(200, Q_FUNC_INFO) << "Confirmed USB gateway at " << m_portName;
    return true;
}

KXResult Gateway_USB::joinNetwork(int role, quint64 panid, quint64 chmask, quint16 shortAddress)
{
    return joinNetwork(role, panid, chmask, shortAddress, shortAddress);
}

KXResult Gateway_USB::joinNetwork(int role, quint64 panid, quint64 chmask, quint32, quint16 shortAddress)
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
    if (!m_joined && gatewayTextCommand(QStringLiteral("AT+WJOIN"), nullptr) == KXResult::Success)
        m_joined = true;
    if (m_usbLost)
        return KXResult::UsbDisconnected;
    return m_joined ? KXResult::Success : KXResult::Failure;
}

KXResult Gateway_USB::leaveNetwork()
{
    const KXResult r = gatewayTextCommand(QStringLiteral("AT+WAUTONET=0"), nullptr);
    if (r != KXResult::Success)
        return r;
    gatewayTextCommand(QStringLiteral("AT+WLEAVE"), nullptr);
    m_joined = false;
    return KXResult::Success;
}

KXResult Gateway_USB::setAutoNet(int mode)
{
    if (mode != 0 && mode != 1)
        return KXResult::Unexpected;
    return gatewayTextCommand(QStringLiteral("AT+WAUTONET=") + QString::number(mode), nullptr);
}

int Gateway_USB::getLastRSSI(quint16 shortAddress)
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

KXResult Gateway_USB::readProtocolVersion(const QString& command, QString& version)
{
    version.clear();
    const KXResult r = gatewayTextCommand(command, nullptr);
    if (r != KXResult::Success)
        return r;
    QMutexLocker locker(&m_replyListLock);
    return findVersion(m_replyList, version, Q_FUNC_INFO);
}

KXResult Gateway_USB::getProtocolVersion(QString& version)
{
    return readProtocolVersion(QStringLiteral("ATI"), version);
}

KXResult Gateway_USB::getProtocolVersionFromPMU(PMU* pmu, QString& version)
{
    QString prefix;
    quint16 address = 0;
    if (!devicePrefix(pmu->m_EEsn, prefix, address)) {
        KXDebug(100, Q_FUNC_INFO) << "NO ADDR FOUND";
        return KXResult::NoAddressForSerial;
    }
    return readProtocolVersion(versionCommand(address), version);
}

KXResult Gateway_USB::discoverPMUs(quint8 a, quint8 b, quint8 radius)
{
    KXDebug(200, Q_FUNC_INFO) << "Discovering PMUs for " << m_address;
    if (radius != 0)
        KXDebug(100, Q_FUNC_INFO) << "radius argument ignored";
    const QString command = discoveryCommand(a, b);
    m_discovering = true;
    m_discoveryTimeout = clampMs(2.0 * pow2Ms(a) + pow2Ms(b) + 1);
    m_discoveryWindow = pow2Ms(a);
    startDiscoverTimeout(m_discoveryTimeout);
    const KXResult r = pmuCommand(0, command);
    KXDebug(200, Q_FUNC_INFO) << "pmuCommand " << command << " returned " << QString(r);
    return r;
}

void Gateway_USB::startDiscoverTimeout(int ms)
{
    KXDebug(100, Q_FUNC_INFO) << ms;
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &Gateway_USB::slotDiscoverTimeout);
    timer->start(ms);
    QTimer* old = nullptr;
    {
        QMutexLocker locker(&m_replyListLock);
        old = m_discoverTimer;
        m_discoverTimer = timer;
    }
    if (old) {
        old->stop();
        delete old;
    }
}

void Gateway_USB::resetDiscoverTimeout(int ms)
{
    // Runs on the reader thread under the reply list lock; the timer lives elsewhere.
    if (!m_discoverTimer) {
        KXDebug(100, Q_FUNC_INFO) << "NULL timer!";
        return;
    }
    QMetaObject::invokeMethod(m_discoverTimer, "stop", Qt::QueuedConnection);
    QMetaObject::invokeMethod(m_discoverTimer, "start", Qt::QueuedConnection, Q_ARG(int, ms));
    KXDebug(100, Q_FUNC_INFO) << ms;
}

void Gateway_USB::slotDiscoverTimeout()
{
    KXDebug(100, Q_FUNC_INFO) << "Entered!";
    m_discovering = false;
    emit signalDiscoverTimeout();
}

void Gateway_USB::logStatistics() const
{
    KXDebug(200, Q_FUNC_INFO) << "Destroyed Gateway_USB";
    QMutexLocker locker(&m_statsLock);
    const struct
    {
        const char* heading;
        const Counters& c;
        int reference;
    } groups[] = {
        {"    PMU COMMANDS", m_device, int(m_deviceCommandTimeout)},
        {"    GW REMOTE COMMANDS", m_remote, int(m_textCommandTimeout)},
        {"    GW LOCAL COMMANDS", m_local, int(m_textCommandTimeout)},
    };
    for (const auto& g : groups) {
        const Counters& c = g.c;
        const double reference = g.reference;
        const double average = double(c.completionSum) / double(c.successes);
        KXDebug(200, Q_FUNC_INFO) << g.heading;
        KXDebug(200, Q_FUNC_INFO) << "        Total commands:" << c.total;
        KXDebug(200, Q_FUNC_INFO) << "            Successes:" << c.successes;
        KXDebug(200, Q_FUNC_INFO) << "            Failures:" << c.failures;
        KXDebug(200, Q_FUNC_INFO) << "        Retries:" << c.retries;
        KXDebug(200, Q_FUNC_INFO) << "            Timeouts:" << c.timeouts << "@" << g.reference << "ms";
        KXDebug(200, Q_FUNC_INFO) << "            Errors:" << c.errors;
        KXDebug(200, Q_FUNC_INFO) << "        Min completion time:" << c.minimum << "ms ("
                                  << c.minimum * 100.0 / reference << "%)";
        KXDebug(200, Q_FUNC_INFO) << "        Average completion time:" << average << "ms ("
                                  << average * 100.0 / reference << "%)";
        KXDebug(200, Q_FUNC_INFO) << "        Max completion time:" << c.maximum << "ms ("
                                  << c.maximum * 100.0 / reference << "%)";
    }
}
