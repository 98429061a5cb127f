#include "pmu_usb.h"

#include <QDomElement>
#include <QRegularExpression>
#include <QThread>
#include <QTime>

#include "elapsedmsecs.h"
#include "secretmask.h"
#include "serialthread.h"

namespace {

// Prefix of commands that expect "OK" (or an error) and no value line.
const QString s_okOnly = QStringLiteral("##########");

QString timeText(const QTime& t)
{
    return t.toString(QStringLiteral("hh:mm:ss.zzz AP"));
}

}  // namespace

PMU_USB::PMU_USB(const QString& portName) : m_portName(portName)
{
    KXDebug(200, Q_FUNC_INFO) << "Creating " << portName;
    m_transportKind = 1;
    m_gateway = nullptr;
    m_serialThread = new SerialThread(portName, this, 115200, false);
    connect(m_serialThread, &SerialThread::signalRcvdLine, this, &PMU_USB::slotRcvdLine, Qt::DirectConnection);
    m_serialThread->start(QThread::InheritPriority);
}

PMU_USB::~PMU_USB()
{
    m_serialThread->requestStop();
    m_serialThread->wait();
    delete m_serialThread;
    m_serialThread = nullptr;
    logStatistics();
}

void PMU_USB::logStatistics()
{
    const double timeout = m_timeoutMs;
    const double average = m_successes > 0 ? double(m_totalCompletionMs) / m_successes : 0.0;
    KXDebug(800, Q_FUNC_INFO) << "Destroyed PMU_USB" << m_portName;
    KXDebug(800, Q_FUNC_INFO) << "    Total commands:" << m_totalCommands;
    KXDebug(800, Q_FUNC_INFO) << "        Successes:" << m_successes;
    KXDebug(800, Q_FUNC_INFO) << "        Failures:" << m_failures;
    KXDebug(800, Q_FUNC_INFO) << "    Retries:" << m_retries;
    KXDebug(800, Q_FUNC_INFO) << "        Timeouts:" << m_timeouts << "@" << m_timeoutMs << "ms";
    KXDebug(800, Q_FUNC_INFO) << "        Errors:" << m_errors;
    KXDebug(800, Q_FUNC_INFO) << "    Min completion time:" << m_minCompletionMs << "ms ("
                              << m_minCompletionMs * 100.0 / timeout << "%)";
    KXDebug(800, Q_FUNC_INFO) << "    Average completion time:" << average << "ms (" << average * 100.0 / timeout
                              << "%)";
    KXDebug(800, Q_FUNC_INFO) << "    Max completion time:" << m_maxCompletionMs << "ms ("
                              << m_maxCompletionMs * 100.0 / timeout << "%)";
}

void PMU_USB::setExpectedReply(const QString& prefix)
{
    QMutexLocker locker(&m_replyLock);
    m_expectedReply = prefix;
}

QString PMU_USB::expectedReply()
{
    QMutexLocker locker(&m_replyLock);
    return m_expectedReply;
}

