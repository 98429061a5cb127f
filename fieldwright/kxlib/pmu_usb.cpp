/*
 * Talks to a fixture over a serial port, one text command at a time. The caller's thread stores
 * the expected reply prefix, sends the command and spins until a flag drops, while slotRcvdLine()
 * sorts the incoming lines, keeps the reply and clears that flag. The prefix and the last reply
 * are shared under m_replyLock. The prefix must be set before the command goes out, as
 * issueCommand() and exchange() do. Logged values pass through SecretMask, while the caller gets
 * the real text.
 */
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

PMU_USB::PMU_USB(const QString& portName) : PMUCommandSet(Road::Cable), m_portName(portName)
{
    KXDebug(200, Q_FUNC_INFO) << "Creating " << portName;
    m_transportKind = 1;
    m_gateway = nullptr;
    m_serialThread = new SerialThread(portName, this, 115200, false);
    // A direct connection runs the slot in the emitting thread. A queued one would wait for this
    // object's event loop, which can't run while pmuCommand() spins. Connecting before the start
    // means that no early line is lost.
    connect(m_serialThread, &SerialThread::signalRcvdLine, this, &PMU_USB::slotRcvdLine, Qt::DirectConnection);
    m_serialThread->start(QThread::InheritPriority);
}

PMU_USB::~PMU_USB()
{
    m_serialThread->requestStop();
    // A QThread must not be destroyed while it runs, so wait for its end before deleting it. After
    // that no more lines can change the counters that are logged below.
    m_serialThread->wait();
    delete m_serialThread;
    m_serialThread = nullptr;
    logStatistics();
}

void PMU_USB::logStatistics()
{
    const double timeout = m_timeoutMs;
    // Without a success there is nothing to divide by, and the average is given as 0.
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

// Called before sending, since the receiving slot judges each line by the prefix in force when the
// line arrives.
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
    return pmuCommand(command, reply, 0);
}

