/*
 * Sends EZSP requests to a radio coprocessor over a link that a subclass supplies, and matches the
 * replies to them. Frames from the link enter through slotRcvdFrame, which queues them under
 * m_queueLock and wakes the waiting thread; ezspTransaction takes its reply from that queue, and
 * waitForNetworkUp takes the later status report. A Conversation, which holds the exchange turn
 * and if asked a gateway lock before it, keeps other threads from clearing that shared queue
 * meanwhile. The waits are polls that look at the stop flag and at the time-outs on m_clock.
 * ezspSetup settles the protocol version, on which the header layout of the requests after it
 * depends.
 */
#include "embergateway.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <utility>

#include "elapsedmsecs.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "kxworker.h"
#include "networklocker.h"
#include "rvnetwork.h"

// A macro rather than a function, so that Q_FUNC_INFO names the method that logs and the thread id
// is that of its caller.
#define EZLOG(level) KXDebug(level, reinterpret_cast<void*>(QThread::currentThreadId()), Q_FUNC_INFO)

namespace {

// Lower-case hex, zero-padded to at least width digits: hex(0x5, 2) gives "05". A longer value is
// not cut, so hex(0x1234, 2) gives "1234".
QString hex(quint64 v, int width)
{
    return QStringLiteral("%1").arg(v, width, 16, QLatin1Char('0'));
}

QString hexUpper(quint64 v)
{
    return QString::number(v, 16).toUpper();
}

// The well-known ZigBee trust-centre link key, unless the installation sets another.
QByteArray& preconfiguredKeySetting()
{
    static QByteArray key = QByteArrayLiteral("ZigBeeAlliance09");
    return key;
}

}  // namespace

EmberGateway::EmberGateway()
    : m_rxRegister(QStringLiteral("^([SGKLOPRVYQ])([0-9A-Fa-f]*): ([0-9A-Fa-f]*)")),
      m_rxBang(QStringLiteral("^!([ULNBMKYAWX]|P\\d?): ")),
      m_rxDiscovery(QStringLiteral("^[~]*[DF]: ([0-9A-Fa-f]*)")),
      m_rxText(QStringLiteral("^T: (.*)")),
      m_rxB(QStringLiteral("^B([0-9A-Fa-f]*): ([0-9A-Fa-f]*)")),
      m_rxC(QStringLiteral("^C([0-9A-Fa-f]*): ([0-9A-Fa-f]*)")),
      m_rxSerialNetVersion(QStringLiteral("SerialNet v\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)")),
      m_rxDeviceError(QStringLiteral("^ERROR: ([0-9A-Fa-f]*)")),
      m_rxARP(QStringLiteral("^[~]*A([0-9A-Fa-f]*): ([0-9A-Fa-f]*)")),
      m_rxZ(QStringLiteral("^Z(.*)")),
      m_rxBootload(QStringLiteral("^!P[0-9a-fA-F][0-9a-fA-F]: ")),
      m_rxGPrime(QStringLiteral("^(G')([0-9a-fA-F]*): ([0-9A-Fa-f]*)")),
      m_clock(KXClock::system())
{
    m_textCommandTimeout = 5000;
    m_deviceCommandTimeout = 10000;
    m_discoveryTimeout = 10000;
    m_discoveryWindow = 5000;
}

EmberGateway::~EmberGateway()
{
    {
        // The link thread reads this pointer too, so the timer is deleted and the pointer cleared
        // under its lock.
        QMutexLocker locker(&m_discoverTimerLock);
        delete m_discoverTimer.data();
        m_discoverTimer.clear();
    }
    KXDebug(701, Q_FUNC_INFO) << "Destroyed EmberGateway";
    KXDebug(800, Q_FUNC_INFO) << "    PMU COMMANDS";
    printBookkeepingParameters(m_pmuStats, m_deviceCommandTimeout);
    KXDebug(800, Q_FUNC_INFO) << "    GW REMOTE COMMANDS";
    printBookkeepingParameters(m_gwRemoteStats, m_textCommandTimeout);
    KXDebug(800, Q_FUNC_INFO) << "    GW LOCAL COMMANDS";
    printBookkeepingParameters(m_gwLocalStats, m_textCommandTimeout);
}

