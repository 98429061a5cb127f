/*
 * Drives a fixture, and the radio module inside it, over a serial cable. A command sets the
 * expected reply prefix, then pmuCommand() sends the line and sleeps until slotRcvdLine(), on the
 * reader thread, recognises the answer and clears m_waitingForReply. There is one prefix, one last
 * reply and one waiting flag per object, so one command can be under way at a time. m_replyLock
 * guards the prefix and the reply, while m_wakeLock belongs to the sleep. The programming and
 * reading methods build on this exchange and branch on isEmber(), using registers for Ember units
 * and radio module commands for the others.
 */
#include "pmu_usb.h"

#include <QDomElement>
#include <QRegularExpression>
#include <QThread>
#include <QTime>

#include <chrono>

#include "elapsedmsecs.h"
#include "kxclock.h"
#include "kxworker.h"
#include "pmu_remote.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"
#include "secretmask.h"
#include "serialthread.h"

namespace {

// Lines the unit sends unasked: the line reader logs each once at the default level.
constexpr int kPmuLineLogLevel = 800;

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
    // The direct connection runs the slot on the thread that emits the line. A queued call would
    // need the event loop of the thread that is blocked in pmuCommand(), and no reply would be
    // seen in time. It is made before the start so that no early line is missed.
    connect(m_serialThread, &SerialThread::signalRcvdLine, this, &PMU_USB::slotRcvdLine, Qt::DirectConnection);
    m_serialThread->start(QThread::InheritPriority);
}

PMU_USB::~PMU_USB()
{
    // The reader thread calls slotRcvdLine() on this object, so it has to be finished before it is
    // deleted and before the members it uses go away.
    m_serialThread->requestStop();
    m_serialThread->wait();
    delete m_serialThread;
    m_serialThread = nullptr;
    logStatistics();
}

