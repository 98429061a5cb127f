/*
 * Bytes from the host pass from onBytes through the frame splitter to process, which settles
 * resets, acknowledgements and NAKs, and then to onData, which hands fresh DATA frames in sequence
 * to the core and writes its answers as numbered DATA frames. m_lock guards the protocol state and
 * the order of writes, and m_feed keeps the splitter fed in line order; where both are needed,
 * m_feed is taken first. Neither is recursive, so a method that locks must not be called with its
 * lock held. Waits sleep on m_changed and recheck when notify runs.
 */
#include "radiocoprocessorpty.h"

#include <QThread>

#include <algorithm>
#include <chrono>
#include <thread>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace fwpeer {

namespace {

// Waits until the time: sleeps to shortly before it, with the thread's timer
// slack made as small as it goes, and yields the rest, so that a paced line
// is late by no more than the scheduler makes it.
void sleepUntil(std::chrono::steady_clock::time_point due)
{
#ifdef __linux__
    // Timer slack belongs to the thread, so the call runs once in each thread that paces.
    static thread_local const bool tight = ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
    (void)tight;
#endif
    constexpr auto kWakeEarly = std::chrono::microseconds(150);
    std::this_thread::sleep_until(due - kWakeEarly);
    while (std::chrono::steady_clock::now() < due)
        std::this_thread::yield();
}

}  // namespace

RadioCoprocessorPty::RadioCoprocessorPty(std::unique_ptr<EzspCoprocessor> core)
    : m_core(core ? std::move(core) : std::make_unique<EzspCoprocessor>())
{
    // Started in the body, since the callback uses members declared after m_pty, which must exist
    // by then.
    m_pty.start([this](const QByteArray& bytes) { onBytes(bytes); });
}

RadioCoprocessorPty::~RadioCoprocessorPty()
{
    m_pty.hangUp();
}

void RadioCoprocessorPty::hangUp()
{
    m_pty.hangUp();
}

bool RadioCoprocessorPty::writeRaw(const QByteArray& bytes)
{
    // Under the lock as every other write: a paced line's pieces and its time go in one order.
    std::lock_guard guard(m_lock);
    return put(bytes);
}

// The caller holds m_lock, which guards m_txDone and stays held through the sleeps. At 115200 baud
// a byte takes 86805 ns, so 20 bytes leave as pieces of 8, 8 and 4, the first about 694 µs after
// the line is free.
bool RadioCoprocessorPty::put(const QByteArray& bytes)
{
    const qint64 ns = m_byteNs;
    if (!ns)
        return m_pty.write(bytes);
    // Each piece is written once the line would have carried its last byte.
    constexpr qsizetype piece = 8;
    // An idle line starts counting from now, a busy one from the end of its previous bytes.
    auto due = std::max(std::chrono::steady_clock::now(), m_txDone);
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        const QByteArray part = bytes.mid(at, piece);
        due += std::chrono::nanoseconds(ns * part.size());
        sleepUntil(due);
        m_txDone = due;
        if (!m_pty.write(part))
            return false;
    }
    return true;
}

void RadioCoprocessorPty::notify()
{
    m_changed.notify_all();
}

#define LOCKED std::lock_guard guard(m_lock)

void RadioCoprocessorPty::dropNextDataFrames(int count) { LOCKED; m_drop = count; }
void RadioCoprocessorPty::corruptNextDataFrames(int count) { LOCKED; m_corrupt = count; }
void RadioCoprocessorPty::swapNextTwoDataFrames() { LOCKED; m_swap = true; }
void RadioCoprocessorPty::setAnswerDelayMs(int ms) { LOCKED; m_delayMs = ms; }
void RadioCoprocessorPty::setIgnoreReset(bool on) { LOCKED; m_ignoreReset = on; }
void RadioCoprocessorPty::setSendAcks(bool on) { LOCKED; m_sendAcks = on; }

void RadioCoprocessorPty::setPaused(bool on)
{
    // The held bytes go before any the line brings after the resume.
    std::unique_lock feed(m_feed, std::defer_lock);
    // Pausing skips this lock, so it does not wait for a feed in progress, which runs to its end.
    if (!on)
        feed.lock();
    QByteArray held;
    {
        LOCKED;
        m_paused = on;
        if (!on)
            held = std::exchange(m_pausedBytes, {});
    }
    if (!held.isEmpty())
        process(held);
}