QString EmberGateway::toString() const
{
    return QCoreApplication::translate("EmberGateway", "EmberGateway");
}

QByteArray EmberGateway::preconfiguredKey()
{
    return preconfiguredKeySetting();
}

// A key of another length is ignored and the earlier one stays. ezspSetupSecurity relies on this
// when it reads bytes 0 to 15 without a check of its own.
void EmberGateway::setPreconfiguredKey(const QByteArray& key)
{
    if (key.size() == 16)
        preconfiguredKeySetting() = key;
}

quint8 EmberGateway::getEzspSequence(const QByteArray& frame) const
{
    return frame.isEmpty() ? 0 : quint8(frame.at(0));
}

// Below version 8 the id is the single byte at offset 2. From version 8 it is two bytes at offsets
// 3 and 4, low byte first, so 07 00 01 45 00 gives 0x0045. A frame too short for its layout gives
// 0xFFFF, which cannot equal the one-byte id that ezspTransaction compares it with.
quint16 EmberGateway::getEzspFrameID(const QByteArray& frame) const
{
    if (m_ezspProtocolVersion < 8)
        return frame.size() > 2 ? quint8(frame.at(2)) : 0xFFFF;
    if (frame.size() < 5)
        return 0xFFFF;
    return quint16(quint8(frame.at(3)) | (quint8(frame.at(4)) << 8));
}

// The offset follows from the negotiated version alone; the frame is not looked at, so callers
// check its length themselves.
int EmberGateway::getEzspPayloadIndex(const QByteArray&) const
{
    return ezsp::headerLength(m_ezspProtocolVersion);
}

void EmberGateway::lockQueueSpinning()
{
    while (!m_queueLock.tryLock()) {
        QThread::yieldCurrentThread();
        KXDebug(1000, Q_FUNC_INFO) << "FAILED TO GET MUTEX";
    }
}

void EmberGateway::pollPause(int ms)
{
    lockQueueSpinning();
    // Frames that came since the last pause have already sent their wake-up, with nobody waiting.
    // Comparing the counters catches them, so the pause is skipped instead of running its full
    // length. A single test is enough, as the callers look at their own conditions again
    // afterwards.
    if (m_rxArrivals == m_rxSeen)
        m_clock->pauseUntilWoken(m_rxArrived, m_queueLock, ms);
    // Marks every arrival so far as seen, whether or not the caller goes on to read the queue.
    m_rxSeen = m_rxArrivals;
    m_queueLock.unlock();
}

int EmberGateway::elapsedSince(const QTime& start) const
{
    return elapsedMsecs(start, m_clock->timeOfDay());
}

void EmberGateway::logTimeout(int elapsed, int limit)
{
    EZLOG(100) << "timeout " << m_clock->timeOfDay().toString(QStringLiteral("hh:mm:ss.zzz AP")) << "(" << elapsed
               << ">" << limit << ")";
    countLocalTimeout();
}

// The statistics field is a plain integer, so the atomic reference is what keeps additions from
// several threads from being lost.
void EmberGateway::countLocalTimeout()
{
    // Threads that wait for the turn time out beside the one that holds it.
    std::atomic_ref<qint32>(m_gwLocalStats.timeouts).fetch_add(1);
}

void EmberGateway::slotRcvdFrame(const QByteArray& frame)
{
    EZLOG(700) << "EZSP << [" << ezsp::loggableHex(frame) << "]";
    // The device message is read and the frame queued under one hold of the lock, so a thread
    // woken by the frame also finds whatever readDeviceMessage recorded. Device messages are
    // queued like other frames and count as arrivals.
    lockQueueSpinning();
    if ((getEzspFrameID(frame) & 0xFF) == ezsp::IncomingMessageHandler)
        readDeviceMessage(frame);
    m_rxQueue.append(frame);
    ++m_rxArrivals;
    m_rxArrived.wakeAll();
    m_queueLock.unlock();
}

