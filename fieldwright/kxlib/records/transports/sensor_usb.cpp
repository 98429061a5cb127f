#include "sensor_usb.h"

#include <QRegularExpression>
#include <QThread>
#include <QTime>

#include "devicepause.h"
#include "elapsedmsecs.h"
#include "elementform.h"
#include "kxclock.h"
#include "kxworker.h"
#include "secretmask.h"
#include "sensorprogramming.h"
#include "serialthread.h"
#include "shortaddresscache.h"

namespace {

// Lines the sensor sends unasked: the line reader logs each once at the default level.
constexpr int kSensorLineLogLevel = 800;

QString timeText(const QTime& t)
{
    return t.toString(QStringLiteral("hh:mm:ss.zzz AP"));
}

const QRegularExpression& valueHead()
{
    // Up to the first ": ": a name may hold one too.
    static const QRegularExpression re(QStringLiteral("^[^:]*: ?"));
    return re;
}

}  // namespace

Sensor_USB::Sensor_USB(const QString& portName) : m_portName(portName)
{
    KXDebug(200, Q_FUNC_INFO) << "Creating " << portName;
    m_gateway = nullptr;
    m_serialThread = new SerialThread(portName, this, 115200, false);
    connect(m_serialThread, &SerialThread::signalRcvdLine, this, &Sensor_USB::slotRcvdLine, Qt::DirectConnection);
    m_serialThread->start(QThread::InheritPriority);
}

Sensor_USB::~Sensor_USB()
{
    m_serialThread->requestStop();
    m_serialThread->wait();
    delete m_serialThread;
    m_serialThread = nullptr;
    const double timeout = m_commandTimeoutMs;
    const double average = m_successes > 0 ? double(m_totalCompletionMs) / m_successes : 0.0;
    KXDebug(800, Q_FUNC_INFO) << "Destroyed Sensor_USB" << m_portName;
    KXDebug(800, Q_FUNC_INFO) << "    Total commands:" << m_totalCommands;
    KXDebug(800, Q_FUNC_INFO) << "        Successes:" << m_successes;
    KXDebug(800, Q_FUNC_INFO) << "        Failures:" << m_failures;
    KXDebug(800, Q_FUNC_INFO) << "        Timeouts:" << m_timeouts << "@" << m_commandTimeoutMs << "ms";
    KXDebug(800, Q_FUNC_INFO) << "        Errors:" << m_errors;
    KXDebug(800, Q_FUNC_INFO) << "    Min completion time:" << m_minCompletionMs << "ms ("
                              << m_minCompletionMs * 100.0 / timeout << "%)";
    KXDebug(800, Q_FUNC_INFO) << "    Average completion time:" << average << "ms (" << average * 100.0 / timeout
                              << "%)";
    KXDebug(800, Q_FUNC_INFO) << "    Max completion time:" << m_maxCompletionMs << "ms ("
                              << m_maxCompletionMs * 100.0 / timeout << "%)";
}

KXClock* Sensor_USB::clock() const
{
    return m_clock ? m_clock : KXClock::current();
}

KXResult Sensor_USB::sensorCommand(const QString& command, QString& reply)
{
    // A typed command waits for its own reply: the line its first word heads, an OK or an error.
    const qsizetype blank = command.indexOf(QLatin1Char(' '));
    const QString head = (blank < 0 ? command : command.left(blank)).toUpper();
    return run({Q_FUNC_INFO, command, head, true}, reply);
}