void PMU_USB::logStatistics()
{
    const double timeout = m_timeoutMs;
    // Without a success the average stays 0 instead of dividing by zero. With 4 successes in 120
    // ms it is 30 ms, shown as 3% if m_timeoutMs is 1000. The percentages relate to m_timeoutMs
    // even where a command had a limit of its own.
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

// Has to come before pmuCommand(), because the answer can arrive as soon as the line is sent and
// is judged against this prefix on the reader thread.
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

// The waiter may have tested its flags and not yet be asleep. Taking and releasing m_wakeLock
// waits out that gap; a notification that fell into it would be lost, and the waiter would sleep
// on to the end of its slice. Callers change the flag first.
void PMU_USB::wakeWaiter()
{
    { std::lock_guard lock(m_wakeLock); }
    m_wake.notify_all();
}

KXClock* PMU_USB::clock() const
{
    return m_clock ? m_clock : KXClock::current();
}

KXResult PMU_USB::pmuCommand(const QString& command, QString& reply)
{
    // A limit of 0 stands for the object's own m_timeoutMs.
    return pmuCommand(command, reply, 0);
}

// Sends one line and waits for the answer judged by the prefix set beforehand. The reply is filled
// for an ERROR answer too, though the result is then a failure; after a time-out, a stop or a lost
// cable it keeps what the caller had in it.
KXResult PMU_USB::pmuCommand(const QString& command, QString& reply, int timeoutMs)
{
    // A stopped run sends nothing more down the cable, whichever of its steps asks: every cable
    // command passes here. A clean-up (KXWorker::StopDeadlineScope) is what the close gives a
    // stopped run: its restores go out, their waits ending at its deadline.
    if (KXWorker::stoppedOutsideCleanUp()) {
        KXDebug(100, Q_FUNC_INFO) << "stopped: no command goes out" << m_portName;
        return KXResult::Failure;
    }
    const int limitMs = timeoutMs > 0 ? timeoutMs : m_timeoutMs;
    // Compared at the end to tell whether this command timed out.
    const int timeoutsBefore = m_timeouts;
    const QString prefix = expectedReply();
    KXDebug(200, Q_FUNC_INFO) << prefix;

    // The very first command through a new object is not awaited; it hands back the reply
    // as it stood before the send, whenever its own answer comes in.
    const bool awaited = m_totalCommands != 0;
    // Raised before the send: the reader thread may clear it before this thread reaches the loop,
    // and raising it later would wipe out an answer already received.
    m_waitingForReply = awaited;
    QString unawaitedReply;
    if (!awaited) {
        QMutexLocker locker(&m_replyLock);
        unawaitedReply = m_lastReply;
    }

    ++m_totalCommands;
    m_serialThread->sendPacket(command + QLatin1Char('\r'));

    // Taken once, so that start and end are read from the same clock.
    KXClock* const waitClock = clock();
    const QTime start = waitClock->timeOfDay();
    QTime end = start;
    if (KXDebug d(200, Q_FUNC_INFO); d.isCollecting())
        d << "start" << timeText(start);

    int elapsed = 0;
    bool cancelled = false;
    QThread::yieldCurrentThread();
    while (m_waitingForReply) {
        if (m_usbDisconnected)
            return KXResult::UsbDisconnected;
        end = waitClock->timeOfDay();
        elapsed = elapsedMsecs(start, end);
        if (elapsed > limitMs)
            break;
        // The worker this command runs for was stopped: no reply is awaited any more.
        if (KXWorker::currentCancelled()) {
            cancelled = true;
            break;
        }
        // The reader thread wakes this wait when a line ends it or the cable goes; a stop
        // flag is looked at every 20 ms.
        std::unique_lock lock(m_wakeLock);
        // With a limit of 1000, the slice is 20 ms at 400 elapsed and 10 ms at 990. At exactly
        // 1000 it is 1 ms, since the loop gives up only above the limit and a slice of 0 would
        // make it spin.
        m_wake.wait_for(lock, std::chrono::milliseconds(qBound(1, limitMs - elapsed, 20)),
                        [this] { return !m_waitingForReply || m_usbDisconnected; });
    }

    // The flag is looked at again, so an answer that came in just after the loop gave up still
    // counts as an answer.
    if (m_waitingForReply && cancelled) {
        KXDebug(200, Q_FUNC_INFO) << "cancelled" << timeText(end) << "(" << elapsed << ")";
    } else if (m_waitingForReply) {
        if (KXDebug d(200, Q_FUNC_INFO); d.isCollecting())
            d << "timeout" << timeText(end) << "(" << elapsed << ">" << limitMs << ")";
        ++m_timeouts;
    } else {
        QString last = unawaitedReply;
        if (awaited) {
            QMutexLocker locker(&m_replyLock);
            last = m_lastReply;
        }
        // Copied to the caller before the stored reply is starred out below, so the caller gets
        // the real value.
        reply = last;
        const bool error = last.startsWith(QLatin1String("ERROR"));
        if (KXDebug d(200, Q_FUNC_INFO); d.isCollecting())
            d << (error ? "error" : "success") << SecretMask::maskValue(prefix, last) << timeText(end) << "("
              << elapsed << ")";
        if (error) {
            ++m_errors;
        } else {
            if (SecretMask::isSecretPrefix(prefix)) {
                // A key must not linger for the next command, whose answer may leave it in place.
                QMutexLocker locker(&m_replyLock);
                m_lastReply = QString(m_lastReply.size(), QLatin1Char('*'));
            }
            ++m_successes;
            m_totalCompletionMs += elapsed;
            // A negative minimum means no success has been counted yet. An unawaited first command
            // that gets this far counts with 0 ms and brings the minimum down to 0.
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
    // A lost cable is reported ahead of a time-out. What remains as a plain failure is an ERROR
    // answer or a stopped run.
    if (m_timeouts != timeoutsBefore)
        return KXResult::Timeout;
    return KXResult::Failure;
}

KXResult PMU_USB::issueCommand(const QString& command, QString& reply, int prefixLength)
{
    // QString::left() returns the whole string for a negative length; qMax() turns that case into
    // an empty prefix.
    const QString prefix = command.left(qMax(0, prefixLength));
    setExpectedReply(prefix);
    const KXResult result = pmuCommand(command, reply);
    KXDebug d(200, Q_FUNC_INFO);
    d << "pmuCommand returned " << result.toString();
    if (result.isSuccess())
        d << " with " << SecretMask::maskValue(prefix, reply);
    return result;
}

// Sorts one line from the unit, and the order of the tests matters: a bare OK, a value line, an
// ERROR, an echo, then the special answer to !N1. Lines that fit none of them leave the wait
// running.
void PMU_USB::slotRcvdLine(const QString& line)
{
    // The match is greedy, up to the last colon and one space after it: "M0010: 5A" leaves "5A". A
    // line without a colon, as the SerialNet version line may be, stays whole.
    static const QRegularExpression valueHead(QStringLiteral("^.*: ?"));
    // Declared before the locker and so destroyed after it, on every return path: m_replyLock is
    // free again by the time this object goes.
    const WakeWaiter wakeWaiter(this);
    QMutexLocker locker(&m_replyLock);
    const QString prefix = m_expectedReply;
    bool secret = true;  // decided only when the lines are logged
    // The line reader has logged the line; this says what it was taken for.
    if (KXDebug d(kPmuLineLogLevel, Q_FUNC_INFO); d.isCollecting()) {
        const QString shownLine = SecretMask::maskLine(line);
        secret = shownLine != line || SecretMask::isSecretPrefix(prefix);
        d << shownLine << " looking for " << prefix << ":";
    }

    // An OK ends the wait whatever the prefix, but becomes the reply only for commands that expect
    // nothing else. For a radio read the value line came before it, and that value must stay in
    // m_lastReply.
    if (line == QLatin1String("OK")) {
        if (prefix == s_okOnly)
            m_lastReply = QStringLiteral("OK");
        m_waitingForReply = false;
        KXDebug(300, Q_FUNC_INFO) << "Got OK reply";
        return;
    }
    const bool radio = prefix.startsWith(QLatin1Char('+')) || prefix == QLatin1String("WATI");
    // The colon tells an answer from the echo of the command: "M0010: 5A" passes, a plain "M0010"
    // does not.
    if (line.startsWith(prefix + QLatin1Char(':'))
        || (prefix == QLatin1String("WATI") && line.contains(QLatin1String("SerialNet")))) {
        QString value = line;
        value.remove(valueHead);
        m_lastReply = value;
        // The radio module sends its value first and OK after it, so a radio value leaves the wait
        // to the OK. Ending here would let that OK end the wait of the next command instead.
        if (!radio)
            m_waitingForReply = false;
        if (KXDebug d(300, Q_FUNC_INFO); d.isCollecting())
            d << "Got value reply: " << (secret ? QString(value.size(), QLatin1Char('*')) : value);
        return;
    }
    if (line.startsWith(QLatin1String("ERROR"))) {
        // Kept as the reply because pmuCommand() recognises the failure by this leading word.
        m_lastReply = line;
        m_waitingForReply = false;
        KXDebug(300, Q_FUNC_INFO) << "Got ERROR reply: " << line;
        return;
    }
    // A value line contains the prefix as well, so this test must stay below the value test.
    if (line.contains(prefix)) {
        KXDebug(kPmuLineLogLevel, Q_FUNC_INFO) << "Discarding echo";
        return;
    }
    // This answer neither starts with "!N1:" nor contains "!N1", so the tests above pass it by. It
    // ends the wait and leaves the last reply as it was.
    if (prefix == QLatin1String("!N1") && line == QLatin1String("!N: OK")) {
        m_waitingForReply = false;
        KXDebug(300, Q_FUNC_INFO) << "Got valid reply to" << prefix;
        return;
    }
    KXDebug(kPmuLineLogLevel, Q_FUNC_INFO) << "Discarding line - not what we were looking for";
}

void PMU_USB::slotUsbDisconnected()
{
    KXDebug(300, Q_FUNC_INFO) << "USB disconnected" << m_portName;
    // Set before the wake-up, since the waiter tests this flag when woken and would otherwise go
    // back to sleep.
    m_usbDisconnected = true;
    wakeWaiter();
    emit sigUsbDisconnected();
}

bool PMU_USB::isRealPMUAtPort()
{
    unsigned long sn = 0;
    getRegister(2, sn);  // the unawaited first command of a new object
    // Both reads ask for register 2, so a late answer to the first one also fits the second. The
    // serial number is stored only when this read succeeds.
    if (!KXWorker::currentCancelled() && getRegister(2, sn).isSuccess()) {
        m_EEsn = sn;
        KXDebug(200, Q_FUNC_INFO) << "Confirmed USB PMU at " << m_portName;
        return true;
    }
    KXDebug(200, Q_FUNC_INFO) << "Not a  USB PMU at" << m_portName;
    return false;
}

void PMU_USB::setGateway(Gateway* gateway)
{
    m_gateway = gateway;
}

KXResult PMU_USB::exchange(const QString& request, int prefixLength, QString& reply, int timeoutMs)
{
    // Same pairing as in issueCommand(), but with a limit for this one request; 0 or less falls
    // back to m_timeoutMs.
    setExpectedReply(request.left(qMax(0, prefixLength)));
    return pmuCommand(request, reply, timeoutMs);
}

QString PMU_USB::origin() const
{
    return QStringLiteral(" from port ") + m_portName;
}

KXResult PMU_USB::rebootLightBar(unsigned char bar)
{
    // Bar 10 gives a request that starts with R0AA0. The prefix length of 5 handed to run() covers
    // just that part and leaves out the guard value.
    const QString request = QStringLiteral("R%1A0 %2")
                                .arg(bar, 2, 16, QLatin1Char('0'))
                                .arg(s_lightBarRebootGuard, 4, 16, QLatin1Char('0'))
                                .toUpper();
    QString reply;
    const KXResult result = run({Q_FUNC_INFO, request, 5}, reply);
    // Only the plain failure, as an ERROR answer gives, is turned into the light bar's own result;
    // a time-out or a lost cable is passed on unchanged.
    return result == KXResult::Failure ? KXResult(KXResult::LightbarFailure) : result;
}

KXResult PMU_USB::resetEEPROM()
{
    return runBang(Q_FUNC_INFO, QStringLiteral("!C"), QStringLiteral("resetEEPROM: "));
}

KXResult PMU_USB::getEEPROM(int address, QString& text)
{
    // Address 16 becomes M0010. The whole request serves as the prefix, so the value is taken from
    // the line that starts with "M0010:".
    const QString request = QStringLiteral("M%1").arg(address, 4, 16, QLatin1Char('0')).toUpper();
    Step step {Q_FUNC_INFO, request, int(request.size())};
    step.logHead = QStringLiteral("getEEPROM: ");
    return run(step, text);
}

// Radio module pass-through.

KXResult PMU_USB::okCommand(const char* function, const QString& line)
{
    KXDebug(200, function) << line << " from port " << m_portName;
    // With this prefix slotRcvdLine() stores a bare OK as the reply, which the check at the end
    // relies on.
    setExpectedReply(s_okOnly);
    QString reply;
    const KXResult result = pmuCommand(line, reply);
    KXDebug d(200, function);
    d << "pmuCommand returned " << result.toString();
    if (result.isSuccess())
        d << " with " << reply;
    // The first command of a new object is not awaited and hands back an older reply. Unless that
    // was OK, it ends here as unexpected although the line was sent.
    if (result.isSuccess() && reply != QLatin1String("OK"))
        return KXResult::Unexpected;
    return result;
}

KXResult PMU_USB::checkConnection()
{
    return okCommand(Q_FUNC_INFO, QStringLiteral("WAT"));
}

KXResult PMU_USB::resetRadio()
{
    return okCommand(Q_FUNC_INFO, QStringLiteral("WATZ"));
}

KXResult PMU_USB::enableRadioEcho(bool on)
{
    return okCommand(Q_FUNC_INFO, on ? QStringLiteral("WATE1") : QStringLiteral("WATE0"));
}

KXResult PMU_USB::setRadioResults(int n)
{
    return okCommand(Q_FUNC_INFO, QStringLiteral("WATX") + QString::number(n));
}

KXResult PMU_USB::setRadioRegister(const QString& name, const QString& value)
{
    QString line = QStringLiteral("WAT+") + name;
    // Name WROLE with value 1 gives WAT+WROLE=1; an empty value leaves out the equals sign and
    // sends WAT+ and the name alone.
    if (!value.isEmpty())
        line += QLatin1Char('=') + value;
    return okCommand(Q_FUNC_INFO, line);
}

KXResult PMU_USB::getRadioRegister(const QString& name, QString& value)
{
    const QString line = QStringLiteral("WAT+") + name + QLatin1Char('?');
    KXDebug(200, Q_FUNC_INFO) << line << " from port " << m_portName;
    // The leading plus sign marks a radio read for slotRcvdLine(): the value is kept when its line
    // arrives, and the wait goes on until the OK behind it.
    setExpectedReply(QStringLiteral("+") + name);
    QString reply;
    const KXResult result = pmuCommand(line, reply);
    KXDebug d(200, Q_FUNC_INFO);
    d << "pmuCommand returned " << result.toString();
    if (result.isSuccess())
        d << " with " << reply;
    if (!result.isSuccess())
        return result;
    // An empty reply is refused, and the caller's value stays as it was.
    if (reply.isEmpty())
        return KXResult::Unexpected;
    value = reply;
    return result;
}

KXResult PMU_USB::setAutoNet(int mode)
{
    if (mode != 0 && mode != 1)
        return KXResult::Unexpected;
    return setRadioRegister(QStringLiteral("WAUTONET"), QString::number(mode));
}

KXResult PMU_USB::leaveNetwork()
{
    const KXResult result = okCommand(Q_FUNC_INFO, QStringLiteral("WAT+WAUTONET=0"));
    if (result.isSuccess())
        okCommand(Q_FUNC_INFO, QStringLiteral("WAT+WLEAVE"));  // a module not on a network says ERROR
    // The result is that of switching automatic networking off. The outcome of WLEAVE is ignored,
    // so calling this for a module that has no network still succeeds.
    return result;
}

KXResult PMU_USB::rejoinNetwork()
{
    return okCommand(Q_FUNC_INFO, QStringLiteral("WAT+WJOIN"));
}

KXResult PMU_USB::isJoined()
{
    if (!isEmber())
        return okCommand(Q_FUNC_INFO, QStringLiteral("WAT+WNWK"));  // a module off the network says ERROR
    QString wsrc;
    const KXResult result = getRegister(0x3D, wsrc);
    if (!result.isSuccess())
        return result;
    // An Ember unit without a network reads FFFF as its short address, in either letter case;
    // another value, such as 1A2B, counts as joined. A failed read was already returned above with
    // its own result.
    return wsrc.compare(QLatin1String("FFFF"), Qt::CaseInsensitive) == 0 ? KXResult(KXResult::Failure)
                                                                          : KXResult(KXResult::Success);
}

KXResult PMU_USB::readProtocolVersion(QString& version)
{
    static const QRegularExpression serialNet(QStringLiteral("SerialNet v\\.(.*)"));
    KXDebug(200, Q_FUNC_INFO) << "WATI" << " from port " << m_portName;
    // The version line does not begin with "WATI:", so slotRcvdLine() accepts a line containing
    // "SerialNet" for this prefix and then waits for the OK.
    setExpectedReply(QStringLiteral("WATI"));
    QString reply;
    const KXResult result = pmuCommand(QStringLiteral("WATI"), reply);
    if (!result.isSuccess())
        return result;
    KXDebug(200, Q_FUNC_INFO) << "result:" << reply;
    const QRegularExpressionMatch m = serialNet.match(reply);
    if (!m.hasMatch())
        return KXResult::Unexpected;
    // Capture 0 is the whole match, so the version keeps the words "SerialNet v." and loses
    // anything before them.
    version = m.captured(0);
    return KXResult::Success;
}

bool PMU_USB::initWirelessModule()
{
    // Each setting gets up to three tries. On a new object the first is not awaited and normally
    // ends as unexpected, which leaves two that are really answered.
    bool ok = false;
    for (int i = 0; i < 3 && !ok; ++i)
        ok = enableRadioEcho(false).isSuccess();
    if (!ok) {
        KXDebug(100, Q_FUNC_INFO) << "USB PMU echo disable failed";
        return false;
    }
    ok = false;
    for (int i = 0; i < 3 && !ok; ++i)
        ok = setRadioResults(1).isSuccess();
    if (!ok) {
        KXDebug(100, Q_FUNC_INFO) << "USB PMU data results only failed";
        return false;
    }
    KXDebug(200, Q_FUNC_INFO) << "Confirmed USB PMU at " << m_portName;
    return true;
}

KXResult PMU_USB::joinNetwork(int role, unsigned long long panid, unsigned long chmask, unsigned int shortAddress,
                              bool skipCheck)
{
    m_networkRole = role;
    // Working group and frequency back out of the two numbers proves that they belong together and
    // yields the network's name. With skipCheck neither is done, and m_networkId keeps its former
    // value.
    if (!skipCheck) {
        quint32 group = 0, freq = 0;
        bool encrypted = false;
        if (!RVNetwork::groupAndFreqFromPanidAndChmask(panid, chmask, &group, &freq, &encrypted)) {
            KXDebug(100, Q_FUNC_INFO) << "Illegal panid/chmask" << QString::number(panid) << "/"
                                      << QString::number(chmask);
            return KXResult::Unexpected;
        }
        m_networkId = RVNetwork::nwidFromGroupAndFreq(group, freq, encrypted);
    }
    KXResult result = leaveNetwork();
    if (!result.isSuccess())
        return result;
    // The module takes fixed widths: 16 digits for the PAN ID, 8 for the channel mask and 4 for
    // the short address, so address 0x2B goes out as WAT+WSRC=002B. The join stands last because
    // it acts on the values set before it.
    const QString lines[] = {
        QStringLiteral("WAT+WPANID=%1").arg(panid, 16, 16, QLatin1Char('0')).toUpper(),
        QStringLiteral("WAT+WCHMASK=%1").arg(chmask, 8, 16, QLatin1Char('0')).toUpper(),
        QStringLiteral("WAT+WROLE=%1").arg(role),
        QStringLiteral("WAT+WSRC=%1").arg(shortAddress & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper(),
        QStringLiteral("WAT+WJOIN"),
    };
    // The first refused line ends the sequence. The module was told to leave its network before,
    // and no rejoin is sent here.
    for (const QString& line : lines) {
        if (!(result = okCommand(Q_FUNC_INFO, line)).isSuccess())
            return result;
    }
    return result;
}

KXResult PMU_USB::joinNetwork(int role, RVNetwork* network, unsigned int shortAddress)
{
    if (!network)
        return KXResult::Unexpected;
    return joinNetwork(role, network->panid(), static_cast<unsigned long>(network->chmask()), shortAddress, false);
}

// The base class writes the fixture's settings first, and the network follows. An Ember unit takes
// it in one changeNetwork() call; the others leave their network, get the radio registers one by
// one and are reset, with the short address written after the reset.
KXResult PMU_USB::toPhysicalFixture(RVModel* model, PMU_Remote* map)
{
    KXResult result = PMU::toPhysicalFixture(model, map);
    if (!result.isSuccess())
        return result;
    RVZone* zone = model->getRVZonebyID(map->m_zoneId);
    RVNetwork* network = zone ? model->getRVNetworkByNwid(zone->m_networkId) : nullptr;
    if (!network)
        return KXResult::Failure;
    const quint64 panid = network->panid();
    const quint64 chmask = network->chmask();
    const QString nwid = RVNetwork::nwidFromGroupAndFreq(network->m_groupNumber, network->m_freqIndex,
                                                         network->m_encrypted);
    if (isEmber()) {
        // The map names the new network only once the unit has taken it.
        result = changeNetwork(0, panid, static_cast<unsigned long>(chmask), 0, false);
        if (result.isSuccess())
            map->m_networkId = nwid;
        return result;
    }
    if (!(result = leaveNetwork()).isSuccess())
        return result;
    m_networkRole = 1;
    if (!(result = setRadioRegister(QStringLiteral("WROLE"), QStringLiteral("1"))).isSuccess())
        return result;
    // The map takes over each value once the module has accepted it: the role here, the network
    // after both WPANID and WCHMASK. A later failure leaves these entries in the map.
    map->m_networkRole = m_networkRole;
    if (!(result = setRadioRegister(QStringLiteral("WPANID"), QStringLiteral("%1").arg(panid, 16, 16, QLatin1Char('0'))))
             .isSuccess())
        return result;
    if (!(result = setRadioRegister(QStringLiteral("WCHMASK"), QStringLiteral("%1").arg(chmask, 8, 16, QLatin1Char('0'))))
             .isSuccess())
        return result;
    map->m_networkId = nwid;
    if (!(result = setRadioRegister(QStringLiteral("WAUTONET"), QStringLiteral("1"))).isSuccess())
        return result;
    if (!(result = resetRadio()).isSuccess())
        return result;
    // The short address comes from the end of the serial number: a text ending in ABCD gives
    // 0xABCD, and the same four characters are sent as WSRC. Four hexadecimal digits cannot exceed
    // 0xFFFF, so it is empty or non-hexadecimal text that gets refused.
    const QString last4 = getEESNStr().right(4);
    bool ok = false;
    const uint address = last4.toUInt(&ok, 16);
    if (!ok || address > 0xFFFF) {
        m_wsrc = 0;
        return KXResult::Unexpected;
    }
    m_wsrc = quint16(address);
    result = setRadioRegister(QStringLiteral("WSRC"), last4);
    map->m_wsrc = m_wsrc;
    return result;
}

KXResult PMU_USB::fromPhysicalFixture()
{
    QString texts[3];
    KXResult result;
    if (isEmber()) {
        // The order is short address, PAN ID, channel mask, the same as in the names of the other
        // branch, because the code below reads the texts by position.
        const unsigned long regs[3] = {0x3D, 0x3B, 0x3C};
        for (int i = 0; i < 3; ++i) {
            if (!(result = getRegister(regs[i], texts[i])).isSuccess())
                return result;
        }
    } else {
        const char* const names[3] = {"WSRC", "WPANID", "WCHMASK"};
        for (int i = 0; i < 3; ++i) {
            if (!(result = getRadioRegister(QString::fromLatin1(names[i]), texts[i])).isSuccess())
                return result;
        }
    }
    bool ok = false;
    const qulonglong address = texts[0].toULongLong(&ok, 16);
    // A text such as 1FFFF is refused and the address set to 0; the cast below would otherwise
    // shorten it to FFFF.
    if (!ok || address > 0xFFFF) {
        m_wsrc = 0;
        return KXResult::Unexpected;
    }
    m_wsrc = quint16(address);
    bool okPan = false, okMask = false;
    const quint64 panid = texts[1].toULongLong(&okPan, 16);
    const quint64 chmask = texts[2].toULongLong(&okMask, 16);
    if (!okPan || !okMask)
        return KXResult::Unexpected;
    quint32 group = 0, freq = 0;
    bool encrypted = false;
    // A pair that matches no known network is no error: the record gets the unknown name and
    // reading goes on.
    if (RVNetwork::groupAndFreqFromPanidAndChmask(panid, chmask, &group, &freq, &encrypted))
        m_networkId = RVNetwork::nwidFromGroupAndFreq(group, freq, encrypted);
    else
        m_networkId = RVNetwork::nwidFromGroupAndFreq(0, 0, false);  // "UNKNOWN"
    // Runs last, so the fixture's own values are read only once address and network have been
    // understood.
    return PMU::fromPhysicalFixture();
}