// Works as a ticket queue. A thread draws the next number and may go on when nobody owns the turn
// and m_exchangeServing has reached that number. The owner's own nested calls draw no ticket and
// only deepen the count. Success must be matched by one endExchange; Failure (stopped) and Timeout
// leave nothing to end.
KXResult EmberGateway::beginExchange(int waitMs, bool& said)
{
    // A stopped run sends nothing more, whichever of its steps asks, and however free the
    // adapter is: no exchange of a thread whose stop flag is set begins, nested or not. A
    // clean-up (KXWorker::StopDeadlineScope) is what the close gives a stopped run: its restores
    // and its leave go out, their waits ending at its deadline.
    if (stoppedBeforeExchange())
        return KXResult::Failure;
    const Qt::HANDLE self = QThread::currentThreadId();
    QMutexLocker locker(&m_exchangeLock);
    if (m_exchangeOwner == self) {
        ++m_exchangeDepth;
        return KXResult::Success;
    }
    // The free turn goes to the threads in the order they asked for it: one that ends its
    // conversation and asks again at once goes behind those already waiting, so that no run's
    // exchanges in a row keep another's wait from its turn until its bound.
    const quint64 ticket = m_exchangeTickets++;
    const auto mine = [&] { return !m_exchangeOwner && m_exchangeServing == ticket; };
    if (!mine()) {
        if (!said && m_exchangeOwner) {
            said = true;
            // Said outside the lock: the report may take its time.
            locker.unlock();
            NetworkLocker::reportWait(inUseText());
            locker.relock();
        }
        // The bound starts here, after the report, so time spent in the report callback does not
        // shorten the wait.
        const QTime start = m_clock->timeOfDay();
        // Tested before the first pause because the turn may have come free while the lock was let
        // go for the report.
        while (!mine()) {
            if (KXWorker::currentCancelled()) {
                abandonTicket(ticket);
                locker.unlock();
                EZLOG(100) << "cancelled waiting for another thread's exchange";
                return KXResult::Failure;
            }
            const int elapsed = elapsedSince(start);
            if (elapsed > waitMs) {
                abandonTicket(ticket);
                locker.unlock();
                EZLOG(100) << "another thread's exchange did not end";
                logTimeout(elapsed, waitMs);
                return KXResult::Timeout;
            }
            // The pause is kept to 10 ms so that a stop or a passed bound is noticed even when no
            // exchange ends and nobody signals.
            m_clock->pauseUntilWoken(m_exchangeEnded, m_exchangeLock, 10);
        }
    }
    // Looked at again as the turn comes: a stop set since the look above sends nothing either.
    if (KXWorker::currentCancelled() && !KXWorker::inCleanUp()) {
        // The ticket is the one being served at this point. Unless it is given up,
        // m_exchangeServing would stay on it and every later ticket would wait until its time-out.
        abandonTicket(ticket);
        locker.unlock();
        EZLOG(100) << "stopped: no exchange begins";
        return KXResult::Failure;
    }
    m_exchangeOwner = self;
    ++m_exchangeDepth;
    // The number moves on when the turn is taken, not when it ends; the next ticket is still held
    // back by the owner being set. Abandoned numbers are stepped over: with 7 taken and 8
    // abandoned, serving goes from 7 to 8 and then to 9.
    ++m_exchangeServing;
    while (m_abandonedTickets.remove(m_exchangeServing))
        ++m_exchangeServing;
    return KXResult::Success;
}

bool EmberGateway::stoppedBeforeExchange()
{
    if (!KXWorker::currentCancelled() || KXWorker::inCleanUp())
        return false;
    EZLOG(100) << "stopped: no exchange begins";
    return true;
}

// The caller holds m_exchangeLock. A ticket given up ahead of its time is only remembered: with 4
// being served and 5 abandoned, 5 stays in the set until 4 moves on. If the ticket given up is the
// one being served, the loop advances at once, and the wake-up lets the next waiter look again.
void EmberGateway::abandonTicket(quint64 ticket)
{
    m_abandonedTickets.insert(ticket);
    while (m_abandonedTickets.remove(m_exchangeServing))
        ++m_exchangeServing;
    m_exchangeEnded.wakeAll();
}