KXResult PMU_USB::pmuCommand(const QString& command, QString& reply)
{
    const int timeoutsBefore = m_timeouts;
    const QString prefix = expectedReply();
    KXDebug(200, Q_FUNC_INFO) << prefix;

    // The very first command through a new object is not awaited.
    m_waitingForReply = m_totalCommands != 0;

    ++m_totalCommands;
    m_serialThread->sendPacket(command + QLatin1Char('\r'));

    const QTime start = QTime::currentTime();
    QTime end = start;
    KXDebug(200, Q_FUNC_INFO) << "start" << timeText(start);

    int elapsed = 0;
    QThread::yieldCurrentThread();
    while (m_waitingForReply) {
        if (m_usbDisconnected)
            return KXResult::UsbDisconnected;
        end = QTime::currentTime();
        elapsed = elapsedMsecs(start, end);
        if (elapsed > m_timeoutMs)
            break;
    }

    if (m_waitingForReply) {
        KXDebug(200, Q_FUNC_INFO) << "timeout" << timeText(end) << "(" << elapsed << ">" << m_timeoutMs << ")";
        ++m_timeouts;
    } else {
        QString last;
        {
            QMutexLocker locker(&m_replyLock);
            last = m_lastReply;
        }
        reply = last;
        const QString shown = SecretMask::maskValue(prefix, last);
        if (last.startsWith(QLatin1String("ERROR"))) {
            KXDebug(200, Q_FUNC_INFO) << "error" << shown << timeText(end) << "(" << elapsed << ")";
            ++m_errors;
        } else {
            KXDebug(200, Q_FUNC_INFO) << "success" << shown << timeText(end) << "(" << elapsed << ")";
            ++m_successes;
            m_totalCompletionMs += elapsed;
            if (m_minCompletionMs < 0 || elapsed < m_minCompletionMs)
                m_minCompletionMs = elapsed;
            if (elapsed > m_maxCompletionMs)
                m_maxCompletionMs = elapsed;
            return KXResult::Success;
        }
    }

    KXDebug(200, Q_FUNC_INFO) << "failure";
    ++m_failures;
    m_waitingForReply = false;
    if (m_usbDisconnected)
        return KXResult::UsbDisconnected;
    if (m_timeouts != timeoutsBefore)
        return KXResult::Timeout;
    return KXResult::Failure;
}

KXResult PMU_USB::issueCommand(const QString& command, QString& reply, int prefixLength)
{
    const QString prefix = command.left(qMax(0, prefixLength));
    setExpectedReply(prefix);
    const KXResult result = pmuCommand(command, reply);
    KXDebug d(200, Q_FUNC_INFO);
    d << "pmuCommand returned " << result.toString();
    if (result.isSuccess())
        d << " with " << SecretMask::maskValue(prefix, reply);
    return result;
}

void PMU_USB::slotRcvdLine(const QString& line)
{
    static const QRegularExpression valueHead(QStringLiteral("^.*: ?"));
    QMutexLocker locker(&m_replyLock);
    const QString prefix = m_expectedReply;
    const QString shownLine = SecretMask::maskLine(line);
    const bool secret = shownLine != line || SecretMask::isSecretPrefix(prefix);
    KXDebug(300, Q_FUNC_INFO) << shownLine << " looking for " << prefix << ":";

    if (line == QLatin1String("OK")) {
        if (prefix == s_okOnly)
            m_lastReply = QStringLiteral("OK");
        m_waitingForReply = false;
        KXDebug(300, Q_FUNC_INFO) << "Got OK reply";
        return;
    }
    const bool radio = prefix.startsWith(QLatin1Char('+')) || prefix == QLatin1String("WATI");
    if (line.startsWith(prefix + QLatin1Char(':'))
        || (prefix == QLatin1String("WATI") && line.contains(QLatin1String("SerialNet")))) {
        QString value = line;
        value.remove(valueHead);
        m_lastReply = value;
        if (!radio)
            m_waitingForReply = false;
        KXDebug(300, Q_FUNC_INFO) << "Got value reply: "
                                  << (secret ? QString(value.size(), QLatin1Char('*')) : value);
        return;
    }
    if (line.startsWith(QLatin1String("ERROR"))) {
        m_lastReply = line;
        m_waitingForReply = false;
        KXDebug(300, Q_FUNC_INFO) << "Got ERROR reply: " << line;
        return;
    }
    if (line.contains(prefix)) {
        KXDebug(300, Q_FUNC_INFO) << "Discarding echo";
        return;
    }
    if (prefix == QLatin1String("!N1") && line == QLatin1String("!N: OK")) {
        m_waitingForReply = false;
        KXDebug(300, Q_FUNC_INFO) << "Got valid reply to" << prefix;
        return;
    }
    KXDebug(300, Q_FUNC_INFO) << "Discarding line - not what we were looking for";
}