QList<ash::Frame> RadioCoprocessorPty::hostFrames() const
{
    LOCKED;
    return m_hostFrames;
}

int RadioCoprocessorPty::resets() const
{
    LOCKED;
    return m_resets;
}

// pred may read guarded members directly but must not call a method that takes m_lock. On a
// timeout the result is pred's last value.
bool RadioCoprocessorPty::waitFor(const std::function<bool(const QList<ash::Frame>&)>& pred, int timeoutMs)
{
    std::unique_lock lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return pred(m_hostFrames); });
}

bool RadioCoprocessorPty::waitForResets(int count, int timeoutMs)
{
    std::unique_lock lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_resets >= count; });
}

bool RadioCoprocessorPty::waitForEzspRequests(int count, int timeoutMs)
{
    return waitFor([&](const QList<ash::Frame>&) { return m_core->requests().size() >= count; }, timeoutMs);
}

bool RadioCoprocessorPty::waitUntilAcknowledged(int timeoutMs)
{
    // Holds at once when nothing has been exchanged yet.
    return waitFor([&](const QList<ash::Frame>&) { return m_unacked.isEmpty() && m_answering == 0; }, timeoutMs);
}

bool RadioCoprocessorPty::isAcknowledged() const
{
    std::lock_guard locked(m_lock);
    return m_unacked.isEmpty() && m_answering == 0;
}

QByteArray RadioCoprocessorPty::dataFrame(int num, const QByteArray& ezsp, bool retransmit)
{
    // Frame 2 resent while 5 is expected from the host gives 0x20 | 0x08 | 0x05 = 0x2D. The
    // acknowledgement is the current one, even in a resend.
    const quint8 control = quint8((num << 4) | (retransmit ? 0x08 : 0) | m_ackNum);
    QByteArray bytes = ash::frame(control, ash::randomise(ezsp));
    // Resends use up the count too. m_unacked keeps the intact payload, so a later resend can be
    // good.
    if (m_corrupt > 0) {
        --m_corrupt;
        // Flip a bit of the CRC's low byte (the byte before the Flag, or its escaped form).
        const quint8 b = quint8(bytes[bytes.size() - 2]);
        // The flipped byte must not become one with a meaning in the framing: 0x7F would turn into
        // 0x7E, the Flag, so it becomes 0x7B instead.
        const quint8 flipped = b ^ 0x01;
        const bool reserved = flipped == 0x7E || flipped == 0x7D || flipped == 0x1A || flipped == 0x11
                              || flipped == 0x13 || flipped == 0x18;
        bytes[bytes.size() - 2] = char(reserved ? b ^ 0x04 : flipped);
    }
    return bytes;
}

void RadioCoprocessorPty::writeDataFrames(QList<QByteArray> frames)
{
    QList<QByteArray> wire;
    for (const QByteArray& f : frames) {
        const int num = m_frmNum;
        m_frmNum = (m_frmNum + 1) % 8;
        // Recorded before it is written, in number order, so that acknowledgements and NAKs can
        // find it.
        m_unacked.append({num, f});
        wire << dataFrame(num, f, false);
    }
    // A batch of one leaves the swap armed for a later batch. Frames keep their numbers: 3 and 4
    // go out as 4, then 3.
    if (m_swap && wire.size() >= 2) {
        m_swap = false;
        wire.swapItemsAt(0, 1);
    }
    for (const QByteArray& w : wire)
        put(w);
}

void RadioCoprocessorPty::sendError(quint8 code)
{
    LOCKED;
    put(ash::frame(0xC2, QByteArray(1, char(0x02)) + char(code)));
}

void RadioCoprocessorPty::sendRstAck()
{
    LOCKED;
    m_ackNum = 0;
    m_frmNum = 0;
    m_unacked.clear();
    put(ash::frame(0xC1, QByteArray::fromHex("0202")));
}

void RadioCoprocessorPty::sendEzspFrame(const QByteArray& frame)
{
    LOCKED;
    writeDataFrames({frame});
}

void RadioCoprocessorPty::flushCallbacks()
{
    const QList<QByteArray> frames = m_core->takeUnsolicited();
    if (frames.isEmpty())
        return;
    LOCKED;
    writeDataFrames(frames);
}