void EmberGateway::endExchange()
{
    QMutexLocker locker(&m_exchangeLock);
    // A pause gave the turn away and could not take it back: the levels above it end nothing.
    if (m_exchangeOwner != QThread::currentThreadId())
        return;
    // Only the outermost level frees the turn. All waiters are woken, since the one whose ticket
    // is next cannot be picked out; the others go back to waiting.
    if (--m_exchangeDepth == 0) {
        m_exchangeOwner = nullptr;
        m_exchangeEnded.wakeAll();
    }
}

// Lets go of all levels of the turn at once, pauses, then queues for it again with a new ticket. A
// thread that owns no turn just pauses. When the turn is not regained, the enclosing Conversation
// objects still call endExchange, which then finds another owner or none and does nothing.
bool EmberGateway::pauseGivingTurn(int ms)
{
    const Qt::HANDLE self = QThread::currentThreadId();
    int depth = 0;
    {
        QMutexLocker locker(&m_exchangeLock);
        if (m_exchangeOwner == self) {
            depth = std::exchange(m_exchangeDepth, 0);
            m_exchangeOwner = nullptr;
            m_exchangeEnded.wakeAll();
        }
    }
    const bool paused = KXWorker::devicePause(m_clock, ms);
    if (depth == 0)
        return paused;
    if (!paused) {
        EZLOG(100) << "cancelled";
        return false;
    }
    // Taken back without a word: the run's own conversation goes on behind another's single
    // exchange, which ends within its own bound. A move waits as long as a move may.
    bool said = true;
    if (beginExchange(s_moveWaitMs, said) != KXResult::Success)
        return false;
    QMutexLocker locker(&m_exchangeLock);
    // beginExchange has counted a single level. The saved depth is put back so that each enclosing
    // Conversation ends exactly one: a pause at depth 2 drops to 0, returns at 1 and is set to 2
    // here.
    m_exchangeDepth = depth;
    return true;
}

KXResult EmberGateway::lockBounded(QRecursiveMutex& lock, int waitMs, bool& said)
{
    // The mutex is recursive, so a thread that already holds it succeeds here at once, without a
    // report or a wait.
    if (lock.tryLock())
        return KXResult::Success;
    if (!said) {
        said = true;
        NetworkLocker::reportWait(inUseText());
    }
    const QTime start = m_clock->timeOfDay();
    // Short tries, so that the stop flag and the clock's bound end the wait.
    while (!lock.tryLock(10)) {
        if (KXWorker::currentCancelled()) {
            EZLOG(100) << "cancelled waiting for another thread's" << (&lock == &m_moveLock ? "move" : "command");
            return KXResult::Failure;
        }
        const int elapsed = elapsedSince(start);
        if (elapsed > waitMs) {
            EZLOG(100) << "another thread's" << (&lock == &m_moveLock ? "move" : "command") << "did not end";
            logTimeout(elapsed, waitMs);
            return KXResult::Timeout;
        }
    }
    return KXResult::Success;
}

QString EmberGateway::inUseText()
{
    return QCoreApplication::translate("EmberGateway", "USB Wireless Adapter in use by another run; waiting");
}

namespace {

thread_local bool t_lastRequestUnanswered = false;

}  // namespace

// The flag belongs to the thread and changes only with requests that were really sent; one refused
// before sending leaves the earlier answer in place.
bool EmberGateway::lastRequestOfThisThreadUnanswered()
{
    return t_lastRequestUnanswered;
}

// The lock comes before the turn, as the class's lock order demands. waitMs bounds each of the two
// waits separately, so together they may last up to twice as long. A caller must check isHeld()
// before sending.
EmberGateway::Conversation::Conversation(EmberGateway& gateway, int waitMs, Lock lock)
    : m_gateway(gateway), m_result(KXResult::Success)
{
    WindowThread::checkExchange([&gateway] { return gateway.toString(); });
    if (waitMs < 0)
        waitMs = gateway.m_textCommandTimeout;
    // One wait, said once: for the lock and the turn behind it alike.
    bool said = false;
    if (lock != Lock::None) {
        QRecursiveMutex& mutex = lock == Lock::Move ? gateway.m_moveLock : gateway.m_commandLock;
        m_result = gateway.lockBounded(mutex, waitMs, said);
        if (m_result != KXResult::Success)
            return;
        // Noted before the turn is asked for, so that the destructor releases the lock even when
        // the turn is not obtained.
        m_locked = &mutex;
    }
    m_result = gateway.beginExchange(waitMs, said);
}