void PMU_USB::slotUsbDisconnected()
{
    KXDebug(300, Q_FUNC_INFO) << "USB disconnected" << m_portName;
    m_usbDisconnected = true;
    emit sigUsbDisconnected();
}

bool PMU_USB::isRealPMUAtPort()
{
    unsigned long sn = 0;
    getRegister(2, sn);  // the unawaited first command of a new object
    if (getRegister(2, sn).isSuccess()) {
        m_EEsn = sn;
        KXDebug(200, Q_FUNC_INFO) << "Confirmed USB PMU at " << m_portName;
        return true;
    }
    KXDebug(200, Q_FUNC_INFO) << "Not a  USB PMU at" << m_portName;
    return false;
}

bool PMU_USB::toDomElementWorker(QDomElement element, int version)
{
    element.setAttribute(QStringLiteral("type"), QStringLiteral("PMU_USB"));
    return PMU::toDomElementWorker(element, version);
}

void PMU_USB::setGateway(Gateway* gateway)
{
    m_gateway = gateway;
}

// Registers.

KXResult PMU_USB::getRegister(unsigned long reg, QString& value)
{
    const QString request = QStringLiteral("G%1").arg(reg, 4, 16, QLatin1Char('0')).toUpper();
    KXDebug(200, Q_FUNC_INFO) << request << " from port " << m_portName;
    setExpectedReply(request.left(5));
    QString reply;
    const KXResult result = pmuCommand(request, reply);
    KXDebug d(200, Q_FUNC_INFO);
    d << "pmuCommand returned " << result.toString();
    if (result.isSuccess()) {
        d << " with " << SecretMask::maskValue(request.left(5), reply);
        value = reply;
    }
    return result;
}

KXResult PMU_USB::getRegister(unsigned long reg, unsigned long& value)
{
    QString text;
    const KXResult result = getRegister(reg, text);
    if (!result.isSuccess())
        return result;
    bool ok = false;
    const qulonglong v = text.toULongLong(&ok, 16);
    if (!ok)
        return KXResult::Unexpected;
    value = static_cast<unsigned long>(v);
    return result;
}

KXResult PMU_USB::setRegister(unsigned long reg, const QString& value)
{
    const QString head = QStringLiteral("S%1").arg(reg, 4, 16, QLatin1Char('0')).toUpper();
    const QString request = head + QLatin1Char(' ') + value;
    KXDebug(200, Q_FUNC_INFO) << SecretMask::maskLine(request) << " from port " << m_portName;
    setExpectedReply(request.left(5));
    QString reply;
    const KXResult result = pmuCommand(request, reply);
    KXDebug d(200, Q_FUNC_INFO);
    d << "pmuCommand returned " << result.toString();
    if (result.isSuccess())
        d << " with " << SecretMask::maskValue(head, reply);
    return result;
}

KXResult PMU_USB::setRegister(unsigned long reg, unsigned long value, bool wide)
{
    const QString text = QStringLiteral("%1").arg(value, wide ? 8 : 4, 16, QLatin1Char('0')).toUpper();
    return setRegister(reg, text);
}

// Operations of the command set that this transport does not carry yet.

KXResult PMU_USB::notAvailable(const char* function)
{
    KXDebug(100, function) << "not available on a USB cable";
    return KXResult::Unexpected;
}