void RadioCoprocessorPty::onBytes(const QByteArray& bytes)
{
    // On a paced line the bytes are there once the line has carried them.
    if (const qint64 ns = m_byteNs) {
        // This wait comes before m_feed is taken, so it does not hold up a resume.
        m_rxDone = std::max(std::chrono::steady_clock::now(), m_rxDone) + std::chrono::nanoseconds(ns * bytes.size());
        sleepUntil(m_rxDone);
    }
    std::lock_guard feed(m_feed);
    {
        LOCKED;
        if (m_paused) {
            m_pausedBytes.append(bytes);
            return;
        }
    }
    process(bytes);
}

// The caller holds m_feed but not m_lock, which is taken afresh for each frame and released before
// onData.
void RadioCoprocessorPty::process(const QByteArray& bytes)
{
    const QList<ash::Frame> frames = m_splitter.feed(bytes);
    for (const ash::Frame& f : frames) {
        {
            LOCKED;
            m_hostFrames << f;
            switch (f.kind) {
            case ash::Kind::Rst:
                // Counted even when ignored, so waitForResets also sees resets that get no reply.
                ++m_resets;
                if (!m_ignoreReset) {
                    m_ackNum = 0;
                    m_frmNum = 0;
                    m_unacked.clear();
                    put(ash::frame(0xC1, QByteArray::fromHex("0202")));
                }
                break;
            case ash::Kind::Ack:
            case ash::Kind::Nak:
            case ash::Kind::Data: {
                // f.ackNum acknowledges every frame before it.
                while (!m_unacked.isEmpty() && m_unacked.first().first != f.ackNum)
                    m_unacked.removeFirst();
                // With 3, 4 and 5 outstanding, a NAK carrying 4 removes 3 and resends 4 and 5
                // under their old numbers.
                if (f.kind == ash::Kind::Nak)
                    for (const auto& [num, ezsp] : m_unacked)
                        put(dataFrame(num, ezsp, true));
                break;
            }
            case ash::Kind::BadCrc:
                put(ash::frame(quint8(0xA0 | m_ackNum)));
                break;
            default:
                break;
            }
        }
        notify();
        if (f.kind == ash::Kind::Data)
            onData(f);
    }
}

void RadioCoprocessorPty::onData(const ash::Frame& f)
{
    int delay = 0;
    {
        LOCKED;
        while (!m_unacked.isEmpty() && m_unacked.first().first != f.ackNum)
            m_unacked.removeFirst();
        // m_ackNum stays put, so the host's resend of a dropped frame is taken as new.
        if (m_drop > 0) {
            --m_drop;
            return;
        }
        // With 4 expected, a resent 3 gets ACK 0x84 and a 5 gets NAK 0xA4. Neither reaches the
        // core, so a repeated request is not handled twice.
        if (f.frmNum != m_ackNum) {
            // A repeat of the frame already taken is acknowledged again; anything else is rejected.
            if (f.retransmit && ((f.frmNum + 1) % 8) == m_ackNum)
                put(ash::frame(quint8(0x80 | m_ackNum)));
            else
                put(ash::frame(quint8(0xA0 | m_ackNum)));
            return;
        }
        // Advanced before the ACK is built, which names the next frame expected: taking 2 sends
        // 0x83, and 7 wraps to 0.
        m_ackNum = (m_ackNum + 1) % 8;
        if (m_sendAcks)
            put(ash::frame(quint8(0x80 | m_ackNum)));
        delay = m_delayMs;
        // Answered once its answers are written: until then the core shows the frame taken
        // while none of its answers waits for the host's acknowledgement.
        ++m_answering;
    }
    // Runs without m_lock, so a handler in the core may call locking methods of this peer.
    const QList<QByteArray> answers = m_core->handle(f.data);
    notify();
    if (delay > 0)
        QThread::msleep(delay);
    // Callbacks are collected after the delay, so those queued meanwhile go out behind the
    // answers.
    sendAnswers(answers + m_core->takeUnsolicited());
}

void RadioCoprocessorPty::sendAnswers(const QList<QByteArray>& frames)
{
    {
        LOCKED;
        if (!frames.isEmpty())
            writeDataFrames(frames);
        // Lowered under the same lock as the write, so no waiter sees zero before the answers are
        // in m_unacked. It also runs when there are no answers, or the waits for acknowledgement
        // would never succeed.
        --m_answering;
    }
    notify();
}

}  // namespace fwpeer