EmberGateway::Conversation::~Conversation()
{
    // Released in the reverse order of taking: the turn first, then the lock.
    if (m_result == KXResult::Success)
        m_gateway.endExchange();
    if (m_locked)
        m_locked->unlock();
}

// Sends one request and polls for the frame that carries its sequence number. On Success reply
// holds the payload without the header; otherwise it is left as the caller passed it. Each round
// checks the stop flag, the link and the time-out before it reads the queue.
KXResult EmberGateway::ezspTransaction(quint8 frameId, const QByteArray& parameters, QByteArray& reply)
{
    // From the header's protocol version until the reply is taken or the wait ends, no other
    // thread's request goes out: it would clear or discard this one's reply.
    const Conversation turn(*this);
    if (!turn.isHeld())
        return turn.result();
    // The header takes two forms. With id 0x26 it is seq 00 26 below version 8, and seq 00 01 26
    // 00 from version 8 on.
    QByteArray request;
    request.append(char(0));  // the sequence
    request.append(char(0x00));
    if (m_ezspProtocolVersion >= 8) {
        request.append(char(0x01));
        request.append(char(frameId));
        request.append(char(0x00));
    } else {
        request.append(char(frameId));
    }
    request.append(parameters);
    if (request.size() > maxTransportFrame()) {
        EZLOG(1) << "Frame of" << int(request.size()) << "bytes is longer than the link carries:" << maxTransportFrame();
        return KXResult::Failure;
    }

    // The number is one byte wide and wraps from 255 to 0. It is drawn only once the length has
    // been accepted, so a refused request uses none up.
    const quint8 seq = ++m_ezspSequence;
    request[0] = char(seq);

    lockQueueSpinning();
    // Emptied before the send, never after it, or a quick reply could be thrown away. Callbacks
    // still unread from earlier are lost here, so a caller that awaits one must read it before its
    // next request.
    m_rxQueue.clear();
    m_queueLock.unlock();

    EZLOG(700) << "EZSP >> [" << ezsp::loggableHex(request) << "]";
    transportSendData(request);
    t_lastRequestUnanswered = false;
    const QTime start = m_clock->timeOfDay();

    for (;;) {
        pollPause();
        if (KXWorker::currentCancelled()) {
            EZLOG(100) << "cancelled";
            return KXResult::Failure;
        }
        const KXResult link = getTransportConnectionStatus();
        if (link != KXResult::Success)
            return link;
        const int elapsed = elapsedSince(start);
        if (elapsed > m_textCommandTimeout) {
            logTimeout(elapsed, m_textCommandTimeout);
            t_lastRequestUnanswered = true;
            return KXResult::Timeout;
        }
        lockQueueSpinning();
        while (!m_rxQueue.isEmpty()) {
            const QByteArray& frame = m_rxQueue.first();
            EZLOG(900) << "EZSP << [" << ezsp::loggableHex(frame) << "]";
            const quint8 got = getEzspSequence(frame);
            // Frames ahead of the reply with another sequence number are dropped, whether late
            // replies or callbacks. Frames behind the reply stay queued for a later wait such as
            // waitForNetworkUp.
            if (got != seq) {
                EZLOG(100) << "sequence mismatch - want" << hexUpper(seq) << ", got" << hexUpper(got)
                           << "... discarding.";
                m_rxQueue.removeFirst();
                continue;
            }
            // Taken out as a copy, because the reference into the queue does not outlive the
            // removal.
            const QByteArray taken = m_rxQueue.takeFirst();
            const quint16 id = getEzspFrameID(taken);
            if (id != frameId) {
                EZLOG(100) << "frameID mismatch " << hexUpper(id) << " " << hexUpper(frameId);
                m_queueLock.unlock();
                return KXResult::Failure;
            }
            reply = taken.mid(getEzspPayloadIndex(taken));
            EZLOG(700) << "EZSP ++ [" << ezsp::loggableHex(taken).mid(3 * getEzspPayloadIndex(taken)) << "]";
            m_queueLock.unlock();
            return KXResult::Success;
        }
        m_queueLock.unlock();
    }
}