KXResult Sensor_USB::command(const QString& command, QString& reply, int timeoutMs)
{
    // Every command down this cable passes here: a stopped run sends nothing more, but for its
    // clean-up (KXWorker::StopDeadlineScope), whose waits end at the scope's deadline.
    if (KXWorker::stoppedOutsideCleanUp()) {
        KXDebug(100, Q_FUNC_INFO) << "stopped: no command goes out" << m_portName;
        return KXResult::Failure;
    }
    const int limitMs = timeoutMs > 0 ? timeoutMs : m_commandTimeoutMs;
    const int timeoutsBefore = m_timeouts;
    {
        QMutexLocker locker(&m_replyLock);
        KXDebug(200, Q_FUNC_INFO) << m_expectedReply;
        // Nothing that arrived before this command can be its reply.
        m_reply.clear();
        m_waitingForReply = true;
    }
    ++m_totalCommands;
    m_serialThread->sendPacket(command + QLatin1Char('\r'));

    KXClock* const waitClock = clock();
    const QTime start = waitClock->timeOfDay();
    QTime now = start;
    KXDebug(200, Q_FUNC_INFO) << "start" << timeText(start);
    int elapsed = 0;
    bool answered = false;
    bool cancelled = false;
    for (;;) {
        if (!m_waitingForReply) {
            answered = true;
            break;
        }
        if (m_usbDisconnected)
            return KXResult::UsbDisconnected;
        now = waitClock->timeOfDay();
        elapsed = elapsedMsecs(start, now);
        if (elapsed > limitMs) {
            answered = !m_waitingForReply;  // a reply that came meanwhile still counts
            break;
        }
        // The worker this command runs for was stopped: no reply is awaited any more.
        if (KXWorker::currentCancelled()) {
            answered = !m_waitingForReply;
            cancelled = !answered;
            break;
        }
        QThread::yieldCurrentThread();
    }

    if (cancelled) {
        KXDebug(200, Q_FUNC_INFO) << "cancelled" << timeText(now) << "(" << elapsed << ")";
    } else if (!answered) {
        KXDebug(200, Q_FUNC_INFO) << "timeout" << timeText(now) << "(" << elapsed << ">" << limitMs << ")";
        ++m_timeouts;
    } else {
        QString text;
        {
            QMutexLocker locker(&m_replyLock);
            text = m_reply;
        }
        reply = text;
        if (text.startsWith(QLatin1String("ERROR"))) {
            KXDebug(200, Q_FUNC_INFO) << "error" << text << timeText(now) << "(" << elapsed << ")";
            ++m_errors;
        } else {
            KXDebug(200, Q_FUNC_INFO) << "success" << SecretMask::maskLine(text) << timeText(now) << "(" << elapsed
                                      << ")";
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

void Sensor_USB::slotRcvdLine(const QString& line)
{
    QMutexLocker locker(&m_replyLock);
    const QString expected = m_expectedReply;
    // The line reader has logged the line; this says what it was taken for.
    KXDebug(kSensorLineLogLevel, Q_FUNC_INFO) << SecretMask::maskLine(line) << " looking for " << expected << ":";
    if (!m_waitingForReply) {
        // A reply that came too late for its command is no reply to the next one.
        KXDebug(kSensorLineLogLevel, Q_FUNC_INFO) << "Discarding line - no command waits";
        return;
    }
    if (line == QLatin1String("OK")) {
        if (!m_okEnds) {
            KXDebug(300, Q_FUNC_INFO) << "Discarding OK - the command waits for its value";
            return;
        }
        m_waitingForReply = false;
        KXDebug(300, Q_FUNC_INFO) << "Got OK reply";
        return;
    }
    if (!expected.isEmpty() && line.startsWith(expected + QLatin1Char(':'))) {
        QString value = line;
        value.remove(valueHead());
        m_reply = value;
        m_waitingForReply = false;
        KXDebug(300, Q_FUNC_INFO) << "Got value reply: " << SecretMask::maskValue(expected, value);
        return;
    }
    if (line.startsWith(QLatin1String("ERROR"))) {
        m_reply = line;
        m_waitingForReply = false;
        KXDebug(300, Q_FUNC_INFO) << "Got ERROR reply: " << line;
        return;
    }
    if (line.contains(expected)) {
        KXDebug(kSensorLineLogLevel, Q_FUNC_INFO) << "Discarding echo";
        return;
    }
    if (expected == QLatin1String("!N1") && line == QLatin1String("!N: OK")) {
        m_waitingForReply = false;
        KXDebug(300, Q_FUNC_INFO) << "Got valid reply to" << expected;
        return;
    }
    KXDebug(kSensorLineLogLevel, Q_FUNC_INFO) << "Discarding line - not what we were looking for";
}

void Sensor_USB::slotUsbDisconnected()
{
    KXDebug(300, Q_FUNC_INFO) << "USB disconnected" << m_portName;
    m_usbDisconnected = true;
    emit sigUsbDisconnected();
}

KXResult Sensor_USB::run(const Exchange& e, QString& reply)
{
    KXDebug(e.logLevel, e.function) << SecretMask::maskLine(e.command) << " from port " << m_portName;
    {
        QMutexLocker locker(&m_replyLock);
        m_expectedReply = e.expected;
        m_okEnds = e.okEnds;
    }
    QString text;
    const KXResult r = command(e.command, text, e.timeoutMs);
    {
        KXDebug d(e.logLevel, e.function);
        d << "sensorCommand returned " << r.toString();
        if (r.isSuccess() || e.replyOnFailure)
            d << " with " << SecretMask::maskValue(e.expected, text);
    }
    if (r.isSuccess())
        reply = text;
    return r;
}

bool Sensor_USB::isRealSensorAtPort()
{
    // Every command is awaited here, so one read tells.
    unsigned long sn = 0;
    if (getRegister(2, sn).isSuccess()) {
        m_EEsn = sn;
        KXDebug(200, Q_FUNC_INFO) << "Confirmed USB Sensor at " << m_portName;
        return true;
    }
    KXDebug(200, Q_FUNC_INFO) << "Not a  USB Sensor at" << m_portName;
    return false;
}

KXResult Sensor_USB::getRegister(unsigned long reg, QString& value)
{
    const QString cmd = QStringLiteral("G") + ElementForm::hex(reg, 4);
    Exchange e {Q_FUNC_INFO, cmd, cmd.left(5)};
    e.replyOnFailure = false;
    return run(e, value);
}

KXResult Sensor_USB::getRegister(unsigned long reg, unsigned long& value)
{
    QString text;
    const KXResult r = getRegister(reg, text);
    if (!r.isSuccess())
        return r;
    bool ok = false;
    const quint64 v = text.toULongLong(&ok, 16);
    if (!ok)
        return KXResult::Unexpected;
    value = static_cast<unsigned long>(v);
    return KXResult::Success;
}

KXResult Sensor_USB::setRegister(unsigned long reg, const QString& value)
{
    const QString cmd = QStringLiteral("S") + ElementForm::hex(reg, 4) + QLatin1Char(' ') + value;
    Exchange e {Q_FUNC_INFO, cmd, cmd.left(5), true};
    e.replyOnFailure = false;
    QString reply;
    return run(e, reply);
}

KXResult Sensor_USB::setRegister(unsigned long reg, unsigned long value, bool wide)
{
    return setRegister(reg, ElementForm::hex(value, wide ? 8 : 4));
}

KXResult Sensor_USB::setText(const QString& text)
{
    QString reply;
    const KXResult r = run({Q_FUNC_INFO, QStringLiteral("T ") + text, QStringLiteral("T"), true}, reply);
    if (!r.isSuccess())
        KXDebug(200, Q_FUNC_INFO) << "sensorCommand failed";
    return r;
}

KXResult Sensor_USB::getText(QString& text)
{
    Exchange e {Q_FUNC_INFO, QStringLiteral("T"), QStringLiteral("T")};
    e.replyOnFailure = false;
    return run(e, text);
}

KXResult Sensor_USB::changeNetwork(int role, unsigned long long panid, unsigned long chmask,
                                   unsigned int shortAddress, bool plainCommand)
{
    if (!isEmber())
        return KXResult::Failure;
    QString cmd;
    const KXResult prepared = prepareToChangeNetwork(role, panid, chmask, shortAddress, cmd, plainCommand);
    if (!prepared.isSuccess())
        return prepared;
    QString reply;
    const KXResult r = run({Q_FUNC_INFO, cmd, cmd, true}, reply);
    if (r.isSuccess())
        ShortAddressCache::Instance()->removeAddressForSN(m_EEsn);
    DevicePause::wait(1000);
    return r;
}

KXResult Sensor_USB::setBootloaderImagePage(unsigned short page, const QString& data)
{
    if (!SensorProgramming::isPageText(data, Q_FUNC_INFO))
        return KXResult::Unexpected;
    const QString head = QStringLiteral("B") + ElementForm::hex(page, 4);
    Exchange e {Q_FUNC_INFO, head + QLatin1Char(' ') + data, head};
    e.logLevel = 700;
    QString reply;
    const KXResult r = run(e, reply);
    if (!r.isSuccess()) {
        KXDebug(100, Q_FUNC_INFO) << "sensorCommand failed";
        return r;
    }
    if (reply.startsWith(QLatin1Char(' ')))
        reply.remove(0, 1);
    return SensorProgramming::checkPageEcho(data, reply, Q_FUNC_INFO);
}

KXResult Sensor_USB::getBootloaderImageChecksum(unsigned long length, unsigned long& checksum)
{
    const QString cmd = QStringLiteral("C") + ElementForm::hex(length, 8);
    // The device sums the whole image before it answers: this one command waits longer.
    KXDebug(500, Q_FUNC_INFO) << "Changing timeout from " << m_commandTimeoutMs << "to" << 80000;
    Exchange e {Q_FUNC_INFO, cmd, cmd};
    e.timeoutMs = 80000;
    QString reply;
    const KXResult r = run(e, reply);
    KXDebug(500, Q_FUNC_INFO) << "Changing timeout back to" << m_commandTimeoutMs;
    if (!r.isSuccess()) {
        KXDebug(200, Q_FUNC_INFO) << "sensorCommand failed";
        return r;
    }
    bool ok = false;
    const quint64 v = reply.toULongLong(&ok, 16);
    if (!ok)
        return KXResult::Unexpected;
    checksum = static_cast<unsigned long>(v);
    return KXResult::Success;
}

KXResult Sensor_USB::bootloadPIC()
{
    KXDebug(500, Q_FUNC_INFO) << "Changing timeout from " << m_commandTimeoutMs << "to" << 60000;
    const KXResult r = bootload(QStringLiteral("!B"), 60000);
    KXDebug(500, Q_FUNC_INFO) << "Changing timeout back to" << m_commandTimeoutMs;
    return r;
}

KXResult Sensor_USB::sendBootloadCommand(QString& cmd)
{
    return bootload(cmd, 0);
}

KXResult Sensor_USB::bootload(const QString& cmd, int timeoutMs)
{
    Exchange e {Q_FUNC_INFO, cmd, cmd, true};
    e.timeoutMs = timeoutMs;
    QString reply;
    KXResult r;
    for (int attempt = 1; attempt <= 10; ++attempt) {
        r = run(e, reply);
        if (r.isSuccess() || !DevicePause::wait(2000))
            break;  // done, or stopped: no more tries
        KXDebug(800, Q_FUNC_INFO) << "Error, retry" << attempt;
    }
    if (!r.isSuccess())
        KXDebug(200, Q_FUNC_INFO) << "sensorCommand failed";
    return r;
}

KXResult Sensor_USB::toPhysicalSensor(RVModel* model, Sensor* mapRecord)
{
    return programFrom(model, mapRecord, 0);
}

KXResult Sensor_USB::programFrom(RVModel* model, Sensor* mapRecord, unsigned int vibrationMode)
{
    const SensorProgramming::Road road {
        this, false, [](Sensor* s, const QString& text) { return static_cast<Sensor_USB*>(s)->setText(text); },
        [](Sensor* s, QString& text) { return static_cast<Sensor_USB*>(s)->getText(text); }, &m_written,
        vibrationMode};
    return SensorProgramming::program(road, model, mapRecord);
}
