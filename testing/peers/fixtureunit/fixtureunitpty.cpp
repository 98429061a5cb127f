#include "fixtureunitpty.h"

#include <QThread>

#include <algorithm>
#include <chrono>
#include <thread>

namespace fwpeer {

FixtureUnitPty::FixtureUnitPty(quint32 serialNumber) : m_unit(serialNumber)
{
    m_pty.start([this](const QByteArray& bytes) { onBytes(bytes); });
}

FixtureUnitPty::~FixtureUnitPty()
{
    m_pty.hangUp();
}

bool FixtureUnitPty::waitForRequests(int count, int timeoutMs)
{
    std::unique_lock lock(m_waitLock);
    return m_requestArrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return m_unit.requests().size() >= count; });
}

void FixtureUnitPty::onBytes(const QByteArray& bytes)
{
    if (const qint64 ns = m_byteNs) {
        const auto now = std::chrono::steady_clock::now();
        m_rxDone = std::max(now, m_rxDone) + std::chrono::nanoseconds(ns * bytes.size());
    }
    m_partial.append(bytes);
    for (;;) {
        const qsizetype cr = m_partial.indexOf('\r');
        if (cr < 0)
            break;
        const QByteArray raw = m_partial.left(cr);
        m_partial.remove(0, cr + 1);
        const QString line = QString::fromUtf8(raw).trimmed();
        if (!line.isEmpty())
            handleLine(line);
        if (!isOpen())
            return;
    }
}

void FixtureUnitPty::handleLine(const QString& line)
{
    const FixtureUnitScript::Plan plan = m_script.planFor(line);
    QStringList lines;
    if (plan.kind == FixtureUnitScript::Plan::Answer && !plan.replace) {
        lines = m_unit.handle(line);
    } else {
        m_unit.handle(line);  // counts the request; its answer is replaced or withheld
        lines = plan.lines;
    }
    QByteArray out;
    for (const QString& l : lines)
        out += l.toUtf8() + "\r\n";
    // The answer is made while the line still carries the request, so a paced
    // unit adds no time of its own to the line's.
    if (m_byteNs)
        std::this_thread::sleep_until(m_rxDone);
    {
        std::lock_guard lock(m_waitLock);
    }
    m_requestArrived.notify_all();

    if (plan.kind == FixtureUnitScript::Plan::Disconnect) {
        m_pty.hangUp();
        return;
    }
    if (plan.kind == FixtureUnitScript::Plan::Silence)
        return;

    if (plan.delayMs > 0)
        QThread::msleep(plan.delayMs);
    if (plan.pieceBytes <= 0) {
        // On a paced line the answer follows the request's last byte, however late this thread woke.
        send(out, plan.delayMs > 0 ? std::chrono::steady_clock::now() : m_rxDone);
        return;
    }
    for (qsizetype at = 0; at < out.size(); at += plan.pieceBytes) {
        if (at > 0 && plan.pieceGapMs > 0)
            QThread::msleep(plan.pieceGapMs);
        send(out.mid(at, plan.pieceBytes));
    }
}

void FixtureUnitPty::send(const QByteArray& bytes, std::chrono::steady_clock::time_point from)
{
    const qint64 ns = m_byteNs;
    if (!ns) {
        m_pty.write(bytes);
        return;
    }
    // Each piece is written once the line would have carried its last byte.
    constexpr qsizetype piece = 8;
    const auto now = std::chrono::steady_clock::now();
    auto due = std::max(from == std::chrono::steady_clock::time_point {} ? now : from, m_txDone);
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        const QByteArray part = bytes.mid(at, piece);
        due += std::chrono::nanoseconds(ns * part.size());
        std::this_thread::sleep_until(due);
        m_txDone = due;
        if (!m_pty.write(part))
            return;
    }
}

}  // namespace fwpeer