// With hasStatus the first reply byte is a status: 0 passes, anything else is kept in
// m_lastEzspStatus and becomes Failure, as does an empty reply. Otherwise a broken link takes
// precedence over the command's own result, so callers learn that the link has gone.
KXResult EmberGateway::finishCommand(const char* function, KXResult result, const QByteArray& reply,
                                     bool hasStatus, int replyLogLevel)
{
    KXDebug(replyLogLevel, reinterpret_cast<void*>(QThread::currentThreadId()), function)
        << QStringLiteral("<== %1").arg(QString::fromLatin1(reply.toHex()));
    if (result == KXResult::Success && hasStatus) {
        if (reply.isEmpty())
            return KXResult::Failure;
        m_lastEzspStatus = quint8(reply.at(0));
        if (m_lastEzspStatus != 0) {
            KXDebug(100, reinterpret_cast<void*>(QThread::currentThreadId()), function)
                << QStringLiteral("FAILED s: %1").arg(hex(m_lastEzspStatus, 2));
            return KXResult::Failure;
        }
    }
    const KXResult link = getTransportConnectionStatus();
    return link != KXResult::Success ? link : result;
}

// The three outputs are written only on Success. The reply has no status byte; its four bytes are
// the protocol version, the stack type and the stack version, low byte first, so 10 54 reads as
// 0x5410.
KXResult EmberGateway::ezspVersion(quint8 desiredVersion, quint8& protocolVersion, quint8& stackType,
                                   quint16& stackVersion)
{
    EZLOG(700) << QStringLiteral("v: %1").arg(hex(desiredVersion, 2));
    QByteArray reply;
    const KXResult r = ezspTransaction(ezsp::Version, QByteArray(1, char(desiredVersion)), reply);
    const KXResult result = finishCommand(Q_FUNC_INFO, r, reply, false, 700);
    if (reply.size() != 4) {
        EZLOG(400) << QStringLiteral("Bogus reply length of %1 should be 4").arg(reply.size());
        return KXResult::Failure;
    }
    if (result == KXResult::Success) {
        protocolVersion = quint8(reply.at(0));
        stackType = quint8(reply.at(1));
        stackVersion = quint16(quint8(reply.at(2)) | (quint8(reply.at(3)) << 8));
        EZLOG(700) << QStringLiteral("v: %1 t: %2 V: %3")
                          .arg(hex(protocolVersion, 2), hex(stackType, 2), hex(stackVersion, 4));
    }
    return result;
}

KXResult EmberGateway::ezspSetConfigurationValue(quint8 configId, quint16 value)
{
    EZLOG(400) << QStringLiteral("id: %1 v: %2").arg(hex(configId, 2), hex(value, 4));
    QByteArray params;
    params.append(char(configId));
    // Low byte first: the value 0x0340 goes out as 40 03.
    params.append(char(value & 0xFF));
    params.append(char(value >> 8));
    QByteArray reply;
    const KXResult r = ezspTransaction(ezsp::SetConfigurationValue, params, reply);
    return finishCommand(Q_FUNC_INFO, r, reply, true);
}

KXResult EmberGateway::ezspGetConfigurationValue(quint8 configId, quint16& value)
{
    EZLOG(400) << QStringLiteral("id: %1").arg(hex(configId, 2));
    QByteArray reply;
    const KXResult r = ezspTransaction(ezsp::GetConfigurationValue, QByteArray(1, char(configId)), reply);
    KXResult result = finishCommand(Q_FUNC_INFO, r, reply, true);
    if (result == KXResult::Success) {
        // finishCommand has only made sure of the status byte. The value follows it at offsets 1
        // and 2, which takes three bytes.
        if (reply.size() < 3)
            return KXResult::Failure;
        value = quint16(quint8(reply.at(1)) | (quint8(reply.at(2)) << 8));
        EZLOG(400) << QStringLiteral("id: %1 v: %2").arg(hex(configId, 2), hex(value, 4));
    }
    return result;
}