KXResult PMU_USB::pmuCommand(const QString& command, QString& reply, int timeoutMs)
{
    // A limit of 0 or less selects the object's own timeout.
    const int limitMs = timeoutMs > 0 ? timeoutMs : m_timeoutMs;
    // Remembered so that the end of this method can tell a timeout of this command from an error
    // reply.
    const int timeoutsBefore = m_timeouts;
    const QString prefix = expectedReply();
    KXDebug(200, Q_FUNC_INFO) << prefix;

    // The very first command through a new object is not awaited.
    m_waitingForReply = m_totalCommands != 0;

    ++m_totalCommands;
    // The waiting flag is set before this call, because a quick reply could otherwise clear it too
    // early and the command would then run into its timeout.
    m_serialThread->sendPacket(command + QLatin1Char('\r'));

    const QTime start = QTime::currentTime();
    QTime end = start;
    KXDebug(200, Q_FUNC_INFO) << "start" << timeText(start);

    int elapsed = 0;
    QThread::yieldCurrentThread();
    // The flag is cleared by slotRcvdLine(). The loop polls without sleeping and handles no
    // events, so it keeps the calling thread busy until a reply, a disconnect or the time limit.
    while (m_waitingForReply) {
        if (m_usbDisconnected)
            return KXResult::UsbDisconnected;
        end = QTime::currentTime();
        elapsed = elapsedMsecs(start, end);
        if (elapsed > limitMs)
            break;
    }

    if (m_waitingForReply) {
        KXDebug(200, Q_FUNC_INFO) << "timeout" << timeText(end) << "(" << elapsed << ">" << limitMs << ")";
        ++m_timeouts;
    } else {
        QString last;
        {
            QMutexLocker locker(&m_replyLock);
            last = m_lastReply;
        }
        // An error text is handed to the caller too. After a timeout the caller's string stays
        // untouched.
        reply = last;
        const QString shown = SecretMask::maskValue(prefix, last);
        if (last.startsWith(QLatin1String("ERROR"))) {
            KXDebug(200, Q_FUNC_INFO) << "error" << shown << timeText(end) << "(" << elapsed << ")";
            ++m_errors;
        } else {
            KXDebug(200, Q_FUNC_INFO) << "success" << shown << timeText(end) << "(" << elapsed << ")";
            ++m_successes;
            m_totalCompletionMs += elapsed;
            // A negative minimum means that no success has been timed yet, so the first one always
            // sets it.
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
    // The order matters: a lost device is reported as such even if the wait also timed out. What
    // remains after both tests is an error reply.
    if (m_usbDisconnected)
        return KXResult::UsbDisconnected;
    if (m_timeouts != timeoutsBefore)
        return KXResult::Timeout;
    return KXResult::Failure;
}

KXResult PMU_USB::issueCommand(const QString& command, QString& reply, int prefixLength)
{
    // The prefix is the part of the command that the device repeats before the colon of its value
    // line. A negative length counts as 0.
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
    // The match is greedy and takes everything up to the last colon and one space after it, so
    // "G02: 1F" leaves "1F".
    static const QRegularExpression valueHead(QStringLiteral("^.*: ?"));
    QMutexLocker locker(&m_replyLock);
    const QString prefix = m_expectedReply;
    const QString shownLine = SecretMask::maskLine(line);
    const bool secret = shownLine != line || SecretMask::isSecretPrefix(prefix);
    KXDebug(300, Q_FUNC_INFO) << shownLine << " looking for " << prefix << ":";

    // OK ends the wait for every prefix, but replaces the stored reply only for commands that
    // expect no value. Otherwise a value line received before it stays the reply.
    if (line == QLatin1String("OK")) {
        if (prefix == s_okOnly)
            m_lastReply = QStringLiteral("OK");
        m_waitingForReply = false;
        KXDebug(300, Q_FUNC_INFO) << "Got OK reply";
        return;
    }
    // For these prefixes the value line comes before a closing OK, so the value is stored but the
    // wait goes on. Ending it at once would let the late OK end the wait of the next command.
    const bool radio = prefix.startsWith(QLatin1Char('+')) || prefix == QLatin1String("WATI");
    // Has to be tested before the echo, because a value line contains the prefix as well.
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
        // The whole line is kept, since pmuCommand() recognises a failure by its leading "ERROR".
        m_lastReply = line;
        m_waitingForReply = false;
        KXDebug(300, Q_FUNC_INFO) << "Got ERROR reply: " << line;
        return;
    }
    // The device may send the command back. That line holds the prefix without a colon after it,
    // and the wait continues.
    if (line.contains(prefix)) {
        KXDebug(300, Q_FUNC_INFO) << "Discarding echo";
        return;
    }
    // This confirmation lacks the digit of its command, so no test above catches it. It ends the
    // wait and stores no reply text.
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
    // The wait loop polls this flag and gives up at once, without using up the time limit.
    m_usbDisconnected = true;
    emit sigUsbDisconnected();
}

bool PMU_USB::isRealPMUAtPort()
{
    unsigned long sn = 0;
    getRegister(2, sn);  // the unawaited first command of a new object
    // This second read is awaited, so its success shows that a device answered, and only then is
    // the serial number taken over.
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

KXResult PMU_USB::exchange(const QString& request, int prefixLength, QString& reply, int timeoutMs)
{
    // Used with a time limit of its own per request; 0 falls back to the object's timeout.
    setExpectedReply(request.left(qMax(0, prefixLength)));
    return pmuCommand(request, reply, timeoutMs);
}

QString PMU_USB::origin() const
{
    return QStringLiteral(" from port ") + m_portName;
}

KXResult PMU_USB::rebootLightBar(unsigned char bar)
{
    // Bar 10 gives "R0AA0" followed by a space and the guard as four hex digits. The prefix length
    // of 5 below covers just the part before the space.
    const QString request = QStringLiteral("R%1A0 %2")
                                .arg(bar, 2, 16, QLatin1Char('0'))
                                .arg(s_lightBarRebootGuard, 4, 16, QLatin1Char('0'))
                                .toUpper();
    QString reply;
    const KXResult result = run({Q_FUNC_INFO, request, 5}, reply);
    // Only the general Failure is renamed, so a timeout or a disconnect still reaches the caller
    // as such.
    return result == KXResult::Failure ? KXResult(KXResult::LightbarFailure) : result;
}

// Operations of the command set that this transport does not carry yet.

KXResult PMU_USB::readProtocolVersion(QString&) { return notAvailable(Q_FUNC_INFO); }
KXResult PMU_USB::setAutoNet(int) { return notAvailable(Q_FUNC_INFO); }