KXResult PMU_USB::readProtocolVersion(QString&) { return notAvailable(Q_FUNC_INFO); }
KXResult PMU_USB::setAutoNet(int) { return notAvailable(Q_FUNC_INFO); }
KXResult PMU_USB::getPowerRegister(unsigned char, unsigned long&) { return notAvailable(Q_FUNC_INFO); }
KXResult PMU_USB::setPowerRegister(unsigned char, unsigned long) { return notAvailable(Q_FUNC_INFO); }
KXResult PMU_USB::getLightBarFirmwareCode(unsigned char, unsigned long&) { return notAvailable(Q_FUNC_INFO); }
KXResult PMU_USB::getLightBarRegister(unsigned char, unsigned char, unsigned long&)
{
    return notAvailable(Q_FUNC_INFO);
}
KXResult PMU_USB::setLightBarRegister(unsigned char, unsigned char, unsigned long)
{
    return notAvailable(Q_FUNC_INFO);
}
KXResult PMU_USB::getBatteryFirmwareCode(unsigned char, unsigned long&) { return notAvailable(Q_FUNC_INFO); }
KXResult PMU_USB::getBatteryRegister(unsigned char, unsigned char, unsigned long&)
{
    return notAvailable(Q_FUNC_INFO);
}
KXResult PMU_USB::getText(QString&) { return notAvailable(Q_FUNC_INFO); }
KXResult PMU_USB::setText(const QString&) { return notAvailable(Q_FUNC_INFO); }
KXResult PMU_USB::getLogEntry(int, logEntry&) { return notAvailable(Q_FUNC_INFO); }
KXResult PMU_USB::getEmberLogEntry(int, QString&) { return notAvailable(Q_FUNC_INFO); }
KXResult PMU_USB::resetUsage() { return notAvailable(Q_FUNC_INFO); }
KXResult PMU_USB::resetLog() { return notAvailable(Q_FUNC_INFO); }
KXResult PMU_USB::resetNewLog() { return notAvailable(Q_FUNC_INFO); }
KXResult PMU_USB::reboot() { return notAvailable(Q_FUNC_INFO); }
KXResult PMU_USB::rebootWireless() { return notAvailable(Q_FUNC_INFO); }
KXResult PMU_USB::changeNetwork(int, unsigned long long, unsigned long, unsigned int, bool)
{
    return notAvailable(Q_FUNC_INFO);
}
KXResult PMU_USB::setBootloaderImagePage(unsigned short, const QString&) { return notAvailable(Q_FUNC_INFO); }
KXResult PMU_USB::getBootloaderImageChecksum(unsigned long, unsigned long&) { return notAvailable(Q_FUNC_INFO); }
KXResult PMU_USB::bootloadPIC() { return notAvailable(Q_FUNC_INFO); }
KXResult PMU_USB::bootloadWireless() { return notAvailable(Q_FUNC_INFO); }
KXResult PMU_USB::bootloadPower() { return notAvailable(Q_FUNC_INFO); }
KXResult PMU_USB::bootloadLightBar(unsigned int) { return notAvailable(Q_FUNC_INFO); }
KXResult PMU_USB::bootloadPGEDriverBoard(unsigned int) { return notAvailable(Q_FUNC_INFO); }
KXResult PMU_USB::bootloadBattery(unsigned int) { return notAvailable(Q_FUNC_INFO); }
KXResult PMU_USB::enumerateKXA() { return notAvailable(Q_FUNC_INFO); }
KXResult PMU_USB::analyzePowerForKXA() { return notAvailable(Q_FUNC_INFO); }
KXResult PMU_USB::readDaliMemoryBank(unsigned char, unsigned char, unsigned char, unsigned char, QString&)
{
    return notAvailable(Q_FUNC_INFO);
}
KXResult PMU_USB::readDaliMinDim(QString&) { return notAvailable(Q_FUNC_INFO); }
KXResult PMU_USB::writeDaliDimCurve(unsigned char, QList<int>&, QString&) { return notAvailable(Q_FUNC_INFO); }
KXResult PMU_USB::setup_set_dtr(unsigned char, QString&) { return notAvailable(Q_FUNC_INFO); }
KXResult PMU_USB::setup_set_dtr1(unsigned char, QString&) { return notAvailable(Q_FUNC_INFO); }
KXResult PMU_USB::dali_command(unsigned char, unsigned char, unsigned char, QString&)
{
    return notAvailable(Q_FUNC_INFO);
}