KXResult EmberGateway::ezspSetInitialSecurityState(ezspEmberInitialSecurityState& state)
{
    // The request carries the real bytes, while the log line gets a form with the key range
    // masked. Changes to the logging must keep the two apart.
    const QByteArray params = state.toBytes();
    const QString shown = ezsp::maskedHex(params, ezspEmberInitialSecurityState::keyOffset,
                                          ezspEmberInitialSecurityState::keyLength, QString());
    EZLOG(400) << QStringLiteral("s: %1").arg(shown.toLower());
    QByteArray reply;
    const KXResult r = ezspTransaction(ezsp::SetInitialSecurityState, params, reply);
    return finishCommand(Q_FUNC_INFO, r, reply, true);
}

KXResult EmberGateway::ezspGetNodeId(quint16& nodeId)
{
    EZLOG(400) << QStringLiteral("p: %1").arg(QString());
    QByteArray reply;
    const KXResult r = ezspTransaction(ezsp::GetNodeId, QByteArray(), reply);
    // This reply carries no status byte, so the node id starts at offset 0, and a status check
    // would take its low byte for an error.
    KXResult result = finishCommand(Q_FUNC_INFO, r, reply, false);
    if (result == KXResult::Success) {
        if (reply.size() < 2)
            return KXResult::Failure;
        nodeId = quint16(quint8(reply.at(0)) | (quint8(reply.at(1)) << 8));
        EZLOG(400) << QStringLiteral("id: %1").arg(hex(nodeId, 2));
    }
    return result;
}

// Asks with the version in use, so nothing is negotiated or changed. The version text is left
// alone when no reply came.
KXResult EmberGateway::getProtocolVersion(QString& version)
{
    QByteArray reply;
    const KXResult r = ezspTransaction(ezsp::Version, QByteArray(1, char(m_ezspProtocolVersion)), reply);
    EZLOG(500) << "Got reply: " << KXDebug::HexString(reply);
    if (r == KXResult::Success && !reply.isEmpty())
        version = QString::number(quint8(reply.at(0)));
    const KXResult link = getTransportConnectionStatus();
    return link != KXResult::Success ? link : r;
}

bool EmberGateway::isResponsive()
{
    QString version;
    return getProtocolVersion(version) == KXResult::Success;
}

KXResult EmberGateway::ezspSetup()
{
    // Held over all the steps, so no other thread sends a request between the two version queries,
    // while the header layout may be changing.
    const Conversation turn(*this);
    if (!turn.isHeld())
        return turn.result();
    quint8 protocol = 0;
    quint8 stackType = 0;
    quint16 stackVersion = 0;
    KXResult r = ezspVersion(quint8(m_ezspProtocolVersion), protocol, stackType, stackVersion);
    if (r == KXResult::Success && protocol != m_ezspProtocolVersion) {
        // Stored before the second query, because ezspTransaction builds its header from it.
        // Starting at 4 with a coprocessor that answers 8, the first query has a three-byte header
        // and asks for 4; the second has five bytes and asks for 8.
        m_ezspProtocolVersion = protocol;
        r = ezspVersion(quint8(m_ezspProtocolVersion), protocol, stackType, stackVersion);
    }
    EZLOG(200) << "ezsp Version: " << m_ezspProtocolVersion.load();
    if (r == KXResult::Success)
        return ezspSetConfigurationValue(ezsp::ConfigStackProfile, 2);
    EZLOG(200) << "ezspVersion() returned" << r.toString();
    return r;
}

// Waits for the link in pauses of up to 100 ms, then tries ezspSetup. Failure ends the test at
// once, while other results such as Timeout are tried again until the text command time-out has
// passed or the run is stopped.
bool EmberGateway::isRealGateway()
{
    EZLOG(200) << "Testing at " << toString();
    const QTime start = m_clock->timeOfDay();
    while (elapsedSince(start) < m_textCommandTimeout && !KXWorker::currentCancelled()) {
        if (isTransportConnected()) {
            EZLOG(200) << "ready";
            const KXResult r = ezspSetup();
            if (r == KXResult::Success)
                return true;
            EZLOG(200) << "ezspSetup() returned" << r.toString();
            if (r == KXResult::Failure)
                return false;
            continue;
        }
        pollPause(100);
    }
    return false;
}

KXResult EmberGateway::ezspSetupSecurity(quint64 extendedPanId)
{
    EZLOG(100) << QStringLiteral("panid: %1").arg(hex(extendedPanId, 16));
    ezspEmberInitialSecurityState state;
    quint16 level = 0;
    // Bit 0x8000 of the id selects encryption, and the low byte is then the index of the key. For
    // example 0x8005 uses key 5 at level 5, while 0x0005 leaves the state at its defaults and the
    // level at 0. 0xDECAFBAD has that bit set too, so it needs its own exclusion.
    if (extendedPanId != 0xDECAFBADull && (extendedPanId & 0x8000)) {
        state.bitmask = 0x0340;
        const quint32 freq = quint32(extendedPanId & 0xFF);
        // Valid indexes are 1 to 16, and the table must also reach that far; this guards the at()
        // call below.
        if (freq == 0 || freq >= 17 || freq >= quint32(RVNetwork::s_EncryptionKeys.size())) {
            EZLOG(1) << "Frequency index out of bounds -" << freq;
            return KXResult::Failure;
        }
        const QString key = RVNetwork::s_EncryptionKeys.at(int(freq));
        const QByteArray preconfigured = preconfiguredKey();
        for (int i = 0; i < 16; ++i) {
            bool ok = false;
            const uint b = key.mid(i * 2, 2).toUInt(&ok, 16);
            // The key is hex text, two digits to a byte: i = 3 reads characters 6 and 7. The
            // length test is needed besides ok, since a single digit left at the end would convert
            // without error.
            if (!ok || key.size() < i * 2 + 2) {
                EZLOG(1) << "Failed to convert part of key:";
                return KXResult::Failure;
            }
            state.networkKey[i] = quint8(b);
            state.preconfiguredKey[i] = quint8(preconfigured.at(i));
        }
        level = 5;
    }
    KXResult r = ezspSetConfigurationValue(ezsp::ConfigSecurityLevel, level);
    if (r != KXResult::Success)
        return r;
    // The result is not looked at, so a refusal here does not stop the set-up; the security level
    // before it and the state after it do decide the outcome.
    ezspSetConfigurationValue(ezsp::ConfigSupportedNetworks, 1);
    if (KXWorker::currentCancelled())
        return KXResult::Failure;  // a stopped join sends no more requests
    return ezspSetInitialSecurityState(state);
}

KXResult EmberGateway::ezspWaitForNetworkUp()
{
    bool reported = false;
    return waitForNetworkUp(reported);
}

// Reads the queue until a stack status frame comes, dropping all other frames on the way. reported
// turns true only when such a frame was read, which lets a caller tell a Failure that means
// network down from one caused by a stop. If the link goes, the wait ends with the link's own
// status.
KXResult EmberGateway::waitForNetworkUp(bool& reported)
{
    reported = false;
    const QTime start = m_clock->timeOfDay();
    pollPause();
    while (isTransportConnected()) {
        if (KXWorker::currentCancelled()) {
            EZLOG(100) << "cancelled";
            return KXResult::Failure;
        }
        const int elapsed = elapsedSince(start);
        if (elapsed > 10000) {
            logTimeout(elapsed, 10000);
            return KXResult::Timeout;
        }
        QMutexLocker locker(&m_queueLock);
        while (!m_rxQueue.isEmpty()) {
            const QByteArray frame = m_rxQueue.takeFirst();
            EZLOG(300) << QStringLiteral("<== %1").arg(QString::fromLatin1(frame.toHex()));
            if (getEzspFrameID(frame) != ezsp::StackStatusHandler)
                continue;
            const int at = getEzspPayloadIndex(frame);
            // A status frame without a payload counts as 0, and so as network down.
            const quint8 status = frame.size() > at ? quint8(frame.at(at)) : 0;
            reported = true;
            if (status == 0x90) {
                EZLOG(300) << "----- Network Up -----";
                return KXResult::Success;
            }
            EZLOG(300) << "----- Network Down -----";
            return KXResult::Failure;
        }
        // pollPause takes the same lock itself, and m_queueLock is not recursive: left locked, the
        // thread would spin on it forever, and slotRcvdFrame could queue nothing.
        locker.unlock();
        pollPause();
    }
    return getTransportConnectionStatus();
}
